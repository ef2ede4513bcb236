#pragma once
// The language filter: REXX procedures that rewrite text shown to the user
// ("filter.in") and text the user sends ("filter.out"). filter_inbound and
// filter_outbound, declared in config/hooks.h, run them.
#include <string>

inline constexpr const char* filter_in = "filter.in";
inline constexpr const char* filter_out = "filter.out";

// Runs procedure `file` on text and replaces text with its result (cut to
// 512 characters). A missing or empty result leaves text as it was; a
// procedure that cannot run leaves it too and says so in the general
// window.
void call_filter_proc(const char* file, std::string& text);
