#pragma once
// The windows the fuzz targets meet: the general window, two channel
// windows, a private window. Two builds implement this: fuzz_session.cpp
// with the recording front end (no toolkit, the fast one), and
// fuzz_windows.cpp with the real windows on the offscreen platform, the
// first channel's "Who is here" list, the channel list and the URL list.
// Set up once; put back after every input so that one input cannot change
// what the next one meets.
#include <functional>
#include <string>
#include <vector>

struct Conversation;

#include "config/settings.h"
#include "core/client.h"
#include "protocol/ignore.h"
#include "protocol/numerics.h"

namespace fuzz {

// Names of the chat windows kept open besides the general window.
inline const std::vector<std::string> window_names = {"#chan", "#zolvo", "bob"};
// The user's nickname while fuzzing.
inline constexpr const char* own_nick = "me";

// Creates the application object, the windows and a private working folder
// without settings. Call once, from LLVMFuzzerInitialize.
void set_up(int* argc, char*** argv);

// Delivers what the input posted, then reopens or reattaches the windows it
// closed, empties the lists and resets the settings it may have changed.
void restore();

Conversation* window(const std::string& name);

// What an input may change in the session and the settings, as the next
// input must meet it.
inline void reset_settings() {
  session().nick.set(own_nick);
  session().wanted_nick.set(own_nick);
  session().registered.store(1);
  settings().kick_rejoin.store(0);
  settings().swedish.store(0);
  // Each input meets a fresh flood control that a burst of five requests
  // trips, so both the answers and the refusals are reached.
  settings().ctcp_flood_count.store(3);
  settings().ctcp_flood_interval.store(10);
  settings().ctcp_flood_pause.store(60);
  session().ctcp_count.store(0);
  session().ctcp_stopped_at.store(0);
  session().last_ctcp_time.store(0);
  clear_channel_search(session());
  session().dcc_local_addr.store(0);
  clear_ignore_list(session().ignore_list);
  // Offers and CTCP requests are parsed, not only shown.
  settings().dcc_receive.store(1);
  settings().dcc_chat.store(1);
}
  // "" is the general window

// Called after restore() gave the fuzzing a new session (the records of
// the names inputs made grew too many), to attach what the target keeps.
void on_new_session(std::function<void()> attach);

}  // namespace fuzz
