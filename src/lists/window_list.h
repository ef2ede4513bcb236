#pragma once
// The Window List's lines come from the window registry and the DCC
// dialogs; the list is refilled whenever one of them opens or closes.
#include <string>
#include <vector>

#include "windows/pm.h"

// Refills the Window List in window `dlg`: the general window as "Zolvo",
// the open chat windows in the order their records were created, then the
// DCC dialogs (the DCC registry, in the order they were opened). Each line
// carries the handle of the window it names.
void add_tasklst_items(pm::HWND dlg);
