#pragma once
// The front end of the program as shown on the screen: each call of the
// engine becomes the window messages of the platform layer, posted to the
// window it concerns, or sent at once on the user-interface thread.
#include <cstdint>
#include <memory>

#include "core/front_end.h"
#include "windows/pm.h"

class Session;

std::unique_ptr<FrontEnd> make_qt_front_end();

// Installs the Qt front end into the client unless it has it already.
void use_qt_front_end();

// The desktop notifications of the Qt front end; nullptr under another one.
// User-interface thread.
class Notifier;
Notifier* desktop_notifier();
// Replaces it (a test's own bus).
void use_desktop_notifier(std::unique_ptr<Notifier> notifier);

// The main frame shows a line that waited for its window (show_when_open).
void show_waiting_line(std::uint64_t number);
// What messages posted between threads carry instead of addresses: a
// network by its id, a chat window's record by its network's id and its
// number there. Unpacked on the user-interface thread, a network replaced
// since the message was posted gives nullptr.
pm::MPARAM record_param(const Conversation& rec);
Conversation* record_of_param(pm::MPARAM param);
Session* network_of_param(pm::MPARAM param);
