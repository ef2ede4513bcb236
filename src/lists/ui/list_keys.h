#pragma once
// The keys every list window answers, so that it works without a mouse:
// when it is shown its list takes the keyboard on its first line (or the
// line chosen before), Escape closes it, and the Menu key or Shift+F10
// opens the menu of the line with the keyboard.
#include <functional>

class QAbstractItemView;
class QWidget;

void give_list_keys(QWidget* window, QAbstractItemView* list, std::function<void()> menu_for_current);
