#pragma once
// The user interface's side of the chat windows: making one for a record,
// its width in characters, saved positions, and the "Who is here" lists
// that follow channel membership. Also the handles of the windows the
// front end reports to (0 while closed).
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "core/front_end.h"
#include "windows/pm.h"
#include "windows/ui/chat_windows.h"

struct Conversation;

// Makes rec's chat window (rec->window is 0), placed, titled and shown as
// `by` asks, and stores its handle and width in rec.
pm::HWND make_chat_window(Conversation& rec, Opener by);

// The input line of a chat or general window; nullptr for none.
class QWidget;
QWidget* input_line_of(WindowId chat);

// Names a chat or general window's scrollback and input line after what
// it talks with, for screen readers, and lets them hear its new lines.
void follow_for_screen_readers(pm::HWND window);

// Characters per line for a window cx pixels wide; `previous` when cx <= 70.
int width_rule(int cx, int previous);

// The shared position record that every read of a saved position fills.
extern pm::Swp swp;
// Reads a saved "x y cx cy" position into swp; 1 when the key was present.
int read_position(const char* key);

// Someone joined, left or changed in rec's channel (nullptr: in any of the
// network's channels): its "Who is here" list reads the model again.
void refresh_who_is_here(Session& session, Conversation* rec);

// Hooks the windows fill in: the window procedure of chat windows, and
// the placing of a new chat window that has no saved position.
extern pm::WindowProc chat_window_proc;
extern void (*place_new_chat_window)(pm::HWND hwnd, bool in_front);

// The windows the front end posts to. Worker threads read these.
extern std::atomic<pm::HWND> hwndFrame;    // the main frame
extern std::atomic<pm::HWND> hwndChatDlg;  // the general window
extern std::atomic<pm::HWND> TaskLstDlg;   // Window List
extern std::atomic<pm::HWND> AddressDlg;   // URL List

// The addresses seen in this run, the newest last, at most this many; any
// thread adds one, which reaches an open URL List too.
constexpr std::size_t collected_address_limit = 200;
void collect_address(std::string address);
// Opens the URL List, or brings it up, holding the addresses collected.
pm::HWND open_url_list(const std::function<pm::HWND()>& make);
void forget_collected_addresses();  // a fresh start, for tests
extern std::atomic<pm::HWND> hwndListDlg;  // Channel List
// The network whose channels the Channel List shows.
extern std::atomic<Session*> listed_network;
// "Channel List", with the network's name while several are connected.
std::string channel_list_title(Session& session);
extern std::atomic<int> chan_sort;
