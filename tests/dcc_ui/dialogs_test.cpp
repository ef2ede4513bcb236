// The DCC dialogs: the registry of open dialogs, offers arriving at the
// main frame, and a whole send and receive driven through the dialogs.
#include <sys/stat.h>

#include <QLabel>
#include <QProgressBar>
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
  pm::HWND last_record() {
    DccDialogRecord* r = session().dcc_dialogs.head();
    while (r && r->next) r = r->next;
    return r ? r->window : 0;
  }
  void offer_arrives(const DccOffer& o, std::uint32_t msg = ids::msg_dcc_receive_offer) {
    pm::post(hwndFrame, msg, 0, 0, encode_offer(o));
    pm::process_posted();
  }
  pm::HWND open_send_dialog(const std::string& nick) {
    DccOffer hand_off;
    hand_off.nick = nick;
    set_last_offer(session(), hand_off);
    chat_command(hwndChatDlg, ids::cmd_dcc_send);
    return last_record();
  }
  void press(pm::HWND dlg, int id) { pm::send(dlg, pm::WM_COMMAND, id); }
};

TEST_F(DccDialogTest, RegistryFollowsTheDialogs) {
  pm::HWND first = open_send_dialog("bob");
  EXPECT_EQ(records(), (std::vector<std::string>{"DCC - bob"}));
  EXPECT_EQ(pm::query_dlg_item_text(first, ids::ctl_dcc_nick), "bob");
  press(first, ids::DID_CANCEL);
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(remove_dcc_dialog(first), 0);

  pm::HWND a = open_send_dialog("bob");
  pm::HWND b = open_send_dialog("bob");
  EXPECT_EQ(records(), (std::vector<std::string>{"DCC - bob", "DCC - bob"}));
  pm::send(b, pm::WM_CLOSE);
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(session().dcc_dialogs.head()->window, a);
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
    pm::HWND dlg = open_send_dialog("bob");
    EXPECT_EQ(pm::query_dlg_item_text(dlg, ids::ctl_dcc_file), r.field);
    press(dlg, ids::DID_CANCEL);
  }
}

// "Send" needs a nickname and a file; without either nothing starts.
TEST_F(DccDialogTest, SendNeedsNicknameAndFile) {
  pm::HWND dlg = open_send_dialog("");
  pm::set_dlg_item_text(dlg, ids::ctl_dcc_file, "x.bin");
  press(dlg, ids::DID_OK);
  EXPECT_EQ(records().size(), 1u);
  pm::set_dlg_item_text(dlg, ids::ctl_dcc_nick, "bob");
  pm::set_dlg_item_text(dlg, ids::ctl_dcc_file, "");
  press(dlg, ids::DID_OK);
  EXPECT_EQ(records().size(), 1u);
  EXPECT_TRUE(commands().empty());
  // The file dialog fills the field.
  set_file_select_hook([](const std::string&) -> std::optional<std::string> {
    return std::string("/tmp/chosen.bin");
  });
  press(dlg, ids::ctl_dcc_select);
  EXPECT_EQ(pm::query_dlg_item_text(dlg, ids::ctl_dcc_file), "/tmp/chosen.bin");
}

// Offers that would have the client connect where the sender chose are
// refused with one line; unusable names become "dcc_file".
TEST_F(DccDialogTest, OffersAreCheckedBeforeTheyOpenAnything) {
  struct Row { const char* name; std::uint32_t addr; int port; std::uint32_t msg; const char* line; };
  const std::uint32_t send = ids::msg_dcc_receive_offer, chat = ids::msg_dcc_chat_accept;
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
    offer_arrives(DccOffer{"mallory", "x.bin", r.addr, r.port, 10}, r.msg);
    auto shown = lines(general());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), r.line);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(session().conversations.find("mallory"), nullptr);
  }
  // A refused offer asks nothing.
  EXPECT_TRUE(shown_message_boxes().empty());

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
    pm::HWND dlg = last_record();
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(pm::query_dlg_item_text(dlg, ids::ctl_dcc_file), r.proposed);
    EXPECT_EQ(pm::query_dlg_item_text(dlg, ids::ctl_dcc_nick), "alice");
    EXPECT_EQ(pm::query_dlg_item_text(dlg, ids::DID_OK), "Receive");
    press(dlg, ids::DID_CANCEL);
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
  pm::HWND dlg = last_record();
  ASSERT_NE(dlg, 0u);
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
    pm::set_dlg_item_text(dlg, ids::ctl_dcc_file, r.path);
    press(dlg, ids::DID_OK);
    EXPECT_EQ(lines(general()).back(), r.line);
    EXPECT_EQ(last_record(), dlg);
  }
  struct stat st{};
  EXPECT_NE(::lstat((dir_ + "/planted").c_str(), &st), 0);
  EXPECT_NE(::lstat((dir_ + "/pwn.rex").c_str(), &st), 0);
  EXPECT_NE(::lstat((dir_ + "/zolvo.scr").c_str(), &st), 0);
  EXPECT_EQ(file_bytes(dir_ + "/real"), "keep");
  press(dlg, ids::DID_CANCEL);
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
  std::vector<pm::HWND> stats;
  for (const auto& [name, bytes] : {std::pair{"zolvo.scr", trigger}, {"pwn.rex", procedure}}) {
    const int port = serve(bytes);
    offer_arrives(DccOffer{"mallory", name, 0x7f000001, port, long(bytes.size())});
    press(last_record(), ids::DID_OK);
    stats.push_back(last_record());
  }
  for (pm::HWND stat : stats)
    ASSERT_TRUE(wait_until([&] {
      return pm::query_dlg_item_text(stat, ids::DID_CANCEL) == "Complete";
    }, 60));
  EXPECT_EQ(file_bytes(dir_ + "/downloads/_zolvo.scr"), trigger);
  EXPECT_EQ(file_bytes(dir_ + "/downloads/pwn.rex"), procedure);
  struct stat st{};
  for (const char* own : {"/zolvo.scr", "/pwn.rex", "/owned"})
    EXPECT_NE(::lstat((dir_ + own).c_str(), &st), 0) << own;
  for (pm::HWND stat : stats) press(stat, ids::DID_CANCEL);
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
    pm::post(hwndFrame, ids::msg_dcc_receive_offer, 0, 0, encode_offer(o));
  }
  pm::process_posted();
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

  pm::HWND dlg = open_send_dialog("bob");
  pm::set_dlg_item_text(dlg, ids::ctl_dcc_file, dir_ + "/out.bin");
  press(dlg, ids::DID_OK);
  ASSERT_EQ(records(), (std::vector<std::string>{"DCC - bob"}));
  pm::HWND send_stat = last_record();
  EXPECT_NE(send_stat, dlg);
  EXPECT_EQ(pm::query_window_text(send_stat), "DCC Send Status");
  const int port = wait_offer();
  ASSERT_NE(port, 0);

  offer_arrives(DccOffer{"alice", dir_ + "/in.bin", 0x7f000001, port, 100'000});
  pm::HWND recv_dlg = last_record();
  ASSERT_EQ(records().size(), 2u);

  // The target is larger than offered: overwrite it or keep it.
  existing_answer = ExistingFileAnswer::cancel;
  press(recv_dlg, ids::DID_OK);
  ASSERT_EQ(existing_questions.size(), 1u);
  EXPECT_EQ(existing_questions[0],
            "in.bin holds 200000 bytes, more than the 100000 offered.\nOverwrite it, or cancel?");
  EXPECT_EQ(last_record(), recv_dlg);  // still open, nothing started
  EXPECT_EQ(file_bytes(dir_ + "/downloads/in.bin").size(), 200'000u);

  existing_answer = ExistingFileAnswer::overwrite;
  press(recv_dlg, ids::DID_OK);
  ASSERT_EQ(records(), (std::vector<std::string>{"DCC - bob", "DCC - alice"}));
  pm::HWND recv_stat = last_record();
  auto item = [](pm::HWND d, int id) { return pm::query_dlg_item_text(d, id); };
  EXPECT_EQ(pm::query_window_text(recv_stat), "DCC Receive Status");
  EXPECT_EQ(item(recv_stat, ids::ctl_dcc_count_label), "Bytes Received:");
  EXPECT_EQ(item(send_stat, ids::ctl_dcc_count_label), "Bytes Sent:");
  ASSERT_TRUE(wait_until([&] {
    return item(recv_stat, ids::DID_CANCEL) == "Complete" &&
           general_shows("DCC SEND to bob file out.bin is complete");
  }, 60));
  EXPECT_TRUE(file_bytes(dir_ + "/downloads/in.bin") == bytes);
  EXPECT_EQ(item(recv_stat, ids::ctl_dcc_count), "100000");
  EXPECT_EQ(item(recv_stat, ids::ctl_dcc_size), "100000");
  EXPECT_EQ(item(recv_stat, ids::ctl_dcc_file), "in.bin");
  EXPECT_EQ(item(recv_stat, ids::ctl_dcc_nick), "alice");
  EXPECT_TRUE(general_shows("DCC RECEIVE from alice file in.bin is complete"));

  // Both show a full bar and a speed; finished, they leave the Window
  // List while their dialogs stay to be read. The button then cancels nothing.
  for (pm::HWND stat : {send_stat, recv_stat}) {
    pm::process_posted();
    QProgressBar* bar = pm::widget_of(stat)->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), bar->maximum());
    bool has_speed = false;
    for (QLabel* l : pm::widget_of(stat)->findChildren<QLabel*>())
      has_speed = has_speed || l->text().contains("B/s");
    EXPECT_TRUE(has_speed);
  }
  EXPECT_TRUE(records().empty());
  EXPECT_TRUE(pm::widget_of(recv_stat)->isVisible());
  press(recv_stat, ids::DID_CANCEL);
  press(send_stat, ids::DID_CANCEL);
  EXPECT_TRUE(records().empty());
  EXPECT_FALSE(general_shows("cancelled"));
}

// Cancel in a status dialog closes it and stops its transfer: a send
// waiting for its peer closes the offered port, a receive closes its
// connection, and each says so in the general window.
TEST_F(DccDialogTest, CancelInTheStatusDialogStopsTheTransfer) {
  write_file(dir_ + "/out.bin", random_bytes(10'000, 10));
  pm::HWND dlg = open_send_dialog("bob");
  pm::set_dlg_item_text(dlg, ids::ctl_dcc_file, dir_ + "/out.bin");
  press(dlg, ids::DID_OK);
  const pm::HWND send_stat = last_record();
  const int port = wait_offer();
  ASSERT_NE(port, 0);
  press(send_stat, ids::DID_CANCEL);
  EXPECT_TRUE(records().empty());
  EXPECT_TRUE(wait_until([&] { return general_shows("DCC SEND to bob file out.bin cancelled"); }));
  EXPECT_EQ(connect_loopback(port), -1);

  const int listener = net::listen_on(0, true, 1);
  offer_arrives(DccOffer{"mallory", "big.bin", 0x7f000001, net::local_port(listener),
                         1'000'000'000});
  press(last_record(), ids::DID_OK);
  const pm::HWND recv_stat = last_record();
  const int conn = net::accept_one(listener);
  ::close(listener);
  net::set_deadline(conn, std::chrono::seconds(20));
  net::send_all(conn, "12345", 5);
  char buf[64];
  ASSERT_EQ(net::recv_some(conn, buf, 4), 4);  // acknowledged
  pm::send(recv_stat, pm::WM_CLOSE);  // the window's close cancels as the button does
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
    const pm::HWND dlg = last_record();
    press(dlg, ids::DID_OK);
    EXPECT_EQ(existing_questions,
              *r.question ? std::vector<std::string>{r.question} : std::vector<std::string>{});
    const pm::HWND now = last_record();
    if (r.outcome == kept) {
      EXPECT_EQ(now, dlg) << "the receive dialog stays open";
      press(dlg, ids::DID_CANCEL);
    } else {
      ASSERT_NE(now, dlg);
      EXPECT_EQ(pm::query_window_text(now), "DCC Receive Status");
      const bool asked_to_resume = wait_until([&] {
        for (const std::string& c : commands())
          if (c == resume_line) return true;
        return false;
      }, r.outcome == resumed ? 20 : 0.3);
      EXPECT_EQ(asked_to_resume, r.outcome == resumed);
      press(now, ids::DID_CANCEL);
    }
    EXPECT_EQ(file_bytes(target).size(), r.held);
  }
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
  press(last_record(), ids::DID_OK);
  EXPECT_TRUE(shown_message_boxes().empty());
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
