#pragma once
// Raising the next or previous open chat window (Ctrl+Tab, Ctrl+Shift+Tab,
// Ctrl+X without a selection, the window list).
#include "core/front_end.h"

// Raises the open chat window whose record follows the given window's in
// the registry, or the general window after the last one. Repeated use
// visits the open windows in the order their records were first created.
void display_next_window(WindowId window);

// The other way round: the window before, or the last one from the first.
void display_previous_window(WindowId window);
