#pragma once
// The dialog tables, keyed by id: the chat windows and the product box. Plain data; the platform layer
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

// nullptr when there is no such id.
const Dialog* find_dialog(int id);

}  // namespace res
