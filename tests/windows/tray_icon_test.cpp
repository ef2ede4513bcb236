// The tray icon's counts, tooltip, mark and menu, without a tray on the
// screen (the offscreen platform has none): lines arrive in real windows
// behind the active one, and the menu's actions reach the server.
#include <QTest>
#include <algorithm>

#include "chat_fixture.h"
#include "windows/output.h"
#include "windows/ui/tray_icon.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/ui_windows.h"

namespace {

class TrayIconTest : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    session().nick.set("walker");
    use_tray_icon(std::make_unique<TrayIcon>(false));
    tray = tray_icon();
  }
  void TearDown() override {
    use_tray_icon(nullptr);
    ChatFixture::TearDown();
  }
  static void activate(Conversation* rec) {
    QWidget* w = ui::window(rec->window.load());
    w->activateWindow();
    QApplication::processEvents();
  }
  static void highlight(Conversation* rec, const char* from = "carol") {
    print_said(rec, std::string("<") + from + "> walker: look\n", Said{from, "walker: look"});
    ui::process_posted();
  }
  QStringList menu_texts() const {
    QStringList texts;
    for (QAction* a : tray->menu().actions()) texts << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return texts;
  }
  QAction* menu_action(const QString& text) const {
    for (QAction* a : tray->menu().actions())
      if (a->text() == text) return a;
    return nullptr;
  }
  // Whether the icon wears its mark: a red dot in its lower right corner.
  bool marked() const {
    const QColor c = tray->icon().pixmap(32, 32).toImage().pixelColor(26, 26);
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
  }

  TrayIcon* tray = nullptr;
};

TEST_F(TrayIconTest, HighlightsAndPrivateLinesBehindAreCountedUntilTheirWindowIsActive) {
  Conversation* front = open_window("#front");
  Conversation* chan = open_window("#behind");
  Conversation* query = open_window("bob");
  activate(front);
  EXPECT_EQ(tray->tooltip(), "Zolvo");
  EXPECT_FALSE(marked());

  highlight(chan);
  highlight(chan);
  print_said(chan, "<carol> nothing for you\n", Said{"carol", "nothing for you"});
  print_said(query, "<bob> are you there?\n", Said{"bob", "are you there?"});
  highlight(front);  // read as it comes
  ui::process_posted();
  EXPECT_EQ(tray->unread(), 3);
  EXPECT_EQ(tray->tooltip(), "Zolvo: 2 highlights in #behind; 1 private message from bob");
  EXPECT_TRUE(marked());
  EXPECT_TRUE(menu_texts().contains("#behind (2)")) << menu_texts().join('|').toStdString();

  activate(chan);
  EXPECT_EQ(tray->tooltip(), "Zolvo: 1 private message from bob");
  EXPECT_TRUE(marked());
  activate(query);
  EXPECT_EQ(tray->tooltip(), "Zolvo");
  EXPECT_EQ(tray->unread(), 0);
  EXPECT_FALSE(marked());

  // A window closed with lines unread takes them along.
  highlight(chan);
  EXPECT_EQ(tray->unread(), 1);
  command(chan, ids::cmd_quit);
  QApplication::processEvents();
  EXPECT_EQ(tray->unread(), 0);
  EXPECT_EQ(tray->tooltip(), "Zolvo");
}

TEST_F(TrayIconTest, TheTooltipNamesAFewWindowsAndCountsTheRest) {
  Conversation* front = open_window("#front");
  std::vector<Conversation*> behind;
  for (const char* name : {"#a", "#b", "#c", "#d", "#e"}) behind.push_back(open_window(name));
  activate(front);
  highlight(behind[0]);
  highlight(behind[1]);
  EXPECT_EQ(tray->tooltip(), "Zolvo: 2 highlights in #a and #b");
  highlight(behind[2]);
  EXPECT_EQ(tray->tooltip(), "Zolvo: 3 highlights in #a, #b and #c");
  highlight(behind[3]);
  highlight(behind[4]);
  highlight(behind[4]);
  EXPECT_EQ(tray->tooltip(), "Zolvo: 6 highlights in #a, #b, #c and 2 more");
}

TEST_F(TrayIconTest, TheMenuRaisesWindowsSetsAwayAndBackAndQuitsAsTheGeneralWindowDoes) {
  connect();
  session().registered.store(1);
  ui::window(ui_windows().general_window)->show();
  Conversation* front = open_window("#front");
  Conversation* chan = open_window("#a&b");
  activate(front);
  EXPECT_EQ(menu_texts(), (QStringList{"Zolvo", "#front", "#a&&b", "--", "Away", "--", "Quit"}));

  // A window's entry brings it to the front; a click on the icon brings
  // back the last one active.
  menu_action("#a&&b")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(ui::window(chan->window.load())->isActiveWindow());
  activate(front);
  activate(chan);
  ui::window(ui_windows().general_window)->activateWindow();
  QApplication::processEvents();
  tray->raise_last_active();
  QApplication::processEvents();
  EXPECT_TRUE(ui::window(ui_windows().general_window)->isActiveWindow()) << "the general window was last";

  sent();
  settings().away_message.set("gone fishing");
  menu_action("Away")->trigger();
  EXPECT_EQ(sent(), "AWAY :gone fishing\r\n");
  EXPECT_TRUE(tray->tooltip().endsWith("away"));
  ASSERT_NE(menu_action("Back"), nullptr);
  menu_action("Back")->trigger();
  EXPECT_EQ(sent(), "AWAY\r\n");
  // No away message in the settings (read as a blank): a reason all the same.
  settings().away_message.set(" ");
  menu_action("Away")->trigger();
  EXPECT_EQ(sent(), "AWAY :Away\r\n");
  menu_action("Back")->trigger();
  sent();
  // A network the server has not welcomed yet is not told.
  session().registered.store(0);
  menu_action("Away")->trigger();
  EXPECT_EQ(sent(), "");
  session().registered.store(1);
  menu_action("Back")->trigger();
  sent();

  // Quit asks first; No leaves everything as it was.
  const std::size_t quits_before = ui::quit_count();
  auto closed = [&] { return ui::quit_count() - quits_before; };
  set_message_box_answer(false);
  menu_action("Quit")->trigger();
  ui::process_posted();
  EXPECT_EQ(shown_message_boxes().size(), 1u);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(closed(), 0u);
  set_message_box_answer(true);
  menu_action("Quit")->trigger();
  ui::process_posted();
  EXPECT_EQ(shown_message_boxes().size(), 2u) << "asked more than once";
  const std::string quit = sent();
  EXPECT_EQ(quit.rfind("QUIT :", 0), 0u) << quit;
  EXPECT_EQ(closed(), 1u);
}

}  // namespace
