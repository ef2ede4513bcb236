#pragma once
// Services of the configuration subsystem that the output path and the
// registry call: logging, the language filter, script triggers and the chat
// font's character width.
#include <string>
#include <string_view>
#include <vector>

struct Conversation;
class Session;

// Writes a shown line to the log file of rec's window (when logging is on).
void write_log(Conversation* rec, const std::string& line);
// Writes a protocol line of `session`'s connection to "debug.log" (when
// the debug log is on), and to that network's general log when it keeps one.
void write_debug_log(Session& session, const std::string& line);
// Passes text through the inbound or outbound language filter.
void filter_inbound(std::string& text);
void filter_outbound(std::string& text);
// Runs the alias named `word` when one is defined; false when none is.
bool run_alias(const std::string& word, const std::string& args, Conversation& win);
// Starts the sound player with one argument.
void call_sound(const std::string& player, const std::string& argument);
// The player's argument for a sound file a remote user named: `soundinv`
// and the last path component of the name; empty when it names no file.
std::string sound_argument(std::string_view file);
// Offers a file to a nickname over DCC (dcc/transfer.cpp).
class Session;
void auto_dcc_send(Session& session, const std::string& nick, const std::string& file);
// The procedures of every script trigger whose text occurs in line, in
// the order of the trigger list.
std::vector<std::string> matching_triggers(const std::string& line);
// Average character width of the chat font in pixels ("AvgCharWidth", 6).
int avg_char_width();
void set_avg_char_width(int pixels);
