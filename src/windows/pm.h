#pragma once
// The platform boundary of the Qt layer: windows, dialogs, controls,
// messages, timers, clipboard and message boxes, in plain C++, for the
// code in the ui/ folders (the engine reaches the screen through FrontEnd,
// core/front_end.h, and includes none of this). Its one implementation
// (windows/ui/pm_qt.cpp) is the only place that knows the toolkit. It sits
// outside ui/ because the resource tables (resources/) name its messages
// and styles, and tests and benchmarks read windows through it.
//
// Model: a window is an integer handle (0 = none, never reused in a run).
// Messages are numbers with two integer parameters and, where a message
// carries text, a string owned by the message. post() may be called from any
// thread; posted messages reach the user-interface thread in posting order.
// Everything else runs on the user-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pm {

using HWND = std::uint32_t;
using MPARAM = std::intptr_t;
using MRESULT = std::intptr_t;

constexpr HWND NULLHANDLE = 0;
constexpr HWND HWND_DESKTOP = 0;

// One message as a window procedure sees it. `text` is the message's own
// text (list items, titles, lines); a sent query may write its answer there.
struct Msg {
  std::uint32_t id = 0;
  MPARAM mp1 = 0;
  MPARAM mp2 = 0;
  std::string text;
};

using WindowProc = MRESULT (*)(HWND hwnd, Msg& msg);

// ---- standard messages ----------------------------------------------------
enum : std::uint32_t {
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0007,          // mp1 = cx, mp2 = cy (new outer size)
  WM_ACTIVATE = 0x000D,      // mp1 = 1 when the window became the active one
  WM_COMMAND = 0x0020,       // mp1 low 16 bits = command or control id
  WM_CLOSE = 0x0029,
  WM_QUIT = 0x002A,
  WM_TIMER = 0x0024,         // mp1 = timer id
  WM_MINIMIZE = 0x0046,      // the window is being minimised
  WM_INITDLG = 0x003B,
  WM_BUTTON2DOWN = 0x0074,   // mp1 = x, mp2 = y (screen)
  WM_BUTTON1DOWN = 0x0071,   // a left click on the window itself; mp1 = x, mp2 = y (screen)
  WM_CHAR = 0x007A,          // mp1 = key flags, mp2 = key code; see KC_*
  // list boxes (sent or posted to the list box's own handle)
  LM_QUERYITEMCOUNT = 0x0160,
  LM_INSERTITEM = 0x0161,    // mp1 = index, LIT_END or LIT_SORTASCENDING; text
  LM_SETTOPINDEX = 0x0162,   // mp1 = index (clamped)
  LM_DELETEITEM = 0x0163,    // mp1 = index
  LM_SELECTITEM = 0x0164,    // mp1 = index, mp2 = 1 select / 0 deselect
  LM_QUERYSELECTION = 0x0165,// mp1 = LIT_FIRST or previous index; answers index or LIT_NONE
  LM_SETITEMTEXT = 0x0166,   // mp1 = index; text
  LM_QUERYITEMTEXT = 0x0168, // mp1 = index; answer in text
  LM_SETITEMHANDLE = 0x0169, // mp1 = index, mp2 = handle
  LM_QUERYITEMHANDLE = 0x016A,
  LM_SEARCHSTRING = 0x016B,  // mp1 = LSS_*, mp2 = LIT_FIRST or start index; text
  LM_QUERYTOPINDEX = 0x016C,
  LM_DELETEALL = 0x016E,
  // A scrollback's new line at its end (mp2 = its look, below; text): the
  // scrollback drops its oldest lines past the number it keeps, and shows
  // the new one at the bottom unless scrolling is stopped or the person
  // reads back.
  LM_APPENDLINE = 0x016F,
  // entry fields
  EM_SETTEXTLIMIT = 0x0143,  // mp1 = characters
  // the program's own messages start here (resources/ids.h)
  WM_USER = 0x1000,
};

// list-box indices and answers
constexpr MPARAM LIT_END = -1;
constexpr MPARAM LIT_SORTASCENDING = -2;
constexpr MPARAM LIT_FIRST = -3;
constexpr MPARAM LIT_NONE = -1;
constexpr MPARAM LIT_ERROR = -3;
constexpr MPARAM LSS_PREFIX = 0x0002;
// A scrollback line's look, the second parameter of its LM_INSERTITEM or
// LM_APPENDLINE: bit 0 emphasises the line; bits 1-16 say how many leading
// bytes are the line's timestamp, past which its wrapped rows are
// indented; bits 17-32 and 33-48 where the nickname of the line's person
// starts and how long it is (0: nobody). Lines are far shorter than 64 KiB.
constexpr MPARAM LIF_EMPHASIS = 1;
constexpr MPARAM lif_stamp(std::size_t bytes) { return static_cast<MPARAM>(bytes & 0xFFFF) << 1; }
constexpr std::size_t lif_stamp_bytes(MPARAM mp2) { return static_cast<std::size_t>(mp2 >> 1) & 0xFFFF; }
constexpr MPARAM lif_speaker(std::size_t at, std::size_t bytes) {
  return static_cast<MPARAM>(at & 0xFFFF) << 17 | static_cast<MPARAM>(bytes & 0xFFFF) << 33;
}
constexpr std::size_t lif_speaker_at(MPARAM mp2) { return static_cast<std::size_t>(mp2 >> 17) & 0xFFFF; }
constexpr std::size_t lif_speaker_bytes(MPARAM mp2) { return static_cast<std::size_t>(mp2 >> 33) & 0xFFFF; }

// WM_CHAR flags and key codes
constexpr MPARAM KC_KEYUP = 0x0040;
constexpr MPARAM KC_CTRL = 0x0010;
constexpr MPARAM KC_SHIFT = 0x0008;
constexpr MPARAM KEY_CTRL_UP = 0x8DE0;
constexpr MPARAM KEY_CTRL_DOWN = 0x91E0;
constexpr MPARAM KEY_CTRL_INSERT = 0x92E0;
constexpr MPARAM KEY_INSERT = 0x52E0;
constexpr MPARAM KEY_UP = 0x48E0;
constexpr MPARAM KEY_DOWN = 0x50E0;
constexpr MPARAM KEY_PAGEUP = 0x49E0;
constexpr MPARAM KEY_PAGEDOWN = 0x51E0;
constexpr MPARAM KEY_F4 = 0x3E00;

// ---- any thread -------------------------------------------------------------

// Queues a message for hwnd. Text is moved into the message. Does nothing
// when hwnd is 0; a message for a window that is gone when it is delivered
// is dropped. A producer waits only while a large fixed amount of text is
// already queued, so nothing is lost and memory stays bounded.
void post(HWND hwnd, std::uint32_t msg, MPARAM mp1 = 0, MPARAM mp2 = 0,
          std::string text = {});

// Queues several messages as one step, in order (for instance the pieces
// of one line and their list-box bookkeeping).
struct Post {
  HWND window;
  Msg msg;
};
void post_all(std::vector<Post>& posts);

// The handle of the control `id` inside window `parent`, or 0.
HWND window_from_id(HWND parent, int id);

bool is_window(HWND hwnd);

void beep(int frequency_hz, int duration_ms);

// True on the thread that owns the windows.
bool on_ui_thread();

// The program's message box ("Zolvo Message", OK, error icon). On the
// user-interface thread it is shown at once; from any other thread it is
// handed to the user-interface thread.
void display_message(const std::string& text);

// Runs `call` on the user-interface thread after the messages being
// delivered now, from any thread (on the user-interface thread too: it is
// never run at once). What `call` holds travels under a lock of the
// platform layer's, never through the toolkit's event queue alone.
void call_later(std::function<void()> call);

// ---- user-interface thread only ----------------------------------------------

// Calls the window's procedure (or the control's handler) at once.
MRESULT send(HWND hwnd, Msg& msg);
MRESULT send(HWND hwnd, std::uint32_t msg, MPARAM mp1 = 0, MPARAM mp2 = 0,
             std::string text = {});

// Delivers every message posted so far (used by tests and at start-up).
void process_posted();

// Default handling for what a procedure does not handle itself.
MRESULT def_dlg_proc(HWND hwnd, Msg& msg);

// Dialogs from the tables in resources/, by template id.
HWND load_dialog(HWND owner, WindowProc proc, int template_id);       // modeless
void dismiss_dialog(HWND dlg, MRESULT result);
void destroy_window(HWND hwnd);

// The top-level window that is not a control: itself for a dialog, the
// dialog for a control.
HWND query_parent(HWND hwnd);
HWND query_focus();
// The topmost dialog holding the keyboard focus, readable from any thread.
HWND focus_window();

void set_window_text(HWND hwnd, const std::string& text);
std::string query_window_text(HWND hwnd);
void set_dlg_item_text(HWND dlg, int id, const std::string& text);
std::string query_dlg_item_text(HWND dlg, int id);

// Positions: x, y from the screen's lower-left corner, outer size cx, cy.
struct Swp {
  int x = 0, y = 0, cx = 0, cy = 0;
};
enum : unsigned {
  SWP_SIZE = 0x1,
  SWP_MOVE = 0x2,
  SWP_ZORDER = 0x4,
  SWP_SHOW = 0x8,
  SWP_HIDE = 0x10,
  SWP_ACTIVATE = 0x80,
  SWP_MINIMIZE = 0x400,
  SWP_RESTORE = 0x1000,
};
// SWP_SHOW without SWP_ACTIVATE shows a window behind the active one and
// leaves the keyboard focus where it is.
void set_window_pos(HWND hwnd, const Swp& pos, unsigned flags);
Swp query_window_pos(HWND hwnd);
// Moves a control inside its dialog (x, y from the dialog's lower left).
void set_control_pos(HWND dlg, int id, const Swp& pos);
Swp query_control_pos(HWND dlg, int id);

enum class SysValue { CxSizeBorder, CySizeBorder, CxScreen, CyScreen };
int query_sys_value(SysValue which);
// Where the shell would put a new program's window.
Swp query_task_size_pos();

// Menus by resource id. A menu bar goes on a dialog; a pop-up menu returns
// the chosen command (0 for none) and also delivers it as WM_COMMAND.
void load_menu_bar(HWND dlg, int menu_id);
void popup_menu(HWND owner, int menu_id, int x, int y, int checked_item);
bool menu_item_checked(HWND dlg, int item_id);

// Message boxes.
// MB_DEFBUTTON2: the second button (No) answers Enter; otherwise Yes does.
enum : unsigned { MB_OK = 0x0, MB_YESNO = 0x4, MB_ICONHAND = 0x40,
                  MB_ICONQUESTION = 0x20, MB_DEFBUTTON2 = 0x100, MB_MOVEABLE = 0x4000 };
enum : MRESULT { MBID_OK = 1, MBID_YES = 6, MBID_NO = 7 };
MRESULT message_box(HWND owner, const std::string& text,
                    const std::string& title, int id, unsigned style);

// Timers: WM_TIMER with the id reaches the window after each interval.
void start_timer(HWND hwnd, int id, int interval_ms);
void stop_timer(HWND hwnd, int id);

// Clipboard text (bytes).
void set_clipboard_text(const std::string& text);
std::string query_clipboard_text();

// Ends the message loop (posted WM_QUIT has the same effect).
int run_message_loop();

}  // namespace pm
