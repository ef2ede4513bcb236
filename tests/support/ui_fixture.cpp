/*
 * Builds the real windows around each test case and takes them down again, and reads their state
 * back as bytes for the assertions. Setup runs the session fixture first, because the general
 * window's record goes into the session renewed there. Message boxes go to a recorder whose texts
 * and answer are shared by the whole program, so setup resets both for each case. Queued work is
 * delivered before scrollback is read and before windows are closed.
 */
#include "ui_fixture.h"
#include "windows/ui/message_boxes.h"

#include <QApplication>
#include <QClipboard>

#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/ui/dcc_dialogs.h"
#include "windows/ui/command_ids.h"
#include "support/irc_peer.h"
#include "windows/output.h"
#include "windows/remote_windows.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/placement.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"

namespace {
std::vector<std::string> boxes;
bool box_answer = true;
// Stands in for the person at a message box: it keeps the text, ignores the flag and returns the
// preset answer at once, so no test waits on a box.
bool record_box(const std::string& text, bool) {
  boxes.push_back(text);
  return box_answer;
}
}  // namespace

std::vector<std::string>& shown_message_boxes() { return boxes; }
void set_message_box_answer(bool yes) { box_answer = yes; }

void UiFixture::SetUp() {
  SessionFixture::SetUp();
  boxes.clear();
  box_answer = true;
  ui::answer_boxes(record_box);
  // A chat offer is declined unless the test answers it.
  set_chat_offer_hook([](const std::string&) { return false; });
  set_avg_char_width(6);
  start_user_interface();
  ui_windows().place_new_chat_window = place_new_chat_window_ui;
  reset_cascade();
  auto* general = new ChatWindow(ChatWindow::Kind::general);
  ui_windows().general_window = general->id();
  ui::put(general, {0, 0, 560, 360});
  // The general window's record has an empty name and goes in before any other, as general() takes
  // the head of the list for it.
  Conversation* head = session().conversations.add("");
  head->window.store(ui_windows().general_window);
  head->width.store(width_rule(560, 80));
  follow_for_screen_readers(*general);
}

void close_all_windows() {
  ui::process_posted();
  // exchange(0) empties the record's window id before the window is discarded, so code that runs
  // during the discard finds no window there.
  for (Conversation* r = session().conversations.head(); r; r = r->next.load())
    if (WindowId w = r->window.exchange(0)) ui::discard(w);
  ui::discard(ui_windows().general_window);
  ui_windows().general_window = 0;
  // A window a case left open (one it let go of, a list window) is hidden,
  // so that it stands in no later case's way: new windows make room for
  // the title bars of shown ones.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) top->hide();
  // The records go with their session.
  client().renew_session();
}

void UiFixture::TearDown() {
  // The windows close while the hooks are still set, so a box or chat offer raised by closing
  // still gets the test's answer.
  close_all_windows();
  set_chat_offer_hook(nullptr);
  ui::answer_boxes(nullptr);
  SessionFixture::TearDown();
}

std::vector<std::string> UiFixture::lines(Conversation* rec) {
  ui::process_posted();
  return scrollback_lines(rec ? rec->window.load() : ui_windows().general_window.load());
}

std::vector<std::string> scrollback_lines(WindowId window) {
  std::vector<std::string> shown;
  // An id that is no chat window gives an empty list, the same result as a chat window without
  // lines.
  const ChatWindow* chat = ChatWindow::of(window);
  if (!chat) return shown;
  for (int i = 0; i < chat->lines()->count(); ++i) shown.push_back(chat->lines()->item(i)->text);
  return shown;
}

std::string title_of(WindowId window) {
  const QWidget* w = ui::window(window);
  return w ? encode_typed(w->windowTitle()) : std::string();
}

void set_title_of(WindowId window, const std::string& title) {
  if (QWidget* w = ui::window(window)) w->setWindowTitle(decode_for_display(title));
}

std::string clipboard_text() { return encode_typed(QGuiApplication::clipboard()->text()); }

void set_clipboard(const std::string& text) { QGuiApplication::clipboard()->setText(decode_for_display(text)); }

bool UiFixture::wait_until(const std::function<bool()>& pred, double seconds) {
  // The leading :: picks the free function; without it this member would call itself without end.
  return ::wait_until(pred, seconds);
}
