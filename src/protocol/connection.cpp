#include "protocol/connection.h"
SharedText szServ(31), szPort(31), szPass(31), szUser(515), szUserid(31), MyCurNick(31),
    NewCurNick(31);
std::atomic<int> s{-1};
std::atomic<unsigned> read_thread_id{0};
std::atomic<unsigned> ident_thread_id{0};
std::atomic<long long> lastconntime{0}, curtime{0}, isontime{0};
std::atomic<int> really_connected{0};
std::atomic<int> cur_server_index{0};
void auto_server_connect() {}
void start_reader_thread() {}
void start_ident_thread() {}
int connect_to_server(const std::string&, const std::string&) { return -3; }
void rejoin_channels(int) {}
void disconnect_from_server() {}
void join_reader_threads() {}
