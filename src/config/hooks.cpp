#include "config/hooks.h"

#include <atomic>

// Logging, the language filter, scripts and aliases are not built
// yet; until they are, these keep their callers' calls in place and do
// nothing.
void write_log(nick_corr*, const std::string&) {}
void write_debug_log(const std::string&) {}
void filter_inbound(std::string&) {}
void filter_outbound(std::string&) {}
bool run_alias(const std::string&, const std::string&, nick_corr*) { return false; }
void call_sound(const std::string&, const std::string&) {}
void run_script_triggers(const std::string&, nick_corr*) {}

namespace {
std::atomic<int> char_width{6};
}
int avg_char_width() { return char_width.load(); }
void set_avg_char_width(int pixels) { char_width.store(pixels > 0 ? pixels : 6); }
