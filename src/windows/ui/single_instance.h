#pragma once
// One program per settings folder, at start-up: a start that finds the
// program running on its folder hands over its irc:// address and ends;
// otherwise this program listens for later starts (core/handover.h says
// where and how). User-interface thread.
#include <functional>
#include <string>

#include "core/handover.h"

namespace single_instance {

// Before the application object: hands `address` (empty: none) to the
// program running on the working folder. Returns the exit code when this
// start is done (handed over, or refused), -1 to start as usual, with
// `claim` locked so that no other start decides at the same time.
int hand_over_or_claim(handover::Claim& claim, const std::string& address);

// Once the windows exist: listens at the claim's socket for later starts
// and lets them look. What a request does is `take` (the usual:
// connecting or joining, and bringing the window forward).
void serve(handover::Claim& claim,
           std::function<void(const handover::Request&)> take = handover::take_request);

// Stops listening and removes the socket file (at the program's end).
void stop();

}  // namespace single_instance
