/*
 * Builds the two setup dialogs, fills them from the stored settings and, on OK, writes their
 * fields to the settings file. Each constructor makes its widgets, lays them out and calls fill()
 * last, since fill() needs them all in place. Tables of member pointers tie fields and boxes to
 * their keys and running settings, so filling and storing walk the same rows. accept() runs
 * store() and then closes; Setup first checks its port and server list and stays open if one is
 * refused. Nothing is written before store(), so dismissing a dialog needs no undoing.
 */
#include "config/ui/setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>
#include <optional>
#include <vector>

#include "common/text.h"
#include "config/hooks.h"
#include "config/rexx.h"
#include "config/settings.h"
#include "config/setup_values.h"
#include "config/ui/dialog_fields.h"
#include "config/ui/list_items.h"
#include "net/sockets.h"
#include "protocol/connection.h"
#include "protocol/pass_line.h"
#include "windows/ui/window_places.h"
#include "windows/ui/text_codec.h"

namespace {

// ---- laying out --------------------------------------------------------------

// A row of `form`: its label, the buddy of `field`, and the field with
// whatever stands beside it.
void labelled_row(QFormLayout* form, const char* label, QWidget* field,
                  std::initializer_list<QWidget*> beside = {}) {
  auto* text = new QLabel(QString::fromUtf8(label));
  // addRow ties a label to its field only when it makes the label itself from text; given a ready
  // QLabel it sets no buddy, so it is set here for both kinds of row.
  text->setBuddy(field);
  if (beside.size() == 0) {
    form->addRow(text, field);
    return;
  }
  auto* row = new QHBoxLayout();
  // Stretch 1 gives the field the spare width; the buttons or unit beside it keep their own size.
  row->addWidget(field, 1);
  for (QWidget* w : beside) row->addWidget(w);
  form->addRow(text, row);
}

// Made without a parent: the dialog takes it over once the layout holding it is installed.
QLabel* unit(const char* text) { return new QLabel(QString::fromUtf8(text)); }

// The box takes over `form` and, with it, the widgets in its rows, so the form must not be given
// to another layout as well.
QGroupBox* group(const char* title, QFormLayout* form) {
  auto* box = new QGroupBox(QString::fromUtf8(title));
  box->setLayout(form);
  return box;
}

QPushButton* ok_row(QDialog* dialog, QVBoxLayout* layout) {
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  // accept is virtual, so this reaches the override of the dialog at hand, with its checks and
  // storing, though the base class is named.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  layout->addWidget(buttons);
  return ok;
}

// ---- what the fields hold ------------------------------------------------------

// A ticked box means exactly "yes"; a switch that is on unless it says
// "no" is ticked for anything else, and when absent.
void fill_box(QCheckBox* box, const char* key, bool on_unless_no = false) {
  // An absent key gives an empty optional, which equals no text: `!= "no"` is then true and `==
  // "yes"` false. The match is exact, so "Yes" leaves an ordinary box clear.
  const std::optional<std::string> value = settings_file()->find(key);
  box->setChecked(on_unless_no ? value != "no" : value == "yes");
}

// Changes the file and the running flag together, so the choice counts at once and after a
// restart. Whatever odd value the key held before, OK leaves a plain "yes" or "no".
void store_box(const QCheckBox* box, const char* key, std::atomic<int>& flag) {
  const bool on = box->isChecked();
  write_ini(key, on ? "yes" : "no");
  flag.store(on ? 1 : 0);
}

// With no value present the field stays as it was built, empty, rather than showing a made-up
// default.
void fill_if_present(QLineEdit* field, const char* key) {
  std::string value;
  if (setting_present(key, value)) show_text(field, value);
}

// Every stored value shows, even one character ("/"): OK stores what the
// field holds.
void fill_long(QLineEdit* field, const char* key) {
  const std::string value = setting_text(key);
  if (!value.empty()) show_text(field, value);
}

// What the file holds for the window layout. These travel as item data behind the shown texts, so
// "one window" can be reworded on screen without changing the stored "one".
constexpr const char* layout_separate = "separate";
constexpr const char* layout_one = "one";

}  // namespace

// ---- Setup ------------------------------------------------------------------

namespace {

// One row ties a check box to its key and its running flag. Members are named rather than
// addressed, so the static table serves every dialog opened and whichever Settings object is
// current when OK is pressed. The constructor must make the box of each row, because fill() and
// store() use it unchecked.
struct Switch {
  QCheckBox* SetupDialog::Boxes::*box;
  const char* key;
  std::atomic<int> Settings::*flag;
  // Matters for filling only: it makes an absent or unknown value show as ticked. Storing is the
  // same for both kinds.
  bool on_unless_no = false;
};
// In the order they are filled and stored.
const Switch switches[] = {
    {&SetupDialog::Boxes::to_top, "default_to_top_window", &Settings::default_to_top},
    {&SetupDialog::Boxes::private_to_top, "default_private_to_top_window", &Settings::private_to_top},
    {&SetupDialog::Boxes::notice_to_top, "default_notice_to_top_window", &Settings::notice_to_top},
    {&SetupDialog::Boxes::autolaunch, "autolaunch_private_window", &Settings::autolaunch_private_window},
    {&SetupDialog::Boxes::beep, "beep_on_private_msg", &Settings::beep_on_private_msg},
    {&SetupDialog::Boxes::dcc_receive, "dcc_receive_enable", &Settings::dcc_receive},
    {&SetupDialog::Boxes::dcc_chat, "dcc_chat_enable", &Settings::dcc_chat},
    {&SetupDialog::Boxes::auto_connect, "auto_connect", &Settings::auto_connect},
    {&SetupDialog::Boxes::language_filter, "lang_filter", &Settings::language_filter},
    {&SetupDialog::Boxes::nick_colours, "nick_colours", &Settings::nick_colours, true},
    {&SetupDialog::Boxes::spell_check, "spell_check", &Settings::spell_check, true},
    {&SetupDialog::Boxes::dcc_resume, "dcc_auto_resume", &Settings::dcc_auto_resume},
};

// A message field and the setting it sets.
struct Message {
  QLineEdit* SetupDialog::Fields::*field;
  const char* key;
  SharedText Settings::*text;
};
// fill() and store() both walk this table, so a new message needs a row here and a field made in
// the constructor.
const Message messages[] = {
    {&SetupDialog::Fields::quit_message, "disc_server_msg", &Settings::quit_message},
    {&SetupDialog::Fields::kick_message, "kick_msg", &Settings::kick_message},
    {&SetupDialog::Fields::away_message, "away_msg", &Settings::away_message},
};

}  // namespace

// Fields come first because the rows below refer to them.
SetupDialog::SetupDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Setup Options"));
  ui::fit_to_title(this);
  Fields& f = fields_;
  Boxes& b = boxes_;
  // Takes the longer server cap, since an entry may hold more than a host name; the other two
  // lists make do with 250.
  f.servers = list_field(this, int(text::server_text_cap));
  f.port = limited_field(this, net::port_text_cap);
  f.nick = limited_field(this, 32);
  f.real_name = limited_field(this, 250);
  f.user_id = limited_field(this);
  f.notify = list_field(this, 250);
  f.preferred = list_field(this, 250);
  f.interval = limited_field(this, 4);
  f.quit_message = limited_field(this, 128);
  f.kick_message = limited_field(this, 128);
  f.away_message = limited_field(this, 128);
  f.dcc_folder = limited_field(this);
  f.dcc_block_size = limited_field(this, 4);
  f.window_layout = new QComboBox(this);
  // The order counts: fill() picks by position, 0 for separate and 1 for one window. The second
  // argument is the data store() writes.
  f.window_layout->addItem(QStringLiteral("separate"), QString(layout_separate));
  f.window_layout->addItem(QStringLiteral("one window"), QString(layout_one));

  QFormLayout* left = dialog_form();
  labelled_row(left, "Server", f.servers, {list_row(f.servers, server_buttons_)});
  labelled_row(left, "Port", f.port);
  labelled_row(left, "Nickname", f.nick);
  labelled_row(left, "Real Name", f.real_name);
  labelled_row(left, "Userid", f.user_id);
  labelled_row(left, "Notify List", f.notify, {list_row(f.notify, notify_buttons_)});
  labelled_row(left, "Preferred Chan List", f.preferred, {list_row(f.preferred, preferred_buttons_)});
  labelled_row(left, "Interval", f.interval, {unit("secs")});
  QFormLayout* message_form = dialog_form();
  labelled_row(message_form, "Server Disc", f.quit_message);
  labelled_row(message_form, "Kick", f.kick_message);
  labelled_row(message_form, "Away", f.away_message);
  auto* left_column = new QVBoxLayout();
  left_column->addLayout(left);
  left_column->addWidget(group("Messages", message_form));
  left_column->addStretch();

  auto* right_column = new QVBoxLayout();
  const auto box = [this, right_column](const char* text, bool shown = true) {
    auto* made = new QCheckBox(QString::fromUtf8(text), this);
    // A box left out of the layout is still a child of the dialog and would appear with it,
    // unplaced, if it were not hidden explicitly.
    if (shown)
      right_column->addWidget(made);
    else
      made->hide();
    return made;
  };
  b.to_top = box("General messages to top window");
  b.private_to_top = box("Private messages to top window");
  b.notice_to_top = box("Notices to top window");
  b.autolaunch = box("Auto-Launch Private Windows");
  b.beep = box("Beep on private message");
  b.auto_connect = box("Automatic server connect");
  // Kept out of sight but made all the same: its row in `switches` is filled and stored like the
  // others, so a stored "yes" survives OK.
  b.language_filter = box("Language Filter ", false);
  b.nick_colours = box("Colour nicknames");
  b.spell_check = box("Check spelling");
  QFormLayout* windows = dialog_form();
  labelled_row(windows, "Windows:", f.window_layout);
  right_column->addLayout(windows);
  QFormLayout* dcc = dialog_form();
  dcc->addRow(new QLabel(QStringLiteral("Enable DCC")));
  // Not made with box(), which would put it straight into the right column instead of the DCC
  // group.
  b.dcc_receive = new QCheckBox(QStringLiteral("File Receive"), this);
  b.dcc_chat = new QCheckBox(QStringLiteral("Chat"), this);
  auto* enable = new QHBoxLayout();
  enable->addWidget(b.dcc_receive);
  enable->addStretch();
  enable->addWidget(b.dcc_chat);
  dcc->addRow(enable);
  b.dcc_resume = new QCheckBox(QStringLiteral("Resume files without asking"), this);
  dcc->addRow(b.dcc_resume);
  labelled_row(dcc, "Default DCC Path", f.dcc_folder);
  labelled_row(dcc, "DCC Send Size", f.dcc_block_size, {unit("bytes (256-2048)")});
  right_column->addWidget(group("DCC Options", dcc));
  right_column->addStretch();

  auto* columns = new QHBoxLayout();
  columns->addLayout(left_column);
  columns->addLayout(right_column);
  auto* layout = new QVBoxLayout(this);
  // Never smaller than every label and button needs, whatever the screen.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->addLayout(columns);
  ok_ = ok_row(this, layout);
  fill();
}

// The Add and Delete buttons beside a list.
QWidget* SetupDialog::list_row(QComboBox* list, ListButtons& buttons) {
  // Both buttons sit in one widget so that labelled_row can place them as a single item beside the
  // list. `buttons` is filled in for the caller, here one of the dialog's own members, which
  // buttons_of later hands out.
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  buttons.add = new QPushButton(QStringLiteral("Add"), row);
  buttons.remove = new QPushButton(QStringLiteral("Delete"), row);
  // Enter in the dialog presses OK, never Add.
  buttons.add->setAutoDefault(false);
  buttons.remove->setAutoDefault(false);
  layout->addWidget(buttons.add);
  layout->addWidget(buttons.remove);
  connect(buttons.add, &QPushButton::clicked, this, [this, list] { add_item(list); });
  connect(buttons.remove, &QPushButton::clicked, this, [list] {
    // The index is -1 when nothing is picked, as after an Add, and Delete then does nothing, even
    // with text in the entry.
    if (list->currentIndex() >= 0) list->removeItem(list->currentIndex());
  });
  return row;
}

// Told apart by address; any list other than the server and notify ones gets the preferred
// channels' buttons.
SetupDialog::ListButtons SetupDialog::buttons_of(const QComboBox* list) const {
  if (list == fields_.servers) return server_buttons_;
  if (list == fields_.notify) return notify_buttons_;
  return preferred_buttons_;
}

namespace {

// A server item carries its port and password along: it keeps what the
// connection takes, other items 49 characters.
std::size_t item_cap(const SetupDialog& dialog, const QComboBox* list) {
  return list == dialog.fields().servers ? text::server_text_cap : list_item_cap;
}

}  // namespace

// Reads the entry text up to the list's cap and puts it on top. A server whose password is refused
// is not added, and the text stays for mending. Only the dialog's list changes; the file waits for
// OK.
void SetupDialog::add_item(QComboBox* list) {
  const std::string item = field_text(list, item_cap(*this, list));
  if (list == fields_.servers) {
    // The nick part is split off first, so that it isn't taken for part of the server entry whose
    // password is checked.
    const ServerEntry entry = split_server_entry(split_entry_nick(item).entry);
    if (const std::string why = password_refusal(entry.password); !why.empty()) {
      refuse_ok("Servers: " + why + ".");
      return;
    }
  }
  if (item.empty()) return;
  // Saved before the list is touched: inserting into an empty combo box selects the new item, and
  // clearing the selection below empties the entry.
  const QString typed = list->currentText();
  list->insertItem(0, decode_for_display(item));
  // What was typed stays typed; nothing is picked for Delete.
  list->setCurrentIndex(-1);
  list->setEditText(typed);
}

// Boxes and fields show what the settings file holds, not the running flags. The three lists are
// each kept as one setting and spread over items here.
void SetupDialog::fill() {
  read_scr();
  read_als();
  Fields& f = fields_;
  insert_list_items(f.servers, settings_file()->text("server"));
  show_text(f.port, setting_text("port"));
  show_text(f.real_name, setting_text("realname"));
  show_text(f.user_id, setting_text("userid"));
  show_text(f.nick, setting_text("nickname"));
  insert_list_items(f.notify, settings_file()->text("notify"));
  insert_list_items(f.preferred, settings_file()->text("preferred_channels"));
  fill_if_present(f.interval, "interval");
  for (const Message& m : messages) fill_if_present(f.*m.field, m.key);
  fill_if_present(f.dcc_folder, "dcc_default_path");
  for (const Switch& s : switches) fill_box(boxes_.*s.box, s.key, s.on_unless_no);
  fill_if_present(f.dcc_block_size, "dcc_send_size");
  // Leading blanks and letter case don't count, so " One" picks the single window. Any other value
  // picks separate, and OK then stores it as "separate".
  const bool one = text::iequals(text::skip_blanks(setting_text("window_layout")), layout_one);
  f.window_layout->setCurrentIndex(one ? 1 : 0);
}

namespace {

// The server list is one settings line, which keeps 511 characters: a
// password past them would be cut short, so such a list is not taken.
bool server_list_fits(const SetupDialog& dialog) {
  const QComboBox* servers = dialog.fields().servers;
  // "server=" takes 7 of the 511 characters, which leaves 504 for the list itself.
  const std::size_t room = 511 - std::string("server=").size();
  std::size_t end = 0;  // where each item ends in the stored value
  // Adds up the items in stored order. With items of 300 and 210 characters the first ends at 300,
  // the blank makes 301, and the second ends at 511, past 504: refused if the second has a
  // password, let through if it has none.
  for (int i = 0; i < servers->count(); ++i) {
    const std::string item = encode_typed(servers->itemText(i));
    // Counts the item as its cap leaves it, not the full text shown.
    end += text::cut(item, item_cap(dialog, servers)).size();
    const ServerEntry entry = split_server_entry(split_entry_nick(item).entry);
    if (end > room && !entry.password.empty()) {
      refuse_ok(text::format("Servers: the list is too long for the settings file, which "
                             "keeps %zu characters of it: the password of %s would be cut "
                             "short. Remove a server or shorten the list.",
                             room, entry.host.c_str()));
      return false;
    }
    ++end;  // the blank after it
  }
  return true;
}

}  // namespace

// A port field left empty leaves the port to each server entry.
bool SetupDialog::fields_ok() {
  const std::string port = field_text(fields_.port, net::port_text_cap);
  // Stops at the first refusal, so the user meets one complaint at a time. Both checks come before
  // any writing, and a refused OK leaves the file as it was.
  if (!port.empty() && !port_ok(port, "Port")) return false;
  return server_list_fits(*this);
}

// Writes every key to the file, but sets running values only for the interval, messages, download
// folder and switches. Expects fields_ok() to have passed, as it checks neither the port nor the
// length of the server list again.
void SetupDialog::store() {
  const Fields& f = fields_;
  write_ini("server", list_value_of(f.servers, text::server_text_cap));
  write_ini("port", field_text(f.port, net::port_text_cap));
  write_ini("nickname", field_text(f.nick, 31));
  write_ini("realname", field_text(f.real_name, 249));
  write_ini("userid", field_text(f.user_id, 31));
  write_ini("notify", list_value_of(f.notify));
  write_ini("preferred_channels", list_value_of(f.preferred));
  // A one-digit interval or send size is taken for a typing slip.
  const std::string seconds = field_text(f.interval, 3);
  // "30" is written and set; "5" or an empty field leaves both the file and the running interval
  // as they were.
  if (seconds.size() >= 2) {
    write_ini("interval", seconds);
    settings().notify_interval.store(int(text::leading_number(seconds)));
  }
  const std::string size = field_text(f.dcc_block_size, 4);
  if (size.size() >= 2) write_ini("dcc_send_size", size);
  for (const Message& m : messages) {
    const std::string value = field_text(f.*m.field, 127);
    // An emptied message keeps the earlier one, in the file and in this run, unlike the download
    // folder below.
    if (value.empty()) continue;
    write_ini(m.key, value);
    (settings().*m.text).set(value);
  }
  // An emptied download folder is stored empty: received files then go to
  // the default folder, in this run and the next.
  const std::string dcc_folder = field_text(f.dcc_folder, 127);
  write_ini("dcc_default_path", dcc_folder);
  settings().dcc_folder.set(dcc_folder);
  for (const Switch& s : switches) store_box(boxes_.*s.box, s.key, settings().*s.flag);
  // Stores the data behind the item, "separate" or "one", not its label.
  write_ini("window_layout", encode_typed(f.window_layout->currentData().toString()));
}

void SetupDialog::accept() {
  if (!fields_ok()) return;
  // The count is taken before storing so that tell_unsaved can tell failures of this OK from
  // earlier ones. It is called after the dialog has closed: a failed write doesn't keep the dialog
  // open.
  const int failures = settings().unsaved.failures.load();
  store();
  QDialog::accept();
  tell_unsaved(failures);
}

// ---- Setup 2 ------------------------------------------------------------------

namespace {

// A path field: stored and set as it stands; emptied, the folder is no
// folder (the working folder), in this run and the next.
struct PathField {
  QLineEdit* Setup2Dialog::Fields::*field;
  const char* key;
  SharedText Settings::*folder;
};
// store() sets and writes each of these folders; fill() reads the same keys by name, so a new row
// needs a line there too.
const PathField paths[] = {
    {&Setup2Dialog::Fields::log_folder, "default_log_path", &Settings::log_folder},
    {&Setup2Dialog::Fields::alias_folder, "alias_path", &Settings::alias_folder},
    {&Setup2Dialog::Fields::script_folder, "script_path", &Settings::script_folder},
};
// The text is cut once to this length, and that same text is both set and written, so this run and
// the next use the same folder.
constexpr std::size_t path_cap = 127;

// An emptied field leaves the running value alone, whereas "0" sets it to 0.
void store_flood_field(const QLineEdit* field, std::atomic<int>& value) {
  const std::string typed = field_text(field, 2);
  if (!typed.empty()) value.store(int(text::leading_number(typed)));
}

}  // namespace

// Built like Setup: fields, then rows, then fill().
Setup2Dialog::Setup2Dialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Setup 2"));
  ui::fit_to_title(this);
  Fields& f = fields_;
  boxes_.log_channel = new QCheckBox(QStringLiteral("Enable Channel Logging"), this);
  boxes_.log_private = new QCheckBox(QStringLiteral("Enable Private Logging"), this);
  f.log_folder = limited_field(this, 250);
  f.alias_folder = limited_field(this);
  f.script_folder = limited_field(this);
  f.sound_player = limited_field(this);
  f.sound_argument = limited_field(this);
  f.flood_count = limited_field(this);
  f.flood_interval = limited_field(this);
  f.flood_pause = limited_field(this);

  QFormLayout* form = dialog_form();
  form->addRow(boxes_.log_channel);
  form->addRow(boxes_.log_private);
  labelled_row(form, "Default Log Path", f.log_folder);
  labelled_row(form, "Alias Path", f.alias_folder);
  labelled_row(form, "Script Path", f.script_folder);
  labelled_row(form, "Sound player", f.sound_player);
  labelled_row(form, "Path for sounds", f.sound_argument);
  // The three rows read as one sentence, "If 5 CTCPs are received in 10 seconds, then deny CTCPs
  // for 60 seconds", so their order and unit texts belong together.
  QFormLayout* flood = dialog_form();
  labelled_row(flood, "If", f.flood_count, {unit("CTCPs are received")});
  labelled_row(flood, "in", f.flood_interval, {unit("seconds, then deny")});
  labelled_row(flood, "CTCPs for", f.flood_pause, {unit("seconds")});
  auto* layout = new QVBoxLayout(this);
  // Never smaller than every label and button needs, whatever the screen.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->addLayout(form);
  layout->addWidget(group("CTCP Flood Protection", flood));
  ok_ = ok_row(this, layout);
  fill();
}

// The paths, sound fields and boxes come from stored settings.
void Setup2Dialog::fill() {
  read_scr();
  read_als();
  const Fields& f = fields_;
  fill_long(f.log_folder, "default_log_path");
  fill_long(f.alias_folder, "alias_path");
  fill_long(f.script_folder, "script_path");
  fill_long(f.sound_player, "sound_player");
  fill_long(f.sound_argument, "sound_invocation");
  // The flood numbers come from the running settings, since the file keeps all three in a single
  // line, "flood_control".
  show_text(f.flood_count, text::format("%i", settings().ctcp_flood_count.load()));
  show_text(f.flood_interval, text::format("%i", settings().ctcp_flood_interval.load()));
  show_text(f.flood_pause, text::format("%i", settings().ctcp_flood_pause.load()));
  fill_box(boxes_.log_channel, "log_channel");
  fill_box(boxes_.log_private, "log_private");
}

// The folders are set first and the scripts and aliases read again last, so that the reading finds
// the new folders. Nothing here can refuse a value.
void Setup2Dialog::store() {
  const Fields& f = fields_;
  for (const PathField& p : paths) {
    const std::string value = field_text(f.*p.field, path_cap);
    (settings().*p.folder).set(value);
    write_ini(p.key, value);
  }
  const std::string player = encode_typed(f.sound_player->text());
  write_ini("sound_player", player);
  // A player of fewer than two characters counts as none in this run, though the file and the
  // field keep it as typed.
  settings().sound_player.set(player.size() >= 2 ? player : std::string());
  const std::string sounds = field_text(f.sound_argument, 31);
  settings().sound_argument.set(sounds);
  write_ini("sound_invocation", sounds);
  store_box(boxes_.log_channel, "log_channel", settings().log_channel);
  store_box(boxes_.log_private, "log_private", settings().log_private);
  store_flood_field(f.flood_count, settings().ctcp_flood_count);
  store_flood_field(f.flood_interval, settings().ctcp_flood_interval);
  store_flood_field(f.flood_pause, settings().ctcp_flood_pause);
  // Written from the running values, after the fields have been taken, so an emptied field still
  // yields a full line. With 5, 10 and 60 running, clearing the first field and typing 20 in the
  // second writes "5 20 60".
  write_ini("flood_control",
            text::format("%i %i %i", settings().ctcp_flood_count.load(),
                         settings().ctcp_flood_interval.load(), settings().ctcp_flood_pause.load()));
  // New paths take effect at once.
  read_scr();
  read_als();
}

void Setup2Dialog::accept() {
  // As in Setup, counted before storing so that only new failures are told.
  const int failures = settings().unsaved.failures.load();
  store();
  QDialog::accept();
  tell_unsaved(failures);
}

// ---- opening ------------------------------------------------------------------

namespace {

// The dialog must come from `new`: it deletes itself once closed, so the returned pointer is good
// only until then and the caller must not delete it. show() doesn't wait, so this returns while
// the dialog is still open.
QDialog* show_fresh(QDialog* dialog) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

}  // namespace

// Each dialog keeps the values read when it was opened. With two Setups open, the later OK writes
// its own fields over what the earlier one stored.
QDialog* open_setup() { return show_fresh(new SetupDialog()); }
QDialog* open_setup2() { return show_fresh(new Setup2Dialog()); }
