#pragma once
// The settings file "zolvo.ini" (key=value lines in the working directory)
// and the globals that carry settings through the run.
#include <atomic>
#include <string>
#include <string_view>

#include "common/shared_text.h"

// Looks `name` up (whole key, case ignored). Returns 1 and the value (" " for
// an empty value) when found; 0 and " " when absent; 0 with dst unchanged
// when the file cannot be opened.
int read_ini(const std::string& name, std::string& dst);

// Stores name=text: replaces every line of that key in place or appends one.
// Writes a temporary file beside "zolvo.ini" and renames it over, keeping
// the permission bits, so the file is never left half-written. Returns 0 on
// success, nonzero when the file is missing or cannot be replaced.
int write_ini(const std::string& name, const std::string& text);

// Reads up to n integers from s the way "%i %i ..." values are read: blanks
// skipped, an optional sign, "0x" hexadecimal and leading-zero octal
// accepted. Stops at the first text that is not a number; returns how many
// it read (out keeps the rest).
int scan_ints(std::string_view s, int* out, int n);

// Start-up: rings, CTCP markers, flood limits, engine settings.
void init_startup();

// ---- globals filled at start-up ---------------------------------------------
extern SharedText defaultlogpath, defaultscrpath, defaultalspath;
extern SharedText soundplayer, soundinv;
extern SharedText discservmsg, kickmsg, awaymsg;
extern SharedText dccdefaultpath;

extern std::atomic<int> interval;
extern std::atomic<int> maxctcpcount, maxctcpint, restorectcpint;
extern std::atomic<int> log_private, log_channel, default_to_top, default_priv_to_top,
    default_notice_to_top, autolaunch_private_window, beep_on_private_msg, dcc_receive,
    dcc_chat;
extern std::atomic<int> auto_connect;  // set by the general window from "auto_connect"
extern std::atomic<int> filter;        // language filter on
extern std::atomic<int> debug_stat;    // debug log on
extern std::atomic<int> swedish;       // Swedish recoding of received text
extern std::atomic<int> kick_rejoin;   // rejoin after a kick (REJOIN command)
extern std::atomic<int> ident_port;    // "ident_port" setting, 113 when absent

// CTCP markers: the byte 1 followed by a word.
inline constexpr std::string_view PING = "\x01PING";
inline constexpr std::string_view ACTION = "\x01" "ACTION";
inline constexpr std::string_view SOUND = "\x01SOUND";
inline constexpr std::string_view VERSION = "\x01VERSION";
inline constexpr std::string_view VERSIONL = "\x01version";
inline constexpr std::string_view DCCSEND = "\x01" "DCC SEND";
inline constexpr std::string_view DCCCHAT = "\x01" "DCC CHAT";

// Flood-control state (reader thread).
