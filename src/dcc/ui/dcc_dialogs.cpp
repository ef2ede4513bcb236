#include "dcc/ui/dcc_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QProgressBar>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/chat.h"
#include "dcc/download.h"
#include "dcc/registry.h"
#include "dcc/transfer.h"
#include "resources/ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/remote_windows.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/chat_windows.h"

namespace {

FileSelectHook file_select_hook = nullptr;
DccOfferHandler offer_handler = nullptr;

// Each receive dialog acts on the offer it shows, whatever arrives later.
std::map<pm::HWND, DccOffer>& receive_offers() {
  static std::map<pm::HWND, DccOffer> offers;
  return offers;
}

// The network a Send dialog opened from the menus acts for.
Session* send_network = nullptr;
Session& sending_network() { return send_network ? *send_network : client().session(); }
Session& network_of(const DccOffer& offer) {
  return offer.network ? *offer.network : client().session();
}

// The transfer a status dialog starts when it is initialised.
DccSendJob pending_send;
DccRecvJob pending_recv;

// How each open status dialog stops its transfer.
std::map<pm::HWND, std::shared_ptr<DccCancel>>& running_transfers() {
  static std::map<pm::HWND, std::shared_ptr<DccCancel>> running;
  return running;
}

void close_dialog(pm::HWND hwnd) {
  remove_dcc_dialog(hwnd);
  receive_offers().erase(hwnd);
  pm::dismiss_dialog(hwnd, 0);
  pm::destroy_window(hwnd);
}

std::string item(pm::HWND dlg, int id, std::size_t cap) {
  return text::cut(pm::query_dlg_item_text(dlg, id), cap);
}

pm::HWND show_dialog(pm::WindowProc proc, int template_id) {
  pm::HWND dlg = pm::load_dialog(hwndFrame, proc, template_id);
  pm::set_window_pos(dlg, {}, pm::SWP_SHOW);
  return dlg;
}

// What a status dialog shows besides the worker's texts: a progress bar
// and the speed with the time left, worked out here from the running
// totals as they arrive.
struct TransferView {
  QProgressBar* bar = nullptr;
  QLabel* rate = nullptr;
  std::uint64_t size = 0;
  std::uint64_t first_total = 0;
  std::uint64_t last_total = 0;  // a resumed receive shows its start before it connects
  std::chrono::steady_clock::time_point first{};
  bool counting = false;
};

std::map<pm::HWND, TransferView>& transfer_views() {
  static std::map<pm::HWND, TransferView> views;
  return views;
}

std::optional<std::uint64_t> number(const std::string& text) {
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
  if (bytes_per_second <= 0) return speed;
  const auto seconds = static_cast<long long>(double(left) / bytes_per_second + 0.5);
  return speed + text::format(", %lld:%02lld left", seconds / 60, seconds % 60);
}

void show_total(pm::HWND hwnd, std::uint64_t total) {
  TransferView& v = transfer_views()[hwnd];
  const auto now = std::chrono::steady_clock::now();
  if (!v.counting) {
    v.counting = true;
    v.first = now;
    v.first_total = total;
  }
  v.last_total = total;
  if (v.bar && v.size > 0) v.bar->setValue(int(std::min<std::uint64_t>(total, v.size) * 1000 / v.size));
  const double seconds = std::chrono::duration<double>(now - v.first).count();
  if (v.rate && seconds > 0) {
    const double speed = double(total - std::min(total, v.first_total)) / seconds;
    v.rate->setText(QString::fromStdString(rate_text(speed, v.size > total ? v.size - total : 0)));
  }
}

// A text from the worker that means the transfer is over, for good or not.
bool transfer_ended(int item, const std::string& text) {
  if (item == dcc_item::button) return text == "Complete";
  if (item == dcc_item::nick) return text.size() > 7 && text.ends_with(" Failed");
  if (item != dcc_item::count) return false;
  for (const char* end : {"Cancelled", "Failed Socket", "Failed Connect", "File Open Error",
                          "Open Error", "Send/Recv Error"})
    if (text == end) return true;
  return false;
}

// A status text arrived: the bar and the speed follow it, and a transfer
// that is over leaves the Window List (its dialog stays to be read).
void status_arrived(pm::HWND hwnd, int item, const std::string& text) {
  if (item == dcc_item::size)
    if (std::optional<std::uint64_t> n = number(text)) transfer_views()[hwnd].size = *n;
  if (item == dcc_item::count && text == "Complete Connect") {
    // The clock for the speed starts with the connection, and counts from
    // what the file held then (a resumed receive).
    TransferView& v = transfer_views()[hwnd];
    v.counting = true;
    v.first = std::chrono::steady_clock::now();
    v.first_total = v.last_total;
  }
  if (item == dcc_item::count)
    if (std::optional<std::uint64_t> n = number(text)) show_total(hwnd, *n);
  if (item == dcc_item::button && text == "Complete") {
    TransferView& v = transfer_views()[hwnd];
    if (v.bar) v.bar->setValue(v.bar->maximum());
  }
  if (transfer_ended(item, text)) remove_dcc_dialog(hwnd);
}

// The status dialog places its labels beside their values.
void lay_out_status(pm::HWND dlg) {
  QWidget* w = pm::widget_of(dlg);
  if (!w || w->layout()) return;
  auto* outer = new QVBoxLayout(w);
  auto* form = new QFormLayout();
  outer->addLayout(form);
  const int rows[][2] = {{ids::ctl_dcc_stat_nick_label, ids::ctl_dcc_nick},
                         {ids::ctl_dcc_stat_file_label, ids::ctl_dcc_file},
                         {ids::ctl_dcc_size_label, ids::ctl_dcc_size},
                         {ids::ctl_dcc_count_label, ids::ctl_dcc_count}};
  for (const auto& row : rows)
    form->addRow(pm::widget_of(pm::window_from_id(dlg, row[0])),
                 pm::widget_of(pm::window_from_id(dlg, row[1])));
  TransferView& view = transfer_views()[dlg];
  view.bar = new QProgressBar(w);
  view.bar->setRange(0, 1000);
  view.bar->setValue(0);
  view.rate = new QLabel(w);
  form->addRow(view.bar);
  form->addRow("Speed:", view.rate);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(pm::widget_of(pm::window_from_id(dlg, ids::DID_CANCEL)));
  outer->addLayout(buttons);
}

void init_file_field(pm::HWND hwnd, const std::string& path) {
  pm::send(pm::window_from_id(hwnd, ids::ctl_dcc_file), pm::EM_SETTEXTLIMIT,
           text::file_path_cap + 1);
  pm::set_dlg_item_text(hwnd, ids::ctl_dcc_file, path);
}

// Closing a status dialog, by its button or its window, stops its
// transfer; once the transfer has ended, this only closes the dialog.
void close_status_dialog(pm::HWND hwnd) {
  auto found = running_transfers().find(hwnd);
  if (found != running_transfers().end()) {
    found->second->cancel();
    running_transfers().erase(found);
  }
  transfer_views().erase(hwnd);
  close_dialog(hwnd);
}

// Shared by both status dialogs: records, texts, the button.
pm::MRESULT status_proc(pm::HWND hwnd, pm::Msg& msg, void (*start)(pm::HWND)) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      SetSysMenu(hwnd);
      lay_out_status(hwnd);
      start(hwnd);
      return 0;
    case ids::msg_set_item_text:
      pm::set_dlg_item_text(hwnd, int(msg.mp1 & 0xFFFF), msg.text);
      status_arrived(hwnd, int(msg.mp1 & 0xFFFF), msg.text);
      return 0;
    case pm::WM_COMMAND:
      if ((msg.mp1 & 0xFFFF) == ids::DID_CANCEL) close_status_dialog(hwnd);
      return 0;
    case pm::WM_CLOSE:
      close_status_dialog(hwnd);
      return 0;
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}

void start_send(pm::HWND hwnd) {
  add_dcc_dialog(pending_send.session ? *pending_send.session : client().session(),
               dcc_record_name(pending_send.nick), hwnd);
  DccSendJob job = pending_send;
  job.stat = hwnd;
  job.cancel = running_transfers()[hwnd] = std::make_shared<DccCancel>();
  start_dcc_send(std::move(job));
}

void start_recv(pm::HWND hwnd) {
  add_dcc_dialog(pending_recv.session ? *pending_recv.session : client().session(),
               dcc_record_name(pending_recv.nick), hwnd);
  DccRecvJob job = pending_recv;
  job.stat = hwnd;
  job.cancel = running_transfers()[hwnd] = std::make_shared<DccCancel>();
  start_dcc_recv(std::move(job));
}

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

ExistingFileHook existing_file_hook = nullptr;

ExistingFileAnswer ask_about_existing(const std::string& question, bool can_resume) {
  if (existing_file_hook) return existing_file_hook(question, can_resume);
  QMessageBox box(pm::widget_of(hwndFrame));
  box.setWindowTitle("File already exists");
  box.setIcon(QMessageBox::Question);
  box.setText(decode_for_display(question));
  QPushButton* resume = can_resume ? box.addButton("&Resume", QMessageBox::AcceptRole) : nullptr;
  QPushButton* overwrite = box.addButton("&Overwrite", QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  // Enter never destroys a file: it resumes, or cancels.
  box.setDefaultButton(resume ? resume : cancel);
  box.setEscapeButton(cancel);
  box.exec();
  if (resume && box.clickedButton() == resume) return ExistingFileAnswer::resume;
  if (box.clickedButton() == overwrite) return ExistingFileAnswer::overwrite;
  return ExistingFileAnswer::cancel;
}

// "Receive": where the worker starts in the target (0: a new or
// overwritten file, n: resumed after its n bytes), nullopt when the user
// cancelled.
std::optional<std::uint64_t> receive_start(const std::string& path, long long offered) {
  // Probe: create the file if it is not there yet; an existing one is
  // resumed or overwritten only as the user says.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  struct stat st{};
  // Anything else that fails, the worker reports; an empty file holds
  // nothing to lose or to resume.
  if (errno != EEXIST || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size == 0)
    return 0;
  const auto have = static_cast<unsigned long long>(st.st_size);
  const dcc::ExistingTarget kind = dcc::existing_target(have, offered);
  const bool can_resume = kind == dcc::ExistingTarget::resumable;
  if (can_resume && settings().dcc_auto_resume.load() == 1) return have;
  switch (ask_about_existing(existing_target_question(path, kind, have, offered), can_resume)) {
    case ExistingFileAnswer::resume:
      if (can_resume) return have;
      return std::nullopt;
    case ExistingFileAnswer::overwrite:
      return 0;
    case ExistingFileAnswer::cancel:
      break;
  }
  return std::nullopt;
}

void send_pressed(pm::HWND hwnd) {
  const std::string nick = item(hwnd, ids::ctl_dcc_nick, text::name_cap);
  if (nick.empty()) return;
  Session& session = sending_network();
  DccOffer hand_off = last_offer(session);
  hand_off.nick = nick;
  const std::string path = item(hwnd, ids::ctl_dcc_file, text::file_path_cap);
  if (path.empty()) {
    set_last_offer(session, hand_off);
    return;
  }
  hand_off.file = path;
  set_last_offer(session, hand_off);
  pending_send = DccSendJob{0, path, nick};
  pending_send.session = &session;
  show_dialog(DccStatProc, ids::dlg_dcc_status);
  close_dialog(hwnd);
}

void receive_pressed(pm::HWND hwnd) {
  const std::string path = item(hwnd, ids::ctl_dcc_file, text::file_path_cap);
  if (path.empty()) return;
  auto found = receive_offers().find(hwnd);
  if (found == receive_offers().end()) return;
  DccOffer offer = found->second;
  offer.file = path;
  const std::string refusal =
      dcc::download_refusal(path, settings().alias_folder.get(), settings().script_folder.get());
  if (!refusal.empty()) {
    print_user_msg(1, network_of(offer).conversations.head(),
                   "DCC RECEIVE from " + offer.nick + " refused: " + refusal + "\n");
    return;
  }
  const std::optional<std::uint64_t> start = receive_start(path, offer.size);
  if (!start) return;
  pending_recv = DccRecvJob{0, path, offer.nick, offer.addr, offer.port, offer.size};
  pending_recv.session = &network_of(offer);
  pending_recv.resume_from = *start;
  pending_recv.offered_name = offer.offered;
  show_dialog(DccRecvStatProc, ids::dlg_dcc_status);
  close_dialog(hwnd);
}

void start_chat_out_from_hand_off(Session& session) {
  const std::string nick = last_offer(session).nick;
  if (nick.empty()) return;
  if (Conversation* rec = session.conversations.find(nick)) start_dcc_chat_out(rec, nick);
}

}  // namespace

void set_file_select_hook(FileSelectHook hook) { file_select_hook = hook; }
void set_existing_file_hook(ExistingFileHook hook) { existing_file_hook = hook; }
void set_dcc_offer_handler(DccOfferHandler handler) { offer_handler = handler; }

void FileSelect(pm::HWND dlg) {
  const std::string start = item(dlg, ids::ctl_dcc_file, text::file_path_cap);
  std::optional<std::string> chosen;
  if (file_select_hook) {
    chosen = file_select_hook(start);
  } else {
    QFileDialog box(pm::widget_of(dlg), "Select File Name", decode_for_display(start));
    box.setFileMode(QFileDialog::AnyFile);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    if (!start.empty()) box.selectFile(decode_for_display(start));
    if (box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty())
      chosen = QFile::encodeName(box.selectedFiles().first()).toStdString();
  }
  if (chosen) pm::set_dlg_item_text(dlg, ids::ctl_dcc_file, *chosen);
}

pm::MRESULT DccSendProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG: {
      SetSysMenu(hwnd);
      Session& session = sending_network();
      DccOffer hand_off = last_offer(session);
      pm::set_dlg_item_text(hwnd, ids::ctl_dcc_nick, hand_off.nick);
      // The field starts as the folder, ready for a file name to be typed on.
      hand_off.file = text::join_path(settings().dcc_folder.get(), "");
      set_last_offer(session, hand_off);
      init_file_field(hwnd, hand_off.file);
      add_dcc_dialog(session, dcc_record_name(hand_off.nick), hwnd);
      return 0;
    }
    case pm::WM_COMMAND:
      switch (msg.mp1 & 0xFFFF) {
        case ids::ctl_dcc_select:
          FileSelect(hwnd);
          break;
        case ids::DID_OK:
          send_pressed(hwnd);
          break;
        case ids::DID_CANCEL:
          close_dialog(hwnd);
          break;
        default:
          break;
      }
      return 0;
    case pm::WM_CLOSE:
      close_dialog(hwnd);
      return 0;
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}

pm::MRESULT DccRecvProc(pm::HWND hwnd, pm::Msg& msg) {
  if (msg.id == pm::WM_INITDLG) {
    SetSysMenu(hwnd);
    const DccOffer& offer = receive_offers()[hwnd];
    pm::set_dlg_item_text(hwnd, ids::ctl_dcc_nick, offer.nick);
    init_file_field(hwnd, offer.file);
    pm::set_dlg_item_text(hwnd, ids::DID_OK, "Receive");
    if (auto* nick = dynamic_cast<QLineEdit*>(
            pm::widget_of(pm::window_from_id(hwnd, ids::ctl_dcc_nick))))
      nick->setReadOnly(true);
    add_dcc_dialog(network_of(offer), dcc_record_name(offer.nick), hwnd);
    return 0;
  }
  if (msg.id == pm::WM_COMMAND && (msg.mp1 & 0xFFFF) == ids::DID_OK) {
    receive_pressed(hwnd);
    return 0;
  }
  return DccSendProc(hwnd, msg);
}

pm::MRESULT DccStatProc(pm::HWND hwnd, pm::Msg& msg) { return status_proc(hwnd, msg, start_send); }

pm::MRESULT DccRecvStatProc(pm::HWND hwnd, pm::Msg& msg) {
  if (msg.id == pm::WM_INITDLG) {
    // A receive's status says so: the dialog is shared with sends.
    pm::set_window_text(hwnd, "DCC Receive Status");
    pm::set_dlg_item_text(hwnd, ids::ctl_dcc_count_label, "Bytes Received:");
  }
  return status_proc(hwnd, msg, start_recv);
}

pm::HWND open_dcc_receive_dialog(const DccOffer& offer) {
  // The dialog's procedure finds its offer under its handle; the handle is
  // known only once the dialog exists, so the offer waits under 0 first.
  receive_offers()[0] = offer;
  pm::HWND dlg = pm::load_dialog(hwndFrame, [](pm::HWND hwnd, pm::Msg& msg) -> pm::MRESULT {
    if (msg.id == pm::WM_INITDLG) {
      auto& offers = receive_offers();
      offers[hwnd] = offers[0];
      offers.erase(0);
    }
    return DccRecvProc(hwnd, msg);
  }, ids::dlg_dcc_receive);
  // A window a remote party opens never takes the keyboard focus.
  pm::set_window_pos(dlg, {}, pm::SWP_SHOW);
  return dlg;
}

// One line naming the sender of an offer held back by the remote window limit.
static std::string refused_for_too_many_windows(const DccOffer& offer, bool is_send) {
  return text::format("DCC %s offer from %s refused: too many new windows from the server\n",
                      is_send ? "SEND" : "CHAT", offer.nick.c_str());
}

// The whole path an offered file is proposed under, shown in the dialog.
static std::string download_target(const std::string& offered) {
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
  if (rec->dcc_chat.has()) return;
  start_dcc_chat_in(rec, offer.nick, offer.addr, offer.port);
}

// Whether a chat offer's question is up. A modal question runs a loop of
// its own, in which further offers arrive; they are not stacked on it.
static bool chat_question_open = false;

void ask_dcc_chat(const DccOffer& offer) {
  if (chat_question_open) {
    print_user_msg(1, network_of(offer).conversations.head(), chat_offer_while_asking(offer));
    return;
  }
  chat_question_open = true;
  // No is the default button: Enter typed into a chat as the question
  // appears does not connect anywhere.
  const bool yes = pm::message_box(hwndFrame, chat_offer_question(offer), "DCC CHAT", 0,
                                   pm::MB_YESNO | pm::MB_ICONQUESTION | pm::MB_DEFBUTTON2 |
                                       pm::MB_MOVEABLE) == pm::MBID_YES;
  chat_question_open = false;
  if (yes)
    accept_dcc_chat(offer);
  else
    print_user_msg(1, network_of(offer).conversations.head(), chat_offer_declined(offer));
}

void dcc_offer_arrived(Session& session, std::uint32_t msg, const std::string& text) {
  DccOffer offer;
  if (!decode_offer(text, offer) || offer.nick.empty()) return;
  offer.network = &session;
  const bool is_send = msg == ids::msg_dcc_receive_offer;
  std::string why;
  if (!offer_acceptable(offer, is_send, why)) {
    print_user_msg(1, session.conversations.head(), why);
    return;
  }
  if (is_send) {
    offer.offered = offer.file;
    offer.file = download_target(offer.file);
  }
  if (offer_handler) {
    offer_handler(is_send, offer);
  } else if (is_send) {
    if (!admit_remote_window(session)) {
      print_user_msg(1, session.conversations.head(), refused_for_too_many_windows(offer, true));
      return;
    }
    remote_window_gate().opened(open_dcc_receive_dialog(offer));
  } else {
    // Asked after the posted messages being delivered now: a question's
    // own loop would deliver later messages ahead of the rest of them.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [offer] { ask_dcc_chat(offer); }, Qt::QueuedConnection);
  }
}

void set_send_network(Session& session) { send_network = &session; }

void register_dcc_services() {
  command_services.dcc_send = DccSendProc;
  command_services.start_dcc_chat_out = start_chat_out_from_hand_off;
  command_services.dcc_network = set_send_network;
}
