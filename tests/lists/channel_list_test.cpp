#include <functional>
#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <map>
#include <random>

#include "core/client.h"
#include "list_fixture.h"
#include "protocol/commands.h"
#include "lists/list_commands.h"
#include "protocol/numerics.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"

namespace {

using Lines = std::vector<std::string>;

class ChannelListTest : public ListFixture {
 protected:
  QTreeView* view() { return channel_window()->view(); }
  void select_line(int row) { view()->setCurrentIndex(view()->model()->index(row, 0)); }
  std::string selected_line() {
    const QModelIndexList rows = view()->selectionModel()->selectedRows();
    return rows.isEmpty() ? std::string() : channel_window()->line_at(rows.first().row());
  }
  // A right click where the mouse is, on a line or below the last.
  void right_click(int row) {
    const QRect line = view()->visualRect(view()->model()->index(row, 0));
    const QPoint at = line.isValid() ? line.center() : QPoint(5, view()->viewport()->height() - 5);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view()->viewport(), &e);
  }
  void choose(int id) {
    for (QMenu* menu : view()->viewport()->findChildren<QMenu*>())
      for (QAction* a : menu->actions())
        if (a->data().toInt() == id) return a->trigger();
    ADD_FAILURE() << "no menu item " << id;
  }
};

// ---- the search criteria ------------------------------------------------------

struct FilterCase {
  const char* name;
  std::string search, topic_search, min, max;
  std::vector<std::array<std::string, 3>> replies;  // channel, users, topic
  Lines shown;
};

class ChannelFilterTest : public ListFixture, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ChannelFilterTest, OnlyRepliesWithinTheCriteriaAreListed) {
  const FilterCase& c = GetParam();
  list_channels_with(c.search, c.topic_search, c.min, c.max);
  ASSERT_NE(ui_windows().channel_list.load(), 0u);
  EXPECT_EQ(sent(), "LIST\r\n");
  for (const auto& r : c.replies) list_reply(r[0], r[1], r[2]);
  EXPECT_EQ(channel_lines(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, ChannelFilterTest,
    ::testing::Values(
        FilterCase{"NameContainsHelpCaseMattersMin10MaxEmpty", "help", "", "10", "",
                   {{"#help", "10", "a"}, {"#Help", "50", "b"}, {"#helpdesk", "9999", "c"},
                    {"#help2", "9", "d"}, {"#helpx", "10000", "e"}, {"#os2", "40", "f"}},
                   {"#help 10 a", "#helpdesk 9999 c"}},
        FilterCase{"MinEmptyListsFromOneUser", "", "", "", "",
                   {{"#zero", "0", "x"}, {"#one", "1", "y"}},
                   {"#one 1 y"}},
        FilterCase{"MaxIsInclusive", "", "", "2", "3",
                   {{"#a", "1", ""}, {"#b", "2", ""}, {"#c", "3", ""}, {"#d", "4", ""}},
                   {"#b 2 ", "#c 3 "}},
        FilterCase{"TopicMustContainTheText", "", "OS/2", "", "",
                   {{"#a", "5", "all about OS/2 here"}, {"#b", "5", "about os/2"}},
                   {"#a 5 all about OS/2 here"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelListTest, CancelledSearchListsNothingAndKeepsTheCriteria) {
  list_channels_with("help", "", "3", "");
  sent();
  answer_next_dialog([](QWidget* dlg) { QTest::keyClick(dlg->findChild<QLineEdit*>(), Qt::Key_Escape); });
  command(general(), ids::cmd_list_channels);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(session().channel_search.name.get(), "help");
  EXPECT_EQ(session().channel_search.min_users.load(), 3);
}

// The preferred view lists from 0 users; its bare names stay until their
// replies replace them, in the setting's order.
TEST_F(ChannelListTest, PreferredViewListsFromZeroAndRepliesReplaceTheBareNames) {
  list_channels_with("x", "", "5", "");
  sent();
  write_settings("preferred_channels=#zolvo #OS2 #gone\n");
  command(general(), ids::cmd_preferred_channels);
  EXPECT_EQ(sent(), "LIST #zolvo\r\nLIST #OS2\r\nLIST #gone\r\n");
  EXPECT_EQ(channel_lines(), (Lines{"#zolvo", "#OS2", "#gone"}));
  list_reply("#os2", "0", "quiet");
  list_reply("#zolvo", "12", "the client");
  EXPECT_EQ(channel_lines(), (Lines{"#zolvo 12 the client", "#os2 0 quiet", "#gone"}));
}

TEST_F(ChannelListTest, TopicIsCutAtFortyCharacters) {
  list_channels_with("", "", "", "");
  const std::string topic = "0123456789abcdefghij0123456789ABCDEFGHIJ and the rest";
  list_reply("#long", "3", topic);
  EXPECT_EQ(channel_lines(), (Lines{"#long 3 " + topic.substr(0, 40)}));
}

// ---- placing lines ------------------------------------------------------------

TEST_F(ChannelListTest, ReplyReplacesItsChannelInPlaceAndNewOnesAreSorted) {
  list_channels_with("", "", "", "");
  list_reply("#b", "1", "bee");
  list_reply("#D", "1", "dee");
  list_reply("#a", "1", "ay");
  EXPECT_EQ(channel_lines(), (Lines{"#a 1 ay", "#b 1 bee", "#D 1 dee"}));
  list_reply("#B", "7", "zzz changed");
  list_reply("#c", "2", "sea");
  EXPECT_EQ(channel_lines(), (Lines{"#a 1 ay", "#B 7 zzz changed", "#c 2 sea", "#D 1 dee"}));
}

// A channel whose name starts another's is a channel of its own.
TEST_F(ChannelListTest, HelpIsListedBesideHelpdeskNeverReplacingIt) {
  list_channels_with("", "", "", "");
  list_reply("#helpdesk", "3", "desk");
  list_reply("#help", "5", "help");
  EXPECT_EQ(channel_lines(), (Lines{"#help 5 help", "#helpdesk 3 desk"}));
  list_reply("#HELPDESK", "4", "desk again");
  list_reply("#help", "6", "help again");
  EXPECT_EQ(channel_lines(), (Lines{"#help 6 help again", "#HELPDESK 4 desk again"}));
}

// Thousands of replies in any order, many repeated: the list holds each
// channel once, with its latest reply, in ascending order ignoring case,
// and the selected line stays selected while lines are merged in around it.
TEST_F(ChannelListTest, LongListingStaysSortedAndKeepsTheSelection) {
  list_channels_with("", "", "", "");
  std::vector<int> order(3000);
  for (int i = 0; i < 3000; ++i) order[std::size_t(i)] = i % 1500;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  std::map<std::string, std::string> latest;
  auto name = [](int i) { return (i % 2 ? "#Chan" : "#chan") + std::to_string(i * 7919 % 1500); };
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int i = order[k];
    const std::string users = std::to_string(k);
    std::string line = ":s 322 me " + name(i) + " " + users + " :t";
    parse_msg(session(), line);
    std::string key = name(i);
    for (char& c : key) c = char(std::tolower(c));
    latest[key] = name(i) + " " + users + " t";
    if (k == 1500) {
      ui::process_posted();
      const Lines now = channel_lines();
      select_line(int(now.size() / 2));
    }
  }
  const std::string selected_name = word_of(selected_line(), 1);
  ASSERT_FALSE(selected_name.empty());
  ui::process_posted();
  QApplication::processEvents();
  Lines expected;
  for (auto& [key, line] : latest) expected.push_back(line);
  EXPECT_EQ(channel_lines(), expected);
  EXPECT_EQ(word_of(selected_line(), 1), selected_name);
  EXPECT_EQ(view()->model()->rowCount(), int(expected.size()));
}

TEST_F(ChannelListTest, LinesAreLostWhileThereIsNoChannelList) {
  list_reply("#early", "5", "nobody sees this");
  list_channels_with("", "", "", "");
  EXPECT_TRUE(channel_lines().empty());
  ui::window(ui_windows().channel_list.load())->close();
  EXPECT_EQ(ui_windows().channel_list.load(), 0u);
  list_reply("#late", "5", "nor this");
  list_channels_with("", "", "", "");
  EXPECT_TRUE(channel_lines().empty());
}

// A LIST typed in a window lists every channel, whatever the last search
// asked for, and its answer opens the Channel List; closed meanwhile, the
// list stays closed for the rest of that answer.
TEST_F(ChannelListTest, ATypedListOpensTheChannelListWithEveryChannel) {
  list_channels_with("help", "", "3", "");
  ui::window(ui_windows().channel_list.load())->close();
  sent();
  Conversation* chan = open_window("#chan");
  write_to_server(0, *chan, "/list");
  EXPECT_EQ(sent(), "list\r\n");
  list_reply("#small", "1", "a quiet one");
  ASSERT_NE(ui_windows().channel_list.load(), 0u);
  list_reply("#other", "2", "another");
  EXPECT_EQ(channel_lines(), (Lines{"#other 2 another", "#small 1 a quiet one"}));
  ui::window(ui_windows().channel_list.load())->close();
  list_reply("#third", "3", "late");
  EXPECT_EQ(ui_windows().channel_list.load(), 0u);
}

// ---- pop-up commands ------------------------------------------------------------

TEST_F(ChannelListTest, PopUpJoinsOrAsksWhoIsHereForTheSelectedChannel) {
  list_channels_with("", "", "", "");
  sent();
  list_reply("#zolvo", "12", "the client");
  ASSERT_EQ(channel_lines().size(), 1u);
  right_click(1);  // below the last line
  EXPECT_EQ(ui::last_popup_items(), (std::vector<int>{ids::cmd_private, ids::cmd_who_is_here}));
  choose(ids::cmd_private);
  EXPECT_EQ(sent(), "");  // nothing selected
  right_click(0);
  choose(ids::cmd_private);
  right_click(0);
  choose(ids::cmd_who_is_here);
  EXPECT_EQ(sent(), "JOIN #zolvo\r\nWHO #zolvo\r\n");
}

// A double click on a line, or Enter on it, joins its channel.
TEST_F(ChannelListTest, DoubleClickOrEnterJoinsTheChannel) {
  const struct {
    const char* name;
    std::function<void(QAbstractItemView*)> act;
  } ways[] = {
      // The view's own signal stands for the double click: synthetic
      // presses on the offscreen platform did not make one.
      {"double click", [](QAbstractItemView* view) { emit view->doubleClicked(view->model()->index(0, 0)); }},
      {"enter", [](QAbstractItemView* view) { QTest::keyClick(view, Qt::Key_Return); }},
  };
  list_channels_with("", "", "", "");
  list_reply("#zolvo", "12", "the client");
  WindowId dlg = ui_windows().channel_list.load();
  QAbstractItemView* view = this->view();
  ui::window(dlg)->show();
  // The view takes in waiting lines on its own timer.
  ASSERT_TRUE(wait_until([view] {
    QApplication::processEvents();
    return view->model()->rowCount() == 1 && view->visualRect(view->model()->index(0, 0)).isValid();
  }));
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    sent();
    select_line(0);
    way.act(view);
    EXPECT_EQ(sent(), "JOIN #zolvo\r\n");
  }
}

TEST_F(ChannelListTest, JoinOnANameWithoutHashOpensAPrivateWindow) {
  write_settings("preferred_channels=someone\n");
  command(general(), ids::cmd_preferred_channels);
  ASSERT_EQ(channel_lines(), (Lines{"someone"}));
  right_click(0);
  choose(ids::cmd_private);
  Conversation* rec = session().conversations.find("someone");
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->window.load(), 0u);
}

// A click on a heading sorts by its column, users by their number; a
// second click turns the order round. Replies that come later take their
// place in the order chosen.
TEST_F(ChannelListTest, ClickingAHeadingSortsByThatColumn) {
  list_channels_with("", "", "", "");
  list_reply("#b", "5", "zebra");
  list_reply("#a", "12", "middle");
  list_reply("#c", "3", "apple");
  ASSERT_EQ(channel_lines(), (Lines{"#a 12 middle", "#b 5 zebra", "#c 3 apple"}));
  QHeaderView* header = view()->header();
  // Laid out as shown, so that each heading is where a click finds it.
  QApplication::processEvents();
  ASSERT_LT(header->sectionViewportPosition(2), header->viewport()->width());
  const struct {
    int column;
    Lines shown;
  } clicks[] = {
      {1, {"#c 3 apple", "#b 5 zebra", "#a 12 middle"}},
      {1, {"#a 12 middle", "#b 5 zebra", "#c 3 apple"}},
      {2, {"#c 3 apple", "#a 12 middle", "#b 5 zebra"}},
      {0, {"#a 12 middle", "#b 5 zebra", "#c 3 apple"}},
      {0, {"#c 3 apple", "#b 5 zebra", "#a 12 middle"}},
  };
  // In the middle of the heading: near its edges a press grips the border.
  auto click_on = [header](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
  };
  for (const auto& click : clicks) {
    click_on(click.column);
    EXPECT_EQ(channel_lines(), click.shown) << "column " << click.column;
  }
  click_on(1);
  list_reply("#d", "4", "late");
  EXPECT_EQ(channel_lines(), (Lines{"#c 3 apple", "#d 4 late", "#b 5 zebra", "#a 12 middle"}));
}

TEST_F(ChannelListTest, MinimisingBringsTheMainWindowBack) {
  list_channels_with("", "", "", "");
  QWidget* general = ui::window(ui_windows().general_window);
  general->show();
  general->showMinimized();
  ui::window(ui_windows().channel_list)->showMinimized();
  QApplication::processEvents();
  EXPECT_FALSE(general->isMinimized());
}

}  // namespace
