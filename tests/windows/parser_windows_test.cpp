// What the parser's lines do to the windows on the screen: the focused
// window, a channel window's title, the "Who is here" lists.
#include "core/client.h"
#include "protocol/parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>
#include <string>
#include <vector>

#include "common/clock.h"
#include "config/settings.h"
#include "windows/ui/chat_window.h"
#include "protocol/connection.h"
#include "protocol/ignore.h"
#include "windows/ui/command_ids.h"
#include "support/parser_fixture.h"
#include "support/ui_fixture.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/chat_windows.h"
#include "lists/ui/who_is_here.h"

namespace {

using ::testing::Contains;
using ::testing::Not;

// Runs the parser against real windows. who_list opens a list and notes its id, items reads the
// rows back, and TearDown discards the noted windows before the base fixture goes down.
class ParserTest : public ParserFixtureOn<UiFixture> {
 protected:
  void TearDown() override {
    // Posted work runs first, while the list windows it may refer to still exist; the windows go
    // next and the base fixture last.
    ui::process_posted();
    for (WindowId who : who_windows_) ui::discard(who);
    ParserFixtureOn<UiFixture>::TearDown();
  }

  // rec's channel held with `nicks` and the user in it, and its "Who is
  // here" window.
  WhoIsHereWindow* who_list(Conversation* rec, const std::vector<std::string>& nicks) {
    // The model must hold the channel and its people before the list opens. The user joins too, so
    // {"dave"} gives a list of dave and me.
    session().model.set_own_nick("me");
    session().model.join(rec->name, "me");
    session().model.names(rec->name, nicks);
    session().model.names_end(rec->name);
    WindowId who = open_who_is_here(*rec);
    who_windows_.push_back(who);
    // The record gets the id as well, so code that has only the conversation can reach its list;
    // who_windows_ is just for the cleanup.
    rec->who_window.store(who);
    return who_is_here_window(who);
  }
  // The nicknames the window shows once what is pending has been handled.
  std::vector<std::string> items(WhoIsHereWindow* who) {
    // A change may still be waiting as posted work or as a Qt event. Both are run before the rows
    // are read, or the old members could be returned.
    ui::process_posted();
    QCoreApplication::processEvents();
    std::vector<std::string> shown;
    for (int r = 0; r < who->members()->rowCount(); ++r)
      shown.push_back(WhoIsHereModel::marked(who->members()->member(r)));
    return shown;
  }

  // The keyboard focus into rec's input field, as a click would put it.
  void give_focus(Conversation* rec) {
    // Qt gives a field the keyboard focus only in an active window, so the window is activated
    // first, and the events are run to let both requests take effect.
    QWidget* window = ui::window(rec->window.load());
    window->activateWindow();
    ChatWindow::of(rec->window.load())->input()->setFocus();
    QCoreApplication::processEvents();
  }

  std::vector<WindowId> who_windows_;
};

TEST_F(ParserTest, TopWindowIsTheFocusedChatWindow) {
  Conversation* chan = open_window("#chan");
  give_focus(chan);
  // Without the focus in place the check below would prove nothing, so the test stops here if it
  // did not arrive.
  ASSERT_EQ(ui::focused_window(), chan->window.load());
  check_the_focused_window_is_the_top_window(chan);
}

TEST_F(ParserTest, TopicSetsTheChannelTitleWithoutCodes) {
  Conversation* chan = open_window("#chan");
  // \x02 is the IRC bold code; both the line and the title lose it. A C++ hex escape swallows the
  // hex digits after it, so a word starting with a to f would need the literal split after \x02.
  parse(":bob!u@h TOPIC #chan :\x02news\x02 today\r");
  EXPECT_EQ(last_line(chan), "*** bob changed topic to news today ***");
  EXPECT_EQ(ui::title(chan->window.load()), "#chan - news today");
}

TEST_F(ParserTest, MembershipLinesKeepWhoIsHereListsCurrent) {
  Conversation* chan = open_window("#chan");
  Conversation* other = open_window("#other");
  // dave is in both channels and carol in one. NICK and QUIT name no channel, so they have to
  // reach both lists, while the JOIN and PART concern #chan alone.
  WhoIsHereWindow* chan_list = who_list(chan, {"carol", "dave"});
  WhoIsHereWindow* other_list = who_list(other, {"dave"});

  parse(":bob!u@h JOIN :#chan\r");
  // ElementsAre checks the order too: bob joined last but is shown first.
  EXPECT_THAT(items(chan_list), ::testing::ElementsAre("bob", "carol", "dave", "me"));
  parse(":carol!u@h PART #chan :bye\r");
  EXPECT_THAT(items(chan_list), ::testing::ElementsAre("bob", "dave", "me"));
  parse(":dave!u@h NICK :erin\r");
  EXPECT_THAT(items(chan_list), ::testing::ElementsAre("bob", "erin", "me"));
  EXPECT_THAT(items(other_list), ::testing::ElementsAre("erin", "me"));
  parse(":erin!u@h QUIT :gone\r");
  EXPECT_THAT(items(chan_list), ::testing::ElementsAre("bob", "me"));
  EXPECT_THAT(items(other_list), ::testing::ElementsAre("me"));
  // A server-prefixed QUIT names nobody and removes nobody.
  parse(":irc.example.net QUIT :split\r");
  EXPECT_THAT(items(chan_list), ::testing::ElementsAre("bob", "me"));
}

TEST_F(ParserTest, IgnoredNicknameChangesNothing) {
  Conversation* chan = open_window("#chan");
  WhoIsHereWindow* list = who_list(chan, {"carol"});
  // Written "Carol" here, while the lines say carol and CAROL: the match ignores case.
  add_ignore(session().ignore_list, "Carol", 60);
  // The general window may hold lines already, so its count is compared instead of expecting it to
  // be empty.
  const std::size_t general_before = lines(general()).size();
  // carol is a member from the start, so a QUIT or NICK that got through would show as a missing
  // or renamed row.
  for (const char* line : {":carol!u@h PRIVMSG #chan :hi\r", ":CAROL!u@h QUIT :bye\r",
                           ":carol!u@h JOIN :#chan\r", ":carol!u@h NICK :x\r"})
    parse(line);
  EXPECT_THAT(lines(chan), ::testing::IsEmpty());
  EXPECT_EQ(lines(general()).size(), general_before);
  EXPECT_THAT(items(list), ::testing::ElementsAre("carol", "me"));
}

}  // namespace
