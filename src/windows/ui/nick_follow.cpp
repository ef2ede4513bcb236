#include "windows/ui/nick_follow.h"

#include <string_view>

#include "common/text.h"
#include "core/client.h"
#include "resources/ids.h"
#include "windows/completion.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/chat_windows.h"

namespace {

// A channel window shows the change where the channel's membership (its
// names reply, joins, parts, quits, renames and speakers, as nick
// completion keeps them) names the person. The rename itself reaches that
// record first, since the reader posts it ahead of this change, so the
// person is looked up under either name. Two lookups, never a read of the
// scrollback, which may hold thousands of lines.
bool present(const nick_corr* rec, const std::string& old_nick, const std::string& new_nick) {
  completion::Book& book = rec->session.members;
  return completion::is_member(book, rec->name, new_nick) ||
         completion::is_member(book, rec->name, old_nick);
}

// Shows the line unless the window's last line is already it (the parser
// shows it in the top window).
void show_once(nick_corr* rec, const std::string& line) {
  const pm::HWND list = pm::window_from_id(rec->hwnd.load(), ids::ctl_scrollback);
  const pm::MRESULT count = pm::send(list, pm::LM_QUERYITEMCOUNT);
  if (count > 0) {
    pm::Msg last{pm::LM_QUERYITEMTEXT, count - 1, 0, {}};
    pm::send(list, last);
    if (last.text + "\n" == line) return;
  }
  print_user_msg(1, rec, line);
}

// Moves the open private window of `from` to the record of `to`; answers
// the record that has the window afterwards.
nick_corr* move_private_window(nick_corr* from, const std::string& to) {
  nick_corr* target = from->session.windows.find(to);
  if (target == from) return from;  // only the case changed
  if (target && target->hwnd.load() != 0) return from;  // both open: leave them
  if (!target) target = from->session.windows.add(to);
  target->width.store(from->width.load());
  target->line_count.store(from->line_count.load());
  target->stop_scroll.store(from->stop_scroll.load());
  target->unseen.store(from->unseen.load());
  target->dcc_chat.set(from->dcc_chat.take());
  const pm::HWND hwnd = from->hwnd.load();
  target->hwnd.store(hwnd);
  from->hwnd.store(0);
  from->line_count.store(0);
  target->title_suffix = from->title_suffix;
  pm::set_window_text(hwnd, chat_title(target, target->title_suffix));
  if (TaskLstDlg != 0 && hwndChatDlg != 0)
    pm::send(hwndChatDlg, ids::msg_refresh_window_list, ids::nick_remove, 0);
  return target;
}

}  // namespace

void apply_nick_change(Session& session, const std::string& old_new) {
  std::string_view rest = old_new;
  const std::string old_nick(text::next_word(rest));
  const std::string new_nick(text::next_word(rest));
  if (old_nick.empty() || new_nick.empty()) return;
  const std::string line =
      text::format("*** %s changed nickname to %s ***\n", old_nick.c_str(), new_nick.c_str());

  nick_corr* priv = session.windows.find(old_nick);
  if (priv && !priv->name.empty() && !priv->is_channel() && priv->hwnd.load() != 0)
    show_once(move_private_window(priv, new_nick), line);

  for (nick_corr* r = session.windows.head(); r; r = r->next.load())
    if (r->is_channel() && r->hwnd.load() != 0 && present(r, old_nick, new_nick))
      show_once(r, line);
}
