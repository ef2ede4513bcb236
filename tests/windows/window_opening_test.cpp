// Where new windows open and who gets the keyboard: windows opened by
// something remote open behind, marked, and never take the focus; windows
// the person asks for come to the front. New windows cascade at a size for
// 80 characters; tiling places the windows by their frames.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>

#include "chat_fixture.h"
#include "common/clock.h"
#include "config/ui/general_window.h"
#include "core/client.h"
#include "protocol/connection.h"
#include "protocol/parser.h"
#include "windows/features.h"
#include "windows/remote_windows.h"
#include "windows/ui/placement.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"

namespace {

class WindowOpeningTest : public ChatFixture {
 protected:
  // A channel window the person is typing in.
  Conversation* typing_in(const std::string& name) {
    Conversation* chan = open_window(name);
    QWidget* w = ui::window(chan->window.load());
    w->activateWindow();
    input(chan)->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), "see you at the");
    return chan;
  }
  static std::string title(Conversation* rec) { return ui::title(rec->window.load()); }
};

TEST_F(WindowOpeningTest, APrivateMessageOpensBehindAndTheSentenceStaysWhereItIsTyped) {
  Conversation* chan = typing_in("#chan");
  settings().autolaunch_private_window.store(1);
  session().nick.set("me");
  std::string psst = ":bob!u@h PRIVMSG me :psst";
  parse_msg(session(), psst);
  ui::process_posted();
  QApplication::processEvents();
  Conversation* bob = session().conversations.find("bob");
  ASSERT_NE(bob, nullptr);
  ASSERT_NE(bob->window.load(), 0u);
  EXPECT_EQ(lines(bob), std::vector<std::string>{"*bob* psst"});
  EXPECT_TRUE(ui::window(bob->window.load())->isVisible());
  EXPECT_EQ(title(bob), std::string(unseen_marker) + "bob - Private Chat");

  QTest::keyClicks(QApplication::focusWidget(), " station");
  EXPECT_EQ(input_text(chan), "see you at the station");
  EXPECT_EQ(input_text(bob), "");
  EXPECT_EQ(QApplication::activeWindow(), ui::window(chan->window.load()));

  // The marker goes when the person first turns to the window.
  ui::window(bob->window.load())->activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(title(bob), "bob - Private Chat");
  EXPECT_EQ(bob->unseen.load(), 0);
}

TEST_F(WindowOpeningTest, ARejoinPostedByTheReaderOpensBehindAndATypedQueryComesToTheFront) {
  Conversation* chan = typing_in("#chan");
  front_end().request_window(session(), "#rejoined", Opener::person);
  ui::process_posted();
  QApplication::processEvents();
  Conversation* rejoined = session().conversations.find("#rejoined");
  ASSERT_NE(rejoined, nullptr);
  EXPECT_EQ(title(rejoined), std::string(unseen_marker) + "#rejoined");
  EXPECT_EQ(QApplication::activeWindow(), ui::window(chan->window.load()));
  // A topic arriving meanwhile keeps the marker.
  window(rejoined)->set_title_suffix("news");
  EXPECT_EQ(title(rejoined), std::string(unseen_marker) + "#rejoined - news");

  QTest::keyClicks(input(chan), "");
  input(chan)->setText("/query carol");
  QTest::keyClick(input(chan), Qt::Key_Return);
  QApplication::processEvents();
  Conversation* carol = session().conversations.find("carol");
  ASSERT_NE(carol, nullptr);
  EXPECT_EQ(title(carol), "carol - Private Chat");
  EXPECT_EQ(QApplication::activeWindow(), ui::window(carol->window.load()));
}

// The server (a bouncer, an operator, services) joins the user to a channel
// that has no window: it opens behind, and the channel's lines, the names
// that follow included, land in it.
TEST_F(WindowOpeningTest, AJoinOfTheUsersOwnNickOpensTheChannelBehindWithItsLines) {
  Conversation* chan = typing_in("#chan");
  session().nick.set("me");
  for (std::string line : {":me!u@h JOIN :#forced\r", ":irc 353 me = #forced :me @op\r",
                           ":op!u@h PRIVMSG #forced :welcome aboard\r"})
    parse_msg(session(), line);
  ui::process_posted();
  QApplication::processEvents();
  Conversation* forced = session().conversations.find("#forced");
  ASSERT_NE(forced, nullptr);
  ASSERT_NE(forced->window.load(), 0u);
  EXPECT_EQ(lines(forced), (std::vector<std::string>{"*** me is joining channel #forced ***",
                                                     "*** Users on #forced = me @op ",
                                                     "<op> welcome aboard "}));
  EXPECT_EQ(lines(general()), std::vector<std::string>{});
  EXPECT_EQ(QApplication::activeWindow(), ui::window(chan->window.load()));
  EXPECT_EQ(input_text(chan), "see you at the");
  // Marked as unseen until the person turns to it.
  EXPECT_EQ(title(forced), std::string(unseen_marker) + "#forced");
}

// Past the limit a forced join is shown without a window, and nothing is
// lost; the user's own windows are never held back.
TEST_F(WindowOpeningTest, ForcedJoinsPastTheLimitShowInTheGeneralWindow) {
  remote_window_gate().set_limits({1, 50});
  session().nick.set("me");
  for (std::string line : {":me!u@h JOIN #one\r", ":me!u@h JOIN #two\r",
                           ":op!u@h PRIVMSG #two :still shown\r"})
    parse_msg(session(), line);
  ui::process_posted();
  ASSERT_NE(session().conversations.find("#one")->window.load(), 0u);
  EXPECT_EQ(session().conversations.find("#two")->window.load(), 0u);
  EXPECT_EQ(lines(general()),
            (std::vector<std::string>{
                "Too many new windows from the server: showing in the general window",
                "*** me is joining channel #two ***", "<op> still shown "}));
  EXPECT_NE(open_window("#mine")->window.load(), 0u);
}

// With timestamps, a line is stamped with the time the server put on it (a
// bouncer's replay) or else the time it arrived, however late its window
// opens.
TEST_F(WindowOpeningTest, LinesThatWaitForTheirWindowKeepTheirTime) {
  setenv("TZ", "UTC", 1);
  tzset();
  zclock::set_fake(1765883100);  // 2025-12-16 11:05 UTC
  settings().timestamps.store(1);
  session().nick.set("me");
  for (std::string line : {":me!u@h JOIN #replay\r",
                           "@time=2025-12-16T08:30:59.000Z :op!u@h PRIVMSG #replay :said earlier\r",
                           "@msgid=x :op!u@h PRIVMSG #replay :undated\r"})
    parse_msg(session(), line);
  zclock::advance(3600);
  ui::process_posted();
  Conversation* replay = session().conversations.find("#replay");
  ASSERT_NE(replay->window.load(), 0u);
  std::string live = ":op!u@h PRIVMSG #replay :live\r";
  parse_msg(session(), live);
  ui::process_posted();
  EXPECT_EQ(lines(replay), (std::vector<std::string>{"[11:05] *** me is joining channel #replay ***",
                                                     "[08:30] <op> said earlier ",
                                                     "[11:05] <op> undated ",
                                                     "[12:05] <op> live "}));
  settings().timestamps.store(0);
  zclock::use_real();
  unsetenv("TZ");
  tzset();
}

// ---- placement ---------------------------------------------------------------------

QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST_F(WindowOpeningTest, NewWindowsCascadeInsideTheScreenAndFitEightyCharacters) {
  // As in the program, the general window is up first: its frame tells the
  // size of the frames to come.
  ui::bring_forward(ui::window(ui_windows().general_window));
  QApplication::processEvents();
  std::vector<QRect> frames;
  for (int i = 0; i < 40; ++i) {
    Conversation* rec = open_window("#c" + std::to_string(i));
    QWidget* w = ui::window(rec->window.load());
    frames.push_back(w->frameGeometry());
    SCOPED_TRACE(i);
    EXPECT_TRUE(area().contains(frames.back())) << "frame leaves the screen";
    if (i > 0) {
      EXPECT_NE(frames[i].topLeft(), frames[i - 1].topLeft());
    }
    EXPECT_GE(rec->width.load(), 80);
    auto* list = scrollback(rec);
    EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(QString(80, 'n')));
  }
  // Ten windows: every title bar can be seen.
  for (int i = 1; i < 10; ++i) EXPECT_GT(frames[i].top(), frames[i - 1].top()) << i;
}

// A window's frame with its title bar above the client area. The offscreen
// platform adds no frame, so the usual one is taken, as placement does.
QRect frame_of(QWidget* w) {
  const QRect f = w->frameGeometry();
  return f != w->geometry() ? f : w->geometry().marginsAdded(QMargins(4, 26, 4, 4));
}
QRect title_bar_of(QWidget* w) {
  const QRect f = frame_of(w);
  return QRect(f.left(), f.top(), f.width(), w->geometry().top() - f.top());
}

// General windows and chat windows share one cascade: a new window of either
// kind leaves every title bar already shown in sight, also that of the
// first network's window at a saved place in the corner where the cascade
// begins.
TEST_F(WindowOpeningTest, NoNewWindowCoversTheTitleBarOfAnother) {
  QWidget* first = ui::window(ui_windows().general_window);
  first->setGeometry(QRect(area().topLeft() + QPoint(4, 26), QSize(560, 360)));
  first->show();
  QApplication::processEvents();
  std::vector<QWidget*> opened{first};
  std::vector<Session*> later;
  for (const char* name : {"Second", "Third"}) {
    Session& other = client().add_session();
    other.network.set(name);
    opened.push_back(ui::window(front_end().open_general_window(other)));
    later.push_back(&other);
    opened.push_back(ui::window(open_window(std::string("#") + name)->window.load()));
  }
  for (const char* name : {"#a", "bob", "#b"})
    opened.push_back(ui::window(open_window(name)->window.load()));
  QApplication::processEvents();
  for (std::size_t i = 0; i < opened.size(); ++i) {
    EXPECT_TRUE(area().contains(frame_of(opened[i]))) << i;
    for (std::size_t j = i + 1; j < opened.size(); ++j)
      EXPECT_FALSE(frame_of(opened[j]).intersects(title_bar_of(opened[i])))
          << "window " << j << " covers the title bar of window " << i;
  }
  // A private window someone else opened goes behind the others: a place
  // where none of them covers its own title bar.
  ASSERT_EQ(open_chat_window(session(), "carol", Opener::remote), 1);
  QApplication::processEvents();
  QWidget* behind = ui::window(session().conversations.find("carol")->window.load());
  for (std::size_t i = 0; i < opened.size(); ++i)
    EXPECT_FALSE(frame_of(opened[i]).intersects(title_bar_of(behind)))
        << "window " << i << " covers the title bar of the window opened behind";
  for (Session* other : later) ui::discard(other->conversations.head()->window.exchange(0));
}

TEST_F(WindowOpeningTest, CascadeWrapsBackInsideTheArea) {
  const QRect a(0, 0, 1000, 700);
  const QSize frame(600, 400);
  for (int k = 0; k < 100; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(a.contains(cascade_frame(a, frame, k, 30)));
  }
  // A window larger than the area is cut to it.
  EXPECT_EQ(cascade_frame(a, QSize(2000, 2000), 3, 30), a);
}

TEST_F(WindowOpeningTest, TileGivesEachFrameItsOwnPartOfTheScreen) {
  for (int n : {1, 2, 3, 5, 10, 17}) {
    SCOPED_TRACE(n);
    const QRect a(0, 20, 1024, 748);
    std::vector<QRect> cells = tile_frames(a, n);
    ASSERT_EQ(int(cells.size()), n);
    long covered = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      EXPECT_TRUE(a.contains(cells[i]));
      covered += long(cells[i].width()) * cells[i].height();
      for (std::size_t j = i + 1; j < cells.size(); ++j) EXPECT_FALSE(cells[i].intersects(cells[j]));
    }
    EXPECT_EQ(covered, long(a.width()) * a.height());
  }
}

TEST_F(WindowOpeningTest, TileWindowsPlacesTheRealFramesWithoutOverlap) {
  ui::bring_forward(ui::window(ui_windows().general_window));
  std::vector<Conversation*> recs{general()};
  for (const char* name : {"#a", "#b", "bob", "#c"}) recs.push_back(open_window(name));
  command(general(), ids::cmd_tile);
  QApplication::processEvents();
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const QRect f = ui::window(recs[i]->window.load())->frameGeometry();
    EXPECT_TRUE(area().contains(f));
    for (std::size_t j = i + 1; j < recs.size(); ++j)
      EXPECT_FALSE(f.intersects(ui::window(recs[j]->window.load())->frameGeometry()));
  }
}

}  // namespace

namespace {

// Two networks whose servers give the same name, one of them dressed in a
// right-to-left override and a zero-width space, never show the same
// title: the one named later gets a number, and no format character
// reaches a title bar.
// Later networks' general windows open stepped away from the first one,
// none on another; while two networks are open every title names its
// network, whether that network is connected or down.
TEST_F(WindowOpeningTest, LaterGeneralWindowsStepAwayAndTitlesKeepTheirNetwork) {
  ui::put(ui::window(ui_windows().general_window), {100, 300, 500, 300});
  ui::window(ui_windows().general_window)->show();
  session().network.set("First");
  session().server_host.set("irc.first.example");
  Conversation* walk = open_window("#walk");
  std::vector<WindowId> generals{ui_windows().general_window};
  std::vector<Session*> later;
  for (const char* name : {"Second", "Third"}) {
    Session& other = client().add_session();
    other.server_host.set(std::string("irc.") + name + ".example");
    other.network.set(name);
    generals.push_back(front_end().open_general_window(other));
    later.push_back(&other);
  }
  std::vector<std::pair<int, int>> corners;
  for (WindowId h : generals) corners.emplace_back(ui::place_of(ui::window(h)).x, ui::place_of(ui::window(h)).y);
  std::sort(corners.begin(), corners.end());
  EXPECT_EQ(std::unique(corners.begin(), corners.end()), corners.end());
  // Nobody is connected: the titles still name the network.
  for (Session* s : {&session(), later[0], later[1]}) EXPECT_EQ(s->reader_id.load(), 0u);
  retitle_windows();
  EXPECT_EQ(title(walk), "#walk (First)");
  for (Session* other : later) ui::discard(other->conversations.head()->window.exchange(0));
  retitle_windows();
  EXPECT_EQ(title(walk), "#walk");
}

TEST_F(WindowOpeningTest, TwoNetworksNeverShowTheSameName) {
  session().server_host.set("irc.first.example");
  Session& other = client().add_session();
  other.server_host.set("irc.other.example");
  front_end().open_general_window(other);
  std::string first = ":srv 005 me NETWORK=Libera.Chat :are supported";
  std::string second = ":srv 005 me NETWORK=\xE2\x80\xAELibera.Chat\xE2\x80\x8B :are supported";
  parse_msg(session(), first);
  parse_msg(other, second);
  ui::process_posted();
  EXPECT_EQ(title(general()), "Libera.Chat");
  EXPECT_EQ(title(other.conversations.head()), "Libera.Chat (2)");
  ui::discard(other.conversations.head()->window.exchange(0));
}

}  // namespace
