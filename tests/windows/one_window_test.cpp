// The one-window layout: conversations as pages of one main window, a
// tree of networks and conversations, the chosen one's people beside it.
#include <QApplication>
#include <QListView>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"
#include "protocol/parser.h"
#include "windows/output.h"
#include "windows/ui/one_window.h"
#include "config/settings.h"
#include "config/ui/general_window.h"

namespace {

class OneWindowTest : public ChatFixture {
 protected:
  void SetUp() override {
    one_window::use_layout(true);
    ChatFixture::SetUp();
    session().nick.set("walker");
  }
  void TearDown() override {
    ChatFixture::TearDown();
    delete one_window::main_window();
    one_window::use_layout(false);
  }
  static QWidget* shown_page() {
    auto* stack = one_window::main_window()->findChild<QStackedWidget*>();
    return stack ? stack->currentWidget() : nullptr;
  }
  void from_server(std::string line) { parse_msg(session(), line); }
  static QWidget* page(Conversation* rec) { return ui::window(rec->window.load()); }
  static QTreeWidgetItem* entry(const QString& label) {
    auto* tree = one_window::main_window()->findChild<QTreeWidget*>();
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->text(0) == label) return *it;
    return nullptr;
  }
};

TEST_F(OneWindowTest, ConversationsArePagesOfOneWindowChosenFromTheTree) {
  Conversation* walk = open_window("#walk");
  ASSERT_NE(one_window::main_window(), nullptr);
  EXPECT_TRUE(one_window::docks(page(walk)));
  EXPECT_EQ(page(walk)->window(), one_window::main_window());
  EXPECT_EQ(shown_page(), page(walk));
  Conversation* second = open_window("#second");
  EXPECT_EQ(shown_page(), page(second));

  // Opened by something remote: listed, marked, and not shown.
  open_chat_window(session(), "bob", Opener::remote);
  Conversation* bob = session().conversations.find("bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(shown_page(), page(second));
  const QString net = QString::fromStdString(network_name(session()));
  EXPECT_EQ(one_window::entries(), (QStringList{net, net + "/#walk", net + "/#second", net + "/bob"}));
  ASSERT_NE(entry("bob"), nullptr);
  EXPECT_TRUE(entry("bob")->font(0).bold());

  // Alt+n and the tree choose a page; its input line takes the keyboard.
  one_window::choose(1);
  EXPECT_EQ(shown_page(), page(walk));
  one_window::choose(3);
  EXPECT_EQ(shown_page(), page(bob));
  EXPECT_FALSE(entry("bob")->font(0).bold());
  // Activating a window the way the Window List or Ctrl+Tab do chooses it.
  ui::bring_forward(ui::window(walk->window.load()));
  EXPECT_EQ(shown_page(), page(walk));
}

TEST_F(OneWindowTest, AHighlightBehindIsMarkedAndTheChannelsPeopleShowBesideIt) {
  connect();
  Conversation* walk = open_window("#walk");
  Conversation* other = open_window("#other");
  one_window::main_window()->activateWindow();
  QApplication::processEvents();
  print_said(walk, "<bob> walker: look here\n", Said{"bob", "walker: look here"});
  ui::process_posted();
  QApplication::processEvents();
  ASSERT_NE(entry("#walk"), nullptr);
  EXPECT_EQ(entry("#walk")->data(0, Qt::AccessibleTextRole).toString(), "#walk, highlight");

  // The people of the chosen channel, live.
  from_server(":walker!u@h JOIN #other");
  from_server(":irc.example.net 353 walker = #other :walker @alice +bob");
  from_server(":irc.example.net 366 walker #other :End of /NAMES list.");
  ui::process_posted();
  QApplication::processEvents();
  auto* people = one_window::main_window()->findChild<QListView*>();
  ASSERT_NE(people, nullptr);
  std::vector<std::string> shown;
  for (int r = 0; r < people->model()->rowCount(); ++r)
    shown.push_back(people->model()->index(r, 0).data().toString().toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"@alice", "+bob", "walker"}));
  (void)other;

  // F6 goes round the input line, the lines, the people and the tree.
  one_window::main_window()->show();
  QApplication::processEvents();
  input(other)->setFocus();
  const QList<QWidget*> side = one_window::side_parts(page(other));
  ASSERT_EQ(side.size(), 2);
  for (QWidget* expected : {static_cast<QWidget*>(scrollback(other)), side[0], side[1],
                            static_cast<QWidget*>(input(other))}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), expected);
  }

  // The close button on a channel's entry leaves it.
  sent();
  auto* tree = one_window::main_window()->findChild<QTreeWidget*>();
  auto* close = qobject_cast<QToolButton*>(tree->itemWidget(entry("#other"), 1));
  ASSERT_NE(close, nullptr);
  close->click();
  ui::process_posted();
  EXPECT_EQ(sent(), "PART #other\r\n");
}

// Save Window Positions keeps the one window's place under its own key,
// and the next main window opens there.
TEST_F(OneWindowTest, TheMainWindowComesBackWhereItsPlaceWasSaved) {
  write_settings("nickname=walker\n");
  open_window("#walk");
  QWidget* main = one_window::main_window();
  ASSERT_NE(main, nullptr);
  ui::put(main, {40, 60, 700, 450});
  save_win_pos();
  EXPECT_EQ(settings_file()->find("one_window").value_or(""), "40 60 700 450");

  delete one_window::main_window();
  open_window("#again");
  const ui::Place again = ui::place_of(one_window::main_window());
  EXPECT_EQ(again.x, 40);
  EXPECT_EQ(again.y, 60);
  EXPECT_EQ(again.cx, 700);
  EXPECT_EQ(again.cy, 450);
}

}  // namespace
