/*
 * Follows the list of people in one channel from server lines to what the view shows, and from
 * mouse, menu and keyboard back to the commands sent. SetUp joins #c with five people and opens
 * the window; tests then feed further lines and read the view's model through rows(), which first
 * handles pending events. People are named in the helpers by their shown text, mark included, such
 * as "+bob". Tables of cases cover the channel events and the menu commands, and the remaining
 * tests cover selection, accessibility and the window's lifetime.
 */
#include <gmock/gmock.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "config/settings.h"
#include "list_fixture.h"
#include "lists/ui/who_is_here.h"

namespace {

class WhoIsHereTest : public ListFixture {
 protected:
  // "#c" joined with five people in it, and its "Who is here" window open.
  void SetUp() override {
    ListFixture::SetUp();
    chan_ = open_window("#c");
    // The nickname must be set before the JOIN line, which comes from "me" and so counts as our
    // own join. Its u@h is also the address later expected in the row of "me".
    session().nick.set("me");
    from_server(":me!u@h JOIN #c");
    from_server(":irc.example.net 353 me = #c :me @alice +bob bobby carol");
    from_server(":irc.example.net 366 me #c :End of /NAMES list.");
    command(chan_, ids::cmd_who_is_here);
    window_ = who_is_here_window(chan_->who_window.load());
    ASSERT_NE(window_, nullptr);
    // Reading the query here also empties it from sent(), so later checks start with nothing
    // pending.
    EXPECT_EQ(sent(), "WHO #c\r\n");
  }

  // What the window shows once the events pending now are handled.
  std::vector<std::string> rows(int column = WhoIsHereModel::nickname) {
    // The program's own posted work runs first, then Qt's events, so changes queued by either are
    // in the model before it is read.
    ui::process_posted();
    QCoreApplication::processEvents();
    std::vector<std::string> shown;
    const QAbstractItemModel* m = window_->view()->model();
    for (int r = 0; r < m->rowCount(); ++r)
      shown.push_back(m->index(r, column).data().toString().toStdString());
    return shown;
  }
  int row_of(const std::string& marked) {
    const std::vector<std::string> all = rows();
    const auto at = std::find(all.begin(), all.end(), marked);
    // The text must match the whole cell, mark included: "bob" is not found while the row shows
    // "+bob", and the result is then -1.
    return at == all.end() ? -1 : int(at - all.begin());
  }
  QModelIndex index_of(const std::string& marked) {
    // The row is looked up afresh on each call because a join, a part or a mode change can move a
    // person; an index kept from before may point at someone else.
    return window_->view()->model()->index(row_of(marked), 0);
  }
  // A right click on a person's row, as the mouse gives it.
  void right_click(const std::string& marked) {
    // visualRect gives viewport coordinates, so the event goes to the viewport and not to the
    // view, with the global position worked out from the same widget.
    const QPoint at = window_->view()->visualRect(index_of(marked)).center();
    QWidget* viewport = window_->view()->viewport();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &e);
  }
  void choose(int id) {
    // The popup is found as a child of the viewport, and its actions carry the command id as their
    // data. The first match is triggered and ends the search, so the failure below is reached only
    // when no action has that id.
    for (QMenu* menu : window_->view()->viewport()->findChildren<QMenu*>())
      for (QAction* a : menu->actions())
        if (a->data().toInt() == id) return a->trigger();
    ADD_FAILURE() << "no menu item " << id;
  }

  Conversation* chan_ = nullptr;
  WhoIsHereWindow* window_ = nullptr;
};

TEST_F(WhoIsHereTest, ShowsThePeopleRankedWithMarksAndTheirWhoDetails) {
  EXPECT_EQ(rows(), (std::vector<std::string>{"@alice", "+bob", "bobby", "carol", "me"}));
  EXPECT_EQ(ui::window(chan_->who_window.load())->windowTitle().toStdString(), "Who is here - #c");
  from_server(":irc.example.net 352 me #c ~bob bob.example.net irc.example.net bob H+ :0 Bob B");
  from_server(":irc.example.net 352 me #c carol c.example.net irc.example.net carol G :0 Carol");
  // The replies fill the columns; no reply line shows anywhere.
  EXPECT_EQ(rows(WhoIsHereModel::address),
            (std::vector<std::string>{"", "~bob@bob.example.net", "", "carol@c.example.net", "u@h"}));
  EXPECT_EQ(rows(WhoIsHereModel::real_name),
            (std::vector<std::string>{"", "Bob B", "", "Carol", ""}));
  // The replies must stay out of the chat window as well, where the real name from carol's reply
  // would give them away.
  EXPECT_THAT(lines(chan_), ::testing::Not(::testing::Contains(::testing::HasSubstr("Carol"))));
  // Away people are greyed, the others drawn as the view draws text.
  const QAbstractItemModel* m = window_->view()->model();
  // An invalid ForegroundRole value lets the view use its normal text colour, so only an away
  // person's row supplies one.
  EXPECT_TRUE(m->index(row_of("carol"), 0).data(Qt::ForegroundRole).isValid());
  EXPECT_FALSE(m->index(row_of("+bob"), 0).data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(m->index(row_of("carol"), 0).data(Qt::ToolTipRole).toString().toStdString(),
            "carol!carol@c.example.net\nCarol\n(away)");
}

struct LiveCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> shown;
};

class WhoIsHereLiveTest : public WhoIsHereTest, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(WhoIsHereLiveTest, FollowsTheChannelsPeople) {
  for (const std::string& line : GetParam().lines) from_server(line);
  EXPECT_EQ(rows(), GetParam().shown);
}

// Operators come first, then voiced people, then the rest, by name within each group. So +o lifts
// carol to the row after alice, and -v puts bob back among the unmarked, ahead of bobby. The part
// of bob must not touch bobby, whose name begins the same way, and aaron moves ahead of carol
// after the rename. A new names reply drops everyone it does not list.
INSTANTIATE_TEST_SUITE_P(
    Events, WhoIsHereLiveTest,
    ::testing::Values(
        LiveCase{"Join", {":dave!d@h JOIN #c"}, {"@alice", "+bob", "bobby", "carol", "dave", "me"}},
        LiveCase{"PartTakesOnlyThatNickname", {":bob!b@h PART #c :bye"}, {"@alice", "bobby", "carol", "me"}},
        LiveCase{"Kick", {":alice!a@h KICK #c bobby :out"}, {"@alice", "+bob", "carol", "me"}},
        LiveCase{"Quit", {":carol!c@h QUIT :gone"}, {"@alice", "+bob", "bobby", "me"}},
        LiveCase{"RenameMovesTheRow", {":bobby!b@h NICK :aaron"}, {"@alice", "+bob", "aaron", "carol", "me"}},
        LiveCase{"OpAndDevoice",
                 {":alice!a@h MODE #c +o carol", ":alice!a@h MODE #c -v bob"},
                 {"@alice", "@carol", "bob", "bobby", "me"}},
        LiveCase{"AnotherChannelChangesNothing",
                 {":dave!d@h JOIN #elsewhere", ":alice!a@h MODE #elsewhere +o bob"},
                 {"@alice", "+bob", "bobby", "carol", "me"}},
        LiveCase{"NamesReplyReplacesThePeople",
                 {":irc.example.net 353 me = #c :me +zed", ":irc.example.net 366 me #c :End"},
                 {"+zed", "me"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhoIsHereTest, TheSelectionStaysWithItsPersonWhilePeopleComeAndGo) {
  window_->view()->setCurrentIndex(index_of("carol"));
  // carol starts in row 3, is pushed to row 4 when aaron joins above her and returns to row 3 when
  // bobby leaves; zed joins below her.
  for (const char* line : {":aaron!a@h JOIN #c", ":bobby!b@h PART #c", ":zed!z@h JOIN #c"})
    from_server(line);
  // Called only to handle pending events before the current index is read.
  rows();
  const QModelIndex current = window_->view()->currentIndex();
  ASSERT_TRUE(current.isValid());
  EXPECT_EQ(current.data().toString(), "carol");
  // Qt keeps the current item and the selection separately, so both are checked.
  EXPECT_TRUE(window_->view()->selectionModel()->isSelected(current));
}

struct WhoCase {
  const char* name;
  int command;
  std::string person;
  std::string sent;
};

class WhoCommandTest : public WhoIsHereTest, public ::testing::WithParamInterface<WhoCase> {};

TEST_P(WhoCommandTest, RightClickGivesNickOptionsForThatPerson) {
  settings().kick_message.set("bye");
  from_server(":irc.example.net 352 me #c ~bob bob.example.net irc.example.net bob H+ :0 Bob");
  right_click(GetParam().person);
  EXPECT_EQ(ui::last_popup_items(),
            (std::vector<int>{ids::cmd_private, ids::cmd_dcc_chat_nick, ids::cmd_dcc_send_nick,
                              ids::cmd_whois, ids::cmd_ping, ids::cmd_version, ids::cmd_op,
                              ids::cmd_deop, ids::cmd_kick, ids::cmd_ban}));
  choose(GetParam().command);
  EXPECT_EQ(sent(), GetParam().sent);
}

// The person column has the mark, as the row is found by its shown text, but the command must
// carry the bare nickname: "+bob" gives WHOIS bob. The kick's closing text comes from the
// kick_message setting made in the test.
INSTANTIATE_TEST_SUITE_P(
    Commands, WhoCommandTest,
    ::testing::Values(WhoCase{"Whois", ids::cmd_whois, "+bob", "WHOIS bob\r\n"},
                      WhoCase{"Op", ids::cmd_op, "+bob", "MODE #c +o bob\r\n"},
                      WhoCase{"Deop", ids::cmd_deop, "@alice", "MODE #c -o alice\r\n"},
                      WhoCase{"Kick", ids::cmd_kick, "bobby", "KICK #c bobby :bye\r\n"},
                      WhoCase{"BanOnTheAddress", ids::cmd_ban, "+bob",
                              "MODE #c +b *!~bob@bob.example.net\r\n"},
                      WhoCase{"BanWithoutAnAddressSendsNothing", ids::cmd_ban, "carol", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhoIsHereTest, DoubleClickOpensAPrivateConversation) {
  // The view's own signal stands for the double click: synthetic presses on
  // the offscreen platform make none.
  emit window_->view()->doubleClicked(index_of("bobby"));
  Conversation* rec = session().conversations.find("bobby");
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->window.load(), 0u);
}

TEST_F(WhoIsHereTest, TheKeyboardAndAScreenReaderReachEveryPerson) {
  EXPECT_EQ(window_->windowTitle(), "Who is here - #c");
  // G makes alice away, which the accessible text spells out as a word after "operator", since a
  // grey colour cannot be read aloud.
  from_server(":irc.example.net 352 me #c ~a host.a irc.example.net alice G@ :0 Alice A");
  rows();
  const QAbstractItemModel* m = window_->view()->model();
  EXPECT_EQ(m->data(index_of("@alice"), Qt::AccessibleTextRole).toString(), "alice, operator, away");
  EXPECT_EQ(m->data(index_of("+bob"), Qt::AccessibleTextRole).toString(), "bob, voiced");
  EXPECT_EQ(m->data(index_of("carol"), Qt::AccessibleTextRole).toString(), "carol");

  // Opened, the list has the keyboard on its first person; Enter opens a
  // private conversation with the one chosen; Escape closes the window.
  window_->show();
  QApplication::processEvents();
  EXPECT_EQ(window_->view()->currentIndex().row(), 0);
  window_->view()->setCurrentIndex(index_of("carol"));
  QTest::keyClick(window_->view(), Qt::Key_Return);
  Conversation* rec = session().conversations.find("carol");
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->window.load(), 0u);

  // Enter has just opened a conversation window that may have become the active one, so this
  // window is activated again and waited for before Escape is pressed.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  QTest::keyClick(window_->view(), Qt::Key_Escape);
  EXPECT_EQ(chan_->who_window.load(), 0u);
}

TEST_F(WhoIsHereTest, WhoIsHereAgainRaisesTheSameWindowAndClosingForgetsIt) {
  const WindowId who = chan_->who_window.load();
  command(chan_, ids::cmd_who_is_here);
  EXPECT_EQ(chan_->who_window.load(), who);
  // Asking again reuses the window but sends a fresh query; the one from SetUp was already read
  // there.
  EXPECT_EQ(sent(), "WHO #c\r\n");
  window_->close();
  // The conversation forgets the window as soon as it closes, while the widget itself goes only
  // once the deferred deletion is delivered below.
  EXPECT_EQ(chan_->who_window.load(), 0u);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ui::exists(who));
}

}  // namespace
