#pragma once
// The server connection: choosing a server from the list, the reader thread
// that receives and cuts lines, registration, loss and reconnection.
#include <atomic>
#include <string>

#include "common/shared_text.h"

extern SharedText szServ, szPort, szPass;  // 31 characters each
extern SharedText szUser;                  // 515 characters: the real name
extern SharedText szUserid;                // 31 characters
extern SharedText MyCurNick, NewCurNick;   // 31 characters each

extern std::atomic<int> s;                         // server socket, -1 when none
extern std::atomic<unsigned> read_thread_id;       // 0: not connected
extern std::atomic<unsigned> ident_thread_id;      // 0: no ident responder
extern std::atomic<long long> lastconntime, curtime, isontime;
extern std::atomic<int> really_connected;
extern std::atomic<int> cur_server_index;          // user-interface thread

// One entry of the "server" setting split into its parts.
struct ServerEntry {
  std::string host, port, password;
  bool has_port = false;
};
ServerEntry split_server_entry(const std::string& entry);

// User-interface thread: picks the next server, loads the identity settings
// and starts the ident responder and the reader thread when not running.
void auto_server_connect();
// Starts the reader thread for the connection globals as they stand (the
// connection dialog fills them first). No effect while one runs.
void start_reader_thread();
// Starts the ident responder when none runs.
void start_ident_thread();

// Returns the connected socket, -2 without a socket, -3 when connect fails.
int connect_to_server(const std::string& host, const std::string& port);
// JOINs every channel whose window is open; flag 1 also restarts the
// discovery of the local DCC address.
void rejoin_channels(int flag);

// Ends the current connection on request: the reader wakes and ends without
// reporting a loss. Safe from the user-interface thread.
void disconnect_from_server();

// Tests: waits until every reader thread started so far has ended.
void join_reader_threads();
