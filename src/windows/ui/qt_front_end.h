#pragma once
// The front end of the program as shown on the screen: each call of the
// engine becomes the window messages of the platform layer, posted to the
// window it concerns, or sent at once on the user-interface thread.
#include <cstdint>
#include <memory>

#include "core/front_end.h"

std::unique_ptr<FrontEnd> make_qt_front_end();

// Installs the Qt front end into the client unless it has it already.
void use_qt_front_end();

// The main frame shows a line that waited for its window (show_when_open).
void show_waiting_line(std::uint64_t number);
