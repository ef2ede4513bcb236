#pragma once
// The Window List's lines come from the window registry and the DCC
// dialogs; the list is refilled whenever one of them opens or closes.
#include <string>
#include <vector>

#include "core/front_end.h"

class Session;

struct WindowListLine {
  std::string name;
  WindowId window;
};

// The general window as "Zolvo", the open chat windows in the order their
// records were created (with the unseen mark while unseen), then the DCC
// dialogs in the order they were opened; names cut and filtered as shown.
std::vector<WindowListLine> window_list_lines(const Session& session);
// Every network's lines, grouped by network. With more than one network
// open, each group starts with its general window named after the network
// ("Zolvo - name") and the group's other lines are indented.
std::vector<WindowListLine> window_list_lines(const std::vector<Session*>& sessions);
