#pragma once
// The dialog and menu tables, keyed by id: the chat windows, the product
// box, and every menu. Plain data; the platform layer
// builds real windows and menus from them.
#include <string>
#include <vector>

namespace res {

enum class Kind { ListBox, Entry, DefaultButton, HiddenDefaultButton, Label, Bitmap };

struct Control {
  Kind kind;
  int id;
  std::string text;  // label, button text ("~" marks the mnemonic)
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

}  // namespace res
