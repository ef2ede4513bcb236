#pragma once
// The front end of the program as shown on the screen: each call of the
// engine becomes a call on the user-interface thread, queued in order from
// other threads (ui_thread.h), or made at once there.
#include <cstdint>
#include <memory>

#include "core/front_end.h"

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
