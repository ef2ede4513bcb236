#pragma once
// The dialog, menu and string tables, keyed by id. Plain data; the platform
// layer builds real dialogs and menus from them.
#include <string>
#include <vector>

namespace res {

enum class Kind { ListBox, MultiListBox, Entry, Button, DefaultButton, HiddenDefaultButton,
                  CheckBox, ComboBox, Label, Bitmap,
                  // Layout only: a framed group with a title (text) up to its
                  // EndGroup, and the start of a further column.
                  Group, EndGroup, Column };

// Control flags.
enum : unsigned {
  SameRow = 0x1,  // sits on the row of the control before it
  Hidden = 0x2,   // created, never shown
};

struct Control {
  Kind kind;
  int id;
  std::string text;   // label, button text ("~" marks the mnemonic)
  unsigned flags = 0;
};

struct Dialog {
  int id;
  std::string title;
  int cx, cy;         // initial outer size in pixels
  bool manual_layout; // the window procedure places the controls itself
  std::vector<Control> controls;
  // Where the window opens, from the screen's lower-left corner; -1 lets
  // the desktop choose.
  int x = -1, y = -1;
};

struct MenuItem {
  int id;                       // 0 for a submenu, ids::ctl_menu_separator for a separator
  std::string text;
  std::vector<MenuItem> items;  // submenu items
};

struct Menu {
  int id;
  std::vector<MenuItem> items;
};

// nullptr when there is no such id.
const Dialog* find_dialog(int id);
const Menu* find_menu(int id);
// The string table; nullptr when there is no such id.
const std::string* find_string(int id);

}  // namespace res
