// What a screen reader reads and hears, through the accessibility
// interfaces Qt offers in process: the names and roles of the windows and
// their parts, the scrollback's lines as text, and the events new lines
// raise.
#include <QAccessible>
#include <QAccessibleEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/output.h"
#include "lists/ui/list_windows.h"
#include "windows/ui/accessibility.h"
#include "windows/ui/ui_windows.h"

namespace {

// Every text-inserted event of a spoken line, with the object it came from.
struct Heard {
  QObject* from;
  QString text;
};
std::vector<Heard>* heard = nullptr;

void listen(QAccessibleEvent* event) {
  if (heard && event->type() == QAccessible::TextInserted)
    heard->push_back({event->object(), static_cast<QAccessibleTextInsertEvent*>(event)->textInserted()});
}

class AccessibilityTest : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    accessibility::install();
    heard = &events;
    accessibility::watch_spoken_lines(listen);
    QAccessible::setActive(true);
    session().nick.set("walker");
  }
  void TearDown() override {
    accessibility::watch_spoken_lines(nullptr);
    QAccessible::setActive(false);
    heard = nullptr;
    write_ini("speak_lines", "");
    ChatFixture::TearDown();
  }

  static QAccessibleInterface* of(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }
  std::vector<QString> heard_from(QObject* view) const {
    std::vector<QString> out;
    for (const Heard& h : events)
      if (h.from == view) out.push_back(h.text);
    return out;
  }
  // Runs the event loop until the window's lines reached its scrollback.
  void settle() {
    for (int i = 0; i < 10; ++i) QTest::qWait(20);
  }

  std::vector<Heard> events;
};

TEST_F(AccessibilityTest, WindowsAndTheirPartsAreNamedForTheirConversation) {
  Conversation* chan = open_window("#a11y");
  QWidget* window = ui::window(chan->window.load());
  EXPECT_EQ(of(window)->role(), QAccessible::Window);
  EXPECT_EQ(of(input(chan))->text(QAccessible::Name), "Message to #a11y");
  QAccessibleInterface* lines = of(scrollback(chan));
  EXPECT_EQ(lines->text(QAccessible::Name), "#a11y messages");
  EXPECT_TRUE(lines->state().readOnly);
  ASSERT_NE(lines->textInterface(), nullptr);

  Conversation* query = open_window("bob");
  EXPECT_EQ(of(input(query))->text(QAccessible::Name), "Message to bob");
  // The unread marker of a title is said in words.
  set_title_of(query->window.load(), std::string(unseen_marker) + "bob - Private Chat");
  EXPECT_EQ(of(ui::window(query->window.load()))->text(QAccessible::Name),
            "bob - Private Chat, new lines");

  // The general window is named for its network.
  QWidget* general = ui::window(session().conversations.head()->window.load());
  EXPECT_EQ(of(general)->role(), QAccessible::Window);
  EXPECT_EQ(of(input(session().conversations.head()))->text(QAccessible::Name).toStdString(),
            "Message to " + network_name(session()));
}

TEST_F(AccessibilityTest, TheScrollbackReadsAsItsLinesWithoutFormatting) {
  Conversation* chan = open_window("#a11y");
  print_said(chan, "<bob> \x02hello\x02 \x03" "4there\x03\n", Said{"bob", "hello there"});
  print_msg(1, chan, "*** carol has joined #a11y\n");
  settle();
  QAccessibleTextInterface* text = of(scrollback(chan))->textInterface();
  const QString all = text->text(0, text->characterCount());
  const QStringList lines = all.split('\n');
  ASSERT_EQ(lines.size(), 2) << all.toStdString();
  EXPECT_TRUE(lines[0].endsWith("<bob> hello there")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith("*** carol has joined #a11y")) << lines[1].toStdString();

  // Line by line and word by word, as a screen reader moves.
  int start = 0, end = 0;
  const QString second = text->textAtOffset(lines[0].size() + 3, QAccessible::LineBoundary, &start, &end);
  EXPECT_TRUE(second.startsWith(lines[1])) << second.toStdString();
  const int word_at = all.indexOf("there");
  EXPECT_EQ(text->textAtOffset(word_at + 1, QAccessible::WordBoundary, &start, &end).trimmed(), "there");

  // Moving to a line moves the reading point to its start.
  scrollback(chan)->setCurrentIndex(scrollback(chan)->model()->index(1, 0));
  EXPECT_EQ(text->cursorPosition(), lines[0].size() + 1);
}

TEST_F(AccessibilityTest, NewLinesAreSpokenAsTheSettingSays) {
  Conversation* chan = open_window("#a11y");
  Conversation* query = open_window("bob");
  QObject* chan_view = scrollback(chan);
  QObject* query_view = scrollback(query);

  // By default: what names the person, and private conversations.
  print_said(chan, "<carol> nothing for you\n", Said{"carol", "nothing for you"});
  print_said(chan, "<carol> walker: for you\n", Said{"carol", "walker: for you"});
  print_said(query, "<bob> are you there?\n", Said{"bob", "are you there?"});
  settle();
  const auto in_chan = heard_from(chan_view);
  ASSERT_EQ(in_chan.size(), 1u);
  EXPECT_TRUE(in_chan[0].endsWith("<carol> walker: for you")) << in_chan[0].toStdString();
  ASSERT_EQ(heard_from(query_view).size(), 1u);
  EXPECT_TRUE(heard_from(query_view)[0].endsWith("<bob> are you there?"));
  // What the person said is not read back to them.
  connect();
  send_typed_line(query->window.load(), "yes, here");
  settle();
  ASSERT_TRUE(lines(query).back().find("<walker> yes, here") != std::string::npos) << lines(query).back();
  EXPECT_EQ(heard_from(query_view).size(), 1u);

  events.clear();
  write_ini("speak_lines", "all");
  print_said(chan, "<carol> everything now\n", Said{"carol", "everything now"});
  settle();
  EXPECT_EQ(heard_from(chan_view).size(), 1u);

  events.clear();
  write_ini("speak_lines", "none");
  print_said(chan, "<carol> walker: not even this\n", Said{"carol", "walker: not even this"});
  settle();
  EXPECT_TRUE(heard_from(chan_view).empty());
}

TEST_F(AccessibilityTest, AFloodIsSpokenAFewLinesASecondThenCounted) {
  write_ini("speak_lines", "all");
  Conversation* chan = open_window("#flood");
  QObject* view = scrollback(chan);
  for (int i = 0; i < 40; ++i) print_msg(1, chan, "flood line " + std::to_string(i) + "\n");
  settle();
  EXPECT_EQ(heard_from(view).size(), std::size_t(accessibility::spoken_per_second));
  QTest::qWait(1200);
  const auto said = heard_from(view);
  ASSERT_EQ(said.size(), std::size_t(accessibility::spoken_per_second) + 1);
  EXPECT_EQ(said.back(), QString("%1 more lines in #flood").arg(40 - accessibility::spoken_per_second));
}

}  // namespace

namespace {

// Keys pressed as a person presses them, in the window that has the
// keyboard.
class WindowKeysTest : public ChatFixture {
 protected:
  static void press(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(to, Qt::Key(key), mods);
    QApplication::processEvents();
  }
  static QWidget* active(Conversation* rec) {
    QWidget* w = ui::window(rec->window.load());
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    input(rec)->setFocus();
    QApplication::processEvents();
    return w;
  }
};

TEST_F(WindowKeysTest, EveryPartOfAChatWindowIsReachedFromTheKeyboard) {
  Conversation* chan = open_window("#keys");
  active(chan);

  // F6 moves between the input line and the scrollback, where reading
  // back starts at the newest line.
  for (int i = 0; i < 3; ++i) print_msg(1, chan, "line " + std::to_string(i) + "\n");
  ui::process_posted();
  QApplication::processEvents();
  press(input(chan), Qt::Key_F6);
  EXPECT_TRUE(scrollback(chan)->hasFocus());
  EXPECT_EQ(scrollback(chan)->currentIndex().row(), scrollback(chan)->model()->rowCount() - 1);
  press(scrollback(chan), Qt::Key_F6);
  EXPECT_TRUE(input(chan)->hasFocus());

  // Shift+F10, the Menu key and (without a menu bar) F10 open the window's
  // own menu.
  for (auto [key, mods] : {std::pair{Qt::Key_F10, Qt::ShiftModifier},
                           std::pair{Qt::Key_Menu, Qt::NoModifier},
                           std::pair{Qt::Key_F10, Qt::NoModifier}}) {
    SCOPED_TRACE(QKeySequence(key | mods).toString().toStdString());
    delete scrollback(chan)->window()->findChild<QMenu*>();
    press(input(chan), key, mods);
    auto items = ui::last_popup_items();
    EXPECT_NE(std::find(items.begin(), items.end(), ids::cmd_who_is_here), items.end());
  }

  // Ctrl+Shift+L opens the Window List.
  delete scrollback(chan)->window()->findChild<QMenu*>();
  active(chan);
  register_list_windows();
  press(input(chan), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_NE(ui_windows().window_list.load(), 0u);
  if (ui_windows().window_list.load()) ui::discard(ui_windows().window_list.load());
}

TEST_F(WindowKeysTest, F10OpensTheGeneralWindowsMenuBar) {
  ui::window(ui_windows().general_window)->show();
  ui::window(ui_windows().general_window)->activateWindow();
  QWidget* w = active(general());
  press(input(general()), Qt::Key_F10);
  auto* bar = w->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->activeAction(), nullptr);
  EXPECT_EQ(bar->activeAction()->text(), "&Server Options");
}

}  // namespace
