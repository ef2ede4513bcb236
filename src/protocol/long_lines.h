#pragma once
// Typed text longer than one protocol line holds goes out as several lines,
// and commands whose last parameter is free text get it as the trailing
// parameter.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts `text` into pieces of at most `room` bytes: at the last blank that
// fits (the blank itself is dropped), else at the last whole UTF-8
// character that fits. Every byte but the blanks cut at is kept, in order.
std::vector<std::string> split_at_blanks(std::string_view text, std::size_t room);

// Bytes of text that fit after `head` ("PRIVMSG #chan :") in one 512-byte
// line as other people receive it: the server puts the sender's prefix
// (":nick!user@host ") in front, and CR LF ends the line.
std::size_t text_room(std::string_view head, std::string_view nick);

// A raw command line ("TOPIC #chan New topic here") with the colon of the
// trailing parameter added where the command's last parameter is free text
// and the person did not write it; other commands unchanged.
std::string with_trailing_colon(std::string_view line);
