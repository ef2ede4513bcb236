#include "windows/ui/clipboard.h"

#include "common/text.h"
#include "protocol/transforms.h"
#include "resources/ids.h"

namespace {

constexpr std::size_t line_limit = 512;
constexpr int copy_limit = 5000;

}  // namespace

void copy_to_clip(const std::string& text) { pm::set_clipboard_text(text); }

void copy_from_clip(std::string& buffer) {
  std::string clip = pm::query_clipboard_text();
  if (clip.empty()) return;
  buffer = text::cut(clip, line_limit);
  strip_mirc(buffer);
}

std::string selected_lines_text(pm::HWND chat) {
  const pm::HWND list = pm::window_from_id(chat, ids::ctl_scrollback);
  std::string copied;
  if (list == 0) return copied;
  int counter = 0;
  for (pm::MPARAM at = pm::send(list, pm::LM_QUERYSELECTION, pm::LIT_FIRST);
       at >= 0; at = pm::send(list, pm::LM_QUERYSELECTION, at)) {
    pm::Msg query{pm::LM_QUERYITEMTEXT, at, 0, {}};
    pm::send(list, query);
    const std::string line = text::cut(query.text, line_limit);
    const int n = int(line.size());
    counter += n;
    if (n != 0 && counter < copy_limit) {
      counter += n;
      copied += line;
      copied += ' ';
    }
  }
  return copied;
}

void copy_selected_lines(pm::HWND chat) {
  const std::string copied = selected_lines_text(chat);
  if (!copied.empty()) copy_to_clip(copied);
  pm::send(pm::window_from_id(chat, ids::ctl_scrollback), pm::LM_SELECTITEM, pm::LIT_NONE, 0);
}

void paste_to_input(pm::HWND chat) {
  std::string pasted;
  copy_from_clip(pasted);
  if (pasted.empty()) return;
  const pm::HWND input = pm::window_from_id(chat, ids::ctl_input);
  std::string line = text::cut(pm::query_window_text(input), line_limit);
  line += pasted;
  pm::set_window_text(input, text::cut(line, line_limit));
}
