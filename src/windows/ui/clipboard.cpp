#include "windows/ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>

#include "common/text.h"
#include "protocol/transforms.h"
#include "windows/registry.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/message_boxes.h"
#include "windows/ui/paste_queue.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/text_codec.h"

namespace {

constexpr std::size_t line_limit = 512;
constexpr int copy_limit = 5000;

}  // namespace

namespace {

std::string clipboard_text() { return encode_typed(QGuiApplication::clipboard()->text()); }

}  // namespace

void copy_to_clip(const std::string& text) { QGuiApplication::clipboard()->setText(decode_for_display(text)); }

void copy_from_clip(std::string& buffer) {
  std::string clip = clipboard_text();
  if (clip.empty()) return;
  buffer = text::cut(clip, line_limit);
  strip_mirc(buffer);
}

std::string selected_lines_text(WindowId chat) {
  std::string copied;
  ChatWindow* window = ChatWindow::of(chat);
  if (!window) return copied;
  // The lines as they stand, those still on their way to the view too.
  window->lines()->flush();
  const QItemSelectionModel* selection = window->scrollback()->selectionModel();
  int counter = 0;
  for (int at = 0; at < window->lines()->count(); ++at) {
    if (!selection->isRowSelected(at, QModelIndex())) continue;
    const std::string line = text::cut(window->lines()->item(at)->text, line_limit);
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

void copy_selected_lines(WindowId chat) {
  const std::string copied = selected_lines_text(chat);
  if (!copied.empty()) copy_to_clip(copied);
  if (ChatWindow* window = ChatWindow::of(chat)) window->scrollback()->clearSelection();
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
bool confirmed_paste(WindowId chat, std::size_t count) {
  const Conversation* rec = conversation_of_window(chat);
  const std::string where = rec && !rec->name.empty() ? rec->name : "this window";
  const std::string question =
      text::format("Send %zu %s to %s?", count, count == 1 ? "line" : "lines", where.c_str());
  return ui::ask(nullptr, question, "Paste");
}

}  // namespace

void paste_to_input(WindowId chat) {
  ChatWindow* window = ChatWindow::of(chat);
  if (!window) return;
  const std::string clip = clipboard_text();
  std::vector<std::string> lines = clean_lines(clip);
  if (lines.empty()) return;
  QLineEdit* input = window->input();
  lines.front().insert(0, encode_typed(input->text()));
  if (lines.size() == 1) {
    input->setText(decode_for_display(lines.front()));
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
  // The box may have outlived the window.
  window = ChatWindow::of(chat);
  if (!window) return;
  window->input()->setText(decode_for_display(unfinished));
  queue_pasted_lines(chat, std::move(lines));
}
