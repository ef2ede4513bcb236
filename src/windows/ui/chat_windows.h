#pragma once
// The user interface's side of the chat windows: making one for a record,
// its width in characters, saved positions, and the "Who is here" lists
// that follow channel membership. The windows themselves are held by
// ui_windows() (ui_windows.h).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/front_end.h"
#include "windows/ui/ui_windows.h"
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

// The saved "x y cx cy" position under `key`; nothing when the settings
// file has no such key. Fields the value lacks are `base`'s.
std::optional<ui::Place> read_position(const char* key, ui::Place base = {0, 0, 400, 50});

// Someone joined, left or changed in rec's channel (nullptr: in any of the
// network's channels): its "Who is here" list reads the model again.
void refresh_who_is_here(Session& session, Conversation* rec);

// An open Window List lists the windows again (names, unread marks).
void refresh_open_window_list();

// The addresses seen in this run, the newest last, at most this many; any
// thread adds one, which reaches an open URL List too.
constexpr std::size_t collected_address_limit = 200;
void collect_address(std::string address);
// Opens the URL List, or brings it up, holding the addresses collected.
WindowId open_url_list(const std::function<WindowId()>& make);
void forget_collected_addresses();  // a fresh start, for tests
// "Channel List", with the network's name while several are connected.
std::string channel_list_title(Session& session);
