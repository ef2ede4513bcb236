#include "windows/ui/chat_windows.h"

#include <QAbstractItemView>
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
#include "resources/ids.h"
#include "windows/completion.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/accessibility.h"
#include "windows/ui/one_window.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/typing_strip.h"
#include "windows/ui/window_keys.h"

pm::Swp swp{0, 0, 400, 50};
pm::WindowProc chat_window_proc = nullptr;
void (*place_new_chat_window)(pm::HWND hwnd, bool in_front) = nullptr;
std::atomic<pm::HWND> hwndFrame{0};
std::atomic<pm::HWND> hwndChatDlg{0};
std::atomic<pm::HWND> TaskLstDlg{0};
std::atomic<pm::HWND> AddressDlg{0};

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
  const bool dropped = addresses().size() > collected_address_limit;
  if (dropped) addresses().pop_front();
  // Under the lock, so that a list opening meanwhile gets it once. The open
  // list holds what the collection holds.
  if (const pm::HWND list = AddressDlg.load()) {
    post_url(list, std::move(address), dropped);
  }
}

pm::HWND open_url_list(const std::function<pm::HWND()>& make) {
  std::lock_guard lock(addresses_lock);
  pm::HWND url = AddressDlg.load();
  if (url != 0) return url;
  url = make();
  if (url == 0) return 0;
  for (const std::string& address : addresses())
    add_url(url, address);
  AddressDlg.store(url);
  return url;
}

void forget_collected_addresses() {
  std::lock_guard lock(addresses_lock);
  addresses().clear();
}
std::atomic<pm::HWND> hwndListDlg{0};
std::atomic<Session*> listed_network{nullptr};
std::atomic<int> chan_sort{1};

namespace {
// The input line takes a pasted paragraph whole; what does not fit one
// protocol line is sent as several.
constexpr int input_limit = 1 << 20;
}  // namespace

int width_rule(int cx, int previous) {
  if (cx <= 70) return previous;
  int a = avg_char_width();
  if (a <= 0) a = 6;
  int b = pm::query_sys_value(pm::SysValue::CxSizeBorder);
  return (cx - 20 - 2 * b) / a;
}

int read_position(const char* key) {
  const std::optional<std::string> found = settings_file()->find(key);
  if (!found) return 0;
  const std::string& value = *found;
  int x = 0, y = 0, cx = 0, cy = 0;
  int got = std::sscanf(value.c_str(), "%i %i %i %i", &x, &y, &cx, &cy);
  // Like a scanf into the shared record: fields not read keep their value.
  if (got >= 1) swp.x = x;
  if (got >= 2) swp.y = y;
  if (got >= 3) swp.cx = cx;
  if (got >= 4) swp.cy = cy;
  return 1;
}

pm::HWND make_chat_window(Conversation& rec, Opener by) {
  const bool person = by == Opener::person;
  pm::HWND hwnd = pm::load_dialog(hwndFrame, chat_window_proc, ids::dlg_chat);
  rec.window.store(hwnd);
  if (one_window::enabled()) one_window::dock(hwnd, rec.session, person);

  const unsigned show = person ? pm::SWP_SHOW | pm::SWP_ACTIVATE | pm::SWP_ZORDER : pm::SWP_SHOW;
  const bool placed = read_position(rec.is_channel() ? "channel_window" : "private_window");
  if (placed) {
    pm::set_window_pos(hwnd, swp, pm::SWP_SIZE | pm::SWP_MOVE);
  } else if (place_new_chat_window) {
    place_new_chat_window(hwnd, person);
  }
  pm::set_window_text(hwnd, chat_title(&rec));
  pm::send(pm::window_from_id(hwnd, ids::ctl_input), pm::EM_SETTEXTLIMIT, input_limit);
  follow_typing(hwnd);
  pm::set_window_pos(hwnd, {}, show);

  // The width comes from the window as placed.
  int cx = pm::query_window_pos(hwnd).cx;
  int w = width_rule(cx, rec.width.load());
  if (cx > 70 && (w % 2) != 0) w -= 1;
  rec.width.store(w);
  follow_for_screen_readers(hwnd);
  return hwnd;
}

QWidget* input_line_of(WindowId chat) { return pm::widget_of(pm::window_from_id(chat, ids::ctl_input)); }

void follow_for_screen_readers(pm::HWND window) {
  add_window_keys(window);
  QWidget* widget = pm::widget_of(window);
  auto* scrollback = qobject_cast<QAbstractItemView*>(pm::widget_of(pm::window_from_id(window, ids::ctl_scrollback)));
  QWidget* input = pm::widget_of(pm::window_from_id(window, ids::ctl_input));
  accessibility::follow_chat_window(widget, scrollback, input, [window] {
    const Conversation* rec = conversation_of_window(window);
    if (!rec) return accessibility::About{};
    const QByteArray own = QByteArray::fromStdString(rec->session.nick.get());
    if (rec->name.empty())
      return accessibility::About{decode_for_display(network_name(rec->session)), false, own};
    return accessibility::About{decode_for_display(rec->name), !rec->is_channel(), own};
  });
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
  for (Conversation* r = session.conversations.head(); r; r = r->next.load()) {
    if (r->who_window.load() != 0) who_is_here_changed(*r);
    if (r->window.load() != 0) one_window::members_changed(*r);
  }
}
