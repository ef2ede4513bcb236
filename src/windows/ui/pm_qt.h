#pragma once
// The toolkit side of the platform layer, for user-interface code and tests.
#include <QWidget>
#include <functional>

class QMessageBox;

#include "windows/pm.h"

namespace pm {

// Creates the delivery path; call once the application object exists.
void initialize();

// The widget behind a handle (nullptr when gone). User-interface thread.
QWidget* widget_of(HWND hwnd);
HWND handle_of(const QWidget* widget);

// A hidden top-level window with a procedure (the main frame).
HWND create_hidden_window(WindowProc proc, const std::string& title);

// A list box whose items live in a model of the caller's: every list-box
// message sent or posted to it goes to `handler`, which answers it.
void set_list_handler(HWND list, std::function<MRESULT(Msg&)> handler);

// Gives a top-level Qt window of the program's own a handle, so that the
// window records, saved positions and focus can name it as they name the
// other windows. Messages sent or posted to the handle go to `handler`
// when there is one (lines that must keep their order with other posted
// messages); WM_CLOSE then closes the window. destroy_window deletes it,
// and so does anything else that deletes it, ending the handle.
HWND adopt_window(QWidget* window, std::function<MRESULT(Msg&)> handler = {});

// A pop-up menu from the tables whose choice goes to `chosen` rather than
// to a window procedure.
void popup_menu(QWidget* owner, int menu_id, QPoint at, std::function<void(int)> chosen);

// The text of every item of a list box, in order (tests, copying).
std::vector<std::string> list_items(HWND list);

// Widens a message box so that its whole title shows (also for tests).
void fit_message_box(QMessageBox& box);

// The width a top-level window needs to show `title` whole beside the
// window manager's buttons, from the real font's metrics.
int title_width(const QString& title);
// Keeps a top-level window of the program's own at least as wide as its
// title needs, now and whenever the title changes.
void fit_to_title(QWidget* window);

// Posted messages still waiting for delivery (benchmarks).
std::size_t queued_messages();

// The item ids of the last pop-up menu in menu order, submenus flattened
// in place and separators as ids::ctl_menu_separator (tests).
std::vector<int> last_popup_items();

}  // namespace pm
