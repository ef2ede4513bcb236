#include "windows/registry.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/sockets.h"
#include "resources/ids.h"
#include "windows/completion.h"

nick_corr* nick_corr_temp = nullptr;
pm::Swp swp{0, 0, 400, 50};
pm::WindowProc chat_window_proc = nullptr;
void (*place_new_chat_window)(pm::HWND hwnd) = nullptr;
std::atomic<pm::HWND> hwndFrame{0};
std::atomic<pm::HWND> hwndChatDlg{0};
std::atomic<pm::HWND> TaskLstDlg{0};

namespace {
// The input line takes a pasted paragraph whole; what does not fit one
// protocol line is sent as several.
constexpr int input_limit = 1 << 20;

// Looked-up names are cut like stored ones, so a long name finds its record.
std::string_view as_stored(std::string_view name) { return name.substr(0, text::name_cap); }

// The index key: the stored name with every letter as text::iequals folds it.
std::string folded(std::string_view name) {
  std::string key(as_stored(name));
  for (char& c : key) c = text::lower(c);
  return key;
}
}  // namespace

nick_corr::nick_corr(std::string_view n) : name(text::cut(n, text::name_cap)) {}

nick_corr* WindowRecords::find(std::string_view name) const {
  const std::string key = folded(name);
  std::shared_lock lock(mutex_);
  const auto found = by_name_.find(key);
  return found == by_name_.end() ? nullptr : found->second;
}

nick_corr* WindowRecords::add(std::string_view name) {
  std::string key = folded(name);
  std::unique_lock lock(mutex_);
  if (const auto found = by_name_.find(key); found != by_name_.end()) return found->second;
  auto rec = std::make_unique<nick_corr>(name);
  nick_corr* added = rec.get();
  owned_.push_back(std::move(rec));
  by_name_.emplace(std::move(key), added);
  // Fully built before it becomes visible to threads walking the list.
  if (tail_) tail_->next.store(added);
  else head_.store(added);
  tail_ = added;
  return added;
}

nick_corr* find_nick_corr(std::string_view name) { return session().windows.find(name); }

nick_corr* WindowRecords::of_window(pm::HWND hwnd) const {
  for (nick_corr* r = head(); r; r = r->next.load())
    if (r->hwnd.load() == hwnd) return r;
  return nullptr;
}

nick_corr* find_hwnd_corr(pm::HWND hwnd) { return session().windows.of_window(hwnd); }

nick_corr* find_whowin_corr(pm::HWND hwnd) {
  for (nick_corr* r = session().windows.head(); r; r = r->next.load())
    if (r->who_hwnd.load() == hwnd || r->chanopt_hwnd.load() == hwnd) return r;
  return nullptr;
}

nick_corr* add_nick_corr(std::string_view name) { return session().windows.add(name); }

void request_remote_window(std::string_view name) {
  nick_corr* rec = add_nick_corr(name);
  if (rec->hwnd.load() != 0 || rec->window_pending.exchange(1) != 0) return;
  pm::post(hwndFrame, ids::msg_open_window, ids::open_for_remote, 0, std::string(name));
}

void follow_nick_change(std::string_view old_nick, std::string_view new_nick) {
  if (old_nick.empty() || new_nick.empty()) return;
  pm::post(hwndFrame, ids::msg_nick_changed, 0, 0,
           std::string(old_nick) + " " + std::string(new_nick));
}

int width_rule(int cx, int previous) {
  if (cx <= 70) return previous;
  int a = avg_char_width();
  if (a <= 0) a = 6;
  int b = pm::query_sys_value(pm::SysValue::CxSizeBorder);
  return (cx - 20 - 2 * b) / a;
}

int read_position(const char* key) {
  std::string value;
  if (!read_ini(key, value)) return 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  int got = std::sscanf(value.c_str(), "%i %i %i %i", &x, &y, &cx, &cy);
  // Like a scanf into the shared record: fields not read keep their value.
  if (got >= 1) swp.x = x;
  if (got >= 2) swp.y = y;
  if (got >= 3) swp.cx = cx;
  if (got >= 4) swp.cy = cy;
  return 1;
}

void refresh_window_list() {
  if (TaskLstDlg != 0 && hwndChatDlg != 0)
    pm::send(hwndChatDlg, ids::msg_refresh_window_list, ids::nick_remove, 0);
}

std::string chat_title(const nick_corr* rec, std::string_view suffix) {
  std::string title;
  if (!suffix.empty())
    title = text::format("%s - %s", rec ? rec->name.c_str() : "", std::string(suffix).c_str());
  else if (rec && !rec->is_channel())
    title = text::format("%s - Private Chat", rec->name.c_str());
  else if (rec)
    title = rec->name;
  if (rec && rec->unseen.load()) title.insert(0, unseen_marker);
  title = text::cut(title, 512);
  if (filter.load() == 1) filter_inbound(title);
  return title;
}

int create_chat_win(std::string_view name, Opener by) {
  nick_corr* rec = find_nick_corr(name);
  if (!rec) rec = add_nick_corr(name);
  nick_corr_temp = rec;
  const bool person = by == Opener::person;

  if (pm::HWND open = rec->hwnd.load()) {
    if (person) pm::set_window_pos(open, {}, pm::SWP_RESTORE | pm::SWP_ZORDER | pm::SWP_ACTIVATE);
    return 0;
  }

  pm::HWND hwnd = pm::load_dialog(hwndFrame, chat_window_proc, ids::dlg_chat);
  rec->hwnd.store(hwnd);
  rec->unseen.store(person ? 0 : 1);

  const unsigned show = person ? pm::SWP_SHOW | pm::SWP_ACTIVATE | pm::SWP_ZORDER : pm::SWP_SHOW;
  const bool placed = read_position(rec->is_channel() ? "channel_window" : "private_window");
  if (placed) {
    pm::set_window_pos(hwnd, swp, pm::SWP_SIZE | pm::SWP_MOVE);
  } else if (place_new_chat_window) {
    place_new_chat_window(hwnd);
  }
  pm::set_window_text(hwnd, chat_title(rec));
  pm::send(pm::window_from_id(hwnd, ids::ctl_input), pm::EM_SETTEXTLIMIT, input_limit);
  pm::set_window_pos(hwnd, {}, show);

  // The width comes from the window as placed.
  int cx = pm::query_window_pos(hwnd).cx;
  int w = width_rule(cx, rec->width.load());
  if (cx > 70 && (w % 2) != 0) w -= 1;
  rec->width.store(w);
  rec->stop_scroll.store(0);
  refresh_window_list();
  return 1;
}

void win_dismissed(pm::HWND hwnd) {
  if (nick_corr* rec = find_hwnd_corr(hwnd)) {
    if (rec->is_channel() && session().reader_id.load() != 0)
      write_to_server(0, rec, "/PART " + rec->name);
    if (pm::HWND who = rec->who_hwnd.load()) pm::destroy_window(who);
    if (pm::HWND opt = rec->chanopt_hwnd.load()) pm::destroy_window(opt);
    rec->hwnd.store(0);
    rec->who_hwnd.store(0);
    rec->chanopt_hwnd.store(0);
    rec->line_count.store(0);
    completion::forget_channel(rec->name);
    // The chat's worker closes its own socket; shutting it down wakes the
    // worker's receive, which a close from here would leave blocked.
    if (int sock = rec->dcc_sock.exchange(0)) net::shutdown_socket(sock);
  }
  refresh_window_list();
}

namespace {

// The entry of a "Who is here" list whose first word (an entry is a
// nickname, or a WHO line that starts with one) is `nick`, ignoring case;
// LIT_NONE when there is none. Never a prefix match: "bob" is not "bobby".
pm::MRESULT find_listed_nick(pm::HWND list, const std::string& nick) {
  if (nick.empty()) return pm::LIT_NONE;
  const pm::MRESULT count = pm::send(list, pm::LM_QUERYITEMCOUNT);
  for (pm::MRESULT at = 0; at < count; ++at) {
    pm::Msg query{pm::LM_QUERYITEMTEXT, at, 0, {}};
    pm::send(list, query);
    std::string_view item = query.text;
    if (text::iequals(text::next_word(item), nick)) return at;
  }
  return pm::LIT_NONE;
}

}  // namespace

void delete_add_nick(nick_corr* rec, int action, std::string_view textv) {
  std::string_view rest = textv;
  std::string first(text::next_word(rest));
  std::string second(text::next_word(rest));

  // Nick completion keeps its own record of who is in each channel.
  switch (action) {
    case ids::nick_add:
      if (rec) completion::joined(rec->name, first);
      break;
    case ids::nick_remove:
      completion::left(rec ? std::string_view(rec->name) : std::string_view(), first);
      break;
    case ids::nick_rename:
      completion::renamed(first, second);
      break;
    default:
      break;
  }

  auto update = [&](nick_corr* r) {
    pm::HWND who = r->who_hwnd.load();
    if (who == 0) return;
    pm::HWND list = pm::window_from_id(who, ids::ctl_list);
    pm::MRESULT at = find_listed_nick(list, first);
    switch (action) {
      case ids::nick_add:
        if (at == pm::LIT_NONE) pm::send(list, pm::LM_INSERTITEM, 0, 0, first);
        break;
      case ids::nick_rename:
        if (at != pm::LIT_NONE) {
          pm::send(list, pm::LM_DELETEITEM, at);
          pm::send(list, pm::LM_INSERTITEM, at, 0, second);
        }
        break;
      case ids::nick_remove:
        if (at != pm::LIT_NONE) pm::send(list, pm::LM_DELETEITEM, at);
        break;
      default:
        break;
    }
  };

  if (rec) {
    update(rec);
    return;
  }
  for (nick_corr* r = session().windows.head(); r; r = r->next.load()) update(r);
}


