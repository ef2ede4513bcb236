#include "windows/ui/window_places.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "windows/ui/one_window.h"
#include "windows/ui/pm_internal.h"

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

void show_behind(QWidget* window) { pm::detail::show_behind(window); }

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

}  // namespace ui
