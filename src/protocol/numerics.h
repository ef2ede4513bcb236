#pragma once
// What the numeric replies need beyond the parser: resetting the session's
// channel-list search criteria (set by the search dialog, reset by the
// channel menus).
#include <atomic>

#include "common/shared_text.h"

class Session;

// Any name, any topic, 0 to 9999 users.
void clear_channel_search(Session& session);
