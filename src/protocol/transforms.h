#pragma once
// In-place text transforms of shown and received text.
#include <cstddef>
#include <string>
#include <vector>

// Removes colour and formatting control codes; never lengthens the text.
void strip_mirc(std::string& text);
// Swedish recoding of a received line: a line that is not UTF-8 (Latin-1,
// Windows-1252) becomes UTF-8, so å ä ö Å Ä Ö are the letters themselves.
void convert_swedish(std::string& text);
// Adds every web or file address in text to the URL list (while it is open).
void find_address(const std::string& text);
// The addresses find_address takes from text, in order, each cut to 515
// characters.
std::vector<std::string> find_addresses(const std::string& text);
