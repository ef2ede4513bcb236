#include "protocol/transforms.h"
void strip_mirc(std::string&) {}
void convert_swedish(char*, std::size_t) {}
void convert_swedish(std::string&) {}
void find_address(const std::string&) {}
