/*
 * Keeps track of which top-level windows are wholly hidden, from the X server's visibility events.
 * follow() registers a window once and asks for those events; the filter then adds its id to
 * covered_now or takes it out, and covered() reads that set. A window that leaves the set has its
 * scrollbacks told at once.
 */
#include "windows/ui/covered_windows.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <unordered_set>

#include "windows/ui/scrollback_view.h"

namespace covered_windows {
namespace {

std::unordered_set<xcb_window_t> followed;
std::unordered_set<xcb_window_t> covered_now;

xcb_connection_t* connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Tells the scrollbacks of a window that came back into sight.
void uncovered(xcb_window_t id) {
  QWidget* top = QWidget::find(WId(id));
  if (!top) return;
  for (ScrollbackView* view : top->findChildren<ScrollbackView*>()) view->uncovered();
}

class Filter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event another client sent, so it is masked off before the type is
    // compared.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    const auto* v = static_cast<const xcb_visibility_notify_event_t*>(message);
    if (!followed.count(v->window)) return false;
    if (v->state == XCB_VISIBILITY_FULLY_OBSCURED) {
      covered_now.insert(v->window);
    } else if (covered_now.erase(v->window) > 0) {
      uncovered(v->window);
    }
    return false;  // the toolkit sees it as before
  }
};

}  // namespace

void follow(QWidget* w) {
  QWidget* top = w ? w->window() : nullptr;
  // The filter casts to X11 structures, so nothing is installed on another platform and both sets
  // stay empty.
  if (!top || QGuiApplication::platformName() != "xcb") return;
  xcb_connection_t* c = connection();
  if (!c) return;
  static Filter* filter = nullptr;
  if (!filter) {
    filter = new Filter;
    qApp->installNativeEventFilter(filter);
  }
  const auto id = xcb_window_t(top->winId());
  if (!followed.insert(id).second) return;
  // The toolkit's own event mask stays; visibility changes are added.
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
  if (!attributes) return;
  // Setting a mask replaces this client's earlier one, so the new bit is added to the mask just
  // read.
  const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
  free(attributes);
  xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
}

bool covered(const QWidget* w) {
  if (covered_now.empty() || !w) return false;
  const QWidget* top = w->window();
  // internalWinId() is asked because winId() would create a native window merely to answer the
  // question.
  return top->internalWinId() != 0 && covered_now.count(xcb_window_t(top->internalWinId())) > 0;
}

}  // namespace covered_windows
