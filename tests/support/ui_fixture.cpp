#include "ui_fixture.h"
#include "windows/ui/message_boxes.h"

#include <QApplication>

#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/ui/dcc_dialogs.h"
#include "resources/ids.h"
#include "support/irc_peer.h"
#include "windows/output.h"
#include "windows/remote_windows.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/placement.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/chat_windows.h"

namespace {
std::vector<std::string> boxes;
bool box_answer = true;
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
  swp = {0, 0, 400, 50};
  set_avg_char_width(6);
  create_main_frame();
  chat_window_proc = MainChatProc;
  place_new_chat_window = place_new_chat_window_ui;
  reset_cascade();
  hwndChatDlg = pm::load_dialog(hwndFrame, MainChatProc, ids::dlg_general);
  pm::set_window_pos(hwndChatDlg, {0, 0, 560, 360}, pm::SWP_SIZE | pm::SWP_MOVE);
  Conversation* head = session().conversations.add("");
  head->window.store(hwndChatDlg);
  head->width.store(width_rule(560, 80));
  follow_for_screen_readers(hwndChatDlg);
}

void close_all_windows() {
  pm::process_posted();
  for (Conversation* r = session().conversations.head(); r; r = r->next.load())
    if (pm::HWND h = r->window.exchange(0)) pm::destroy_window(h);
  pm::destroy_window(hwndChatDlg);
  pm::destroy_window(hwndFrame);
  hwndFrame = hwndChatDlg = 0;
  // A window a case left open (one it let go of, a list window) is hidden,
  // so that it stands in no later case's way: new windows make room for
  // the title bars of shown ones.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) top->hide();
  // The records go with their session.
  client().renew_session();
}

void UiFixture::TearDown() {
  close_all_windows();
  set_chat_offer_hook(nullptr);
  ui::answer_boxes(nullptr);
  SessionFixture::TearDown();
}

std::vector<std::string> UiFixture::lines(Conversation* rec) {
  pm::process_posted();
  pm::HWND hwnd = rec ? rec->window.load() : hwndChatDlg.load();
  return pm::list_items(pm::window_from_id(hwnd, ids::ctl_scrollback));
}

bool UiFixture::wait_until(const std::function<bool()>& pred, double seconds) {
  return ::wait_until(pred, seconds);
}
