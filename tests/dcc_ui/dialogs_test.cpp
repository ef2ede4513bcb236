// The DCC dialogs: the registry of open dialogs, offers arriving at the
// main frame, and a whole send and receive driven through the dialogs.
#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <thread>

#include "config/settings.h"
#include "core/client.h"
#include "dcc/registry.h"
#include "dcc/ui/dcc_dialogs.h"
#include "dcc_fixture.h"
#include "windows/remote_windows.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"

namespace {

// The question about a target that exists: what it asked (with "[Resume]"
// after the text when it offered to resume) and how it is answered.
std::vector<std::string> existing_questions;
ExistingFileAnswer existing_answer = ExistingFileAnswer::cancel;
ExistingFileAnswer answer_existing(const std::string& question, bool can_resume) {
  existing_questions.push_back(question + (can_resume ? " [Resume]" : ""));
  return existing_answer;
}

class DccDialogTest : public DccFixture {
 protected:
  void SetUp() override {
    DccFixture::SetUp();
    existing_questions.clear();
    existing_answer = ExistingFileAnswer::cancel;
    set_existing_file_hook(answer_existing);
  }
  void TearDown() override {
    while (session().dcc_dialogs.head()) remove_dcc_dialog(session().dcc_dialogs.head()->window);
    set_file_select_hook(nullptr);
    set_existing_file_hook(nullptr);
    DccFixture::TearDown();
  }
  std::vector<std::string> records() {
    std::vector<std::string> names;
    for (DccDialogRecord* r = session().dcc_dialogs.head(); r; r = r->next) names.push_back(r->name);
    return names;
  }
  WindowId last_record() {
    DccDialogRecord* r = session().dcc_dialogs.head();
    while (r && r->next) r = r->next;
    return r ? r->window : 0;
  }
  void offer_arrives(const DccOffer& o, bool is_send = true) {
    front_end().dcc_offer(session(), is_send, encode_offer(o));
    ui::process_posted();
  }
  // The send dialog as the Users menu opens it, for `nick` handed off.
  DccFileDialog* open_send_dialog(const std::string& nick) {
    DccOffer hand_off;
    hand_off.nick = nick;
    set_last_offer(session(), hand_off);
    chat_command(ui_windows().general_window, ids::cmd_dcc_send);
    return dcc_file_dialog(last_record());
  }
  // The dialog opened last, as a Send/Receive or a status dialog.
  DccFileDialog* last_file_dialog() { return dcc_file_dialog(last_record()); }
  DccStatusDialog* last_status_dialog() { return dcc_status_dialog(last_record()); }
  static void type(QLineEdit* field, const std::string& text) {
    field->setText(QString::fromStdString(text));
  }
  static std::string shown(const QLabel* label) { return label->text().toStdString(); }
  static std::string shown(const QLineEdit* field) { return field->text().toStdString(); }
};

TEST_F(DccDialogTest, RegistryFollowsTheDialogs) {
  DccFileDialog* first = open_send_dialog("bob");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(records(), (std::vector<std::string>{"DCC - bob"}));
  EXPECT_EQ(shown(first->nick()), "bob");
  EXPECT_EQ(first->windowTitle(), "DCC Send/Receive");
  EXPECT_EQ(first->ok_button()->text(), "Send");
  const WindowId first_handle = first->window_id();
  QTest::keyClick(first, Qt::Key_Escape);  // Escape cancels
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(remove_dcc_dialog(first_handle), 0);
  ui::process_posted();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ui::exists(first_handle)) << "a closed dialog takes its handle with it";

  DccFileDialog* a = open_send_dialog("bob");
  DccFileDialog* b = open_send_dialog("bob");
  EXPECT_EQ(records(), (std::vector<std::string>{"DCC - bob", "DCC - bob"}));
  b->close();  // the window's close cancels too
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(session().dcc_dialogs.head()->window, a->window_id());
  EXPECT_EQ(dcc_record_name("a_very_long_nickname_beyond_the_field"),
            "DCC - a_very_long_nickname_beyo");
}

// The send dialog's file field starts as the download folder, ready for a
// file name typed on, whether or not the folder was set with its "/".
TEST_F(DccDialogTest, SendFieldStartsAsTheFolder) {
  struct Row { const char* name; const char* setting; const char* field; };
  const Row rows[] = {
      {"with slash", "/home/u/in/", "/home/u/in/"},
      {"without slash", "/home/u/in", "/home/u/in/"},
      {"no folder", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    settings().dcc_folder.set(r.setting);
    DccFileDialog* dlg = open_send_dialog("bob");
    EXPECT_EQ(shown(dlg->file()), r.field);
    dlg->reject();
  }
}

// Each send dialog acts for the network it was opened from, however many
// are open: its status dialog is a window of that network.
TEST_F(DccDialogTest, EachSendDialogSendsOnItsOwnNetwork) {
  write_file(dir_ + "/out.bin", "bytes");
  Session& other = client().add_session();
  other.dcc_local_addr.store(htonl(INADDR_LOOPBACK));
  DccOffer hand_off;
  hand_off.nick = "carol";
  set_last_offer(other, hand_off);
  ASSERT_NE(ui_windows().command_services.dcc_send, nullptr);
  ui_windows().command_services.dcc_send(other);
  DccFileDialog* from_other = dcc_file_dialog(other.dcc_dialogs.head()->window);
  ASSERT_NE(from_other, nullptr);
  DccFileDialog* from_first = open_send_dialog("bob");  // opened later, on the first network
  ASSERT_NE(from_first, nullptr);

  type(from_other->file(), dir_ + "/out.bin");
  from_other->ok_button()->click();
  ASSERT_NE(other.dcc_dialogs.head(), nullptr);
  EXPECT_EQ(other.dcc_dialogs.head()->name, "DCC - carol");
  DccStatusDialog* status = dcc_status_dialog(other.dcc_dialogs.head()->window);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(records(), (std::vector<std::string>{"DCC - bob"})) << "the first network's dialog only";
  EXPECT_EQ(last_offer(other).file, dir_ + "/out.bin");
  status->button()->click();
  from_first->reject();
}

// "Send" needs a nickname and a file; without either nothing starts.
TEST_F(DccDialogTest, SendNeedsNicknameAndFile) {
  DccFileDialog* dlg = open_send_dialog("");
  type(dlg->file(), "x.bin");
  dlg->ok_button()->click();
  EXPECT_EQ(records().size(), 1u);
  type(dlg->nick(), "bob");
  type(dlg->file(), "");
  QTest::keyClick(dlg->file(), Qt::Key_Return);  // Enter presses "Send"
  EXPECT_EQ(records().size(), 1u);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(commands().empty());
  // The file dialog fills the field, starting from what it holds.
  static std::string started_from;
  type(dlg->file(), "/tmp/start.bin");
  set_file_select_hook([](const std::string& start) -> std::optional<std::string> {
    started_from = start;
    return std::string("/tmp/chosen.bin");
  });
  dlg->select_button()->click();
  EXPECT_EQ(started_from, "/tmp/start.bin");
  EXPECT_EQ(shown(dlg->file()), "/tmp/chosen.bin");
  // Cancelled, the file dialog leaves the field as it was.
  set_file_select_hook([](const std::string&) -> std::optional<std::string> { return std::nullopt; });
  dlg->select_button()->click();
  EXPECT_EQ(shown(dlg->file()), "/tmp/chosen.bin");
}

// Offers that would have the client connect where the sender chose are
// refused with one line; unusable names become "dcc_file".
TEST_F(DccDialogTest, OffersAreCheckedBeforeTheyOpenAnything) {
  struct Row { const char* name; std::uint32_t addr; int port; bool is_send; const char* line; };
  constexpr bool send = true, chat = false;
  const Row refused[] = {
      {"port 0", 0x7f000001, 0, send, "DCC SEND offer from mallory refused: it names port 0"},
      {"port 22", 0x7f000001, 22, send,
       "DCC SEND offer from mallory refused: it names the privileged port 22"},
      {"port 70000", 0x7f000001, 70000, send,
       "DCC SEND offer from mallory refused: it names port 70000"},
      {"address 0", 0, 5000, send,
       "DCC SEND offer from mallory refused: it names the address 0.0.0.0"},
      {"chat port 0", 0x7f000001, 0, chat, "DCC CHAT offer from mallory refused: it names port 0"},
  };
  for (const Row& r : refused) {
    SCOPED_TRACE(r.name);
    offer_arrives(DccOffer{"mallory", "x.bin", r.addr, r.port, 10}, r.is_send);
    auto shown = lines(general());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), r.line);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(session().conversations.find("mallory"), nullptr);
  }
  // A refused offer asks nothing.
  EXPECT_TRUE(shown_message_boxes().empty());
  EXPECT_TRUE(chat_questions().empty());

}

// Where an offered file is proposed: always the download folder, never the
// folder of the program's own files, under a name that is no hidden file and
// none of the program's own.
TEST_F(DccDialogTest, OfferedFilesAreProposedInTheDownloadFolder) {
  struct Row { const char* name; std::string setting; const char* offered; std::string proposed; };
  const std::string dl = dir_ + "/downloads";
  const Row rows[] = {
      {"plain name", "", "x.bin", dl + "/x.bin"},
      {"settings file", "", "zolvo.scr", dl + "/_zolvo.scr"},
      {"settings file in capitals", "", "ZOLVO.INI", dl + "/_ZOLVO.INI"},
      {"hidden start-up file", "", ".bashrc", dl + "/_bashrc"},
      {"folder part", "", "../../.profile", dl + "/_profile"},
      {"dot dot", "", "..", dl + "/dcc_file"},
      {"no name", "", "", dl + "/dcc_file"},
      {"setting is the program folder", dir_, "pwn.rex", dl + "/pwn.rex"},
      {"setting is the script folder", dir_ + "/scripts/", "pwn.rex", dl + "/pwn.rex"},
      {"folder without slash", dir_ + "/in", "x.bin", dir_ + "/in/x.bin"},
      {"relative folder", "in2/", "x.bin", dir_ + "/in2/x.bin"},
  };
  remote_window_gate().set_limits({100, 100});
  ::mkdir((dir_ + "/scripts").c_str(), 0700);
  settings().script_folder.set(dir_ + "/scripts/");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    settings().dcc_folder.set(r.setting);
    offer_arrives(DccOffer{"alice", r.offered, 0x7f000001, 5000, 10});
    DccFileDialog* dlg = last_file_dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->receiving());
    EXPECT_EQ(shown(dlg->file()), r.proposed);
    EXPECT_EQ(shown(dlg->nick()), "alice");
    EXPECT_TRUE(dlg->nick()->isReadOnly());
    EXPECT_EQ(dlg->ok_button()->text(), "Receive");
    EXPECT_EQ(dlg->windowTitle(), "DCC Send/Receive");
    dlg->reject();
  }
  struct stat st{};
  ASSERT_EQ(::stat(dl.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// "Receive" writes nothing through a symbolic link, nothing under the
// program's own names and nothing into the program's folder, whatever the
// field says; each refusal is one line and the dialog stays open.
TEST_F(DccDialogTest, ReceiveRefusesLinksAndTheProgramsOwnFiles) {
  offer_arrives(DccOffer{"mallory", "x.bin", 0x7f000001, 5000, 10});
  DccFileDialog* dlg = last_file_dialog();
  ASSERT_NE(dlg, nullptr);
  const std::string dl = dir_ + "/downloads";
  ASSERT_EQ(::symlink((dir_ + "/planted").c_str(), (dl + "/dangling").c_str()), 0);
  write_file(dir_ + "/real", "keep");
  ASSERT_EQ(::symlink((dir_ + "/real").c_str(), (dl + "/linked").c_str()), 0);
  struct Row { const char* name; std::string path; std::string line; };
  const Row rows[] = {
      {"dangling link", dl + "/dangling",
       "DCC RECEIVE from mallory refused: " + dl + "/dangling is a symbolic link"},
      {"link to a file", dl + "/linked",
       "DCC RECEIVE from mallory refused: " + dl + "/linked is a symbolic link"},
      {"own file", dir_ + "/zolvo.scr",
       "DCC RECEIVE from mallory refused: the name zolvo.scr is not written by a receive"},
      {"hidden file", dl + "/.bashrc",
       "DCC RECEIVE from mallory refused: the name .bashrc is not written by a receive"},
      {"program folder", dir_ + "/pwn.rex",
       "DCC RECEIVE from mallory refused: " + dir_ + " holds the program's own files"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    type(dlg->file(), r.path);
    dlg->ok_button()->click();
    EXPECT_EQ(lines(general()).back(), r.line);
    EXPECT_EQ(last_file_dialog(), dlg);
    EXPECT_TRUE(dlg->isVisible());
  }
  struct stat st{};
  EXPECT_NE(::lstat((dir_ + "/planted").c_str(), &st), 0);
  EXPECT_NE(::lstat((dir_ + "/pwn.rex").c_str(), &st), 0);
  EXPECT_NE(::lstat((dir_ + "/zolvo.scr").c_str(), &st), 0);
  EXPECT_EQ(file_bytes(dir_ + "/real"), "keep");
  dlg->reject();
}

// The whole chain an attacker would use: a trigger list and a procedure
// offered under the program's own names, both accepted. They arrive, but in
// the download folder, renamed; nothing of the program's own is written.
TEST_F(DccDialogTest, AcceptedHostileOffersLandOnlyInTheDownloadFolder) {
  const std::string trigger = "pwn.rex !go\n", procedure = "address system 'touch owned'\n";
  auto serve = [](std::string bytes) {
    int listener = net::listen_on(0, true, 1);
    const int port = net::local_port(listener);
    std::thread([listener, bytes] {
      int conn = ::accept(listener, nullptr, nullptr);
      net::send_all(conn, bytes.data(), bytes.size());
      ::shutdown(conn, SHUT_WR);
      char ack[4];
      while (net::recv_some(conn, ack, sizeof ack) > 0) {}
      ::close(conn);
      ::close(listener);
    }).detach();
    return port;
  };
  std::vector<DccStatusDialog*> stats;
  for (const auto& [name, bytes] : {std::pair{"zolvo.scr", trigger}, {"pwn.rex", procedure}}) {
    const int port = serve(bytes);
    offer_arrives(DccOffer{"mallory", name, 0x7f000001, port, long(bytes.size())});
    last_file_dialog()->ok_button()->click();
    stats.push_back(last_status_dialog());
    ASSERT_NE(stats.back(), nullptr);
  }
  for (DccStatusDialog* stat : stats)
    ASSERT_TRUE(wait_until([&] { return stat->button()->text() == "Complete"; }, 60));
  EXPECT_EQ(file_bytes(dir_ + "/downloads/_zolvo.scr"), trigger);
  EXPECT_EQ(file_bytes(dir_ + "/downloads/pwn.rex"), procedure);
  struct stat st{};
  for (const char* own : {"/zolvo.scr", "/pwn.rex", "/owned"})
    EXPECT_NE(::lstat((dir_ + own).c_str(), &st), 0) << own;
  for (DccStatusDialog* stat : stats) stat->button()->click();
}

// The whole way through the dialogs: a send dialog offers a file, the
// offer opens a receive dialog, the overwrite question guards the target,
// and the transfer completes on both sides.
// A wave of offers from 2,000 nicknames opens only a few dialogs; every
// other offer is refused with a line naming its sender.
TEST_F(DccDialogTest, AWaveOfOffersOpensFewDialogsAndNamesEveryRefusedSender) {
  remote_window_gate().set_limits({10, 50});
  constexpr int senders = 2000;
  for (int i = 0; i < senders; ++i) {
    DccOffer o{"spam" + std::to_string(i), dir_ + "/gift.exe", 0x7f000001, 5000, 10};
    front_end().dcc_offer(session(), true, encode_offer(o));
  }
  ui::process_posted();
  EXPECT_EQ(records().size(), 10u);
  const std::vector<std::string> shown = lines(general());
  EXPECT_LE(shown.size(), 201u);  // the scrollback keeps its own bound
  EXPECT_EQ(shown.back(),
            "DCC SEND offer from spam1999 refused: too many new windows from the server");
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [](const std::string& l) { return l.find("refused") != l.npos; }),
            static_cast<long>(shown.size()));
}

TEST_F(DccDialogTest, SendAndReceiveThroughTheDialogs) {
  write_settings("dcc_send_size=2048\ndcc_send_ahead=yes\n");
  const std::string bytes = random_bytes(100'000, 9);
  write_file(dir_ + "/out.bin", bytes);
  ::mkdir((dir_ + "/downloads").c_str(), 0700);
  write_file(dir_ + "/downloads/in.bin", std::string(200'000, 'o'));

  DccFileDialog* dlg = open_send_dialog("bob");
  type(dlg->file(), dir_ + "/out.bin");
  const QPointer<DccFileDialog> send_dlg = dlg;
  dlg->ok_button()->click();
  ASSERT_EQ(records(), (std::vector<std::string>{"DCC - bob"}));
  DccStatusDialog* send_stat = last_status_dialog();
  ASSERT_NE(send_stat, nullptr);
  EXPECT_TRUE(send_dlg.isNull() || !send_dlg->isVisible()) << "Send closes the send dialog";
  EXPECT_EQ(send_stat->windowTitle(), "DCC Send Status");
  EXPECT_EQ(send_stat->button()->text(), "Cancel");
  const int port = wait_offer();
  ASSERT_NE(port, 0);

  offer_arrives(DccOffer{"alice", dir_ + "/in.bin", 0x7f000001, port, 100'000});
  DccFileDialog* recv_dlg = last_file_dialog();
  ASSERT_NE(recv_dlg, nullptr);
  ASSERT_EQ(records().size(), 2u);

  // The target is larger than offered: overwrite it or keep it.
  existing_answer = ExistingFileAnswer::cancel;
  recv_dlg->ok_button()->click();
  ASSERT_EQ(existing_questions.size(), 1u);
  EXPECT_EQ(existing_questions[0],
            "in.bin holds 200000 bytes, more than the 100000 offered.\nOverwrite it, or cancel?");
  EXPECT_EQ(last_file_dialog(), recv_dlg);  // still open, nothing started
  EXPECT_EQ(file_bytes(dir_ + "/downloads/in.bin").size(), 200'000u);

  existing_answer = ExistingFileAnswer::overwrite;
  recv_dlg->ok_button()->click();
  ASSERT_EQ(records(), (std::vector<std::string>{"DCC - bob", "DCC - alice"}));
  DccStatusDialog* recv_stat = last_status_dialog();
  ASSERT_NE(recv_stat, nullptr);
  EXPECT_EQ(recv_stat->windowTitle(), "DCC Receive Status");
  EXPECT_EQ(shown(recv_stat->count_label()), "Bytes Received:");
  EXPECT_EQ(shown(send_stat->count_label()), "Bytes Sent:");
  ASSERT_TRUE(wait_until([&] {
    return recv_stat->button()->text() == "Complete" &&
           general_shows("DCC SEND to bob file out.bin is complete");
  }, 60));
  EXPECT_TRUE(file_bytes(dir_ + "/downloads/in.bin") == bytes);
  EXPECT_EQ(shown(recv_stat->count()), "100000");
  EXPECT_EQ(shown(recv_stat->size()), "100000");
  EXPECT_EQ(shown(recv_stat->file()), "in.bin");
  EXPECT_EQ(shown(recv_stat->nick()), "alice");
  EXPECT_TRUE(general_shows("DCC RECEIVE from alice file in.bin is complete"));

  // Both show a full bar and a speed; finished, they leave the Window
  // List while their dialogs stay to be read. The button then cancels nothing.
  ui::process_posted();
  for (DccStatusDialog* stat : {send_stat, recv_stat}) {
    EXPECT_EQ(stat->bar()->value(), stat->bar()->maximum());
    EXPECT_TRUE(stat->speed()->text().contains("B/s")) << stat->speed()->text().toStdString();
  }
  EXPECT_TRUE(records().empty());
  EXPECT_TRUE(recv_stat->isVisible());
  recv_stat->button()->click();
  send_stat->button()->click();
  EXPECT_TRUE(records().empty());
  EXPECT_FALSE(general_shows("cancelled"));
}

// Cancel in a status dialog closes it and stops its transfer: a send
// waiting for its peer closes the offered port, a receive closes its
// connection, and each says so in the general window.
TEST_F(DccDialogTest, CancelInTheStatusDialogStopsTheTransfer) {
  write_file(dir_ + "/out.bin", random_bytes(10'000, 10));
  DccFileDialog* dlg = open_send_dialog("bob");
  type(dlg->file(), dir_ + "/out.bin");
  dlg->ok_button()->click();
  DccStatusDialog* send_stat = last_status_dialog();
  ASSERT_NE(send_stat, nullptr);
  const int port = wait_offer();
  ASSERT_NE(port, 0);
  // Enter never stops the transfer; the button does.
  QTest::keyClick(send_stat, Qt::Key_Return);
  EXPECT_EQ(records().size(), 1u);
  send_stat->button()->click();
  EXPECT_TRUE(records().empty());
  EXPECT_TRUE(wait_until([&] { return general_shows("DCC SEND to bob file out.bin cancelled"); }));
  EXPECT_EQ(connect_loopback(port), -1);

  const int listener = net::listen_on(0, true, 1);
  offer_arrives(DccOffer{"mallory", "big.bin", 0x7f000001, net::local_port(listener),
                         1'000'000'000});
  last_file_dialog()->ok_button()->click();
  DccStatusDialog* recv_stat = last_status_dialog();
  ASSERT_NE(recv_stat, nullptr);
  const int conn = net::accept_one(listener);
  ::close(listener);
  net::set_deadline(conn, std::chrono::seconds(20));
  net::send_all(conn, "12345", 5);
  char buf[64];
  ASSERT_EQ(net::recv_some(conn, buf, 4), 4);  // acknowledged
  recv_stat->close();  // the window's close cancels as the button does
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(net::recv_some(conn, buf, sizeof buf), 0) << "the receive closes its connection";
  ::close(conn);
  EXPECT_TRUE(
      wait_until([&] { return general_shows("DCC RECEIVE from mallory file big.bin cancelled"); }));
  EXPECT_EQ(file_bytes(dir_ + "/downloads/big.bin"), "12345");
  EXPECT_FALSE(general_shows("is complete"));
}

// "Receive" into a file that exists: one shorter than the offer may be
// resumed (asking the sender to start at its size), overwritten or kept;
// a complete or larger one only overwritten or kept; an empty one is
// simply written. dcc_auto_resume resumes without asking.
TEST_F(DccDialogTest, AnExistingTargetIsResumedOverwrittenOrKept) {
  enum Outcome { resumed, overwritten, kept };
  struct Row {
    const char* name;
    std::size_t held;
    bool auto_resume;
    ExistingFileAnswer answer;
    const char* question;  // "": none asked
    Outcome outcome;
  };
  const char* shorter =
      "held.bin holds 400 of the 1000 bytes offered.\nResume the transfer where the file stops, "
      "overwrite the file, or cancel? [Resume]";
  const Row rows[] = {
      {"shorter, Resume", 400, false, ExistingFileAnswer::resume, shorter, resumed},
      {"shorter, Overwrite", 400, false, ExistingFileAnswer::overwrite, shorter, overwritten},
      {"shorter, Cancel", 400, false, ExistingFileAnswer::cancel, shorter, kept},
      {"shorter, resumed without asking", 400, true, ExistingFileAnswer::cancel, "", resumed},
      {"complete", 1000, true, ExistingFileAnswer::resume,
       "held.bin already holds all 1000 bytes offered: the file is complete.\nOverwrite it, or "
       "cancel?",
       kept},
      {"larger", 1500, true, ExistingFileAnswer::overwrite,
       "held.bin holds 1500 bytes, more than the 1000 offered.\nOverwrite it, or cancel?",
       overwritten},
      {"empty", 0, false, ExistingFileAnswer::cancel, "", overwritten},
  };
  remote_window_gate().set_limits({100, 100});
  ::mkdir((dir_ + "/downloads").c_str(), 0700);
  const std::string target = dir_ + "/downloads/held.bin";
  const int port = [] {
    int s = net::listen_on(0, true, 1);
    int p = net::local_port(s);
    ::close(s);
    return p;
  }();
  const std::string resume_line = "/PRIVMSG alice :\x01" "DCC RESUME held.bin " +
                                  std::to_string(port) + " 400\x01";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    write_settings(std::string("dcc_auto_resume=") + (r.auto_resume ? "yes" : "no") + "\n");
    write_file(target, std::string(r.held, 'h'));
    existing_questions.clear();
    existing_answer = r.answer;
    {
      std::lock_guard lock(sink_mutex());
      sunk_commands().clear();
    }
    offer_arrives(DccOffer{"alice", "held.bin", 0x7f000001, port, 1000});
    DccFileDialog* dlg = last_file_dialog();
    ASSERT_NE(dlg, nullptr);
    dlg->ok_button()->click();
    EXPECT_EQ(existing_questions,
              *r.question ? std::vector<std::string>{r.question} : std::vector<std::string>{});
    if (r.outcome == kept) {
      EXPECT_EQ(last_file_dialog(), dlg) << "the receive dialog stays open";
      dlg->reject();
    } else {
      DccStatusDialog* now = last_status_dialog();
      ASSERT_NE(now, nullptr);
      EXPECT_EQ(now->windowTitle(), "DCC Receive Status");
      const bool asked_to_resume = wait_until([&] {
        for (const std::string& c : commands())
          if (c == resume_line) return true;
        return false;
      }, r.outcome == resumed ? 20 : 0.3);
      EXPECT_EQ(asked_to_resume, r.outcome == resumed);
      now->button()->click();
    }
    EXPECT_EQ(file_bytes(target).size(), r.held);
  }
}

// A worker's texts reach its status dialog on the user-interface thread in
// the order they were posted, however many; the end of the transfer takes
// the dialog off the Window List and leaves it open; texts for a dialog
// closed meanwhile go nowhere.
TEST_F(DccDialogTest, StatusTextsFromAWorkerArriveInOrder) {
  auto* dialog = new DccStatusDialog(DccStatusDialog::Direction::receive);
  const WindowId handle = dialog->window_id();
  add_dcc_dialog(session(), dcc_record_name("alice"), handle);
  constexpr int totals = 5000;
  std::thread worker([handle] {
    post_dcc_status(handle, dcc_item::file, "in.bin");
    post_dcc_status(handle, dcc_item::size, std::to_string(totals));
    post_dcc_status(handle, dcc_item::count, "Complete Connect");
    for (int n = 1; n <= totals; ++n) post_dcc_status(handle, dcc_item::count, std::to_string(n));
    post_dcc_status(handle, dcc_item::count, "Send/Recv Error");
  });
  worker.join();
  EXPECT_EQ(shown(dialog->count()), "") << "nothing is shown before the interface takes it";
  ui::process_posted();
  EXPECT_EQ(shown(dialog->file()), "in.bin");
  EXPECT_EQ(shown(dialog->size()), std::to_string(totals));
  EXPECT_EQ(shown(dialog->count()), "Send/Recv Error");
  EXPECT_EQ(dialog->bar()->value(), dialog->bar()->maximum()) << "the last total was the whole size";
  EXPECT_EQ(dialog->button()->text(), "Cancel") << "only a completed transfer says Complete";
  EXPECT_TRUE(records().empty());

  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ui::exists(handle));
  post_dcc_status(handle, dcc_item::count, "1");
  ui::process_posted();
}

// "Receive" on a new target creates it, empty, before the transfer starts.
TEST_F(DccDialogTest, ReceiveCreatesANewTarget) {
  const int gone = [] {
    int s = net::listen_on(0, true, 1);
    int p = net::local_port(s);
    ::close(s);
    return p;
  }();
  offer_arrives(DccOffer{"alice", "fresh.bin", 0x7f000001, gone, 10});
  const std::string target = dir_ + "/downloads/fresh.bin";
  // Connecting to nobody fails; the probe has made the file by then.
  last_file_dialog()->ok_button()->click();
  EXPECT_TRUE(shown_message_boxes().empty());
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
