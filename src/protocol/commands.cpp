#include "protocol/commands.h"
std::atomic<long long> sping{0};
void write_to_server(int, nick_corr*, std::string) {}
bool send_server_line(const std::string&) { return false; }
