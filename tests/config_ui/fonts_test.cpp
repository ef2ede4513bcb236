// Fonts and colours on the real windows: the colour dialog, the font
// dialog's effects, and reading both back at start-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <QFontInfo>
#include "windows/ui/chat_window.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"
#include <QTimer>
#include <QWidget>

#include "config/appearance.h"
#include "config/hooks.h"
#include "config/ui/fonts.h"
#include "config/ui/general_window.h"
#include "config/ui/setup_dialog.h"
#include "dialog_fixture.h"
#include "windows/ui/command_ids.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_thread.h"
#include "config/settings.h"

namespace {

// Drives the colour and font dialogs and then looks for each change in three places: the settings
// file, the settings in memory, and the palette or font of the open windows. Most tests write a
// settings file, open a window, act on a dialog and compare. The last test goes through the menu
// commands instead of building the dialogs itself. The fixture clears the font and colours before
// and after each test, since settings() is shared state, and it owns the colour dialog under test.
class FontsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    settings().font = FontRecord{};
    settings().foreground_colour = settings().background_colour = settings().frame_colour = 0;
  }
  // The hook goes first because the tests' lambdas capture locals by reference, and those are gone
  // by now. The dialog is destroyed before the base class takes down what it set up.
  void TearDown() override {
    set_font_dialog_hook(nullptr);
    settings().font = FontRecord{};
    settings().foreground_colour = settings().background_colour = settings().frame_colour = 0;
    colors_.reset();
    DialogTest::TearDown();
  }
  enum class Part { input, scrollback };
  // Gives null when the record's window is not a chat window. text_color() uses the result
  // unchecked, so it needs a record whose window is open.
  QWidget* control(Conversation* rec, Part part) {
    ChatWindow* chat = ChatWindow::of(rec->window.load());
    if (!chat) return nullptr;
    return part == Part::input ? static_cast<QWidget*>(chat->input()) : chat->scrollback();
  }
  QColor text_color(Conversation* rec) { return control(rec, Part::scrollback)->palette().color(QPalette::Text); }
  // A second call destroys the dialog of the first, so a reference from an earlier call must not
  // be kept.
  ColorsDialog& open_colors() {
    colors_ = std::make_unique<ColorsDialog>();
    colors_->show();
    return *colors_;
  }
  std::unique_ptr<ColorsDialog> colors_;
};

TEST_F(FontsTest, ApplyStoresTheChosenColoursAndRecoloursOpenWindows) {
  write_settings("nickname=me\n");
  Conversation* chan = open_window("#c");
  // Taken before any colour is set, so the "Default" check below does not depend on the platform's
  // theme.
  const QColor platform_text = text_color(chan);
  ColorsDialog& d = open_colors();
  // No colour set shows as an empty entry; every name is offered, sorted.
  EXPECT_EQ(text(d.foreground()), "");
  const std::vector<std::string> names = items(d.foreground());
  ASSERT_EQ(names.size(), 17u);
  EXPECT_EQ(names.front(), "Black");
  EXPECT_EQ(names.back(), "Yellow");
  EXPECT_EQ(d.apply_button()->text(), "Apply");

  type(d.foreground(), "Dark Blue");
  type(d.background(), "Pale Gray");
  type(d.frame(), "no such colour");  // changes nothing
  QTest::mouseClick(d.apply_button(), Qt::LeftButton);  // Apply: the dialog stays
  EXPECT_TRUE(d.isVisible());
  // The file holds colour numbers: Dark Blue is 9 and is drawn as (0, 0, 128), Pale Gray is 15 and
  // is drawn as (204, 204, 204). stored() matches the key letter for letter, so "backround_color"
  // must be spelled as the file has it.
  EXPECT_EQ(stored("foreground_color"), "9");
  EXPECT_EQ(stored("backround_color"), "15");
  // An unknown name writes no line at all, which differs from "Default", stored as 0.
  EXPECT_EQ(stored("frame_color"), "<absent>");
  EXPECT_EQ(settings().foreground_colour, 9);
  EXPECT_EQ(text_color(chan), QColor(0, 0, 128));
  EXPECT_EQ(text_color(general()), QColor(0, 0, 128));
  EXPECT_EQ(control(chan, Part::input)->palette().color(QPalette::Base), QColor(204, 204, 204));

  // "Default" stores 0 and gives the platform's colour back; Enter applies.
  type(d.foreground(), "Default");
  QTest::keyClick(d.foreground(), Qt::Key_Return);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(stored("foreground_color"), "0");
  EXPECT_EQ(settings().foreground_colour, 0);
  EXPECT_EQ(text_color(chan), platform_text);

  // A window opened later takes the colours too.
  Conversation* later = open_window("#later");
  // Only the foreground went back to "Default", so the background is still Pale Gray.
  EXPECT_EQ(control(later, Part::input)->palette().color(QPalette::Base), QColor(204, 204, 204));
}

TEST_F(FontsTest, TheDialogOpensWithTheCurrentColourNames) {
  settings().foreground_colour = 9;
  // Colour numbers may be negative: -2 shows as White, so a test for "above zero" would not tell
  // whether a colour is set.
  settings().background_colour = -2;
  settings().frame_colour = 7;  // not offered: matches no name
  ColorsDialog& d = open_colors();
  EXPECT_EQ(text(d.foreground()), "Dark Blue");
  EXPECT_EQ(text(d.background()), "White");
  EXPECT_EQ(text(d.frame()), "");
  std::vector<std::string> labels;
  // Only labels tied to a field count. The comparison also fixes the order in which they are
  // found.
  for (QLabel* label : d.findChildren<QLabel*>())
    if (label->buddy()) labels.push_back(label->text().toStdString());
  EXPECT_EQ(labels, (std::vector<std::string>{"Foreground:", "Background:", "Frame:"}));
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
}

TEST_F(FontsTest, ChoosingAFontAppliesItStoresItAndRecomputesWidths) {
  write_settings("nickname=me\n");
  Conversation* chan = open_window("#c");
  // A known width of 500 lets the line width be checked against width_rule(500, 0) below.
  ui::put(ui::window(chan->window.load()), {0, 0, 500, 300}, ui::Placing::size);
  const int width_before = chan->width.load();
  QFont big("DejaVu Sans Mono");
  big.setPointSizeF(20.5);  // the fraction is dropped
  // The hook answers in place of the font dialog: true means a font was chosen and left in f,
  // false means cancelled.
  set_font_dialog_hook([&big](QFont& f) {
    f = big;
    return true;
  });
  change_font(chan->window.load());
  EXPECT_EQ(stored("default_font"), "20.DejaVu Sans Mono.");
  // Measured at 20 points, the size that was stored, since 20.5 could give another average.
  QFont twenty = big;
  twenty.setPointSize(20);
  const int avg = real_avg_char_width(twenty);
  EXPECT_EQ(stored("AvgCharWidth"), std::to_string(avg));
  EXPECT_EQ(avg_char_width(), avg);
  EXPECT_EQ(control(chan, Part::scrollback)->font().pointSize(), 20);
  EXPECT_EQ(control(general(), Part::input)->font().pointSize(), 20);
  EXPECT_EQ(chan->width.load(), width_rule(500, 0));
  // The window is as wide as before but the characters are larger, so fewer fit on a line.
  EXPECT_LT(chan->width.load(), width_before);

  // Cancelling changes nothing.
  set_font_dialog_hook([](QFont&) { return false; });
  // Rewriting the file removes the font line, so "<absent>" below proves that cancelling wrote
  // nothing, while memory keeps 20 points.
  write_settings("nickname=me\n");
  change_font(chan->window.load());
  EXPECT_EQ(stored("default_font"), "<absent>");
  EXPECT_EQ(fixed_to_points(settings().font.fxPointSize), 20);
}

TEST_F(FontsTest, StartUpReadsTheFontAndColoursAndMeasuresTheRealFont) {
  // The stored width of 3 is too small for this font, so a result above 3 shows that it was
  // measured.
  write_settings("default_font=14.DejaVu Sans Mono.\nAvgCharWidth=3\nforeground_color=2\n");
  load_appearance();
  EXPECT_EQ(settings().font.szFacename, "DejaVu Sans Mono");
  EXPECT_EQ(fixed_to_points(settings().font.fxPointSize), 14);
  EXPECT_EQ(settings().foreground_colour, 2);
  EXPECT_EQ(settings().background_colour, 0);
  // The line width follows the font as drawn, not a stored guess.
  EXPECT_EQ(avg_char_width(), real_avg_char_width(current_font()));
  EXPECT_GT(avg_char_width(), 3);
  Conversation* chan = open_window("#c");
  EXPECT_EQ(text_color(chan), QColor(255, 0, 0));
  EXPECT_EQ(control(chan, Part::scrollback)->font().pointSize(), 14);
}

}  // namespace

namespace {

// The general window's menu commands reach the dialogs: Setup and Setup 2
// open modeless, a new one each time; Colors and Font run modal.
TEST_F(FontsTest, MenuCommandsOpenTheDialogs) {
  install_config_dialogs();
  write_settings("nickname=me\n");
  const WindowId general_hwnd = general()->window.load();
  // Hidden dialogs are skipped, so one that was dismissed but not yet destroyed does not count.
  const auto open_dialogs = [] {
    std::vector<QDialog*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (qobject_cast<SetupDialog*>(w) || qobject_cast<Setup2Dialog*>(w)))
        open.push_back(qobject_cast<QDialog*>(w));
    return open;
  };
  chat_command(general_hwnd, ids::cmd_setup);
  ASSERT_EQ(open_dialogs().size(), 1u);
  // Becomes null when the dialog is destroyed, which tells deletion from mere hiding.
  QPointer<QDialog> first = open_dialogs().front();
  EXPECT_EQ(first->windowTitle(), "Setup Options");
  chat_command(general_hwnd, ids::cmd_setup);
  chat_command(general_hwnd, ids::cmd_setup2);
  EXPECT_EQ(open_dialogs().size(), 3u);
  // Escape dismisses a dialog, and it is gone.
  QTest::keyClick(first, Qt::Key_Escape);
  // No event loop is running here to carry out a deferred delete, so it is sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  // The loop runs over a copy of the list, so closing dialogs inside it is harmless.
  for (QDialog* d : open_dialogs()) {
    if (d->windowTitle() == "Setup 2") continue;
    EXPECT_EQ(d->windowTitle(), "Setup Options");
    d->reject();
  }
  ASSERT_EQ(open_dialogs().size(), 1u);
  EXPECT_EQ(open_dialogs().front()->windowTitle(), "Setup 2");
  open_dialogs().front()->reject();

  std::string seen;
  QTimer timer;
  timer.setSingleShot(true);
  // The colour dialog is modal, so the command below returns only once it is closed. The timer is
  // therefore started first and fires inside the dialog's own event loop, where it notes the title
  // and rejects.
  QObject::connect(&timer, &QTimer::timeout, [&seen] {
    auto* dlg = qobject_cast<ColorsDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    seen = dlg->windowTitle().toStdString();
    dlg->reject();
  });
  timer.start(20);
  chat_command(general_hwnd, ids::cmd_colors);
  EXPECT_EQ(seen, "Select Colors");

  bool asked = false;
  // The comma expression records the call and then returns false, so the font choice counts as
  // cancelled.
  set_font_dialog_hook([&asked](QFont&) { return asked = true, false; });
  chat_command(general_hwnd, ids::cmd_font);
  EXPECT_TRUE(asked);
}

}  // namespace
