#include "windows/ui/typing_strip.h"

#include <QLineEdit>

#include "core/client.h"
#include "present/formats.h"
#include "protocol/typing.h"
#include "resources/ids.h"
#include "windows/registry.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/text_codec.h"

namespace {

constexpr const char* strip_name = "typing_strip";

QWidget* window_widget(pm::HWND window) { return pm::widget_of(window); }

// The window takes the strip into its layout, or gives its room back.
void lay_out_again(pm::HWND window) {
  if (QWidget* w = window_widget(window)) layout_chat_window(window, w->width(), w->height());
}

}  // namespace

TypingStrip::TypingStrip(pm::HWND window) : QLabel(window_widget(window)), window_(window) {
  setObjectName(strip_name);
  setTextFormat(Qt::PlainText);
  QFont small = font();
  small.setItalic(true);
  setFont(small);
  setForegroundRole(QPalette::PlaceholderText);
  pace_.setSingleShot(true);
  pace_.setInterval(pace_ms);
  connect(&pace_, &QTimer::timeout, this, [this] {
    if (!waiting_) return;
    waiting_ = false;
    apply();
    pace_.start();
  });
  hide();
}

void TypingStrip::show_typists(const std::vector<std::string>& typists) {
  pending_ = decode_for_display(present::typing_text(typists));
  if (pace_.isActive()) {
    waiting_ = true;
    return;
  }
  apply();
  pace_.start();
}

void TypingStrip::apply() {
  const bool was_shown = !isHidden();
  setText(pending_);
  setToolTip(pending_);
  const bool shown = !pending_.isEmpty();
  if (shown == was_shown) return;
  setVisible(shown);
  lay_out_again(window_);
}

TypingStrip* typing_strip_of(pm::HWND window) {
  QWidget* w = window_widget(window);
  return w ? w->findChild<TypingStrip*>(strip_name, Qt::FindDirectChildrenOnly) : nullptr;
}

int typing_strip_height(pm::HWND window) {
  const TypingStrip* strip = typing_strip_of(window);
  return strip && !strip->isHidden() ? strip->sizeHint().height() : 0;
}

void place_typing_strip(pm::HWND window, int x, int y, int width) {
  TypingStrip* strip = typing_strip_of(window);
  QWidget* w = window_widget(window);
  if (!strip || !w || strip->isHidden()) return;
  const int height = strip->sizeHint().height();
  strip->setGeometry(x, w->height() - y - height, std::max(width, 0), height);
}

void show_typing(const Conversation& conversation, const std::vector<std::string>& typists) {
  const pm::HWND window = conversation.window.load();
  if (window == 0 || !window_widget(window)) return;
  TypingStrip* strip = typing_strip_of(window);
  if (!strip) {
    if (typists.empty()) return;
    strip = new TypingStrip(window);
  }
  strip->show_typists(typists);
}

void follow_typing(pm::HWND window) {
  auto* input = qobject_cast<QLineEdit*>(pm::widget_of(pm::window_from_id(window, ids::ctl_input)));
  const Conversation* rec = conversation_of_window(window);
  if (!input || !rec) return;
  // By id and number: the window may outlive its network.
  const std::uint32_t session_id = rec->session.id(), number = rec->number;
  QObject::connect(input, &QLineEdit::textEdited, input, [session_id, number](const QString& text) {
    Session* session = client().session_by_id(session_id);
    Conversation* typed_in = session ? session->conversations.at(number) : nullptr;
    if (typed_in) typing_input_changed(*typed_in, encode_typed(text));
  });
}
