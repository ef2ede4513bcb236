#pragma once
// Services of the configuration subsystem that the output path and the
// registry call: logging, the language filter, script triggers and the chat
// font's character width.
#include <string>

struct nick_corr;

// Writes a shown line to the log file of rec's window (when logging is on).
void write_log(nick_corr* rec, const std::string& line);
// Passes text through the inbound language filter (when it is on).
void filter_inbound(std::string& text);
// Runs every script trigger whose text occurs in line.
void run_script_triggers(const std::string& line, nick_corr* rec);
// Average character width of the chat font in pixels ("AvgCharWidth", 6).
int avg_char_width();
void set_avg_char_width(int pixels);
