#pragma once
// A fixture with the real windows on the offscreen platform: a hidden main
// frame and the general window at the head of the registry
// (support/session_fixture.h for the working folder).
#include <functional>
#include <string>
#include <vector>

#include "support/session_fixture.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/chat_windows.h"

class UiFixture : public SessionFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  void run_queued() override { ui::process_posted(); }
  // Delivers everything posted so far, then the scrollback of rec's window.
  std::vector<std::string> lines(Conversation* rec) override;
  // The toolkit's event loop and the platform layer's deliveries, as
  // wait_until of support/irc_peer.h runs them.
  bool wait_until(const std::function<bool()>& pred, double seconds = 10) override;
};

// The lines of a chat window's scrollback, oldest first (none when it is
// not a chat window).
std::vector<std::string> scrollback_lines(WindowId window);

// A top-level window's title, as bytes; sets it.
std::string title_of(WindowId window);
void set_title_of(WindowId window, const std::string& title);
// The system clipboard's text, as bytes; sets it.
std::string clipboard_text();
void set_clipboard(const std::string& text);

// Closes every chat window and the main frame and empties the registry.
void close_all_windows();

// Message boxes shown during a test (texts), answered with `answer`.
std::vector<std::string>& shown_message_boxes();
void set_message_box_answer(bool yes);
