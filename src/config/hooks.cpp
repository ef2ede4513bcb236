#include "config/hooks.h"

#include <atomic>

// Logging lives in logging.cpp, the language filter in filter.cpp, scripts
// and aliases in rexx.cpp, the sound player in sound.cpp, DCC sends in
// dcc/transfer.cpp.

namespace {
std::atomic<int> char_width{6};
}
int avg_char_width() { return char_width.load(); }
void set_avg_char_width(int pixels) { char_width.store(pixels > 0 ? pixels : 6); }
