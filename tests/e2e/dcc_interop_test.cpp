// DCC with other clients, end to end on a real server: Zolvo sends a file
// to WeeChat and to irssi and receives one from each, byte for byte, and
// holds a DCC chat with WeeChat in both directions.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "config/settings.h"
#include "core/client.h"
#include "dcc/offer.h"
#include "dcc/registry.h"
#include "dcc/transfer.h"
#include "dcc/ui/dcc_dialogs.h"
#include "protocol/commands.h"
#include "windows/ui/command_ids.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/ngircd.h"
#include "support/peer_clients.h"
#include "windows/registry.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/window_ids.h"

namespace {

// Each test runs once against WeeChat and once against irssi, on a server started for that test.
// SetUp brings up the server, then the peer, then the client, because both of the others connect
// to the server's port. The file tests write seeded bytes, let one side send and compare what the
// other side stored; the chat tests pass lines both ways through the chat window's record.
// Progress is followed through text shown in windows and through the session's lists, so each step
// waits for a visible result before the next one relies on it.
std::string random_file(const std::string& path, std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(gen());
  std::ofstream(path, std::ios::binary) << s;
  return s;
}

void write_to_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DccInteropTest : public ClientFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    const std::string kind = GetParam();
    if (kind == "weechat" ? !weechat_available() : !irssi_available())
      GTEST_SKIP() << kind << " is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(irc_.start()) << irc_.log();
    if (kind == "weechat")
      peer_ = std::make_unique<WeechatPeer>();
    else
      peer_ = std::make_unique<IrssiPeer>();
    ASSERT_TRUE(peer_->start(irc_.port())) << peer_->log();
    client().dcc_loopback_only.store(true);
    start_client("127.0.0.1:" + std::to_string(irc_.port()),
                 "dcc_receive_enable=yes\ndcc_chat_enable=yes\ndcc_send_ahead=yes\n");
    ASSERT_TRUE(wait_shown(general_, "Local DCC address found", 1, 30)) << scrollback();
  }
  void TearDown() override {
    if (peer_) peer_->stop();
    while (session().dcc_dialogs.head()) remove_dcc_dialog(session().dcc_dialogs.head()->window);
    client().dcc_loopback_only.store(false);
    set_chat_offer_hook(nullptr);
    ClientFixture::TearDown();
  }
  // The last DCC dialog opened.
  WindowId last_dialog() {
    DccDialogRecord* r = session().dcc_dialogs.head();
    while (r && r->next) r = r->next;
    return r ? r->window : 0;
  }

  Ngircd irc_;
  std::unique_ptr<PeerClient> peer_;
};

TEST_P(DccInteropTest, SendsAFile) {
  const std::string bytes = random_file(dir_ + "/to_peer.bin", 1'500'000, 7);
  write_to_server(0, *general_, "/DCCSEND " + peer_->nick() + " " + dir_ + "/to_peer.bin");
  ASSERT_TRUE(wait_shown(general_, "DCC SEND to " + peer_->nick() + " file to_peer.bin is complete",
                         1, 60))
      << scrollback();
  std::string got;
  ASSERT_TRUE(wait_until([&] { return !(got = peer_->received_bytes("to_peer.bin", bytes.size())).empty(); }, 30))
      << peer_->received("to_peer.bin");
  EXPECT_TRUE(got == bytes) << "the peer received other bytes";
}

TEST_P(DccInteropTest, ReceivesAFile) {
  const std::string bytes = random_file(peer_->dir() + "/from_peer.bin", 1'200'000, 8);
  peer_->command("/dcc send zolvotest " + peer_->dir() + "/from_peer.bin");
  ASSERT_TRUE(wait_until([&] { return last_dialog() != 0; }, 30)) << scrollback();
  DccFileDialog* dlg = dcc_file_dialog(last_dialog());
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->receiving());
  EXPECT_EQ(dlg->nick()->text().toStdString(), peer_->nick());
  // Proposed, whole, in the download folder.
  const std::string target = dir_ + "/downloads/from_peer.bin";
  EXPECT_EQ(dlg->file()->text().toStdString(), target);
  dlg->ok_button()->click();
  DccStatusDialog* status = dcc_status_dialog(last_dialog());
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(wait_shown(general_,
                         "DCC RECEIVE from " + peer_->nick() + " file from_peer.bin is complete", 1,
                         60))
      << scrollback();
  EXPECT_TRUE(file_bytes(target) == bytes) << "Zolvo received other bytes";
  // The status dialog says so, with a full bar.
  EXPECT_TRUE(wait_until([&] { return status->button()->text() == "Complete"; }, 10));
  EXPECT_EQ(status->count()->text().toStdString(), std::to_string(bytes.size()));
  EXPECT_EQ(status->bar()->value(), status->bar()->maximum());
}

// The peer holds the first part of the file already and asks to resume
// (both resume on their own): Zolvo accepts and sends only the rest.
TEST_P(DccInteropTest, ResumesASendThePeerAsksFor) {
  const std::string bytes = random_file(dir_ + "/resumed.bin", 1'300'000, 11);
  const std::size_t held = 456'789;
  write_to_file(peer_->download_path("zolvotest", "resumed.bin"), bytes.substr(0, held));
  write_to_server(0, *general_, "/DCCSEND " + peer_->nick() + " " + dir_ + "/resumed.bin");
  ASSERT_TRUE(wait_shown(general_, "DCC SEND to " + peer_->nick() + " file resumed.bin resumes at byte " +
                                       std::to_string(held) + " of 1300000",
                         1, 30))
      << scrollback() << peer_->log();
  ASSERT_TRUE(wait_shown(general_, "DCC SEND to " + peer_->nick() + " file resumed.bin is complete",
                         1, 60))
      << scrollback();
  std::string got;
  ASSERT_TRUE(wait_until([&] { return !(got = peer_->received_bytes("resumed.bin", bytes.size())).empty(); }, 30))
      << peer_->received("resumed.bin");
  EXPECT_TRUE(got == bytes) << "the peer holds other bytes";
}

// Zolvo holds the first part of the peer's file; Resume asks the peer to
// start there, and the file ends whole.
ExistingFileAnswer resume_it(const std::string&, bool can_resume) {
  return can_resume ? ExistingFileAnswer::resume : ExistingFileAnswer::cancel;
}

TEST_P(DccInteropTest, ResumesAReceive) {
  // The name has a blank: irssi offers it in quotes (and is asked to resume
  // it in quotes), WeeChat as "partial_file.bin".
  const bool irssi = std::string(GetParam()) == "irssi";
  const std::string offered = irssi ? "partial file.bin" : "partial_file.bin";
  const std::string bytes = random_file(peer_->dir() + "/partial file.bin", 1'100'000, 12);
  std::filesystem::create_directories(dir_ + "/downloads");
  const std::string target = dir_ + "/downloads/" + offered;
  write_to_file(target, bytes.substr(0, 333'333));
  set_existing_file_hook(resume_it);
  const std::string path = peer_->dir() + "/partial file.bin";
  peer_->command("/dcc send zolvotest " + (irssi ? "\"" + path + "\"" : path));
  ASSERT_TRUE(wait_until([&] { return last_dialog() != 0; }, 30)) << scrollback();
  DccFileDialog* dlg = dcc_file_dialog(last_dialog());
  ASSERT_NE(dlg, nullptr);
  dlg->ok_button()->click();
  ASSERT_TRUE(wait_shown(general_,
                         "DCC RECEIVE from " + peer_->nick() + " file " + offered + " is complete", 1,
                         60))
      << scrollback() << peer_->log();
  set_existing_file_hook(nullptr);
  EXPECT_TRUE(file_bytes(target) == bytes) << "Zolvo holds other bytes";
  EXPECT_FALSE(shows(general_, "ignored")) << scrollback();
}

// Zolvo offers a chat and the peer accepts; lines go both ways, and
// closing the window ends the chat.
TEST_P(DccInteropTest, OffersAChat) {
  const std::string nick = peer_->nick();
  open_chat_window(session(), nick);
  Conversation* rec = session().conversations.find(nick);
  DccOffer hand_off;
  hand_off.nick = nick;
  set_last_offer(session(), hand_off);
  ui_windows().command_services.start_dcc_chat_out(session());
  ASSERT_TRUE(wait_shown(rec, "Connection Established", 1, 30)) << scrollback(rec);
  write_to_server(0, *rec, "hello from zolvo");
  EXPECT_TRUE(wait_until([&] { return peer_->chat_shows("zolvotest", "hello from zolvo"); }, 20));
  peer_->chat("zolvotest", "hello from the peer");
  EXPECT_TRUE(wait_shown(rec, "*" + nick + "* hello from the peer", 1, 20)) << scrollback(rec);
  chat_command(rec->window.load(), ids::cmd_quit);
  EXPECT_TRUE(wait_shown(general_, "DCC Connection Terminated", 1, 20)) << scrollback();
}

// The peer offers a chat and Zolvo accepts it on its own.
// The person answers the chat question with Yes; the question names the peer.
std::atomic<bool> chat_question_asked{false};
bool say_yes_to_chats(const std::string& text) {
  if (text.find("DCC CHAT") != std::string::npos) chat_question_asked = true;
  return true;
}

TEST_P(DccInteropTest, AcceptsAChat) {
  const std::string nick = peer_->nick();
  set_chat_offer_hook(say_yes_to_chats);
  peer_->command("/dcc chat zolvotest");
  Conversation* rec = nullptr;
  ASSERT_TRUE(wait_until([&] { return (rec = session().conversations.find(nick)) && rec->window.load() != 0; }, 30))
      << scrollback() << peer_->log();
  ASSERT_TRUE(wait_shown(rec, "DCC Connection Established", 1, 30)) << scrollback(rec);
  EXPECT_TRUE(chat_question_asked);
  // Opened by the peer, the window carries the unseen marker until the
  // person turns to it.
  EXPECT_TRUE(wait_until([&] {
    return ui::window(rec->window.load())->windowTitle().toStdString() == unseen_marker + nick + " - DCC Private";
  }));
  peer_->chat("zolvotest", "a chat from the peer");
  EXPECT_TRUE(wait_shown(rec, "*" + nick + "* a chat from the peer", 1, 20)) << scrollback(rec);
  write_to_server(0, *rec, "/ME waves back");
  EXPECT_TRUE(wait_until([&] { return peer_->chat_shows("zolvotest", "waves back"); }, 20))
      << peer_->log();
  peer_->stop();
  EXPECT_TRUE(wait_shown(rec, "DCC Connection Terminated", 1, 20)) << scrollback(rec);
}

// The lambda turns the parameter into the test's suffix, as in
// Peers/DccInteropTest.SendsAFile/weechat. Suffixes must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Peers, DccInteropTest, ::testing::Values("weechat", "irssi"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
