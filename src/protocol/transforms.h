#pragma once
// In-place text transforms of shown and received text.
#include <cstddef>
#include <string>
#include <vector>

// Removes colour and formatting control codes; never lengthens the text.
void strip_mirc(std::string& text);
// Recodes the ISO 8859-1 letters å ä ö to their PC code page bytes.
void convert_swedish(char* data, std::size_t n);
void convert_swedish(std::string& text);
// Adds every web or file address in text to the URL list (while it is open).
void find_address(const std::string& text);
// The addresses find_address takes from text, in order, each cut to 515
// characters.
std::vector<std::string> find_addresses(const std::string& text);
