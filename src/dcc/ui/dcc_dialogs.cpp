/*
 * Takes file and chat offers from their arrival to a running worker, and shows how the worker gets
 * on. An incoming offer is decoded and checked, then opens a receive dialog or puts a yes/no
 * question; a send starts from a dialog filled from the session's last offer. The file dialog's
 * button reads the fields, opens a status dialog, ties it to the job by a window id and a shared
 * cancel object, and starts the worker. The worker's texts come back through post_dcc_status, told
 * apart by item number. The file dialog and the chat question remember their network by id and
 * look it up again, since it may be gone.
 */
#include "dcc/ui/dcc_dialogs.h"
#include "windows/ui/message_boxes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/chat.h"
#include "dcc/download.h"
#include "dcc/registry.h"
#include "dcc/transfer.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/remote_windows.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"

namespace {

FileSelectHook file_select_hook = nullptr;
DccOfferHandler offer_handler = nullptr;
ExistingFileHook existing_file_hook = nullptr;

// The send dialog's file field is as wide as a path needs to be read.
constexpr int file_dialog_least_width = 420;
constexpr int status_dialog_width = 360, status_dialog_height = 170;

// Falls back to the client's own session when the offer names no network, so callers get a usable
// reference either way.
Session& network_of(const DccOffer& offer) {
  return offer.network ? *offer.network : client().session();
}

// Encodes before cutting, so the cap applies to the encoded text and not to the characters in the
// field.
std::string field_bytes(const QLineEdit* field, std::size_t cap) {
  return text::cut(encode_typed(field->text()), cap);
}

// Takes plain decimal digits only. A sign, a space or a letter gives nullopt, which is how
// show_status tells a byte total from words sent for the same item.
std::optional<std::uint64_t> number(const std::string& text) {
  // Nineteen digits at most: 9999999999999999999 still fits in 64 unsigned bits, so the sum below
  // cannot overflow.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + std::uint64_t(c - '0');
  }
  return n;
}

std::string rate_text(double bytes_per_second, std::uint64_t left) {
  std::string speed;
  if (bytes_per_second >= 1024.0 * 1024.0)
    speed = text::format("%.1f MB/s", bytes_per_second / (1024.0 * 1024.0));
  else
    speed = text::format("%.1f KB/s", bytes_per_second / 1024.0);
  // Without a speed there is no estimate to give, and the division below would be by zero.
  if (bytes_per_second <= 0) return speed;
  // Adding 0.5 before the cast rounds to the nearest second: 89.6 becomes 90, shown as 1:30.
  const auto seconds = static_cast<long long>(double(left) / bytes_per_second + 0.5);
  return speed + text::format(", %lld:%02lld left", seconds / 60, seconds % 60);
}

// A text from the worker that means the transfer is over, for good or not.
bool transfer_ended(int item, const std::string& text) {
  if (item == dcc_item::button) return text == "Complete";
  // " Failed" is seven bytes long, so at least one byte must stand before it: "bob Failed" ends
  // the transfer, " Failed" alone does not.
  if (item == dcc_item::nick) return text.size() > 7 && text.ends_with(" Failed");
  if (item != dcc_item::count) return false;
  // Compared as whole texts, because the same item also carries running totals and "Complete
  // Connect", which must not end anything.
  for (const char* end : {"Cancelled", "Failed Socket", "Failed Connect", "File Open Error",
                          "Open Error", "Send/Recv Error"})
    if (text == end) return true;
  return false;
}

// Three kinds return a text of their own; the remaining one breaks out to the plain question at
// the end, which quotes no sizes. Resuming is mentioned only for the resumable kind, the same one
// for which receive_start allows the button.
std::string existing_target_question(const std::string& path, dcc::ExistingTarget kind,
                                     unsigned long long have, long long offered) {
  const std::string name = dcc_file_name(path);
  switch (kind) {
    case dcc::ExistingTarget::resumable:
      return text::format("%s holds %llu of the %lld bytes offered.\nResume the transfer where "
                          "the file stops, overwrite the file, or cancel?",
                          name.c_str(), have, offered);
    case dcc::ExistingTarget::complete:
      return text::format("%s already holds all %lld bytes offered: the file is complete.\n"
                          "Overwrite it, or cancel?",
                          name.c_str(), offered);
    case dcc::ExistingTarget::larger:
      return text::format("%s holds %llu bytes, more than the %lld offered.\nOverwrite it, or "
                          "cancel?",
                          name.c_str(), have, offered);
    case dcc::ExistingTarget::unsized_offer:
      break;
  }
  return name + " already exists.\nDo you wish to overwrite?";
}



// A set hook answers in place of the box. Otherwise the box is modal and the call returns once the
// person has chosen.
ExistingFileAnswer ask_about_existing(QWidget* over, const std::string& question, bool can_resume) {
  if (existing_file_hook) return existing_file_hook(question, can_resume);
  QMessageBox box(over);
  box.setWindowTitle("File already exists");
  box.setIcon(QMessageBox::Question);
  box.setText(decode_for_display(question));
  // Stays null when the target cannot be resumed, and the uses below test for that.
  QPushButton* resume = can_resume ? box.addButton("&Resume", QMessageBox::AcceptRole) : nullptr;
  QPushButton* overwrite = box.addButton("&Overwrite", QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  // Enter never destroys a file: it resumes, or cancels.
  box.setDefaultButton(resume ? resume : cancel);
  // Escape and closing the box both count as Cancel.
  box.setEscapeButton(cancel);
  box.exec();
  // The null test matters: clickedButton() can be null too, and without the test that would equal
  // a missing Resume button and be taken for a resume.
  if (resume && box.clickedButton() == resume) return ExistingFileAnswer::resume;
  if (box.clickedButton() == overwrite) return ExistingFileAnswer::overwrite;
  return ExistingFileAnswer::cancel;
}

// "Receive": where the worker starts in the target (0: a new or
// overwritten file, n: resumed after its n bytes), nullopt when the user
// cancelled.
std::optional<std::uint64_t> receive_start(QWidget* over, const std::string& path, long long offered) {
  // Probe: create the file if it is not there yet; an existing one is
  // resumed or overwritten only as the user says.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // O_EXCL lets the open succeed only when this very call created the file, so a descriptor proves
  // that the target is new. The empty file stays in place for the worker.
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  // errno is read first in the condition below, before lstat can change it. lstat runs only when
  // the path exists already.
  struct stat st{};
  // Anything else that fails, the worker reports; an empty file holds
  // nothing to lose or to resume.
  if (errno != EEXIST || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size == 0)
    return 0;
  // Greater than zero from here on, so a returned count cannot be confused with the 0 that means
  // starting afresh.
  const auto have = static_cast<unsigned long long>(st.st_size);
  const dcc::ExistingTarget kind = dcc::existing_target(have, offered);
  const bool can_resume = kind == dcc::ExistingTarget::resumable;
  // The setting skips the question only for a target that can be resumed. The other kinds still
  // ask before anything is overwritten.
  if (can_resume && settings().dcc_auto_resume.load() == 1) return have;
  switch (ask_about_existing(over, existing_target_question(path, kind, have, offered), can_resume)) {
    case ExistingFileAnswer::resume:
      // A hook may answer resume although it was not offered; that falls through to nullopt and
      // counts as a cancel.
      if (can_resume) return have;
      return std::nullopt;
    case ExistingFileAnswer::overwrite:
      return 0;
    case ExistingFileAnswer::cancel:
      break;
  }
  return std::nullopt;
}

// A label and its value on one row of a form; the label names the value
// for a screen reader.
QLabel* value_row(QFormLayout* form, const QString& label, QWidget* parent) {
  auto* value = new QLabel(parent);
  // Selectable, so that a name or a number can be copied out of the dialog.
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* name = new QLabel(label, parent);
  name->setBuddy(value);
  form->addRow(name, value);
  return value;
}

// The returned pointer is borrowed: the dialog deletes itself on closing. Callers use it at once,
// to take its window id and to hand it the cancel object.
DccStatusDialog* open_status_dialog(DccStatusDialog::Direction direction, Session& session,
                                    const std::string& nick) {
  auto* dialog = new DccStatusDialog(direction);
  add_dcc_dialog(session, dcc_record_name(nick), dialog->window_id());
  // Shown behind the window the person types in, as the program always has.
  ui::show_behind(dialog);
  return dialog;
}

// Uses the nickname last handed off in this session, and starts a chat only if a conversation with
// that name exists already; none is created here.
void start_chat_out_from_hand_off(Session& session) {
  const std::string nick = last_offer(session).nick;
  if (nick.empty()) return;
  if (Conversation* rec = session.conversations.find(nick)) start_dcc_chat_out(rec, nick);
}

void open_send_dialog_for(Session& session) { open_dcc_send_dialog(session); }

}  // namespace

// Passing nullptr to one of these three brings back the built-in behaviour, since each pointer is
// tested before it is called.
void set_file_select_hook(FileSelectHook hook) { file_select_hook = hook; }
void set_existing_file_hook(ExistingFileHook hook) { existing_file_hook = hook; }
void set_dcc_offer_handler(DccOfferHandler handler) { offer_handler = handler; }

// ---- DCC Send/Receive -------------------------------------------------------------

DccFileDialog::DccFileDialog(Session& session)
    : receiving_(false), network_(session.id()) {
  // A copy, changed and stored back below, so that the session's last offer names the folder and
  // no longer the previous file.
  DccOffer hand_off = last_offer(session);
  // The field starts as the folder, ready for a file name to be typed on.
  hand_off.file = text::join_path(settings().dcc_folder.get(), "");
  set_last_offer(session, hand_off);
  // build() fills the fields from offer_, so both values have to be set before it runs.
  offer_.nick = hand_off.nick;
  offer_.file = hand_off.file;
  build("Send");
  // Has to follow build(), which sets id_; any earlier, the dialog would be listed under id 0.
  add_dcc_dialog(session, dcc_record_name(hand_off.nick), id_);
}

DccFileDialog::DccFileDialog(const DccOffer& offer)
    : receiving_(true), network_(network_of(offer).id()), offer_(offer) {
  build("Receive");
  // Possible only after build() has made the field. receive_file takes the peer from offer_, so an
  // edit here would have had no effect.
  nick_->setReadOnly(true);
  add_dcc_dialog(network_of(offer), dcc_record_name(offer.nick), id_);
}

// Covers a dialog destroyed without passing through done(), for instance along with its
// application.
DccFileDialog::~DccFileDialog() {
  if (id_) remove_dcc_dialog(id_);
}

// Shared by both constructors. It reads offer_ for the fields and leaves id_ set, and both
// constructors rely on that order.
void DccFileDialog::build(const char* ok_text) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("DCC Send/Receive"));
  ui::fit_to_title(this);
  nick_ = new QLineEdit(this);
  nick_->setAccessibleName(QStringLiteral("Nickname"));
  file_ = new QLineEdit(this);
  // One character more than the cap; field_bytes makes the final cut when the path is read.
  file_->setMaxLength(int(text::file_path_cap) + 1);
  file_->setAccessibleName(QStringLiteral("File name"));
  select_ = new QPushButton(QStringLiteral("Select File"), this);
  ok_ = new QPushButton(QString::fromLatin1(ok_text), this);
  ok_->setDefault(true);
  connect(select_, &QPushButton::clicked, this, &DccFileDialog::choose_file);
  connect(ok_, &QPushButton::clicked, this, &DccFileDialog::accept);

  auto* form = new QFormLayout();
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->addRow(QStringLiteral("Nickname:"), nick_);  // a QLabel made the field's buddy
  form->addRow(QStringLiteral("Enter File Name"), file_);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(select_);
  buttons->addWidget(ok_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  nick_->setText(decode_for_display(offer_.nick));
  file_->setText(decode_for_display(offer_.file));
  // The window has not been shown yet, so the layout is brought up to date before its size is
  // asked for.
  layout->activate();
  const QSize hint = layout->totalSizeHint();
  // The widest of three needs wins: with a layout of 300 and a title of 180, the dialog is 420
  // wide.
  resize(std::max({hint.width(), file_dialog_least_width, ui::title_width(windowTitle())}),
         hint.height());
  id_ = ui::adopt(this);
}

// Null once the network is gone; send_file and receive_file test for that before doing anything
// with it.
Session* DccFileDialog::network() const { return client().session_by_id(network_); }

void DccFileDialog::choose_file() {
  const std::string start = field_bytes(file_, text::file_path_cap);
  std::optional<std::string> chosen;
  if (file_select_hook) {
    chosen = file_select_hook(start);
  } else {
    QFileDialog box(this, QStringLiteral("Select File Name"), decode_for_display(start));
    // AnyFile accepts a name that does not exist yet, as a new receive target needs. With
    // AcceptOpen the box asks nothing about overwriting; for a receive, receive_start does that.
    box.setFileMode(QFileDialog::AnyFile);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    if (!start.empty()) box.selectFile(decode_for_display(start));
    if (box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty())
      chosen = QFile::encodeName(box.selectedFiles().first()).toStdString();
  }
  // After a cancel nothing was chosen, and the field keeps what was typed.
  if (chosen) file_->setText(decode_for_display(*chosen));
}

// The base class is not called here. send_file and receive_file call it themselves after starting
// the worker, so an early return from either leaves the dialog up with its fields intact.
void DccFileDialog::accept() {
  if (receiving_)
    receive_file();
  else
    send_file();
}

// QDialog brings accept, reject, Escape and the window's close through here, so this one place
// drops the record for all of them.
void DccFileDialog::done(int result) {
  remove_dcc_dialog(id_);
  QDialog::done(result);
}

void DccFileDialog::send_file() {
  const std::string nick = field_bytes(nick_, text::name_cap);
  if (nick.empty()) return;
  Session* session = network();
  if (!session) return;
  // Only the nickname and the path are changed in this copy; whatever else the last offer held is
  // stored back as it was.
  DccOffer hand_off = last_offer(*session);
  hand_off.nick = nick;
  const std::string path = field_bytes(file_, text::file_path_cap);
  // The nickname is still remembered, so the next send dialog of this session starts with it.
  if (path.empty()) {
    set_last_offer(*session, hand_off);
    return;
  }
  hand_off.file = path;
  set_last_offer(*session, hand_off);
  DccSendJob job{0, path, nick};
  job.session = session;
  // The status dialog comes before the worker: the job needs its window id to post to. An id and
  // not a pointer goes into the job, because the person may close the dialog while the worker
  // runs.
  DccStatusDialog* status = open_status_dialog(DccStatusDialog::Direction::send, *session, nick);
  job.stat = status->window_id();
  // Has to take its share of the cancel object now, since the job is moved away on the next line.
  status->watch(job.cancel);
  start_dcc_send(std::move(job));
  // Named with its class on purpose: a plain accept() would be this class's own override and would
  // start a second send.
  QDialog::accept();
}

void DccFileDialog::receive_file() {
  const std::string path = field_bytes(file_, text::file_path_cap);
  if (path.empty()) return;
  Session* session = network();
  if (!session) return;
  // Checked before receive_start, which creates a missing target; a refused path thus leaves no
  // empty file behind.
  const std::string refusal =
      dcc::download_refusal(path, settings().alias_folder.get(), settings().script_folder.get());
  if (!refusal.empty()) {
    print_user_msg(1, session->conversations.head(),
                   "DCC RECEIVE from " + offer_.nick + " refused: " + refusal + "\n");
    return;
  }
  const std::optional<std::uint64_t> start = receive_start(this, path, offer_.size);
  // Tests the optional and not the number: 0 is a valid start, and only nullopt means that the
  // person cancelled.
  if (!start) return;
  // Only the path comes from the field. Peer, address, port and size are those of the offer.
  DccRecvJob job{0, path, offer_.nick, offer_.addr, offer_.port, offer_.size};
  job.session = session;
  job.resume_from = *start;
  // The name as the sender gave it, which may differ from the path chosen in the dialog.
  job.offered_name = offer_.offered;
  DccStatusDialog* status =
      open_status_dialog(DccStatusDialog::Direction::receive, *session, offer_.nick);
  job.stat = status->window_id();
  status->watch(job.cancel);
  start_dcc_recv(std::move(job));
  QDialog::accept();
}

// ---- the status dialog --------------------------------------------------------------

DccStatusDialog::DccStatusDialog(Direction direction) : direction_(direction) {
  setAttribute(Qt::WA_DeleteOnClose);
  const bool receive = direction == Direction::receive;
  // A receive's status says so.
  setWindowTitle(receive ? QStringLiteral("DCC Receive Status") : QStringLiteral("DCC Send Status"));
  ui::fit_to_title(this);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  layout->addLayout(form);
  nick_ = value_row(form, QStringLiteral("Nickname:"), this);
  file_ = value_row(form, QStringLiteral("Filename:"), this);
  size_ = value_row(form, QStringLiteral("File Size:"), this);
  count_ = value_row(form, receive ? QStringLiteral("Bytes Received:") : QStringLiteral("Bytes Sent:"),
                     this);
  // The form remembers which label belongs to which value, so the label made inside value_row can
  // be fetched back here.
  count_label_ = qobject_cast<QLabel*>(form->labelForField(count_));
  bar_ = new QProgressBar(this);
  // Thousandths and not bytes: the bar counts in int, which a file of more than 2147483647 bytes
  // would overflow.
  bar_->setRange(0, 1000);
  bar_->setValue(0);
  bar_->setAccessibleName(QStringLiteral("Progress"));
  form->addRow(bar_);
  speed_ = value_row(form, QStringLiteral("Speed:"), this);
  button_ = new QPushButton(QStringLiteral("Cancel"), this);
  // Enter typed while the dialog comes up never stops a transfer.
  button_->setAutoDefault(false);
  connect(button_, &QPushButton::clicked, this, &DccStatusDialog::reject);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(button_);
  layout->addLayout(buttons);
  resize(status_dialog_width, status_dialog_height);
  // The worker's texts arrive through post_dcc_status, in order.
  id_ = ui::adopt(this);
}

DccStatusDialog::~DccStatusDialog() {
  if (id_) remove_dcc_dialog(id_);
}

// Each text is first shown as it came, then searched for a number or a known phrase. The end of
// the transfer is tested last, so the final text is on display before the record is dropped.
void DccStatusDialog::show_status(int item, const std::string& text) {
  QWidget* shown = nullptr;
  switch (item) {
    case dcc_item::nick: shown = nick_; break;
    case dcc_item::file: shown = file_; break;
    case dcc_item::size: shown = size_; break;
    case dcc_item::count: shown = count_; break;
    // The button is no QLabel, so it is set here and shown stays null, which the cast below passes
    // over.
    case dcc_item::button: button_->setText(decode_for_display(text)); break;
    default: break;
  }
  if (auto* label = qobject_cast<QLabel*>(shown)) label->setText(decode_for_display(text));

  // A size that is not a plain number leaves size_bytes_ as it was; while that is 0, show_total
  // does not move the bar.
  if (item == dcc_item::size)
    if (std::optional<std::uint64_t> n = number(text)) size_bytes_ = *n;
  if (item == dcc_item::count && text == "Complete Connect") {
    // The clock for the speed starts with the connection, and counts from
    // what the file held then (a resumed receive).
    counting_ = true;
    first_ = std::chrono::steady_clock::now();
    first_total_ = last_total_;
  }
  if (item == dcc_item::count)
    if (std::optional<std::uint64_t> n = number(text)) show_total(*n);
  // Fills the bar even when the size was not known and show_total never moved it.
  if (item == dcc_item::button && text == "Complete") bar_->setValue(bar_->maximum());
  // Over, the transfer leaves the Window List; its dialog stays to be read
  // and its button cancels nothing any more.
  if (transfer_ended(item, text)) {
    remove_dcc_dialog(id_);
    // Let go without calling cancel(), so that done() later finds nothing to stop.
    cancel_.reset();
  }
}

void DccStatusDialog::show_total(std::uint64_t total) {
  const auto now = std::chrono::steady_clock::now();
  // If no "Complete Connect" came first, the first total starts the clock itself. No time has
  // passed in that call, so no speed is shown until the next one.
  if (!counting_) {
    counting_ = true;
    first_ = now;
    first_total_ = total;
  }
  // Kept for show_status, which takes it as the starting point when the connection is reported.
  last_total_ = total;
  // Guards the division against an unknown size. For a size of 1000, a total of 250 gives 250, and
  // a total of 1500 is held at 1000.
  if (size_bytes_ > 0)
    bar_->setValue(int(std::min(total, size_bytes_) * 1000 / size_bytes_));
  const double seconds = std::chrono::duration<double>(now - first_).count();
  if (seconds > 0) {
    // The inner min keeps the unsigned difference from wrapping when a total is below the starting
    // point. Resumed at 5000 and at 9000 two seconds later, the speed is 2000 bytes per second,
    // shown as "2.0 KB/s".
    const double speed = double(total - std::min(total, first_total_)) / seconds;
    speed_->setText(QString::fromStdString(rate_text(speed, size_bytes_ > total ? size_bytes_ - total : 0)));
  }
}

// Closing, by the button, Escape or the window, stops a transfer that
// still runs.
void DccStatusDialog::done(int result) {
  if (cancel_) cancel_->cancel();
  // Emptied at once, so a second pass through here cannot cancel again.
  cancel_.reset();
  remove_dcc_dialog(id_);
  QDialog::done(result);
}

DccFileDialog* dcc_file_dialog(WindowId id) { return id ? ui::window_as<DccFileDialog>(id) : nullptr; }

DccStatusDialog* dcc_status_dialog(WindowId id) {
  return id ? ui::window_as<DccStatusDialog>(id) : nullptr;
}

void post_dcc_status(WindowId dialog, int item, std::string text) {
  if (dialog == 0) return;
  // Measured first, because the capture below moves the text away and arguments have no fixed
  // order of evaluation.
  const std::size_t bytes = text.size();
  // The closure carries the id and looks the dialog up on delivery, so a dialog closed in the
  // meantime is simply passed over.
  ui::post(
      dialog,
      [dialog, item, text = std::move(text)] {
        if (DccStatusDialog* status = dcc_status_dialog(dialog)) status->show_status(item, text);
      },
      bytes);
}

// The caller does not own the result: the dialog deletes itself when it closes.
DccFileDialog* open_dcc_send_dialog(Session& session) {
  auto* dialog = new DccFileDialog(session);
  dialog->show();
  dialog->activateWindow();
  return dialog;
}

DccFileDialog* open_dcc_receive_dialog(const DccOffer& offer) {
  auto* dialog = new DccFileDialog(offer);
  // A window a remote party opens never takes the keyboard focus.
  ui::show_behind(dialog);
  return dialog;
}

// One line naming the sender of an offer held back by the remote window limit.
static std::string refused_for_too_many_windows(const DccOffer& offer, bool is_send) {
  return text::format("DCC %s offer from %s refused: too many new windows from the server\n",
                      is_send ? "SEND" : "CHAT", offer.nick.c_str());
}

// The whole path an offered file is proposed under, shown in the dialog.
static std::string download_target(const std::string& offered) {
  // The folder follows from the three settings alone; the sender's text enters only through
  // download_name.
  const std::string folder =
      dcc::download_folder(settings().dcc_folder.get(), settings().alias_folder.get(), settings().script_folder.get());
  return text::join_path(folder, dcc::download_name(offered));
}

void accept_dcc_chat(const DccOffer& offer) {
  Session& session = network_of(offer);
  Conversation* rec = open_remote_window(session, offer.nick);
  if (!rec) {
    print_user_msg(1, session.conversations.head(), refused_for_too_many_windows(offer, false));
    return;
  }
  // The window has been opened by now, but a chat it already has is left alone, without a message.
  if (rec->dcc_chat.has()) return;
  start_dcc_chat_in(rec, offer.nick, offer.addr, offer.port);
}

// Whether a chat offer's question is up. A modal question runs a loop of
// its own, in which further offers arrive; they are not stacked on it.
static bool chat_question_open = false;
static ChatOfferHook chat_offer_hook = nullptr;

void set_chat_offer_hook(ChatOfferHook hook) { chat_offer_hook = hook; }

// The question itself: Yes connects.
static bool chat_offer_accepted(const std::string& question) {
  if (chat_offer_hook) return chat_offer_hook(question);
  QMessageBox box;
  box.setWindowTitle(QStringLiteral("DCC CHAT"));
  box.setIcon(QMessageBox::Question);
  box.setText(decode_for_display(question));
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  // No is the default button: Enter typed into a chat as the question
  // appears does not connect anywhere.
  box.setDefaultButton(QMessageBox::No);
  // Escape and closing the box mean No as well.
  box.setEscapeButton(QMessageBox::No);
  ui::fit_message_box(box);
  return box.exec() == QMessageBox::Yes;
}

void ask_dcc_chat(const DccOffer& offer) {
  if (chat_question_open) {
    print_user_msg(1, network_of(offer).conversations.head(), chat_offer_while_asking(offer));
    return;
  }
  // Only the id is kept across the question, because the event loop running under it can remove
  // the session.
  const std::uint32_t network = network_of(offer).id();
  chat_question_open = true;
  const bool yes = chat_offer_accepted(chat_offer_question(offer));
  // Lowered before the answer is acted on, so the flag covers just the question and the next offer
  // can ask again.
  chat_question_open = false;
  // The network may have gone while the question was up.
  Session* session = client().session_by_id(network);
  if (!session) return;
  // The pointer inside offer may be stale by now; the copy carries the session just looked up, and
  // only the copy is used from here.
  DccOffer answered = offer;
  answered.network = session;
  if (yes)
    accept_dcc_chat(answered);
  else
    print_user_msg(1, session->conversations.head(), chat_offer_declined(answered));
}

void dcc_offer_arrived(Session& session, bool is_send, const std::string& encoded) {
  DccOffer offer;
  // An offer that cannot be decoded or names no sender is dropped without a message.
  if (!decode_offer(encoded, offer) || offer.nick.empty()) return;
  offer.network = &session;
  std::string why;
  if (!offer_acceptable(offer, is_send, why)) {
    print_user_msg(1, session.conversations.head(), why);
    return;
  }
  if (is_send) {
    // Saved first, because the next line replaces the sender's name with the whole local path.
    offer.offered = offer.file;
    offer.file = download_target(offer.file);
  }
  // A handler sees the offer after the checks and with the local path filled in, but before the
  // window limit is asked.
  if (offer_handler) {
    offer_handler(is_send, offer);
  } else if (is_send) {
    // Asked before the dialog is built, so a refusal costs one line in the general window and
    // opens nothing.
    if (!admit_remote_window(session)) {
      print_user_msg(1, session.conversations.head(), refused_for_too_many_windows(offer, true));
      return;
    }
    remote_window_gate().opened(open_dcc_receive_dialog(offer)->window_id());
  } else {
    // Asked after the posted messages being delivered now: a question's
    // own loop would deliver later messages ahead of the rest of them.
    // The network is named by its id until then: it may be gone.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [offer, network = session.id()] {
          // The captured offer still holds the old pointer, which is replaced by the looked-up
          // session before anything reads it.
          Session* still = client().session_by_id(network);
          if (!still) return;
          DccOffer asked = offer;
          asked.network = still;
          ask_dcc_chat(asked);
        },
        Qt::QueuedConnection);
  }
}

// Fills the two service slots through which the chat commands reach this code: one opens the send
// dialog, the other starts a chat from the last hand-off.
void register_dcc_services() {
  CommandServices& services = ui_windows().command_services;
  services.dcc_send = open_send_dialog_for;
  services.start_dcc_chat_out = start_chat_out_from_hand_off;
}
