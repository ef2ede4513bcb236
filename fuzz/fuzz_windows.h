#pragma once
// The real windows for the fuzz targets, on the offscreen platform: a
// hidden main frame, the general window, two channel windows (the first
// with its "Who is here" list), a private window, and the channel list and
// URL list the output path feeds. Set up once; put back after every input
// so that one input cannot change what the next one meets.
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

}  // namespace fuzz
