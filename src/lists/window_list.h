#pragma once
// The Window List's lines come from the window registry and the DCC
// dialogs; the list is refilled whenever one of them opens or closes.
#include <string>
#include <vector>

#include "windows/pm.h"

struct ListedWindow {
  std::string name;  // "DCC - " and the nickname for a DCC dialog
  pm::HWND hwnd = 0;
};

// The open DCC dialogs, in the order they were opened. The DCC registry
// sets this; while it is unset no DCC dialog is listed.
extern std::vector<ListedWindow> (*dcc_dialog_windows)();

// Refills the Window List in window `dlg`: the general window as "Zolvo",
// the open chat windows in the order their records were created, then the
// DCC dialogs. Each line carries the handle of the window it names.
void add_tasklst_items(pm::HWND dlg);

// For the DCC registry when a dialog opens or closes: refills the Window
// List while it is open. User-interface thread.
void window_list_changed();
