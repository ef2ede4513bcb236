// Posting window messages: each message becomes a call queued for the
// user-interface thread (ui_thread.h), delivered in order with every other.
#include "windows/ui/pm_internal.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/ui_thread.h"

namespace pm {

namespace detail {
void call_on_ui_thread(std::function<void()> call) { ui::call_later(std::move(call)); }
}  // namespace detail

void post(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2, std::string text) {
  if (hwnd == 0) return;
  const std::size_t bytes = text.size();
  ui::post(hwnd, [hwnd, m = Msg{msg, mp1, mp2, std::move(text)}]() mutable { detail::deliver(hwnd, m); },
           bytes);
}

void post_all(std::vector<Post>& posts) {
  for (Post& p : posts) post(p.window, p.msg.id, p.msg.mp1, p.msg.mp2, std::move(p.msg.text));
  posts.clear();
}

std::size_t queued_messages() { return ui::queued_calls(); }

void process_posted() { ui::process_posted(); }

}  // namespace pm
