#pragma once
// The strip between a chat window's scrollback and its input line that
// says who is typing there ("alice is typing…"): shown while someone is,
// gone when nobody is. It never becomes a line of the scrollback.
#include <QLabel>
#include <QTimer>
#include <string>
#include <vector>

#include "core/front_end.h"

class ChatWindow;
struct Conversation;

class TypingStrip : public QLabel {
 public:
  // The strip changes at most this often, however fast the names do: a
  // flood of typing notices repaints it a few times a second at most.
  static constexpr int pace_ms = 250;

  explicit TypingStrip(ChatWindow* window);
  // Who types now; shown at once, or at the end of the running pace.
  void show_typists(const std::vector<std::string>& typists);
  // What the strip shows, or will show at the end of the pace.
  QString said() const { return pending_; }

 private:
  void apply();
  ChatWindow* window_;
  QTimer pace_;
  QString pending_;
  bool waiting_ = false;
};

// The strip of a chat window; nullptr before anyone typed there.
TypingStrip* typing_strip_of(WindowId window);

// User-interface thread: who types in `conversation` changed.
void show_typing(const Conversation& conversation, const std::vector<std::string>& typists);
// The input line of the chat window tells the engine what the person
// types, for their own typing notices.
void follow_typing(ChatWindow& window);
