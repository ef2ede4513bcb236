#pragma once
// The user interface's side of the chat windows: making one for a record,
// its width in characters, saved positions, and the "Who is here" lists
// that follow channel membership. Also the ids of the windows the front
// end reports to (0 while closed).
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "core/front_end.h"
#include "windows/ui/window_places.h"

class ChatWindow;
struct Conversation;

// Makes rec's chat window (rec->window is 0), placed, titled and shown as
// `by` asks, and stores its id and width in rec.
WindowId make_chat_window(Conversation& rec, Opener by);

// The input line of a chat or general window; nullptr for none.
class QWidget;
QWidget* input_line_of(WindowId chat);

// Names a chat or general window's scrollback and input line after what
// it talks with, for screen readers, and lets them hear its new lines;
// adds the keys that reach every part of it.
void follow_for_screen_readers(ChatWindow& window);

// Characters per line for a window cx pixels wide; `previous` when cx <= 70.
int width_rule(int cx, int previous);

// The shared position record that every read of a saved position fills.
extern ui::Place swp;
// Reads a saved "x y cx cy" position into swp; 1 when the key was present.
int read_position(const char* key);

// Someone joined, left or changed in rec's channel (nullptr: in any of the
// network's channels): its "Who is here" list reads the model again.
void refresh_who_is_here(Session& session, Conversation* rec);

// The placing of a new chat window that has no saved position (a hook
// the main frame fills in).
extern void (*place_new_chat_window)(WindowId window, bool in_front);

// The windows the front end posts to. Worker threads read these.
extern std::atomic<WindowId> hwndChatDlg;  // the general window
extern std::atomic<WindowId> TaskLstDlg;   // Window List
extern std::atomic<WindowId> AddressDlg;   // URL List

// An open Window List lists the windows again (names, unread marks).
void refresh_open_window_list();

// The addresses seen in this run, the newest last, at most this many; any
// thread adds one, which reaches an open URL List too.
constexpr std::size_t collected_address_limit = 200;
void collect_address(std::string address);
// Opens the URL List, or brings it up, holding the addresses collected.
WindowId open_url_list(const std::function<WindowId()>& make);
void forget_collected_addresses();  // a fresh start, for tests
extern std::atomic<WindowId> hwndListDlg;  // Channel List
// The network whose channels the Channel List shows.
extern std::atomic<Session*> listed_network;
// "Channel List", with the network's name while several are connected.
std::string channel_list_title(Session& session);
extern std::atomic<int> chan_sort;
