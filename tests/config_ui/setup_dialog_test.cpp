// Setup and Setup 2 on the real dialogs: what each field shows at opening,
// what OK stores and which globals it sets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <map>
#include <memory>

#include "config/settings.h"
#include "config/ui/setup_dialog.h"
#include "dialog_fixture.h"

namespace {

// Runs the two setup dialogs against a settings file the test writes, then compares the dialog's
// fields, the stored keys and the running values in settings(). A test usually goes
// write_settings, open_setup or open_setup2, type or tick, press_ok, and then stored() and
// settings(). The file has to be written before the dialog is opened, because the fields are
// filled at opening. This text serves the tests that need Setup filled in; its mix of "yes", "Yes"
// and "no" and the blank after the last list item are inputs the tests rely on.
const char* full_ini =
    "server=irc.a.net:7000 irc.b.net \n"
    "port=6667\nnickname=bob\nrealname=Bob Builder\nuserid=bobby\n"
    "notify=alice carol \npreferred_channels=#one #two \n"
    "interval=300\ndcc_send_size=1024\n"
    "disc_server_msg=Gone\nkick_msg=Out\naway_msg=Later\ndcc_default_path=/tmp/dcc/\n"
    "default_to_top_window=yes\ndefault_private_to_top_window=Yes\n"
    "default_notice_to_top_window=no\nautolaunch_private_window=yes\n"
    "beep_on_private_msg=yes\ndcc_receive_enable=yes\ndcc_chat_enable=no\n"
    "auto_connect=yes\nlang_filter=yes\n";

class SetupDialogTest : public DialogTest {
 protected:
  // The dialogs go before the base fixture is torn down. Left to the unique_ptr destructors, they
  // would live on until after TearDown and outlast whatever the base class takes away.
  void TearDown() override {
    setup_.reset();
    setup2_.reset();
    DialogTest::TearDown();
  }
  // A fresh dialog on the screen, as the menu command opens it.
  SetupDialog& open_setup() {
    // Opening again builds the new dialog first and then destroys the old one, so widget pointers
    // taken from an earlier f() or b() are dead after this call.
    setup_ = std::make_unique<SetupDialog>();
    setup_->show();
    return *setup_;
  }
  Setup2Dialog& open_setup2() {
    setup2_ = std::make_unique<Setup2Dialog>();
    setup2_->show();
    return *setup2_;
  }
  // Valid only after open_setup, since it dereferences setup_. It looks the dialog up at each
  // call, so it follows a reopening where a saved pointer would not.
  const SetupDialog::Fields& f() const { return setup_->fields(); }
  const SetupDialog::Boxes& b() const { return setup_->boxes(); }
  // OK as the person presses it; true when the dialog stayed open.
  static bool press_ok(QDialog& dialog, QPushButton* ok) {
    // The click is delivered before mouseClick returns, so visibility can be read straight away
    // without running an event loop.
    QTest::mouseClick(ok, Qt::LeftButton);
    return dialog.isVisible();
  }
  bool press_ok() { return press_ok(*setup_, setup_->ok_button()); }
  static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // Lets one table hold line edits and combo boxes side by side. The field has to be one of the
  // two: what is not a QLineEdit is passed on as a QComboBox, and the cast gives null for another
  // type.
  static std::string shown(QWidget* field) {
    if (auto* e = qobject_cast<QLineEdit*>(field)) return text(e);
    return text(qobject_cast<QComboBox*>(field));
  }
  static int limit_of(QWidget* field) {
    if (auto* e = qobject_cast<QLineEdit*>(field)) return limit(e);
    return limit(qobject_cast<QComboBox*>(field));
  }

  std::unique_ptr<SetupDialog> setup_;
  std::unique_ptr<Setup2Dialog> setup2_;
};

TEST_F(SetupDialogTest, SetupShowsEachFieldWithAndWithoutItsKey) {
  for (bool with_keys : {true, false}) {
    SCOPED_TRACE(with_keys ? "with the keys" : "without the keys");
    // The second pass has a file with only an unrelated key, so it shows what a missing key gives:
    // empty text and no tick.
    write_settings(with_keys ? full_ini : "other=1\n");
    open_setup();
    const std::pair<QWidget*, const char*> fields[] = {
        {f().servers, "irc.a.net:7000"}, {f().port, "6667"},
        {f().nick, "bob"},               {f().real_name, "Bob Builder"},
        {f().user_id, "bobby"},          {f().notify, "alice"},
        {f().preferred, "#one"},         {f().interval, "300"},
        {f().dcc_block_size, "1024"},    {f().quit_message, "Gone"},
        {f().kick_message, "Out"},       {f().away_message, "Later"},
        {f().dcc_folder, "/tmp/dcc/"},
    };
    // A box is ticked only by exactly "yes".
    const std::pair<QCheckBox*, bool> boxes[] = {
        {b().to_top, true},         {b().private_to_top, false},
        {b().notice_to_top, false}, {b().autolaunch, true},
        {b().beep, true},           {b().dcc_receive, true},
        {b().dcc_chat, false},      {b().auto_connect, true},
        {b().language_filter, true},
    };
    for (auto [field, with_key] : fields) {
      SCOPED_TRACE(with_key);
      EXPECT_EQ(shown(field), with_keys ? with_key : "");
    }
    // The nick colour, spell check and DCC resume boxes are not in this table, because without its
    // key a box such as nick_colours opens ticked, against the rule tested here.
    for (auto [box, on] : boxes) {
      SCOPED_TRACE(box->text().toStdString());
      EXPECT_EQ(box->isChecked(), with_keys && on);
    }
    // Both lists end in a blank in the file, and the exact comparison shows that this blank makes
    // no empty last item.
    if (with_keys) {
      EXPECT_EQ(items(f().servers), (std::vector<std::string>{"irc.a.net:7000", "irc.b.net"}));
      EXPECT_EQ(items(f().notify), (std::vector<std::string>{"alice", "carol"}));
    }
    // full_ini has no window_layout key, so the default is expected in both passes.
    EXPECT_EQ(text(f().window_layout), "separate");
  }
}

TEST_F(SetupDialogTest, SetupLimitsLabelsAndTheHiddenLanguageFilter) {
  write_settings(full_ini);
  open_setup();
  const std::pair<QWidget*, int> limits[] = {
      {f().servers, int(text::server_text_cap)}, {f().port, 6},           {f().nick, 32},
      {f().real_name, 250},     {f().user_id, 32},        {f().notify, 250},
      {f().preferred, 250},     {f().interval, 4},        {f().dcc_block_size, 4},
      {f().quit_message, 128},  {f().kick_message, 128},  {f().away_message, 128},
      {f().dcc_folder, 32},
  };
  // The port takes six characters, just enough for "+65535", the longest value the OK test stores
  // for it.
  for (auto [field, n] : limits) {
    SCOPED_TRACE(n);
    EXPECT_EQ(limit_of(field), n);
  }
  // isVisible is also false for a child of a window not shown, so the next check on an ordinary
  // box is what proves that this one is hidden by itself.
  EXPECT_FALSE(b().language_filter->isVisible());
  EXPECT_TRUE(b().to_top->isVisible());
  // Each field is the buddy of its label.
  std::map<std::string, QWidget*> buddies;
  for (QLabel* label : setup_->findChildren<QLabel*>())
    if (label->buddy()) buddies[label->text().toStdString()] = label->buddy();
  // 13 fields from the limits table plus the window layout make 14. The map is keyed by label
  // text, so two labels with the same text would lower the count. It is checked before the
  // lookups, as operator[] adds an entry for a text it does not find.
  EXPECT_EQ(buddies.size(), 14u);
  EXPECT_EQ(buddies["Server"], f().servers);
  EXPECT_EQ(buddies["Preferred Chan List"], f().preferred);
  EXPECT_EQ(buddies["Away"], f().away_message);
  EXPECT_EQ(buddies["DCC Send Size"], f().dcc_block_size);
  EXPECT_EQ(buddies["Windows:"], f().window_layout);
  EXPECT_EQ(setup_->windowTitle(), "Setup Options");
}

TEST_F(SetupDialogTest, SetupOkStoresByTheFieldRules) {
  struct Row {
    const char* name;
    // A pointer to member, because the table is built before there is a dialog; it is applied to
    // the fresh one in each round. Only line edits fit this type, so the combo boxes are tested
    // elsewhere.
    QLineEdit* SetupDialog::Fields::*field;
    const char* typed;
    const char* key;
    const char* stored;  // "<absent>": not stored
  };
  using F = SetupDialog::Fields;
  // The rules differ by field. Interval and send size need two characters: "30" is stored, "5" is
  // not. The interval field accepts "1000" but only "100" is stored. An emptied port or DCC path
  // is stored as empty, while an empty kick message leaves its key alone.
  const Row rows[] = {
      {"port", &F::port, "7000", "port", "7000"},
      {"five-digit port", &F::port, "16667", "port", "16667"},
      {"TLS port", &F::port, "+65535", "port", "+65535"},
      {"empty port stored", &F::port, "", "port", ""},
      {"interval of 2", &F::interval, "30", "interval", "30"},
      {"interval of 1", &F::interval, "5", "interval", "<absent>"},
      {"interval 1000", &F::interval, "1000", "interval", "100"},
      {"send size", &F::dcc_block_size, "2048", "dcc_send_size", "2048"},
      {"send size of 1", &F::dcc_block_size, "8", "dcc_send_size", "<absent>"},
      {"kick", &F::kick_message, "Bye now", "kick_msg", "Bye now"},
      {"empty kick", &F::kick_message, "", "kick_msg", "<absent>"},
      {"dcc path", &F::dcc_folder, "/srv/in/", "dcc_default_path", "/srv/in/"},
      {"dcc path emptied", &F::dcc_folder, "", "dcc_default_path", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Apart from dcc_default_path the tested keys are missing here, so "<absent>" means that OK
    // wrote nothing. The old path is there to show that emptying the field replaces a stored
    // value.
    write_settings("nickname=x\ndcc_default_path=/old/\n");
    open_setup();
    type(f().*r.field, r.typed);
    EXPECT_FALSE(press_ok());
    EXPECT_EQ(stored(r.key), r.stored);
  }
}

// The window layout is stored as "separate" or "one" and read into the
// settings the program runs with; the dialog opens with what is stored.
// The chat comforts are on unless their key says "no"; resuming DCC
// files is off unless it says "yes".
TEST_F(SetupDialogTest, SetupShowsAndStoresTheComfortSwitches) {
  write_settings("nickname=x\nspell_check=no\n");
  open_setup();
  EXPECT_TRUE(b().nick_colours->isChecked());
  EXPECT_FALSE(b().spell_check->isChecked());
  EXPECT_FALSE(b().dcc_resume->isChecked());
  // All three boxes are turned to the opposite of how they opened, so the values checked after OK
  // cannot be left over from the file or the defaults.
  b().nick_colours->setChecked(false);
  b().spell_check->setChecked(true);
  b().dcc_resume->setChecked(true);
  EXPECT_FALSE(press_ok());
  EXPECT_EQ(stored("nick_colours"), "no");
  EXPECT_EQ(stored("spell_check"), "yes");
  EXPECT_EQ(stored("dcc_auto_resume"), "yes");
  EXPECT_EQ(settings().nick_colours.load(), 0);
  EXPECT_EQ(settings().dcc_auto_resume.load(), 1);
}

TEST_F(SetupDialogTest, SetupStoresTheWindowLayout) {
  const struct {
    const char* ini;
    const char* shown;
    // Index 0 is "separate" and 1 is "one"; -1 presses OK without choosing.
    int choose;
    const char* stored;
    Settings::WindowLayout layout;
  } rows[] = {
      {"nickname=x\n", "separate", 1, "one", Settings::WindowLayout::one},
      {"window_layout=one\n", "one window", 0, "separate", Settings::WindowLayout::separate},
      {"window_layout=sideways\n", "separate", -1, "separate", Settings::WindowLayout::separate},
  };
  // In the last row an unknown word opens as "separate", and OK then replaces it in the file
  // although nobody touched the field.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.ini);
    write_settings(r.ini);
    open_setup();
    EXPECT_EQ(text(f().window_layout), r.shown);
    EXPECT_EQ(f().window_layout->count(), 2);
    if (r.choose >= 0) f().window_layout->setCurrentIndex(r.choose);
    EXPECT_FALSE(press_ok());
    EXPECT_EQ(stored("window_layout"), r.stored);
    EXPECT_EQ(settings().window_layout.load(), r.layout);
  }
  // The same setting without a dialog. "one" is loaded first so that the second reload has
  // something to change: a missing key puts the layout back to "separate" and does not keep the
  // earlier value.
  write_settings("window_layout=one\n");
  reload_settings_file();
  EXPECT_EQ(settings().window_layout.load(), Settings::WindowLayout::one);
  write_settings("nickname=x\n");
  reload_settings_file();
  EXPECT_EQ(settings().window_layout.load(), Settings::WindowLayout::separate);
}

// A port that is none keeps the dialog open and stores nothing.
TEST_F(SetupDialogTest, SetupOkRefusesAPortOutOfRange) {
  // Zero, the first number past 65535, a larger one, a digit followed by a letter, and a sign with
  // no number.
  for (const char* typed : {"0", "65536", "99999", "6x", "+"}) {
    SCOPED_TRACE(typed);
    write_settings("port=6667\n");
    // Emptied in each round, because the check for exactly one message would otherwise count those
    // of earlier rounds.
    shown_message_boxes().clear();
    open_setup();
    type(f().port, typed);
    EXPECT_TRUE(press_ok());
    ASSERT_EQ(shown_message_boxes().size(), 1u);
    // rfind from position 0 asks whether the message starts with this text; the rest is left open.
    EXPECT_EQ(shown_message_boxes()[0].rfind("Port: ", 0), 0u) << shown_message_boxes()[0];
    EXPECT_EQ(stored("port"), "6667");
  }
}

TEST_F(SetupDialogTest, SetupOkStoresEveryKeyInOrderAndSetsTheGlobals) {
  write_settings(full_ini);
  // Different from the "Out" in the file, so the checks can tell the stored text and the running
  // text apart: both must survive the cleared field.
  settings().kick_message.set("old kick");
  open_setup();
  type(f().kick_message, "");  // cleared: the old text stays everywhere
  type(f().away_message, "Back soon");
  type(f().interval, "250");
  b().dcc_chat->setChecked(true);
  b().auto_connect->setChecked(false);
  EXPECT_FALSE(press_ok());
  EXPECT_EQ(stored("kick_msg"), "Out");
  EXPECT_EQ(settings().kick_message.get(), "old kick");
  EXPECT_EQ(stored("away_msg"), "Back soon");
  EXPECT_EQ(settings().away_message.get(), "Back soon");
  // This field was not edited, yet OK copies it to the running settings too.
  EXPECT_EQ(settings().quit_message.get(), "Gone");
  EXPECT_EQ(settings().notify_interval.load(), 250);
  // OK writes a list with a blank after each item, the last included.
  EXPECT_EQ(stored("server"), "irc.a.net:7000 irc.b.net ");
  EXPECT_EQ(stored("notify"), "alice carol ");
  EXPECT_EQ(stored("realname"), "Bob Builder");
  // "Yes" opened unticked, so OK stores "no".
  EXPECT_EQ(stored("default_private_to_top_window"), "no");
  EXPECT_EQ(settings().private_to_top.load(), 0);
  EXPECT_EQ(stored("dcc_chat_enable"), "yes");
  EXPECT_EQ(settings().dcc_chat.load(), 1);
  EXPECT_EQ(stored("auto_connect"), "no");
  EXPECT_EQ(settings().auto_connect.load(), 0);
  EXPECT_EQ(stored("lang_filter"), "yes");
  EXPECT_EQ(settings().language_filter.load(), 1);
  // Put back by hand so that the values OK has just set do not outlast this test.
  settings().language_filter.store(0);
  settings().dcc_chat.store(0);
}

TEST_F(SetupDialogTest, AddAndDeleteChangeTheListsThatOkStores) {
  write_settings("server=\n");
  open_setup();
  // Good until the next open_setup; the last check therefore asks f() again.
  QComboBox* servers = f().servers;
  type(servers, "two words");
  click(setup_->buttons_of(servers).add);
  type(servers, "irc.c.net");
  click(setup_->buttons_of(servers).add);
  // The second press adds the item again without typing, since the text stays in the edit field
  // after an add.
  click(setup_->buttons_of(servers).add);  // the same item twice is listed twice
  EXPECT_EQ(items(servers), (std::vector<std::string>{"irc.c.net", "irc.c.net", "two words"}));
  type(f().notify, "");
  click(setup_->buttons_of(f().notify).add);  // empty: nothing added
  EXPECT_TRUE(items(f().notify).empty());
  click(setup_->buttons_of(servers).remove);  // nothing picked: nothing deleted
  EXPECT_EQ(items(servers).size(), 3u);
  // Rows 0 and 1 are both irc.c.net, so deleting row 1 must leave one of them: the deletion goes
  // by row, not by text.
  servers->setCurrentIndex(1);
  click(setup_->buttons_of(servers).remove);
  EXPECT_EQ(items(servers), (std::vector<std::string>{"irc.c.net", "two words"}));
  // Nothing is stored before OK.
  EXPECT_EQ(stored("server"), "");
  EXPECT_FALSE(press_ok());
  // The blank is the separator and is not escaped, so "two words" can no longer be told from two
  // items.
  EXPECT_EQ(stored("server"), "irc.c.net two words ");
  EXPECT_EQ(stored("notify"), "");
  // The item with a blank comes back as two.
  open_setup();
  EXPECT_EQ(items(f().servers), (std::vector<std::string>{"irc.c.net", "two", "words"}));
}

// A server whose password could not go out whole is not taken: one too
// long for a PASS line when it is added, and a list whose settings line
// would cut a password short when OK is pressed.
TEST_F(SetupDialogTest, AServerPasswordThatWouldBeCutIsRefused) {
  write_settings("server=\n");
  open_setup();
  QComboBox* servers = f().servers;
  const std::string too_long =
      "Servers: the password is too long: a server password can be at most 505 bytes (one PASS "
      "line).";
  // An IRC line holds 512 bytes with its CR LF. "PASS " takes 5 and the line end 2, which leaves
  // 505, so 506 is the first size refused.
  for (std::size_t size : {506u, 510u, 600u}) {
    SCOPED_TRACE(size);
    shown_message_boxes().clear();
    type(servers, "irc.a.net:6667:" + std::string(size, 'p'));
    click(setup_->buttons_of(servers).add);
    EXPECT_EQ(shown_message_boxes(), std::vector<std::string>{too_long});
    EXPECT_TRUE(items(servers).empty());
  }
  // Each fits a PASS line; together they do not fit the settings line.
  shown_message_boxes().clear();
  // "irc.a.net:6667:" is 15 bytes, so an item is 315. With a blank after each, two take 632 bytes
  // in the settings line and one takes 316; only the single one fits.
  const std::string first = "irc.a.net:6667:" + std::string(300, 'a');
  const std::string second = "irc.b.net:6667:" + std::string(300, 'b');
  for (const std::string& item : {first, second}) {
    type(servers, item);
    click(setup_->buttons_of(servers).add);
  }
  ASSERT_EQ(items(servers).size(), 2u);
  EXPECT_TRUE(shown_message_boxes().empty());
  EXPECT_TRUE(press_ok());
  ASSERT_EQ(shown_message_boxes().size(), 1u);
  EXPECT_EQ(shown_message_boxes()[0].rfind("Servers: the list is too long for the settings file", 0),
            0u)
      << shown_message_boxes()[0];
  EXPECT_EQ(stored("server"), "");
  // One of them fits and is stored whole.
  servers->setCurrentIndex(0);
  click(setup_->buttons_of(servers).remove);
  shown_message_boxes().clear();
  // Read from the list, so the test need not know which of the two was deleted.
  const std::string kept = items(servers).at(0);
  EXPECT_FALSE(press_ok());
  EXPECT_TRUE(shown_message_boxes().empty());
  EXPECT_EQ(stored("server"), kept + " ");
  std::string value;
  // Read back through the program's own reader as well, which must not cut the value short either.
  read_ini("server", value);
  EXPECT_EQ(value, kept + " ");
}

// A settings file that cannot be written: OK says so once, and what was
// set holds for the run (the next opening shows it, the connection reads it).
TEST_F(SetupDialogTest, WithoutAWritableSettingsFileOkSaysSoAndTheValuesHold) {
  std::remove((dir_ + "/zolvo.ini").c_str());
  // Reloaded after the file is gone, so the dialog does not open with values from an earlier read.
  reload_settings_file();
  shown_message_boxes().clear();
  open_setup();
  type(f().away_message, "Out for lunch");
  type(f().port, "16667");
  type(f().nick, "later");
  b().beep->setChecked(true);
  // Unlike a refused port, a failed save still closes the dialog.
  EXPECT_FALSE(press_ok());
  EXPECT_EQ(settings().away_message.get(), "Out for lunch");
  EXPECT_EQ(settings().beep_on_private_msg.load(), 1);
  EXPECT_FALSE(std::ifstream(dir_ + "/zolvo.ini").good());
  // Several values changed, but the failure is told once and not per key.
  ASSERT_EQ(shown_message_boxes().size(), 1u);
  EXPECT_EQ(shown_message_boxes()[0],
            "The settings could not be saved (zolvo.ini: No such file or directory). The "
            "changes hold until Zolvo ends.");
  std::string value;
  // There is no file at this point, so the value can only come from what the program holds in
  // memory.
  EXPECT_EQ(read_ini("port", value), 1);
  EXPECT_EQ(value, "16667");
  open_setup();
  EXPECT_EQ(text(f().nick), "later");
  EXPECT_EQ(text(f().port), "16667");
  settings().beep_on_private_msg.store(0);
}

TEST_F(SetupDialogTest, Setup2ShowsLongValuesAndTheFloodNumbers) {
  write_settings(
      "default_log_path=/var/log/z/\nalias_path=a\nscript_path=/s/\nsound_player=play\n"
      "sound_invocation=/snd/\nlog_channel=yes\nlog_private=YES\n");
  // The file has no flood numbers; the dialog takes them from the running settings, so these have
  // to be set before it opens.
  settings().ctcp_flood_count.store(5);
  settings().ctcp_flood_interval.store(10);
  settings().ctcp_flood_pause.store(30);
  const Setup2Dialog::Fields& f2 = open_setup2().fields();
  EXPECT_EQ(text(f2.log_folder), "/var/log/z/");
  EXPECT_EQ(text(f2.alias_folder), "a");
  EXPECT_EQ(text(f2.script_folder), "/s/");
  EXPECT_EQ(text(f2.sound_player), "play");
  EXPECT_EQ(text(f2.sound_argument), "/snd/");
  EXPECT_EQ(text(f2.flood_count), "5");
  EXPECT_EQ(text(f2.flood_interval), "10");
  EXPECT_EQ(text(f2.flood_pause), "30");
  EXPECT_TRUE(setup2_->boxes().log_channel->isChecked());
  EXPECT_FALSE(setup2_->boxes().log_private->isChecked());
  EXPECT_EQ(limit(f2.log_folder), 250);
  EXPECT_EQ(limit(f2.alias_folder), 32);
  int labelled = 0;
  // Adds 1 for each label that has a buddy: five text fields and three flood numbers make 8.
  for (QLabel* label : setup2_->findChildren<QLabel*>()) labelled += label->buddy() != nullptr;
  EXPECT_EQ(labelled, 8);
  EXPECT_EQ(setup2_->windowTitle(), "Setup 2");
}

TEST_F(SetupDialogTest, Setup2OkStoresPathsPlayerLoggingAndFloodControl) {
  write_settings("default_log_path=/old/logs/\nsound_invocation=/old/snd/\n");
  // Set to the same folder as the file, so that clearing the field has to empty both places.
  settings().log_folder.set("/old/logs/");
  const Setup2Dialog::Fields& f2 = open_setup2().fields();
  type(f2.log_folder, "");  // cleared: no folder, in this run and the next
  type(f2.alias_folder, "/al/");
  type(f2.sound_player, "p");  // one character: stored, no player
  type(f2.sound_argument, "");
  setup2_->boxes().log_channel->setChecked(true);
  type(f2.flood_count, "123");  // the first two characters count
  type(f2.flood_interval, "");  // empty: the global stays
  type(f2.flood_pause, "45");
  // Set after the dialog opened, so the 9 found later can come neither from the field nor from the
  // file, only from the running value that OK left alone.
  settings().ctcp_flood_interval.store(9);
  EXPECT_FALSE(press_ok(*setup2_, setup2_->ok_button()));
  EXPECT_EQ(settings().log_folder.get(), "");
  EXPECT_EQ(stored("default_log_path"), "");
  EXPECT_EQ(settings().alias_folder.get(), "/al/");
  EXPECT_EQ(stored("alias_path"), "/al/");
  EXPECT_EQ(stored("sound_player"), "p");
  // The stored key and the running value part here: "p" is kept in the file but is too short to be
  // used as a player.
  EXPECT_EQ(settings().sound_player.get(), "");
  EXPECT_EQ(settings().sound_argument.get(), "");
  EXPECT_EQ(stored("sound_invocation"), "");
  EXPECT_EQ(stored("log_channel"), "yes");
  EXPECT_EQ(settings().log_channel.load(), 1);
  EXPECT_EQ(stored("log_private"), "no");
  EXPECT_EQ(settings().ctcp_flood_count.load(), 12);
  // One key holds count, interval and pause, written from the running values: "123" cut to 12, the
  // untouched 9, and 45.
  EXPECT_EQ(stored("flood_control"), "12 9 45");
  settings().log_channel.store(0);
  settings().ctcp_flood_count.store(0);
  settings().ctcp_flood_interval.store(0);
  settings().ctcp_flood_pause.store(0);
  settings().alias_folder.set("");
}

}  // namespace
