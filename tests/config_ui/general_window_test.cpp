#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "common/text.h"
#include "config/settings.h"
#include "config/ui/general_window.h"
#include "core/client.h"
#include "protocol/connection.h"
#include "windows/ui/command_ids.h"
#include "support/ui_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/product_box.h"
#include "windows/ui/qt_front_end.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"

namespace {

class GeneralWindowTest : public UiFixture {
 protected:
  std::string settings_file() {
    std::ifstream in(dir_ + "/zolvo.ini");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
};

TEST_F(GeneralWindowTest, SavesOnlyTheWindowsThatAreOpen) {
  write_settings("channel_window=1 2 3 4\nnickname=me\n");
  save_win_pos();
  const std::string saved = settings_file();
  EXPECT_NE(saved.find("main_window="), std::string::npos);
  EXPECT_NE(saved.find("general_window="), std::string::npos);
  EXPECT_NE(saved.find("channel_window=1 2 3 4\n"), std::string::npos);
  EXPECT_EQ(saved.find("private_window="), std::string::npos);
}

TEST_F(GeneralWindowTest, SavesTheFirstChannelAndTheFirstPrivateWindow) {
  write_settings("nickname=me\n");
  Conversation* first = open_window("#first");
  open_window("#second");
  Conversation* amp = open_window("&local");  // not a channel: counts as private
  ui::put(ui::window(first->window.load()), {100, 200, 300, 250});
  ui::put(ui::window(amp->window.load()), {10, 20, 330, 240});
  save_win_pos();
  const std::string saved = settings_file();
  EXPECT_NE(saved.find("channel_window=100 200 300 250\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("private_window=10 20 330 240\n"), std::string::npos) << saved;
  // A saved position comes back unchanged.
  write_settings("channel_window=100 200 300 250\n");
  first->window.store(0);
  Conversation* again = open_window("#reopened");
  const ui::Place pos = ui::place_of(ui::window(again->window.load()));
  EXPECT_EQ(pos.x, 100);
  EXPECT_EQ(pos.y, 200);
  EXPECT_EQ(pos.cx, 300);
  EXPECT_EQ(pos.cy, 250);
}

// A lost connection, told from the reader thread, is said in the general
// window, never in a box that holds everything up.
TEST_F(GeneralWindowTest, ALostConnectionIsSaidInTheGeneralWindow) {
  write_settings("reconnect=no\n");
  session().registered.store(1);
  front_end().connection_lost(session());
  ui::process_posted();
  EXPECT_TRUE(shown_message_boxes().empty());
  EXPECT_EQ(lines(general()), std::vector<std::string>{"Connection to the IRC Server is lost"});

  // A first attempt that failed, with the list to move on through.
  session().registered.store(0);
  settings().auto_connect.store(1);
  write_settings("nickname=me\n");  // no server: one line, no attempt
  front_end().connection_lost(session());
  ui::process_posted();
  settings().auto_connect.store(0);
  EXPECT_TRUE(shown_message_boxes().empty());
  EXPECT_EQ(session().reader_id.load(), 0u);
  EXPECT_EQ(lines(general()).back(), "No server is configured");
}

// What is queued for a network that has been replaced since concerns
// nobody: a lost connection of a replaced session neither asks nor
// reconnects, and a line deferred for one of its windows is dropped. The
// queued calls name the network by its id, so a replaced one is never
// reached.
TEST_F(GeneralWindowTest, AMessageForAReplacedSessionIsDropped) {
  Session& replaced = session();
  Conversation* old_chan = replaced.conversations.add("#chan");
  client().renew_session();
  session().conversations.add("")->window.store(ui_windows().general_window);  // the general window, now the new one's
  replaced.registered.store(1);  // had it been reached, it would come back
  front_end().connection_lost(replaced);
  ui::process_posted();
  EXPECT_EQ(replaced.reconnect_attempt.load(), 0);
  EXPECT_TRUE(lines(general()).empty());
  write_settings("reconnect=no\n");
  session().registered.store(1);
  front_end().connection_lost(session());
  ui::process_posted();
  EXPECT_EQ(lines(general()), std::vector<std::string>{"Connection to the IRC Server is lost"});
  EXPECT_TRUE(shown_message_boxes().empty());

  Conversation* chan = open_window("#chan");
  front_end().show_when_open(*old_chan, DeferredLine{0, 1'000'000, "stale\n", {}, {}});
  front_end().show_when_open(*chan, DeferredLine{0, 1'000'000, "fresh\n", {}, {}});
  ui::process_posted();
  ASSERT_EQ(lines(chan).size(), 1u);
  EXPECT_NE(lines(chan).back().find("fresh"), std::string::npos);
  for (const std::string& l : lines(general())) EXPECT_EQ(l.find("stale"), std::string::npos);
}

TEST_F(GeneralWindowTest, WindowsAskedForByOtherThreadsOpen) {
  std::thread([this] { front_end().request_window(session(), "#asked", Opener::person); }).join();
  ui::process_posted();
  Conversation* rec = session().conversations.find("#asked");
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->window.load(), 0u);
}

// The product box opens without holding anything up and goes on its timer,
// its OK, any key or a click anywhere on it.
TEST_F(GeneralWindowTest, ProductInformationGoesOnItsTimerAKeyOrAClick) {
  auto label = [](ProductBox* box, const QString& text) -> QLabel* {
    for (QLabel* l : box->findChildren<QLabel*>())
      if (l->text() == text) return l;
    return nullptr;
  };
  const struct {
    const char* name;
    std::function<void(ProductBox*)> act;
  } ways[] = {
      {"timer", [](ProductBox* box) { box->timer()->start(0); }},
      {"OK", [](ProductBox* box) { QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton); }},
      {"a key", [](ProductBox* box) { QTest::keyClick(box->findChild<QPushButton*>(), Qt::Key_A); }},
      {"a click on a label", [&](ProductBox* box) {
         QTest::mouseClick(label(box, "A simple and fully functional"), Qt::LeftButton);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    QPointer<ProductBox> box = show_product_info();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), "Product Information");
    EXPECT_NE(label(box, "Version " ZOLVO_TEST_PACKAGE_VERSION), nullptr);
    EXPECT_NE(label(box, "IRC client for Linux"), nullptr);
    way.act(box);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 2000));
    delete box;
  }
}

TEST_F(GeneralWindowTest, AutomaticConnectNeedsExactlyYes) {
  write_settings("auto_connect=YES\nlang_filter=yes\n");
  // A second general window set-up on the same registry head.
  settings().auto_connect.store(0);
  init_general();
  EXPECT_EQ(settings().auto_connect.load(), 0);
  EXPECT_EQ(session().reader_id.load(), 0u);
  EXPECT_EQ(settings().language_filter.load(), 1);
  settings().language_filter.store(0);
  ui::discard(ui_windows().general_window);
}

// At start a settings file holding a password that others could read
// becomes the owner's alone, and the general window says so once; a file
// without a password, or one already private, is left as it is.
TEST_F(GeneralWindowTest, ASettingsFileWithAPasswordIsMadePrivateAtStart) {
  const struct {
    const char* name;
    std::string content;
    mode_t before, after;
  } rows[] = {
      {"SaslPassword", "sasl_user=me\nsasl_password=hunter2\n", 0644, 0600},
      {"ServerPassword", "server=irc.example.net:6667 irc.other.net:6667:s3cret\n", 0664, 0600},
      {"GroupOnly", "sasl_password=hunter2\n", 0640, 0600},
      {"OwnerExecuteKept", "sasl_password=hunter2\n", 0755, 0700},
      {"NoPassword", "sasl_user=me\nserver=irc.example.net:6667\n", 0644, 0644},
      {"EmptyPassword", "sasl_password=\n", 0644, 0644},
      {"CommentedOut", ":sasl_password=hunter2\n", 0644, 0644},
      {"AlreadyPrivate", "sasl_password=hunter2\n", 0600, 0600},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    write_settings(r.content);
    ASSERT_EQ(::chmod("zolvo.ini", r.before), 0);
    init_general();
    struct stat st {};
    ASSERT_EQ(::stat("zolvo.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, r.after);
    // The general window just made says it, once, or says nothing.
    std::vector<std::string> told;
    for (const std::string& line : lines(general()))
      if (line.find("zolvo.ini") != std::string::npos) told.push_back(line);
    if (r.after == r.before)
      EXPECT_TRUE(told.empty());
    else
      EXPECT_EQ(told, std::vector<std::string>{text::format(
                          "zolvo.ini holds a password and others could read it: it is now "
                          "readable by you alone (mode %04o)",
                          static_cast<unsigned>(r.after))});
    ui::discard(ui_windows().general_window);
  }
}

}  // namespace
