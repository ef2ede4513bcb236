#pragma once
// IRCv3 message tags: the "time" tag a server (or a bouncer replaying its
// buffer) puts in front of a line once server-time is granted.
#include <cstdint>
#include <string>
#include <string_view>

// The value of the "time" tag of a raw line ("@time=...;x=y :prefix ...");
// empty when the line has no tags or no such tag.
std::string time_tag(std::string_view line);

// The time tag of line ("2026-12-16T11:05:42.123Z", always UTC) in
// seconds since the epoch. False, and out untouched, when there is no tag
// or it is not such a time.
bool time_tag_seconds(std::string_view line, std::int64_t& out);
// The same for a tag's value alone.
bool server_time_seconds(std::string_view value, std::int64_t& out);
