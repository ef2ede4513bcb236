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

struct nick_corr;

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

nick_corr* window(const std::string& name);  // "" is the general window

// Called after restore() gave the fuzzing a new session (the records of
// the names inputs made grew too many), to attach what the target keeps.
void on_new_session(std::function<void()> attach);

}  // namespace fuzz
