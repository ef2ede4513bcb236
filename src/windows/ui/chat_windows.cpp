/*
 * Makes chat windows for conversation records and feeds the lists opened beside them. A new
 * window's id goes into its record first; then it is docked or placed, titled and shown, and only
 * then measured, since the line width depends on the final size. Collected addresses sit in one
 * deque behind a lock, which also covers handing them to an open URL list. The remaining functions
 * refresh lists or answer from the records and window ids as they stand at the call.
 */
#include "windows/ui/chat_windows.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "lists/ui/task_list.h"
#include "lists/ui/who_is_here.h"
#include "windows/completion.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/accessibility.h"
#include "windows/ui/one_window.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/window_places.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/typing_strip.h"
#include "windows/ui/window_keys.h"

namespace {
std::mutex addresses_lock;
std::deque<std::string>& addresses() {
  static std::deque<std::string> seen;
  return seen;
}
}  // namespace

void collect_address(std::string address) {
  std::lock_guard lock(addresses_lock);
  addresses().push_back(address);
  // One address is added per call, so dropping one is enough: the 201st pushes out the first. The
  // flag goes along with the post so that the open list can stay in step.
  const bool dropped = addresses().size() > collected_address_limit;
  if (dropped) addresses().pop_front();
  // Under the lock, so that a list opening meanwhile gets it once. The open
  // list holds what the collection holds.
  if (const WindowId list = ui_windows().url_list.load()) {
    post_url(list, std::move(address), dropped);
  }
}

// `make` runs with the lock held, so it must not collect or forget addresses itself: the mutex is
// not recursive. The id is stored only once the list is filled; when `make` answers 0 nothing is
// stored and a later call tries again.
WindowId open_url_list(const std::function<WindowId()>& make) {
  std::lock_guard lock(addresses_lock);
  WindowId url = ui_windows().url_list.load();
  if (url != 0) return url;
  url = make();
  if (url == 0) return 0;
  for (const std::string& address : addresses())
    add_url(url, address);
  ui_windows().url_list.store(url);
  return url;
}

void forget_collected_addresses() {
  std::lock_guard lock(addresses_lock);
  addresses().clear();
}

namespace {
// The width of a window's sizing border, as the width rule counts it.
constexpr int size_border = 4;
}  // namespace

// With cx 520 and 6-pixel characters this gives (520 - 20 - 8) / 6 = 82. A character width of zero
// or less counts as 6, which also avoids dividing by zero.
int width_rule(int cx, int previous) {
  if (cx <= 70) return previous;
  int a = avg_char_width();
  if (a <= 0) a = 6;
  const int b = size_border;
  return (cx - 20 - 2 * b) / a;
}

std::optional<ui::Place> read_position(const char* key, ui::Place base) {
  const std::optional<std::string> found = settings_file()->find(key);
  if (!found) return std::nullopt;
  int x = 0, y = 0, cx = 0, cy = 0;
  // %i also takes hexadecimal and octal, so "010" reads as 8. A value of "30 40" sets x and y
  // only; one that starts with no number still returns `base`, not nothing.
  const int got = std::sscanf(found->c_str(), "%i %i %i %i", &x, &y, &cx, &cy);
  if (got >= 1) base.x = x;
  if (got >= 2) base.y = y;
  if (got >= 3) base.cx = cx;
  if (got >= 4) base.cy = cy;
  return base;
}

WindowId make_chat_window(Conversation& rec, Opener by) {
  const bool person = by == Opener::person;
  auto* window = new ChatWindow(ChatWindow::Kind::chat);
  const WindowId id = window->id();
  rec.window.store(id);
  if (one_window::enabled()) one_window::dock(window, rec.session, person);

  if (const auto saved = read_position(rec.is_channel() ? "channel_window" : "private_window"))
    ui::put(window, *saved);
  else if (const auto place_new = ui_windows().place_new_chat_window)
    place_new(id, person);
  window->set_title(chat_title(&rec));
  follow_typing(*window);
  // Opened by the person, it comes forward with the keyboard; opened by
  // someone else, it waits behind the window the person types in.
  if (person)
    ui::bring_forward(window);
  else if (!one_window::docks(window))
    ui::show_behind(window);

  // The width comes from the window as placed.
  const int cx = ui::place_of(window).cx;
  // Rounded down to an even count, 83 becoming 82. At 70 pixels or less the record's earlier width
  // stays as it was, odd or not.
  int w = width_rule(cx, rec.width.load());
  if (cx > 70 && (w % 2) != 0) w -= 1;
  rec.width.store(w);
  follow_for_screen_readers(*window);
  return id;
}

QWidget* input_line_of(WindowId chat) {
  ChatWindow* window = ChatWindow::of(chat);
  return window ? window->input() : nullptr;
}

void follow_for_screen_readers(ChatWindow& window) {
  add_window_keys(window);
  const WindowId id = window.id();
  // The callback keeps the id rather than the record and looks it up each time, so a record that
  // is gone gives an empty answer and a changed nickname is picked up.
  accessibility::follow_chat_window(&window, window.scrollback(), window.input(), [id] {
    const Conversation* rec = conversation_of_window(id);
    if (!rec) return accessibility::About{};
    const QByteArray own = QByteArray::fromStdString(rec->session.nick.get());
    if (rec->name.empty())
      return accessibility::About{decode_for_display(network_name(rec->session)), false, own};
    return accessibility::About{decode_for_display(rec->name), !rec->is_channel(), own};
  });
}


void refresh_open_window_list() {
  UiWindows& windows = ui_windows();
  const WindowId list = windows.window_list.load();
  if (list != 0 && windows.general_window.load() != 0 && windows.command_services.add_tasklst_items)
    windows.command_services.add_tasklst_items(list);
}

std::string channel_list_title(Session& session) {
  if (!client().several_networks_open()) return "Channel List";
  return "Channel List - " + network_name(session);
}

void refresh_who_is_here(Session& session, Conversation* rec) {
  if (rec) {
    who_is_here_changed(*rec);
    one_window::members_changed(*rec);
    return;
  }
  // Without a record the whole network is walked, skipping the lists and windows that are not
  // open.
  for (Conversation* r = session.conversations.head(); r; r = r->next.load()) {
    if (r->who_window.load() != 0) who_is_here_changed(*r);
    if (r->window.load() != 0) one_window::members_changed(*r);
  }
}
