#pragma once
// Raising the next open chat window (Ctrl+x, Ctrl+Tab, the window list).
#include "windows/pm.h"

// Raises the open chat window whose record follows the given window's in
// the registry, or the general window after the last one. Repeated use
// visits the open windows in the order their records were first created.
void display_next_window(pm::HWND hwnd);
