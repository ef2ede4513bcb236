/*
 * Shows who is typing in a chat window and reports the person's own typing to the engine.
 * show_typing() finds the window and its strip, show_typists() limits how often the strip changes,
 * and apply() puts the text on screen. follow_typing() goes the other way, from the input line to
 * the conversation.
 */
#include "windows/ui/typing_strip.h"

#include <QLineEdit>

#include "core/client.h"
#include "present/formats.h"
#include "protocol/typing.h"
#include "windows/registry.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/text_codec.h"

TypingStrip::TypingStrip(ChatWindow* window) : QLabel(window), window_(window) {
  setObjectName("typing_strip");
  setTextFormat(Qt::PlainText);
  QFont small = font();
  small.setItalic(true);
  setFont(small);
  setForegroundRole(QPalette::PlaceholderText);
  pace_.setSingleShot(true);
  pace_.setInterval(pace_ms);
  connect(&pace_, &QTimer::timeout, this, [this] {
    // Nothing new came during the pace: the timer stays stopped, and the next change shows at
    // once.
    if (!waiting_) return;
    waiting_ = false;
    apply();
    pace_.start();
  });
  hide();
}

void TypingStrip::show_typists(const std::vector<std::string>& typists) {
  // A later text replaces one still waiting. Changes at 0, 50 and 100 ms show the first at once
  // and the third at 250 ms; the second is skipped.
  pending_ = decode_for_display(present::typing_text(typists));
  if (pace_.isActive()) {
    waiting_ = true;
    return;
  }
  apply();
  pace_.start();
}

void TypingStrip::apply() {
  // isHidden() tells the strip's own state; isVisible() would also be false while the whole window
  // is hidden.
  const bool was_shown = !isHidden();
  setText(pending_);
  setToolTip(pending_);
  const bool shown = !pending_.isEmpty();
  if (shown == was_shown) return;
  setVisible(shown);
  // The window takes the strip into its layout, or gives its room back.
  window_->lay_out();
}

TypingStrip* typing_strip_of(WindowId window) {
  ChatWindow* chat = ChatWindow::of(window);
  return chat ? chat->typing_strip() : nullptr;
}

void show_typing(const Conversation& conversation, const std::vector<std::string>& typists) {
  ChatWindow* window = ChatWindow::of(conversation.window.load());
  if (!window) return;
  // No strip is made just to say that nobody types.
  if (!window->typing_strip() && typists.empty()) return;
  window->typing_strip(true)->show_typists(typists);
}

void follow_typing(ChatWindow& window) {
  QLineEdit* input = window.input();
  const Conversation* rec = conversation_of_window(window.id());
  if (!rec) return;
  // By id and number: the window may outlive its network.
  const std::uint32_t session_id = rec->session.id(), number = rec->number;
  // textEdited fires for the person's edits, not for text set by the program.
  QObject::connect(input, &QLineEdit::textEdited, input, [session_id, number](const QString& text) {
    Session* session = client().session_by_id(session_id);
    Conversation* typed_in = session ? session->conversations.at(number) : nullptr;
    if (typed_in) typing_input_changed(*typed_in, encode_typed(text));
  });
}
