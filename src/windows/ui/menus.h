#pragma once
// The menus of the chat windows and lists, built as Qt menus whose
// actions report the command chosen (a command number, command_ids.h).
#include <QPoint>
#include <functional>
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

namespace ui {

using Chosen = std::function<void(int command)>;

// Fills `menu` with menu `menu_id`; `checked` (a command, 0 for none) is
// shown checked.
void fill_menu(QMenu* menu, int menu_id, const Chosen& chosen, int checked = 0);
// Fills a window's menu bar with menu `menu_id`.
void fill_menu_bar(QMenuBar* bar, int menu_id, const Chosen& chosen);

// Pops menu `menu_id` up at `at` (screen) for `owner`; the choice goes to
// `chosen` after the menu has closed.
void popup_menu(QWidget* owner, int menu_id, QPoint at, Chosen chosen, int checked = 0);

// The commands of the last pop-up menu in menu order, submenus flattened
// in place and separators as ids::ctl_menu_separator (tests).
std::vector<int> last_popup_items();
// Whether the last pop-up menu shows `command` checked (tests).
bool last_popup_checks(int command);

}  // namespace ui
