#include "windows/ui/clipboard.h"

#include "common/text.h"
#include "protocol/transforms.h"
#include "resources/ids.h"
#include "windows/registry.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/paste_queue.h"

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

namespace {

bool ends_with_line_break(const std::string& text) {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

// The clipboard's lines without their colour codes; empty lines left out.
std::vector<std::string> clean_lines(const std::string& clip) {
  std::vector<std::string> lines;
  for (std::string& line : pasted_lines(clip)) {
    strip_mirc(line);
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// A paste of more than one line is sent only when the person says so, one
// rule whatever the count: a paste meant for the input line must not leave
// by surprise. Yes answers Enter.
bool confirmed_paste(pm::HWND chat, std::size_t count) {
  const Conversation* rec = conversation_of_window(chat);
  const std::string where = rec && !rec->name.empty() ? rec->name : "this window";
  const std::string question =
      text::format("Send %zu %s to %s?", count, count == 1 ? "line" : "lines", where.c_str());
  return pm::message_box(chat, question, "Paste", 0,
                         pm::MB_YESNO | pm::MB_ICONQUESTION | pm::MB_MOVEABLE) == pm::MBID_YES;
}

}  // namespace

void paste_to_input(pm::HWND chat) {
  const std::string clip = pm::query_clipboard_text();
  std::vector<std::string> lines = clean_lines(clip);
  if (lines.empty()) return;
  const pm::HWND input = pm::window_from_id(chat, ids::ctl_input);
  lines.front().insert(0, pm::query_window_text(input));
  if (lines.size() == 1) {
    pm::set_window_text(input, lines.front());
    return;
  }
  // Several lines: each ended by a line feed is its own message, in order,
  // sent as text whatever it starts with. A last line without one is
  // unfinished and waits in the input line. A window with nowhere to send
  // them says so once.
  if (!conversation_of_window(chat)) {
    send_typed_line(chat, "not sent");
    return;
  }
  std::string unfinished;
  if (!ends_with_line_break(clip)) {
    unfinished = std::move(lines.back());
    lines.pop_back();
  }
  if (!confirmed_paste(chat, lines.size())) return;
  pm::set_window_text(input, unfinished);
  queue_pasted_lines(chat, std::move(lines));
}
