#include "config/hooks.h"

#include <atomic>

// Logging lives in logging.cpp, the language filter in filter.cpp, scripts
// and aliases in rexx.cpp, the sound player in sound.cpp. DCC sends are not
// built yet; until they are, this keeps its callers' calls in place and
// does nothing.
void auto_dcc_send(const std::string&, const std::string&) {}

namespace {
std::atomic<int> char_width{6};
}
int avg_char_width() { return char_width.load(); }
void set_avg_char_width(int pixels) { char_width.store(pixels > 0 ? pixels : 6); }
