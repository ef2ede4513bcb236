/*
 * Drives chat windows with Qt events, server lines and calls from other code, and checks what they
 * show, swallow or send. ChatWindowTest cases open a window, mostly without showing it, and read
 * its widgets directly. ScrollbackUseTest cases need a shown window and a connected socket,
 * because they aim at rows by position and read the client's replies with sent(). Where an effect
 * is queued for the UI, the test runs ui::process_posted() before it looks, and settle() where
 * layout or scrolling has to catch up.
 */
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "core/front_end.h"
#include "protocol/parser.h"
#include "windows/history.h"
#include "windows/output.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "lists/ui/who_is_here.h"

namespace {

using Items = std::vector<int>;

class ChatWindowTest : public ChatFixture {};

// ---- layout -------------------------------------------------------------------

// The controls fill the window: no band above the scrollback, nothing left
// below the input line; the general window's scrollback starts under its
// menu bar.
TEST_F(ChatWindowTest, ControlsFillTheWindowBelowTheMenuBar) {
  Conversation* chan = open_window("#layout");
  for (Conversation* rec : {general(), chan}) {
    SCOPED_TRACE(rec->name);
    QWidget* window = ui::window(rec->window.load());
    window->resize(560, 360);
    const QRect list = scrollback(rec)->geometry();
    const QRect in = input(rec)->geometry();
    QMenuBar* bar = window->findChild<QMenuBar*>();
    // QRect::bottom() is the last pixel row inside the rectangle, so the first free row under the
    // menu bar is one further. Without a bar the scrollback is measured from 0.
    const int top = bar ? bar->geometry().bottom() + 1 : 0;
    EXPECT_EQ(rec == general(), bar != nullptr);
    EXPECT_LE(list.top() - top, 4);
    EXPECT_LE(in.top() - list.bottom(), 5);
    // Rows count from 0, so an input line flush with the lower edge ends at 359 and gives 1 here.
    EXPECT_LE(360 - in.bottom(), 5);
    EXPECT_GE(in.height(), input(rec)->sizeHint().height());
    // Both controls take all but 8 of the window's 560 pixels.
    EXPECT_EQ(list.width(), 552);
    EXPECT_EQ(in.width(), 552);
  }
  // The stored line width follows the window in whole steps: 560 less 28 is 532, and 532 / 6 drops
  // its remainder to give 88.
  EXPECT_EQ(chan->width.load(), (560 - 20 - 8) / 6);
}

TEST_F(ChatWindowTest, NarrowWindowsKeepTheirLineWidth) {
  Conversation* chan = open_window("#narrow");
  window(chan)->resize(400, 300);
  const int width = chan->width.load();
  // At 400 the line width is (400 - 28) / 6 = 62. At 70 the scrollback still shrinks with the
  // window, but the line width keeps its old value.
  window(chan)->resize(70, 300);
  EXPECT_EQ(chan->width.load(), width);
  EXPECT_EQ(scrollback(chan)->width(), 70 - 8);
  // One pixel more and the line width follows the window again: 43 / 6 gives 7.
  window(chan)->resize(71, 300);
  EXPECT_EQ(chan->width.load(), (71 - 20 - 8) / 6);
}

// ---- pop-up menus -----------------------------------------------------------------

const Items nick_items = {ids::cmd_private, ids::cmd_dcc_chat_nick, ids::cmd_dcc_send_nick,
                          ids::cmd_whois,   ids::cmd_ping,          ids::cmd_version,
                          ids::cmd_op,      ids::cmd_deop,          ids::cmd_kick};

// Takes `head` by value, so nick_items stays unchanged while several menus are built from it.
Items with(Items head, const Items& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST_F(ChatWindowTest, RightClickShowsTheMenuOfTheWindowsKind) {
  constexpr int sep = ids::ctl_menu_separator;
  const Items tail = {ids::cmd_windows, sep, ids::cmd_copy, ids::cmd_paste, ids::cmd_stop_scroll,
                      sep, ids::cmd_quit};
  // A channel's menu has two more commands than the others, between the nick items and the tail.
  // The lists are compared element by element, so order and separators count too.
  const Items channel_menu =
      with(with(nick_items, {sep, ids::cmd_channel_options, ids::cmd_who_is_here}), tail);
  const Items other_menu = with(with(nick_items, {sep}), tail);

  struct Case {
    const char* name;
    Conversation* rec;
    const Items& items;
  } cases[] = {{"channel", open_window("#menu"), channel_menu},
               {"private", open_window("bob"), other_menu},
               {"general", general(), other_menu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The event goes to the viewport, the child widget of a scroll area that lies under the
    // pointer and receives its mouse events.
    right_click(scrollback(c.rec)->viewport());
    EXPECT_EQ(ui::last_popup_items(), c.items);
  }
}

TEST_F(ChatWindowTest, CtrlSTogglesTheScrollLockShownByTheNextMenu) {
  Conversation* chan = open_window("#lock");
  // On, off and on again: a key that only ever set the lock would fail the second round.
  for (int lock : {1, 0, 1}) {
    QTest::keyClick(input(chan), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(scrollback(chan)->stops_scroll(), lock == 1);
    // The menu is opened anew in each round, so its check mark has to come from the lock's present
    // state and not from an earlier menu.
    window(chan)->popup_menu_at(QPoint(10, 10));
    EXPECT_EQ(ui::last_popup_checks(ids::cmd_stop_scroll), lock == 1);
  }
}

TEST_F(ChatWindowTest, AMenuChoiceReachesTheWindowAsItsCommand) {
  Conversation* chan = open_window("#choice");
  window(chan)->popup_menu_at(QPoint(10, 10));
  // The layout test shows that a channel window has no menu bar, so the search cannot come upon a
  // bar's menu before the pop-up.
  auto* menu = scrollback(chan)->window()->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  // Each action carries its command id as data. Triggering the action takes the same path as a
  // user's choice, without having to find the entry on the screen.
  for (QAction* a : menu->actions())
    if (a->data().toInt() == ids::cmd_stop_scroll) a->trigger();
  EXPECT_TRUE(scrollback(chan)->stops_scroll());
}

TEST_F(ChatWindowTest, APopUpOutlivedByItsClosedWindowIsNoHazard) {
  Conversation* bob = open_window("bob");
  window(bob)->popup_menu_at(QPoint(10, 10));
  window(bob)->close();
  // deleteLater() only queues the deletion. Sending the DeferredDelete events here destroys what
  // the close left waiting, so the next check runs after the menu's owner is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ui::last_popup_items().empty());
  // A pop-up in another window must be recorded again after the earlier one has gone.
  ChatWindow::of(ui_windows().general_window)->popup_menu_at(QPoint(10, 10));
  EXPECT_FALSE(ui::last_popup_items().empty());
}

// ---- keys --------------------------------------------------------------------------

// Which keys the window uses up and which reach the input line: a probe
// behind the window's own filter counts what gets past it.
struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  // True sends the release alone, with no press before it.
  bool released;
  // True if the key must not get past the window's filter.
  bool swallowed;
};

class PassedKeys : public QObject {
 public:
  explicit PassedKeys(Qt::Key key) : key_(key) {}
  int passed = 0;

 protected:
  // The modifier keys' own events are not the key's.
  bool eventFilter(QObject*, QEvent* e) override {
    // Only presses and releases of the one key count; other events that a key can cause, such as
    // ShortcutOverride, are passed over.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(e)->key() == key_)
      ++passed;
    // False lets the event go on to the input line, so the probe watches without changing what the
    // key does.
    return false;
  }

 private:
  Qt::Key key_;
};

class ChatKeyTest : public ChatFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ChatKeyTest, SwallowsOnlyItsOwnShortcuts) {
  Conversation* chan = open_window("#keys");
  const KeyCase& c = GetParam();
  QLineEdit* line = input(chan);
  PassedKeys probe(c.key);
  // Qt calls the filter installed last first. The window's filter is taken off and put back after
  // the probe, so that it runs before it; with the probe in front, even swallowed keys would be
  // counted.
  line->removeEventFilter(window(chan));
  line->installEventFilter(&probe);
  line->installEventFilter(window(chan));
  if (c.released)
    QTest::keyRelease(line, c.key, c.mods);
  else
    QTest::keyPress(line, c.key, c.mods);
  EXPECT_EQ(probe.passed == 0, c.swallowed);
}

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;

// Keys marked "goes_on" do their work and still reach the input line, so `swallowed` is false for
// them. The names become part of the test names and must be unique, with only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChatKeyTest,
    ::testing::Values(KeyCase{"ctrl_x_next_window", Qt::Key_X, ctrl, false, true},
                      KeyCase{"ctrl_shift_x_next_window", Qt::Key_X, ctrl | shift, false, true},
                      KeyCase{"ctrl_tab_next_window", Qt::Key_Tab, ctrl, false, true},
                      KeyCase{"ctrl_shift_tab_previous_window", Qt::Key_Backtab, ctrl | shift, false, true},
                      KeyCase{"ctrl_w_closes", Qt::Key_W, ctrl, false, true},
                      KeyCase{"ctrl_f4_closes", Qt::Key_F4, ctrl, false, true},
                      KeyCase{"up_history", Qt::Key_Up, none, false, true},
                      KeyCase{"down_history", Qt::Key_Down, none, false, true},
                      KeyCase{"page_up_scrolls", Qt::Key_PageUp, none, false, true},
                      KeyCase{"shift_page_down_scrolls", Qt::Key_PageDown, shift, false, true},
                      KeyCase{"ctrl_up_history", Qt::Key_Up, ctrl, false, true},
                      KeyCase{"ctrl_down_history", Qt::Key_Down, ctrl, false, true},
                      KeyCase{"ctrl_c_copies_and_goes_on", Qt::Key_C, ctrl, false, false},
                      KeyCase{"ctrl_insert_copies_and_goes_on", Qt::Key_Insert, ctrl, false, false},
                      KeyCase{"ctrl_p_pastes_and_goes_on", Qt::Key_P, ctrl, false, false},
                      KeyCase{"ctrl_s_locks_and_goes_on", Qt::Key_S, ctrl, false, false},
                      KeyCase{"other_ctrl_key", Qt::Key_Q, ctrl, false, false},
                      KeyCase{"shift_insert_pastes", Qt::Key_Insert, shift, false, true},
                      KeyCase{"shift_letter", Qt::Key_A, shift, false, false},
                      KeyCase{"plain_letter", Qt::Key_A, none, false, false},
                      KeyCase{"escape_is_a_command", Qt::Key_Escape, none, false, true},
                      KeyCase{"released_ctrl_x", Qt::Key_X, ctrl, true, false},
                      KeyCase{"released_shift_insert", Qt::Key_Insert, shift, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// In the key table Ctrl+X is pressed in an empty input line and is swallowed. Here the same key
// meets selected text and must act as an ordinary cut.
TEST_F(ChatWindowTest, RealKeysReachTheInputLineUnlessTheyAreShortcuts) {
  Conversation* chan = open_window("#typing");
  QLineEdit* line = input(chan);
  QTest::keyClicks(line, "Hi");
  QTest::keyClick(line, 'A', Qt::ShiftModifier);
  EXPECT_EQ(input_text(chan), "HiA");
  // With text selected, Ctrl+X cuts it and stays in this window.
  line->setSelection(1, 2);
  QTest::keyClick(line, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(input_text(chan), "H");
  EXPECT_EQ(clipboard_text(), "iA");
  EXPECT_NE(chan->window.load(), 0u);
  // Escape is command 2, which leaves the window open.
  QTest::keyClick(line, Qt::Key_Escape);
  // Two things could go wrong separately: the record could lose its window id, or the id could
  // outlive the window it names.
  EXPECT_NE(chan->window.load(), 0u);
  EXPECT_TRUE(ui::exists(chan->window.load()));
}

// ---- the scrollback under the pointer and the keyboard --------------------------------

// A shown channel window with timestamps on, its lines delivered and
// measured.
class ScrollbackUseTest : public ChatFixture {
 protected:
  // The base fixture sets up first, then the socket pair is made. ChatFixture::TearDown
  // disconnects the session and closes both ends, so no cleanup is needed here.
  void SetUp() override {
    ChatFixture::SetUp();
    settings().timestamps.store(1);
    connect();
  }
  // visualRect() answers in viewport coordinates, so the point must be used with events sent to
  // the viewport. The row has to be laid out already, which is why the tests settle first.
  static QPoint middle_of_row(Conversation* chan, int row) {
    ScrollbackView* view = scrollback(chan);
    return view->visualRect(view->model()->index(row, 0)).center();
  }
};

// Nick Options act on the sender of the line right-clicked, whatever line
// was selected before, and never on the timestamp in front of it.
TEST_F(ScrollbackUseTest, NickOptionsActOnTheSenderOfTheLineUnderThePointer) {
  // The kick case expects this text at the end of its KICK line.
  settings().kick_message.set("Bye");
  const struct {
    const char* name;
    int command;
    int row;  // of the lines below
    const char* sent;
  } cases[] = {
      {"whois on a message", ids::cmd_whois, 1, "WHOIS bob\r\n"},
      {"kick on a message", ids::cmd_kick, 2, "KICK #nicks carol :Bye\r\n"},
      {"whois on an action", ids::cmd_whois, 3, "WHOIS dave\r\n"},
      {"whois on a notice", ids::cmd_whois, 4, "WHOIS erin\r\n"},
  };
  Conversation* chan = shown_channel("#nicks", {});
  // The lines go through the parser, so each row is what a real message from that sender produces.
  // They fill rows 0 to 4, with zed's at 0. The literal is split after \x01 because the escape
  // would otherwise take the A and C of ACTION as further hex digits.
  for (const char* line : {":zed!u@h PRIVMSG #nicks :selected before", ":bob!u@h PRIVMSG #nicks :hello",
                           ":carol!u@h PRIVMSG #nicks :hi all",
                           ":dave!u@h PRIVMSG #nicks :\x01" "ACTION waves\x01",
                           ":erin!u@h NOTICE #nicks :psst"})
    receive(line);
  settle();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Adds zed's row to whatever the round before left selected. The right click has to replace
    // all of it; otherwise the command could go to zed.
    fill(chan, {}, {0});
    right_click(scrollback(chan)->viewport(), middle_of_row(chan, c.row));
    const QModelIndexList selected = scrollback(chan)->selectionModel()->selectedRows();
    // Stops the test here if the selection is empty, since front() needs an element.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), c.row);
    command(chan, c.command);
    // sent() empties the socket, so each round sees only its own command.
    EXPECT_EQ(sent(), c.sent);
  }
}

// After a click in the scrollback, typed keys edit and send the input
// line; Ctrl+C still copies the clicked line.
TEST_F(ScrollbackUseTest, KeysTypedAfterAClickInTheScrollbackReachTheInputLine) {
  // QTest turns \b into Backspace and \r into Return. "hix" and a Backspace leave "hi"; Return
  // sends the line and empties the input.
  const struct {
    const char* name;
    const char* keys;
    const char* input;
    const char* sent;
  } cases[] = {
      {"letters", "hi there", "hi there", ""},
      {"backspace edits", "hix\b", "hi", ""},
      {"enter sends", "hello\r", "", "PRIVMSG #typing :hello\r\n"},
  };
  Conversation* chan = shown_channel("#typing", {"<bob> first line", "<bob> second line"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    input(chan)->setText("");
    QTest::mouseClick(scrollback(chan)->viewport(), Qt::LeftButton, {}, middle_of_row(chan, 1));
    // The keys below are sent to the scrollback itself, so the case means something only if the
    // click really gave it the focus.
    ASSERT_TRUE(scrollback(chan)->hasFocus());
    QTest::keyClicks(scrollback(chan), c.keys);
    EXPECT_EQ(input_text(chan), c.input);
    EXPECT_EQ(sent(), c.sent);
  }
  QTest::mouseClick(scrollback(chan)->viewport(), Qt::LeftButton, {}, middle_of_row(chan, 1));
  QTest::keyClick(scrollback(chan), Qt::Key_C, Qt::ControlModifier);
  // Timestamps are on and a copied line is followed by a space, so the test looks for the line
  // within the text instead of comparing the whole.
  EXPECT_NE(clipboard_text().find("<bob> second line"), std::string::npos);
  EXPECT_EQ(input_text(chan), "");
}

// The page keys typed in the input line scroll the scrollback back and
// forth, with or without Shift; Up there walks the history, not the lines.
TEST_F(ScrollbackUseTest, PageKeysInTheInputLineScrollTheScrollback) {
  std::vector<std::string> many;
  for (int i = 0; i < 80; ++i) many.push_back("<bob> line " + std::to_string(i));
  Conversation* chan = shown_channel("#pages", many);
  QLineEdit* line = input(chan);
  line->setFocus();
  QScrollBar* bar = scrollback(chan)->verticalScrollBar();
  // The scroll bar follows the lines a little later.
  ASSERT_TRUE(wait_until([bar] {
    QApplication::processEvents();
    // A bar that has no range yet also has its value at its maximum, 0. Asking for a range as well
    // keeps the wait from ending before the lines are laid out.
    return bar->maximum() > 0 && bar->value() == bar->maximum();
  }));
  const int bottom = bar->value();
  for (Qt::KeyboardModifier mod : {Qt::NoModifier, Qt::ShiftModifier}) {
    SCOPED_TRACE(mod == Qt::NoModifier ? "plain" : "shift");
    QTest::keyClick(line, Qt::Key_PageUp, mod);
    QTest::keyClick(line, Qt::Key_PageUp, mod);
    settle();
    // Two presses must move further than one page step. If a press moves one page, a single
    // handled press would stop exactly at the limit and fail.
    EXPECT_LT(bar->value(), bottom - bar->pageStep());
    EXPECT_TRUE(scrollback(chan)->scrolled_back());
    EXPECT_TRUE(line->hasFocus());
    QTest::keyClick(line, Qt::Key_PageDown, mod);
    QTest::keyClick(line, Qt::Key_PageDown, mod);
    settle();
    // Being back at the bottom also gives the Shift round the same starting point.
    EXPECT_EQ(bar->value(), bottom);
  }
  // Gives Up an entry to recall. The bar must stay at the bottom while the input line changes.
  save_cmd("earlier");
  QTest::keyClick(line, Qt::Key_Up);
  EXPECT_EQ(input_text(chan), "earlier");
  EXPECT_EQ(bar->value(), bottom);
}

// Ctrl+W and Ctrl+F4 close the window they are typed in, as its close
// button does: a channel is left.
TEST_F(ScrollbackUseTest, CtrlWAndCtrlF4CloseTheWindow) {
  for (const auto key : {Qt::Key_W, Qt::Key_F4}) {
    Conversation* chan = shown_channel("#closing", {"<bob> hi"});
    // Throws away anything already sent, so that the next read holds only what closing causes.
    sent();
    // The id is kept apart because the key closes the window; the record is not used after that.
    const WindowId hwnd = chan->window.load();
    QTest::keyClick(input(chan), key, Qt::ControlModifier);
    EXPECT_EQ(sent(), "PART #closing\r\n");
    EXPECT_FALSE(ui::exists(hwnd));
  }
}

// ---- messages from other code --------------------------------------------------------

TEST_F(ChatWindowTest, TitleSuffixFollowsTheWindowName) {
  Conversation* chan = open_window("#title");
  front_end().set_title_suffix(*chan, "new topic");
  front_end().set_title_suffix(*general(), "server text");
  ui::process_posted();
  EXPECT_EQ(title_of(chan->window.load()), "#title - new topic");
  // Both titles are the name, " - " and the suffix; the general window's name part is empty.
  EXPECT_EQ(title_of(ui_windows().general_window), " - server text");
}

// Two lines from bob queued before the first opened his window: both end up
// in that window, in order; a line without a nickname opens nothing.
TEST_F(ChatWindowTest, PrivateLinesOpenAWindowOnceAndAllGoThere) {
  settings().autolaunch_private_window.store(1);
  session().nick.set("me");
  for (std::string line : {":bob!u@h PRIVMSG me :first", ":bob!u@h PRIVMSG me :second"})
    parse_msg(session(), line);
  ui::process_posted();
  Conversation* bob = session().conversations.find("bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(lines(bob), (std::vector<std::string>{"*bob* first", "*bob* second"}));
  // Neither line may also turn up in the general window.
  EXPECT_EQ(lines(general()), std::vector<std::string>{});
  // A server's private line names nobody to open a window for.
  std::string from_server = ":srv PRIVMSG me :notice";
  // The sender ":srv" has no user and host part. Its line goes to the general window even though
  // private windows are set to open by themselves.
  parse_msg(session(), from_server);
  ui::process_posted();
  EXPECT_EQ(lines(general()), std::vector<std::string>{"*srv* notice"});
  session().nick.set("");
}

TEST_F(ChatWindowTest, AChangedNickListReachesTheChannelsList) {
  Conversation* chan = open_window("#msgs");
  session().model.set_own_nick("me");
  session().model.join("#msgs", "me");
  WhoIsHereWindow* who = who_is_here_window(open_who_is_here(*chan));
  ASSERT_NE(who, nullptr);
  // Ties the list window to the channel record, so that a change reported for the channel can find
  // it.
  chan->who_window.store(ui::id_of(who));
  // The model changed behind the window's back; the call tells it.
  session().model.join("#msgs", "carol");
  front_end().nick_list_changed(*chan, NickChange::add, "carol");
  ui::process_posted();
  QCoreApplication::processEvents();
  // Checked before member(0) is read. The rows are "me" and "carol", and carol comes first
  // although she joined last.
  ASSERT_EQ(who->members()->rowCount(), 2);
  EXPECT_EQ(who->members()->member(0).nick, "carol");
  // The test opened this window itself, so it also removes it.
  ui::discard(ui::id_of(who));
}

}  // namespace

namespace {

// A long line keeps its whole text; its rows follow the window's width.
TEST_F(ChatWindowTest, ALongLineRewrapsToTheWindowsWidthWithEveryWord) {
  Conversation* chan = open_window("#wrap");
  std::string line;
  for (int i = 0; i < 60; ++i) line += "word" + std::to_string(i) + " ";
  line += "end";
  print_msg(0, chan, line);
  for (int i = 0; i < 300; ++i) print_msg(0, chan, "short " + std::to_string(i));
  // 301 lines were printed and 201 are kept; wrapped rows do not add to the count. The long line
  // is printed again below because rows_of_last() measures the last one.
  ASSERT_EQ(lines(chan).size(), 201u);  // lines as received
  print_msg(0, chan, line);
  ASSERT_EQ(lines(chan).back(), line);
  ScrollbackView* view = scrollback(chan);
  QWidget* window = ui::window(chan->window.load());
  window->show();
  auto rows_of_last = [&](int cx) {
    window->resize(cx, 400);
    QApplication::processEvents();
    const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
    const QRect r = view->visualRect(last);
    EXPECT_LE(r.width(), view->viewport()->width()) << cx;
    // The whole text is what the row shows, never an elided form.
    EXPECT_EQ(last.data().toString().toStdString(), line);
    // Whole lines of text in the row's height; padding smaller than a line is dropped by the
    // integer division.
    return r.height() / view->fontMetrics().lineSpacing();
  };
  const int wide = rows_of_last(900);
  const int narrow = rows_of_last(250);
  const int wide_again = rows_of_last(900);
  EXPECT_GE(wide, 1);
  // 250 is less than a third of 900, so asking for more than twice the rows leaves slack for where
  // the words break.
  EXPECT_GT(narrow, wide * 2);
  // Widening again must undo the extra rows, so no height measured for the narrow window may
  // remain in use.
  EXPECT_EQ(wide_again, wide);
  EXPECT_EQ(view->textElideMode(), Qt::ElideNone);
  EXPECT_TRUE(view->wordWrap());
}

}  // namespace
