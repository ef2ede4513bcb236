#pragma once
// The server connection: choosing a server from the list, the reader thread
// that receives and cuts lines, registration, loss and reconnection.
#include <atomic>
#include <memory>
#include <string>

#include "core/session.h"


// One entry of the "server" setting split into its parts.
struct ServerEntry {
  std::string host, port, password;
  bool has_port = false;
};
ServerEntry split_server_entry(const std::string& entry);
// An entry may name the nickname to use on that server first:
// "nick@host:port". Without one, `nick` is empty.
struct NamedEntry {
  std::string nick, entry;
};
NamedEntry split_entry_nick(const std::string& entry);
// The entry that split_server_entry reads back as these parts.
std::string server_entry_text(const std::string& host, const std::string& port,
                              const std::string& password);

// User-interface thread: picks the session's next server, loads the
// identity settings and starts the ident responder and the reader thread
// when not running.
void auto_server_connect(Session& session);
// The connections of program start: with a stored network list, each
// network marked to connect at start; otherwise, with automatic connect,
// one network per entry of "auto_connect_servers", or, without that
// setting, the first session on the server list.
void connect_at_start();
// User-interface thread: connects the session as a network of the network
// list, from its first server on: its nickname, login and servers, and the
// windows of its channels opened, to be joined at registration.
void connect_listed_network(Session& session, std::shared_ptr<const NetworkEntry> network);
// Connects the session to the server `entry` names ("[nick@]host[:port
// [:password]]") from now on, rather than to the server list.
void connect_network(Session& session, const std::string& entry);
// User-interface thread, after the loss of a connection that had worked
// or of an attempt to come back: the next attempt, at once after a
// connection that had worked, else after 5, 15, 30, then every 60
// seconds, said in the general window. A server the person chose
// (server_chosen) is the one tried again; otherwise the network's own
// entry, or the server list's next server.
void reconnect_after_loss(Session& session);
// What follows a lost connection, on the user-interface thread once the
// front end has been told (FrontEnd::connection_lost), never in a message
// box: a connection that had worked comes back (reconnect_after_loss)
// unless "reconnect=no", which leaves a line in the general window; a
// first attempt that failed moves on through the server list with
// auto_connect, or is left with the reason in view. Nothing follows the
// person's disconnect.
void after_connection_lost(Session& session);
// A line that found no connection to take it: a typed one is told in the
// window it was typed in, the program's own in the general window.
void tell_not_connected(Session& session, const UnsentNote& note);
// Starts the session's reader thread for its server and identity as they
// stand (the connection dialog fills them first). No effect while one runs.
void start_reader_thread(Session& session);
// Starts the ident responder when none runs.
void start_ident_thread();

// Returns the connected socket, -2 without a socket, -3 when connect fails.
int connect_to_server(Session& session, const std::string& host, const std::string& port);
// JOINs every channel whose window is open; flag 1 also restarts the
// discovery of the local DCC address.
void rejoin_channels(Session& session, int flag);

// Ends the session's connection on request: the reader wakes and ends
// without reporting a loss, a wait to come back ends, and no attempt
// follows until the next connect. Safe from the user-interface thread.
// True when this call ended a connection (false: there was none, or its
// reader had seen it end first and said so).
bool disconnect_from_server(Session& session);
