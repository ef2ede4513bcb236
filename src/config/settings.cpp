#include "config/settings.h"
SharedText defaultlogpath(127), defaultscrpath(127), defaultalspath(127);
SharedText soundplayer(127), soundinv(31);
SharedText discservmsg(127), kickmsg(127), awaymsg(127);
SharedText dccdefaultpath(127);
std::atomic<int> interval{400};
std::atomic<int> maxctcpcount{0}, maxctcpint{0}, restorectcpint{0};
std::atomic<int> log_private{0}, log_channel{0}, default_to_top{0}, default_priv_to_top{0},
    default_notice_to_top{0}, autolaunch_private_window{0}, beep_on_private_msg{0},
    dcc_receive{0}, dcc_chat{0};
std::atomic<int> auto_connect{0}, filter{0}, debug_stat{0}, swedish{0}, kick_rejoin{0};
std::atomic<int> ident_port{113};
std::string PING, ACTION, SOUND, VERSION, VERSIONL, DCCSEND, DCCCHAT;
std::atomic<long long> curctcpcount{0}, lastctcptime{0}, stopctcptime{0};
int read_ini(const std::string&, std::string&) { return 0; }
int write_ini(const std::string&, const std::string&) { return 1; }
void init_startup() {}
