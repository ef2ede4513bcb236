/*
 * Drives chat window commands the way a person would, through command ids, keys, clicks and
 * dialogs, and checks the exact bytes that reach the server along with the state of windows and
 * conversations. A test usually connects, opens a conversation window, issues a command and
 * compares what was sent with whole IRC lines ending in CR LF. Answers to dialogs and message
 * boxes are set up before the command that asks for them. The parameterized suites run one
 * scenario over many lines or many ways of asking, and the quit suite adds a second network with a
 * socket pair of its own.
 */
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"
#include "config/ui/general_window.h"
#include "core/client.h"
#include "dcc/offer.h"
#include "lists/ui/task_list.h"
#include "windows/ui/window_cycle.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"

namespace {

// Adds two helpers to the chat fixture: one prepares a line for commands that act on a selection,
// the other prepares the answer to a dialog that has yet to open.
class ChatCommandTest : public ChatFixture {
 protected:
  // A channel window with one line selected.
  // A channel window whose second line is the server's `line` as shown,
  // selected.
  Conversation* channel_with_selected(const std::string& name, const std::string& line) {
    Conversation* chan = open_window(name);
    // This filler takes row 0, so the received line lands in row 1, the row selected below. The
    // line goes through receive() rather than fill() because the nickname commands depend on who
    // the server message was about, not on the words shown.
    fill(chan, {"*** Now talking in " + name + " ***"}, {});
    receive(line);
    fill(chan, {}, {1});
    return chan;
  }
  // Answers the next entry dialog: types text and presses the button.
  static void answer_entry(const std::string& text, const char* button) {
    // Call this before the command that opens the dialog: the tests check the command's effects
    // right after it returns, so the answer must already be waiting.
    answer_next_dialog([text, button](QWidget* dlg) {
      EXPECT_NE(dlg->findChild<QLineEdit*>(), nullptr);
      QTest::keyClicks(dlg->findChild<QLineEdit*>(), QString::fromStdString(text));
      // Button texts may carry a mnemonic marker, so "&OK" is compared as "OK".
      for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text().remove('&') == button) QTest::mouseClick(b, Qt::LeftButton);
    });
  }
};

// ---- window cycling ---------------------------------------------------------

TEST_F(ChatCommandTest, NextWindowFollowsTheRecordOrderAndSkipsClosedWindows) {
  // The general window is part of the cycle, so it has to be shown before it can become the active
  // one.
  ui::show_behind(ui::window(ui_windows().general_window));
  Conversation* first = open_window("#first");
  Conversation* gone = open_window("gone");
  Conversation* second = open_window("second");
  Conversation* third = open_window("#third");
  // Closes the window that sits between #first and second, so going forward from #first must step
  // over it.
  command(gone, ids::cmd_quit);
  // Presses the key in the window's input line and returns the id of the window that is active
  // afterwards. Events are processed first so that the change of activation has taken place.
  auto after_key = [](Conversation* rec, Qt::Key key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(input(rec), key, mods);
    QApplication::processEvents();
    return ui::id_of(QApplication::activeWindow());
  };
  // Ctrl+X without a selection and Ctrl+Tab go forward, Ctrl+Shift+Tab back.
  for (auto [key, mods] : {std::pair{Qt::Key_X, Qt::KeyboardModifiers(Qt::ControlModifier)},
                           std::pair{Qt::Key_Tab, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
    // The order is general, #first, second, #third. Forward from #first gives second, forward from
    // #third wraps round to the general window, and forward from there gives #first.
    EXPECT_EQ(after_key(first, key, mods), second->window.load());
    EXPECT_EQ(after_key(third, key, mods), ui_windows().general_window);
    EXPECT_EQ(after_key(general(), key, mods), first->window.load());
  }
  const Qt::KeyboardModifiers back = Qt::ControlModifier | Qt::ShiftModifier;
  // Qt reports Tab pressed with Shift as Key_Backtab, so that is the key sent here. Going back
  // from the general window wraps round to #third.
  EXPECT_EQ(after_key(second, Qt::Key_Backtab, back), first->window.load());
  EXPECT_EQ(after_key(first, Qt::Key_Backtab, back), ui_windows().general_window);
  EXPECT_EQ(after_key(general(), Qt::Key_Backtab, back), third->window.load());
}

// ---- commands on the selected line's nickname ------------------------------------

struct NickCase {
  const char* name;
  int command;
  std::string line;
  std::string sent;
};

// Joins the command helpers with a NickCase parameter, so each case runs as a test with a fixture
// of its own.
class NickCommandTest : public ChatCommandTest, public ::testing::WithParamInterface<NickCase> {};

// Selects the line the server message produced, runs the command and expects exactly one IRC line,
// or nothing when the message names nobody. The selection must be gone afterwards in either case.
TEST_P(NickCommandTest, SendsItsLineForTheSelectedNickname) {
  connect();
  // Set for every case, though only the kick case has it in its expected line.
  settings().kick_message.set("behave");
  const NickCase& c = GetParam();
  Conversation* chan = channel_with_selected("#chan", c.line);
  command(chan, c.command);
  EXPECT_EQ(sent(), c.sent);
  EXPECT_EQ(selection_count(chan), 0);
}

// Each case pairs a raw server message with the line the command must send. For a KICK the person
// is the one kicked, bob, not op who did it. A nickname of 40 characters is cut to its first 31.
// The ACTION literal is split after \x01 because A and C are hex digits and would otherwise join
// the escape. The last argument names the tests, so case names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, NickCommandTest,
    ::testing::Values(
        NickCase{"op", ids::cmd_op, ":bob!u@h PRIVMSG #chan :hello", "MODE #chan +o bob\r\n"},
        NickCase{"deop", ids::cmd_deop, ":bob!u@h PRIVMSG #chan :hello", "MODE #chan -o bob\r\n"},
        NickCase{"kick_with_kick_msg", ids::cmd_kick, ":bob!u@h PRIVMSG #chan :hello",
                 "KICK #chan bob :behave\r\n"},
        NickCase{"whois_notice_line", ids::cmd_whois, ":bob!u@h NOTICE #chan :psst", "WHOIS bob\r\n"},
        NickCase{"version_action_line", ids::cmd_version, ":bob!u@h PRIVMSG #chan :\x01" "ACTION waves\x01",
                 "PRIVMSG bob :\x01VERSION\x01\r\n"},
        NickCase{"op_on_who_joined", ids::cmd_op, ":bob!u@h JOIN #chan", "MODE #chan +o bob\r\n"},
        NickCase{"whois_on_who_was_kicked", ids::cmd_whois, ":op!u@h KICK #chan bob :out",
                 "WHOIS bob\r\n"},
        NickCase{"only_the_first_31_characters_count", ids::cmd_whois,
                 ":" + std::string(40, 'n') + "!u@h PRIVMSG #chan :hi",
                 "WHOIS " + std::string(31, 'n') + "\r\n"},
        // The words of a line never count as its person: a server's notice
        // names nobody, whatever it starts with.
        NickCase{"line_about_nobody_does_nothing", ids::cmd_op, ":irc.test NOTICE #chan :bob hello", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through the real mouse path instead of the command helper: a click selects bob's line, a
// right click opens the menu, and the menu item is triggered.
TEST_F(ChatCommandTest, OpFromThePopUpMenuOnARealSelection) {
  connect();
  Conversation* chan = open_window("#chan");
  // The view needs a size and must be shown before visualRect() can give a usable point for row 1,
  // the second message.
  ui::put(window(chan), {0, 0, 500, 400}, ui::Placing::size);
  ui::show_behind(window(chan));
  receive(":ann!u@h PRIVMSG #chan :hi");
  receive(":bob!u@h PRIVMSG #chan :hello");
  QAbstractItemView* view = scrollback(chan);
  const QPoint bob = view->visualRect(view->model()->index(1, 0)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, bob);
  right_click(view->viewport(), bob);
  auto* menu = view->window()->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  // Menu items carry their command id as data, so the item is found without depending on its
  // label.
  for (QAction* item : menu->findChildren<QAction*>())
    if (item->data().toInt() == ids::cmd_op) item->trigger();
  EXPECT_EQ(sent(), "MODE #chan +o bob\r\n");
}

// The line does show a nickname, but no row is selected, so there is nobody to kick and nothing
// may be sent.
TEST_F(ChatCommandTest, NicknameCommandsWithoutASelectionDoNothing) {
  connect();
  Conversation* chan = open_window("#chan");
  fill(chan, {"<bob> hello"}, {});
  command(chan, ids::cmd_kick);
  EXPECT_EQ(sent(), "");
}

TEST_F(ChatCommandTest, PrivateOnANicknameOpensItsWindow) {
  Conversation* chan = channel_with_selected("#chan", ":bob!u@h PRIVMSG #chan :hello");
  command(chan, ids::cmd_private);
  Conversation* bob = session().conversations.find("bob");
  ASSERT_NE(bob, nullptr);
  // Finding the record is not enough, since a conversation can exist without a window; a nonzero
  // id shows that one was opened.
  EXPECT_NE(bob->window.load(), 0u);
}

// ---- the input line and closing -----------------------------------------------------

TEST_F(ChatCommandTest, EnterHandsTheLineToTheServerAndEmptiesTheInput) {
  connect();
  Conversation* chan = open_window("#chan");
  QTest::keyClicks(input(chan), "/whois carol");
  QTest::keyClick(input(chan), Qt::Key_Return);
  // The slash is dropped and the rest goes out as typed, ended with CR LF.
  EXPECT_EQ(sent(), "whois carol\r\n");
  EXPECT_EQ(input_text(chan), "");
}

TEST_F(ChatCommandTest, QuitClosesAChannelWindowAndPartsTheChannel) {
  connect();
  Conversation* chan = open_window("#chan");
  // Closing sets the record's window id to 0, so the old id is kept to check that the window
  // itself is gone.
  const WindowId hwnd = chan->window.load();
  window(chan)->close();
  EXPECT_EQ(sent(), "PART #chan\r\n");
  EXPECT_EQ(chan->window.load(), 0u);
  EXPECT_FALSE(ui::exists(hwnd));
}

// Ending the program asks once; No keeps everything, Yes sends QUIT on every
// network, hides the general windows and ends the event loop, however it
// was asked for.
struct QuitCase {
  const char* name;
  // Receives the general windows of the first and the later network and uses whichever it needs.
  // The test calls it twice, once answered No and once Yes, so it must work again after a refusal.
  std::function<void(WindowId first, WindowId later)> ask;
};

// Runs with two connected networks, so that one request to quit can be seen to reach both.
class QuitTest : public ChatCommandTest, public ::testing::WithParamInterface<QuitCase> {
 protected:
  void TearDown() override {
    // Only a test that called later_network() has anything to undo. The session lets go of its
    // connection before the descriptors are closed, and exchange(0) clears the record's id so that
    // the window is discarded once at most.
    if (later_) {
      disconnect_from_server(*later_);
      if (WindowId h = later_->conversations.head()->window.exchange(0)) ui::discard(h);
      ::close(later_fds_[0]);
      ::close(later_fds_[1]);
    }
    ChatCommandTest::TearDown();
  }
  // A second network, connected to a socket pair of its own.
  Session& later_network() {
    // The client owns the session; later_ only points to it for later_sent() and TearDown().
    later_ = &client().add_session();
    front_end().open_general_window(*later_);
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, later_fds_), 0);
    // Gives the session one end of the pair and a nonzero reader id, as a connected session has,
    // while the test keeps the other end to read what was sent.
    later_->socket.store(later_fds_[0]);
    later_->reader_id.store(4343);
    later_->send_queue.open(std::make_shared<Transport>(later_fds_[0]), client().server_pace(), true);
    return *later_;
  }
  // Returns and uses up what the later network has sent so far. MSG_DONTWAIT makes recv() fail
  // instead of block once the socket is empty, which ends the loop.
  std::string later_sent() {
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(later_fds_[1], buf, sizeof buf, MSG_DONTWAIT)) > 0) got.append(buf, size_t(n));
    return got;
  }
  // Runs the event loop until it ends, or gives up after a while.
  static bool loop_ends_after(const std::function<void()>& act) {
    bool gave_up = false;
    // A timer of 0 ms delays the action until the loop is running, because an exit requested
    // before that would have no effect and the loop would run on until the guard ends it.
    QTimer::singleShot(0, act);
    QTimer guard;
    guard.setSingleShot(true);
    // Without this guard a quit that fails to end the loop would hang the whole run; after 5
    // seconds it ends the loop itself and the result is false.
    QObject::connect(&guard, &QTimer::timeout, [&gave_up] {
      gave_up = true;
      QCoreApplication::exit(1);
    });
    guard.start(5000);
    ui::run();
    return !gave_up;
  }
  Session* later_ = nullptr;
  int later_fds_[2] = {-1, -1};
};

TEST_P(QuitTest, AsksOnceThenQuitsEveryNetworkAndEnds) {
  settings().quit_message.set("bye all");
  connect();
  Session& later = later_network();
  const WindowId first = ui_windows().general_window;
  const WindowId second = later.conversations.head()->window.load();
  for (WindowId h : {first, second}) ui::show_behind(ui::window(h));
  set_message_box_answer(false);
  GetParam().ask(first, second);
  // Runs whatever the refused request may have posted, so that a late hide or QUIT would show up
  // in the checks below.
  ui::process_posted();
  EXPECT_TRUE(ui::window(first)->isVisible());
  EXPECT_TRUE(ui::window(second)->isVisible());
  EXPECT_EQ(sent() + later_sent(), "");

  set_message_box_answer(true);
  EXPECT_TRUE(loop_ends_after([&] { GetParam().ask(first, second); }));
  // The list covers both rounds: one question for the No and one for the Yes, although two
  // networks are being left.
  EXPECT_EQ(shown_message_boxes(), (std::vector<std::string>{"Are you sure?", "Are you sure?"}));
  EXPECT_EQ(sent(), "QUIT :bye all\r\n");
  EXPECT_EQ(later_sent(), "QUIT :bye all\r\n");
  // A window may be hidden or already destroyed at this point; either counts as gone.
  EXPECT_FALSE(ui::window(first) && ui::window(first)->isVisible());
  EXPECT_FALSE(ui::window(second) && ui::window(second)->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, QuitTest,
    ::testing::Values(
        QuitCase{"quit_in_a_later_networks_menu",
                 [](WindowId, WindowId later) {
                   QMenuBar* bar = ChatWindow::of(later)->menu_bar();
                   ASSERT_NE(bar, nullptr);
                   for (QAction* a : bar->findChildren<QAction*>())
                     if (a->text().remove('&') == "Quit") {
                       // Returns after the first match, so FAIL() is reached only when the menu
                       // has no such item.
                       a->trigger();
                       return;
                     }
                   FAIL() << "no Quit in the menu";
                 }},
        QuitCase{"closing_the_first_general_window",
                 [](WindowId first, WindowId) { ui::window(first)->close(); }},
        QuitCase{"ctrl_w_in_the_first_general_window",
                 [](WindowId first, WindowId) {
                   QLineEdit* line = ChatWindow::of(first)->input();
                   QTest::keyClick(line, Qt::Key_W, Qt::ControlModifier);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the server connection ------------------------------------------------------------

// Connecting while connected keeps what the general window shows and adds
// nothing to it while it asks whether to add a network or to leave this
// one; two No answers do nothing.
TEST_F(ChatCommandTest, ConnectWhileConnectedKeepsTheGeneralWindowAndAsks) {
  connect();
  print_msg(0, general(), "old server text");
  lines(general());
  set_message_box_answer(false);
  command(general(), ids::cmd_connect);
  // The line is wrapped at the window's width; its pieces joined again:
  std::string shown;
  for (const std::string& piece : lines(general())) shown += (shown.empty() ? "" : " ") + piece;
  EXPECT_EQ(shown, "old server text");
  // Each No leads on: refusing a further network brings up the second question, and refusing that
  // ends the command with one session and nothing sent.
  EXPECT_EQ(shown_message_boxes(),
            (std::vector<std::string>{"Connect to another network as well?",
                                      "Leave " + session().server_host.get() +
                                          " and connect to another server instead?"}));
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(client().sessions().size(), 1u);
}

// Runs the command three times: refused, confirmed, and once more when there is no connection
// left. The last one only adds a line to the window and asks nothing, so the count of message
// boxes stays at 2.
TEST_F(ChatCommandTest, DisconnectSendsQuitOnlyWhenConfirmed) {
  connect();
  settings().quit_message.set("see you");
  set_message_box_answer(false);
  command(general(), ids::cmd_disconnect);
  EXPECT_EQ(sent(), "");
  EXPECT_NE(session().reader_id.load(), 0u);

  set_message_box_answer(true);
  command(general(), ids::cmd_disconnect);
  EXPECT_EQ(sent(), "QUIT :see you\r\n");
  EXPECT_EQ(session().reader_id.load(), 0u);
  EXPECT_EQ(lines(general()), std::vector<std::string>{"Disconnected from the server"});
  EXPECT_EQ(shown_message_boxes(), (std::vector<std::string>{"Are you sure?", "Are you sure?"}));

  command(general(), ids::cmd_disconnect);
  EXPECT_EQ(lines(general()), (std::vector<std::string>{"Disconnected from the server",
                                                        "Not connected to a server"}));
  EXPECT_EQ(shown_message_boxes().size(), 2u);
}

// ---- the general window's menu ------------------------------------------------------------

TEST_F(ChatCommandTest, AwayNeedsAnAwayMessageAndBackAlwaysSends) {
  // The first away command has no message set and sends nothing, so the expected text holds only
  // the later two commands. AWAY without a text is how IRC marks a user as back.
  connect();
  command(general(), ids::cmd_away);
  EXPECT_EQ(sent(), "");
  write_settings("away_msg=gone fishing\n");
  command(general(), ids::cmd_away);
  command(general(), ids::cmd_back);
  EXPECT_EQ(sent(), "AWAY :gone fishing\r\nAWAY\r\n");
}

TEST_F(ChatCommandTest, DebugLogTogglesAndSaysSo) {
  command(general(), ids::cmd_debug_log);
  EXPECT_EQ(settings().debug_log.load(), 1);
  command(general(), ids::cmd_debug_log);
  EXPECT_EQ(settings().debug_log.load(), 0);
  EXPECT_EQ(lines(general()),
            (std::vector<std::string>{"Debug logging to debug.log", "Debug logging disabled"}));
}

TEST_F(ChatCommandTest, JoinChannelAsksForTheName) {
  connect();
  answer_entry("#zolvo", "OK");
  command(general(), ids::cmd_join_channel);
  EXPECT_EQ(sent(), "JOIN #zolvo\r\n");
  // No server reply is fed in, so the conversation must come from the command itself.
  EXPECT_NE(session().conversations.find("#zolvo"), nullptr);
}

// Cancelling the entry dialog does nothing, whatever an earlier answer was.
TEST_F(ChatCommandTest, CancelledEntryDialogsChangeNothing) {
  connect();
  // Leaves an accepted answer behind first; if a cancelled dialog reused it or the newly typed
  // text, the checks in the loop would notice.
  answer_entry("earlier", "OK");
  command(general(), ids::cmd_private_chat);
  ASSERT_NE(session().conversations.find("earlier"), nullptr);
  for (int id : {ids::cmd_join_channel, ids::cmd_private_chat, ids::cmd_dcc_chat}) {
    SCOPED_TRACE(id);
    answer_entry("#typed", "Cancel");
    command(general(), id);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(session().conversations.find("#typed"), nullptr);
  }
}

TEST_F(ChatCommandTest, EntryDialogShowsThePromptAndKeeps31Characters) {
  answer_next_dialog([](QWidget* dlg) {
    EXPECT_EQ(dlg->windowTitle(), "Enter Nickname");
    // Types 40 characters and accepts with Return; the conversation must be found under the first
    // 31.
    QTest::keyClicks(dlg->findChild<QLineEdit*>(), QString(40, 'k'));
    QTest::keyClick(dlg->findChild<QLineEdit*>(), Qt::Key_Return);
  });
  command(general(), ids::cmd_private_chat);
  Conversation* rec = session().conversations.find(std::string(31, 'k'));
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->window.load(), 0u);
}

TEST_F(ChatCommandTest, ListChannelsSendsListOnlyWhenTheSearchIsConfirmed) {
  connect();
  // Static, so that the lambda can read it without a capture and the test can change the answer
  // between the two commands.
  static bool confirm = false;
  ui_windows().command_services.ask_channel_search = [](Session&) { return confirm; };
  command(general(), ids::cmd_list_channels);
  EXPECT_EQ(sent(), "");
  confirm = true;
  command(general(), ids::cmd_list_channels);
  EXPECT_EQ(sent(), "LIST\r\n");
}

// A DCC chat starts for a new window, or for an open one without a chat,
// never a second time.
TEST_F(ChatCommandTest, DccChatStartsOncePerNickname) {
  static int started = 0;
  // The static keeps its value when the test is repeated in one process, so it is reset here.
  started = 0;
  ui_windows().command_services.start_dcc_chat_out = [](Session&) { ++started; };
  Conversation* chan = channel_with_selected("#chan", ":bob!u@h PRIVMSG #chan :hello");
  command(chan, ids::cmd_dcc_chat_nick);
  EXPECT_EQ(started, 1);
  // The hook receives only the session, so the session's last offer shows whom the chat is for.
  EXPECT_EQ(last_offer(session()).nick, "bob");
  Conversation* bob = session().conversations.find("bob");
  ASSERT_NE(bob, nullptr);

  // Selects bob's line again, because a nickname command clears the selection. His window is open
  // by now but holds no chat, so a second start is right.
  fill(chan, {}, {1});
  command(chan, ids::cmd_dcc_chat_nick);
  EXPECT_EQ(started, 2);

  // With a chat link in place, even one that is not connected, asking again must leave the count
  // at 2.
  bob->dcc_chat.set(std::make_shared<DccChatLink>(-1));  // a chat, not connected
  answer_entry("bob", "OK");
  command(general(), ids::cmd_dcc_chat);
  EXPECT_EQ(started, 2);
  bob->dcc_chat.set(nullptr);
}

// ---- list windows ------------------------------------------------------------------------

TEST_F(ChatCommandTest, WhoIsHereOpensTheListOnceAndAsksTheServer) {
  connect();
  int opened = 0;
  static int* count = nullptr;
  // The static pointer lets a lambda without captures reach the local counter; it is set anew on
  // each run.
  count = &opened;
  ui_windows().command_services.who_is_here = [](Conversation&) {
    ++*count;
    return ui::adopt(new QWidget());
  };
  Conversation* chan = open_window("#who");
  command(chan, ids::cmd_who_is_here);
  const WindowId who = chan->who_window.load();
  ASSERT_NE(who, 0u);
  EXPECT_EQ(title_of(who), "Who is here - #who");
  // The second request keeps the same window and does not call the opening hook again, yet it asks
  // the server once more: one list opened, two WHO lines sent.
  command(chan, ids::cmd_who_is_here);
  ui::process_posted();
  EXPECT_EQ(chan->who_window.load(), who);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(sent(), "WHO #who\r\nWHO #who\r\n");
  ui::discard(who);
}

TEST_F(ChatCommandTest, ChannelOptionsAskForModesBansAndTopic) {
  connect();
  Conversation* chan = open_window("#opts");
  command(chan, ids::cmd_channel_options);
  // MODE with b and no mask asks for the ban list, so three queries bring in what the options
  // show.
  EXPECT_EQ(sent(), "MODE #opts\r\nMODE #opts b\r\nTOPIC #opts\r\n");
}

TEST_F(ChatCommandTest, WindowsTwiceGivesAFreshListAtTheSavedPosition) {
  ui_windows().command_services.window_list = open_window_list;
  ui_windows().command_services.show_list_window = show_list_window;
  // The place is shared state, so the old value is kept and put back at the end for the tests that
  // follow.
  const ui::Place kept = ui_windows().window_list_place;
  ui_windows().window_list_place = {28, 30, 400, 500};  // roomy enough: kept as saved
  command(general(), ids::cmd_windows);
  const WindowId first = ui_windows().window_list;
  ASSERT_NE(first, 0u);
  command(general(), ids::cmd_windows);
  // The second command replaces the list: there is a new id, and the first window no longer
  // exists.
  EXPECT_NE(ui_windows().window_list, first);
  EXPECT_FALSE(ui::exists(first));
  EXPECT_EQ(title_of(ui_windows().window_list), "Window List");
  const ui::Place at = ui::place_of(ui::window(ui_windows().window_list));
  EXPECT_EQ((std::vector<int>{at.cx, at.cy}), (std::vector<int>{400, 500}));
  ui_windows().window_list_place = kept;
}

TEST_F(ChatCommandTest, PreferredChannelsAreListedOneByOne) {
  connect();
  write_settings("preferred_channels=#os2 #zolvo\n");
  command(general(), ids::cmd_preferred_channels);
  // The setting holds names separated by spaces, and each becomes a LIST request of its own, in
  // the order written.
  EXPECT_EQ(sent(), "LIST #os2\r\nLIST #zolvo\r\n");
}

// The same command switches the lock on and then off again, read from the scrollback of the window
// it was given to.
TEST_F(ChatCommandTest, StopScrollTogglesTheWindowsLock) {
  Conversation* chan = open_window("#lock");
  command(chan, ids::cmd_stop_scroll);
  EXPECT_TRUE(scrollback(chan)->stops_scroll());
  command(chan, ids::cmd_stop_scroll);
  EXPECT_FALSE(scrollback(chan)->stops_scroll());
}

}  // namespace
