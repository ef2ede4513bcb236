#include "windows/ui/window_places.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QTimer>
#include <QScreen>
#include <algorithm>

#include "windows/ui/one_window.h"

namespace ui {

int screen_width() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 1024;
}

int screen_height() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 768;
}

Place place_of(const QWidget* window) {
  if (!window) return {};
  const QRect g = window->geometry();
  return {g.x(), screen_height() - g.y() - g.height(), g.width(), g.height()};
}

void put(QWidget* window, const Place& place, Placing what) {
  if (!window || one_window::docks(window)) return;
  QRect g = window->geometry();
  if (what != Placing::move) g.setSize(QSize(std::max(place.cx, 1), std::max(place.cy, 1)));
  if (what != Placing::size) g.moveTopLeft(QPoint(place.x, screen_height() - place.y - g.height()));
  window->setGeometry(g);
}

namespace {

// Where the platform ignores the request to show a window without
// activating it, the activation that comes anyway goes back to the window
// (and control) the person was in. The guard lasts a moment only, so that
// a later click on the new window is not bounced.
class GiveBackActivation : public QObject {
 public:
  GiveBackActivation(QWidget* window, QWidget* to, QWidget* focus)
      : QObject(window), to_(to), focus_(focus) {
    window->installEventFilter(this);
    QTimer::singleShot(500, this, [this] { deleteLater(); });
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* window = static_cast<QWidget*>(watched);
    if (e->type() != QEvent::ActivationChange || !window->isActiveWindow()) return false;
    QPointer<QWidget> to = to_, focus = focus_;
    deleteLater();
    if (!to || !to->isVisible()) return false;
    to->raise();
    to->activateWindow();
    if (focus) focus->setFocus(Qt::ActiveWindowFocusReason);
    return true;  // the window was never meant to be the active one
  }

 private:
  QPointer<QWidget> to_, focus_;
};

}  // namespace

void show_behind(QWidget* window) {
  if (!window || window->isVisible()) return;
  QWidget* active = QApplication::activeWindow();
  if (active && active != window) new GiveBackActivation(window, active, QApplication::focusWidget());
  window->setAttribute(Qt::WA_ShowWithoutActivating, true);
  window->show();
  window->setAttribute(Qt::WA_ShowWithoutActivating, false);
  if (active && active != window) active->raise();
}

void bring_forward(QWidget* window) {
  if (!window) return;
  if (one_window::docks(window)) {
    one_window::place(window, one_window::Bring::forward);
    return;
  }
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

void bring_back(QWidget* window) {
  if (!window) return;
  if (one_window::docks(window)) {
    one_window::place(window, one_window::Bring::back);
    return;
  }
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->raise();
}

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
