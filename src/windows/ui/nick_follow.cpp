#include "windows/ui/nick_follow.h"

#include <string_view>

#include "common/text.h"
#include "core/client.h"
#include "windows/completion.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/chat_windows.h"

namespace {

// Moves the open private window of `from` to the record of `to`; answers
// the record that has the window afterwards.
Conversation* move_private_window(Conversation* from, const std::string& to) {
  Conversation* target = from->session.conversations.find(to);
  if (target == from) return from;  // only the case changed
  if (target && target->window.load() != 0) return from;  // both open: leave them
  if (!target) target = from->session.conversations.add(to);
  target->width.store(from->width.load());
  target->unseen.store(from->unseen.load());
  target->dcc_chat.set(from->dcc_chat.take());
  const WindowId window = from->window.load();
  target->window.store(window);
  from->window.store(0);
  target->title_suffix = from->title_suffix;
  if (ChatWindow* chat = ChatWindow::of(window)) chat->set_title(chat_title(target, target->title_suffix));
  refresh_open_window_list();
  return target;
}

}  // namespace

void apply_nick_change(Session& session, const std::string& old_new) {
  std::string_view rest = old_new;
  const std::string old_nick(text::next_word(rest));
  const std::string new_nick(text::next_word(rest));
  if (old_nick.empty() || new_nick.empty()) return;
  // The engine has shown the change in the windows where the person was;
  // the private window takes the new name.
  Conversation* priv = session.conversations.find(old_nick);
  if (priv && !priv->name.empty() && !priv->is_channel() && priv->window.load() != 0)
    move_private_window(priv, new_nick);
}
