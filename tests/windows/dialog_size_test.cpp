// Dialogs and message boxes take their size from the real font: the whole
// title, every label and every button show, at the desktop's font and at
// one half again as large.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include <memory>

#include "config/ui/connection_dialog.h"
#include "config/ui/fonts.h"
#include "config/ui/setup_dialog.h"
#include "core/client.h"
#include "dcc/ui/dcc_dialogs.h"
#include "lists/ui/channel_list_window.h"
#include "support/ui_fixture.h"
#include "windows/ui/message_boxes.h"
#include "windows/ui/product_box.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/entry_dialog.h"

namespace {

class DialogTexts : public UiFixture {};

class DialogSizeTest : public UiFixture, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    original_ = QApplication::font();
    QFont f = original_;
    f.setPointSizeF(original_.pointSizeF() * GetParam());
    QApplication::setFont(f);
  }
  void TearDown() override {
    QApplication::setFont(original_);
    UiFixture::TearDown();
  }
  // Room a title needs at least: its text in bold, an icon and three
  // buttons of about a line height each, and margins.
  static int title_room(const QString& title) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    return fm.horizontalAdvance(title) + 5 * fm.height();
  }
  static void expect_whole(QWidget* top) {
    top->show();
    QApplication::processEvents();
    SCOPED_TRACE(top->windowTitle().toStdString());
    EXPECT_GE(top->width(), title_room(top->windowTitle()));
    for (QWidget* w : top->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
      SCOPED_TRACE(w->property("text").toString().toStdString());
      EXPECT_GE(w->width(), w->minimumSizeHint().width());
      EXPECT_GE(w->height(), w->minimumSizeHint().height());
      const QRect inside(w->mapTo(top, QPoint(0, 0)), w->size());
      EXPECT_TRUE(top->rect().contains(inside));
    }
  }
  QFont original_;
};

// The dialogs written as Qt classes, fresh (the entry dialog with its
// longest prompt).
std::vector<std::unique_ptr<QDialog>> form_dialogs() {
  std::vector<std::unique_ptr<QDialog>> made;
  made.push_back(std::make_unique<EntryDialog>("Enter Channel name"));
  made.push_back(std::make_unique<ConnectionDialog>(ConnectionTarget{}));
  made.push_back(std::make_unique<SetupDialog>());
  made.push_back(std::make_unique<Setup2Dialog>());
  made.push_back(std::make_unique<ColorsDialog>());
  made.push_back(std::make_unique<ChannelSearchDialog>());
  made.push_back(std::make_unique<DccFileDialog>(client().session()));
  made.push_back(std::make_unique<DccStatusDialog>(DccStatusDialog::Direction::receive));
  made.push_back(std::make_unique<ProductBox>());
  return made;
}

TEST_P(DialogSizeTest, EveryFormDialogShowsItsTitleLabelsAndButtonsWhole) {
  for (const std::unique_ptr<QDialog>& dialog : form_dialogs()) expect_whole(dialog.get());
}

// One spelling across the dialogs: "OK", never "Ok"; a range with one dash.
TEST_F(DialogTexts, ButtonsSayOKAndRangesTakeOneDash) {
  const auto expect_spelt = [](const std::string& text) {
    EXPECT_NE(text, "Ok");
    EXPECT_NE(text, "~Ok");
    EXPECT_NE(text, "&Ok");
    EXPECT_EQ(text.find("--"), std::string::npos) << text;
  };
  for (const std::unique_ptr<QDialog>& dialog : form_dialogs()) {
    SCOPED_TRACE(dialog->windowTitle().toStdString());
    for (QWidget* w : dialog->findChildren<QWidget*>())
      if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))
        expect_spelt(w->property("text").toString().toStdString());
  }
}

TEST_P(DialogSizeTest, MessageBoxesShowTheirWholeTitle) {
  for (const char* title : {"Exit Zolvo Program", "Disconnect from Server", "Zolvo Message"}) {
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText("Are you sure?");
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    ui::fit_message_box(box);
    expect_whole(&box);
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, DialogSizeTest, ::testing::Values(1.0, 1.5),
                         [](const auto& info) { return info.param == 1.0 ? "Default" : "Larger"; });

}  // namespace
