#include <QClipboard>
#include <QGuiApplication>
#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QMenu>
#include <QWidget>
#include "dcc/registry.h"
#include "list_fixture.h"
#include "lists/ui/task_list.h"
#include "windows/features.h"
#include "windows/output.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "config/settings.h"
#include "config/ui/general_window.h"
#include "core/client.h"
#include "windows/ui/links.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/window_cycle.h"

namespace {

class TaskListTest : public ListFixture {
 protected:
  static TaskListWindow* window_list() { return task_list_window(ui_windows().window_list.load()); }
  static TaskListWindow* url_list() { return task_list_window(ui_windows().url_list.load()); }
  static std::vector<std::string> lines(TaskListWindow* w) { return w ? w->lines() : std::vector<std::string>{}; }
  static void pick(TaskListWindow* w, int row) { w->list()->setCurrentRow(row); }
  // A double click on a line, as the person gives it.
  static void double_click(TaskListWindow* w, int row) {
    QListWidget* list = w->list();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }
};

TEST_F(TaskListTest, WindowListShowsGeneralThenChatWindowsThenDccDialogs) {
  Conversation* b = open_window("#b");
  Conversation* alice = open_window("alice");
  Conversation* a = open_window("#a");
  const WindowId dcc = ui::adopt(new QWidget());
  add_dcc_dialog(session(), dcc_record_name("bob"), dcc);
  command(general(), ids::cmd_windows);
  EXPECT_EQ(lines(window_list()), (std::vector<std::string>{"Zolvo", "#b", "alice", "#a", "DCC - bob"}));
  const WindowId handles[] = {ui_windows().general_window, b->window.load(), alice->window.load(), a->window.load(), dcc};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(window_list()->window_at(i), handles[i]) << i;

  // Chat windows opening and closing refresh it; so does the DCC registry.
  command(alice, ids::cmd_quit);
  open_window("carol");
  remove_dcc_dialog(dcc);
  ui::process_posted();
  EXPECT_EQ(lines(window_list()), (std::vector<std::string>{"Zolvo", "#b", "#a", "carol"}));
  delete ui::window(dcc);
}

// However small their saved size, the Window List and URL List open big
// enough for their title and a dozen lines, the list filling the window.
TEST_F(TaskListTest, ListWindowsOpenBigEnoughForTheirTitleAndADozenLines) {
  const auto saved_tasks = ui_windows().window_list_place, saved_urls = ui_windows().url_list_place;
  ui_windows().window_list_place = {28, 30, 127, 162};
  ui_windows().url_list_place = {68, 30, 10, 10};
  struct Row {
    const char* name;
    int command;
    std::atomic<WindowId>* dlg;
  };
  const Row rows[] = {{"Window List", ids::cmd_windows, &ui_windows().window_list},
                      {"URL List", ids::cmd_url_window, &ui_windows().url_list}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    command(general(), r.command);
    const WindowId dlg = r.dlg->load();
    ASSERT_NE(task_list_window(dlg), nullptr);
    QWidget* window = task_list_window(dlg);
    QWidget* list = task_list_window(dlg)->list();
    EXPECT_EQ(window->windowTitle().toStdString(), r.name);
    EXPECT_GE(list->height(), 12 * QFontMetrics(list->font()).height());
    EXPECT_LE(list->geometry().top(), TaskListWindow::border);
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GT(window->width(), QFontMetrics(bold).horizontalAdvance(window->windowTitle()));
    ui::window(dlg)->close();
  }
  ui_windows().window_list_place = saved_tasks;
  ui_windows().url_list_place = saved_urls;
}

// A window with lines not yet seen carries the title's mark in the list too,
// until it is activated.
TEST_F(TaskListTest, UnreadWindowsAreMarkedUntilActivated) {
  Conversation* front = open_window("#front");
  Conversation* behind = open_window("#behind");
  ui::window(front->window.load())->activateWindow();
  QApplication::processEvents();
  settings().unread_marks.store(1);
  command(general(), ids::cmd_windows);
  EXPECT_EQ(lines(window_list()),
            (std::vector<std::string>{"Zolvo", "#front", "#behind"}));

  print_msg(0, behind, "<bob> unread\n");
  ui::process_posted();
  QApplication::processEvents();
  ui::process_posted();
  EXPECT_EQ(lines(window_list()),
            (std::vector<std::string>{"Zolvo", "#front", "* #behind"}));

  ui::window(behind->window.load())->activateWindow();
  QApplication::processEvents();
  ui::process_posted();
  EXPECT_EQ(lines(window_list()),
            (std::vector<std::string>{"Zolvo", "#front", "#behind"}));
  settings().unread_marks.store(0);
}

TEST_F(TaskListTest, DoubleClickRestoresTheChosenWindow) {
  ui::window(ui_windows().general_window)->showMinimized();
  command(general(), ids::cmd_windows);
  double_click(window_list(), 0);
  EXPECT_FALSE(ui::window(ui_windows().general_window)->isMinimized());
  ui::window(ui_windows().window_list)->close();
  EXPECT_EQ(ui_windows().window_list.load(), 0u);
}

// Without a mouse: the list takes the keyboard on its first line, Enter
// brings that window up, Escape closes the list.
TEST_F(TaskListTest, TheWindowListWorksFromTheKeyboard) {
  ui::window(ui_windows().general_window)->showMinimized();
  command(general(), ids::cmd_windows);
  QListWidget* list = window_list()->list();
  QApplication::processEvents();
  EXPECT_EQ(list->currentRow(), 0);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_FALSE(ui::window(ui_windows().general_window)->isMinimized());
  QWidget* window = window_list();
  window->activateWindow();
  QApplication::processEvents();
  QTest::keyClick(list, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(ui_windows().window_list.load(), 0u);
}

// The list is filled again while the person chooses (a line marks a
// window, a window opens): the chosen line stays chosen, so End and then
// Enter reach the window End chose.
TEST_F(TaskListTest, ARefillKeepsTheChosenWindow) {
  open_window("#one");
  Conversation* two = open_window("#two");
  settings().unread_marks.store(1);
  command(general(), ids::cmd_windows);
  QListWidget* list = window_list()->list();
  QTest::keyClick(list, Qt::Key_End);
  ASSERT_EQ(list->currentItem()->text(), "#two");
  open_window("#three");  // the list grows under the person's hand
  ui::process_posted();
  QApplication::processEvents();
  ASSERT_EQ(lines(window_list()), (std::vector<std::string>{"Zolvo", "#one", "#two", "#three"}));
  EXPECT_EQ(list->currentItem()->text(), "#two");
  QTest::keyClick(list, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), ui::window(two->window.load()));
  settings().unread_marks.store(0);
}

TEST_F(TaskListTest, CtrlXInTheWindowListRaisesTheNextChatWindow) {
  ui::show_behind(ui::window(ui_windows().general_window));
  Conversation* first = open_window("#first");
  command(general(), ids::cmd_windows);
  QTest::keyClick(window_list()->list(), Qt::Key_X, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(ui::id_of(QApplication::activeWindow()), first->window.load());
}

// With a second network open the list names each network at its general
// window and groups that network's windows under it; Ctrl+X goes on from
// one network's windows to the next network's.
TEST_F(TaskListTest, WithTwoNetworksTheListGroupsWindowsByNetwork) {
  ui::show_behind(ui::window(ui_windows().general_window));
  session().server_host.set("irc.first.example");
  Conversation* first_linux = open_window("#linux");
  Session& other = client().add_session();
  other.server_host.set("irc.other.example");
  other.network.set("Other");
  const WindowId other_general = front_end().open_general_window(other);
  open_chat_window(other, "#linux");
  Conversation* other_linux = other.conversations.find("#linux");
  ASSERT_NE(other_linux, nullptr);
  command(general(), ids::cmd_windows);
  EXPECT_EQ(lines(window_list()),
            (std::vector<std::string>{"Zolvo - irc.first.example", "   #linux", "Zolvo - Other",
                                      "   #linux"}));

  display_next_window(first_linux->window.load());
  QApplication::processEvents();
  EXPECT_EQ(ui::id_of(QApplication::activeWindow()), other_general);
  display_next_window(other_linux->window.load());
  QApplication::processEvents();
  EXPECT_EQ(ui::id_of(QApplication::activeWindow()), ui_windows().general_window.load());

  win_dismissed(other_linux->window.load());
  ui::discard(other_linux->window.exchange(0));
  ui::discard(other.conversations.head()->window.exchange(0));
}

// Addresses are collected while the URL List is closed too, the last 200
// of the run; Copy copies one, a double click or Enter opens it.
TEST_F(TaskListTest, UrlListCollectsAlwaysAndOpensAnAddress) {
  static std::vector<std::string> opened;
  opened.clear();
  set_address_opener([](const std::string& address) { opened.push_back(address); });
  forget_collected_addresses();
  Conversation* chan = open_window("#web");
  print_msg(0, chan, "<bob> see http://example.com/before for it\n");
  command(general(), ids::cmd_url_window);
  const WindowId url = ui_windows().url_list.load();
  ASSERT_NE(url, 0u);
  EXPECT_EQ(ui::window(url)->windowTitle().toStdString(), "URL List");
  print_msg(0, chan, "<bob> see http://example.com/now and <http://example.com/b> too\n");
  ui::process_posted();
  EXPECT_EQ(lines(url_list()),
            (std::vector<std::string>{"http://example.com/before", "http://example.com/now",
                                      "http://example.com/b"}));

  // Copy from the right button's menu puts the selected address, as it
  // stands, on the clipboard and leaves nothing selected; it opens nothing.
  QListWidget* list = url_list()->list();
  const QPoint third = list->visualItemRect(list->item(2)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
  emit list->customContextMenuRequested(third);
  EXPECT_EQ(ui::last_popup_items(), std::vector<int>{ids::cmd_copy});
  QMenu* menu = list->viewport()->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  menu->actions().front()->trigger();
  EXPECT_EQ(encode_typed(QGuiApplication::clipboard()->text()), "http://example.com/b");
  EXPECT_TRUE(list->selectedItems().isEmpty());
  EXPECT_TRUE(opened.empty());

  double_click(url_list(), 1);
  pick(url_list(), 2);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/now", "http://example.com/b"}));

  ui::window(url)->close();
  EXPECT_EQ(ui_windows().url_list.load(), 0u);
  for (int i = 0; i < 210; ++i)
    print_msg(0, chan, "<bob> closed http://example.com/" + std::to_string(i) + " now\n");
  command(general(), ids::cmd_url_window);
  ui::process_posted();
  const std::vector<std::string> kept = lines(url_list());
  ASSERT_EQ(kept.size(), 200u);
  EXPECT_EQ(kept.front(), "http://example.com/10");
  EXPECT_EQ(kept.back(), "http://example.com/209");
  // Open, the list follows the collection: the oldest goes as each new one
  // comes.
  for (int i = 0; i < 5; ++i)
    print_msg(0, chan, "<bob> open http://example.com/new" + std::to_string(i) + " now\n");
  ui::process_posted();
  const std::vector<std::string> followed = lines(url_list());
  ASSERT_EQ(followed.size(), 200u);
  EXPECT_EQ(followed.front(), "http://example.com/15");
  EXPECT_EQ(followed.back(), "http://example.com/new4");
  set_address_opener(nullptr);
}

// The URL List collects whatever looks like an address, but opens only
// what a link in a scrollback would: web addresses, www. ones as http.
TEST_F(TaskListTest, UrlListOpensOnlyWebAddresses) {
  std::vector<QString> opened;
  set_address_opener(nullptr);  // the program's own opener
  set_link_opener([&](const QUrl& url) { opened.push_back(url.toString()); });
  forget_collected_addresses();
  Conversation* chan = open_window("#web");
  command(general(), ids::cmd_url_window);
  const WindowId url = ui_windows().url_list.load();
  ASSERT_NE(url, 0u);
  print_msg(0, chan, "<mallory> file://localhost/etc/passwd then www.example.org/a/b then javascript://x.y/z\n");
  ui::process_posted();
  const int count = int(lines(url_list()).size());
  ASSERT_EQ(count, 3);
  for (int i = 0; i < count; ++i) double_click(url_list(), i);
  EXPECT_EQ(opened, std::vector<QString>{"http://www.example.org/a/b"});
  set_link_opener(nullptr);
  ui::window(url)->close();
}

}  // namespace
