#include "windows/ui/title_fit.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>

namespace ui {

int title_width(const QString& title) {
  // Title bars usually draw in a bold face of about the application's
  // size; room for an icon and three buttons, each about a line high and
  // a half wide, comes on top.
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics fm(font);
  return fm.horizontalAdvance(title) + fm.height() * 6 + 24;
}

namespace {
// Follows a window's title changes with its least width.
class TitleFit : public QObject {
 public:
  explicit TitleFit(QWidget* window) : QObject(window) {
    window->installEventFilter(this);
    fit(window);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::WindowTitleChange || e->type() == QEvent::Show)
      fit(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  // Shown at the size its contents ask for, then widened where the title
  // needs more.
  static void fit(QWidget* window) {
    const int need = title_width(window->windowTitle());
    if (window->isVisible() && window->width() < need) window->resize(need, window->height());
  }
};
}  // namespace

void fit_to_title(QWidget* window) { new TitleFit(window); }

}  // namespace ui
