#include "protocol/parser.h"
#include "windows/registry.h"
void parse_msg(std::string&) {}
nick_corr* top_window() { return nick_corr_head.load(); }
