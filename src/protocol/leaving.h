#pragma once
// Leaving servers on request.
#include <string>

class Session;

// While connected: sends "QUIT :message", waits at most a second for it to
// leave the machine, then ends the connection. Either way no attempt to
// come back follows (disconnect_from_server). True when this ended the
// connection; false when there was none or the server closed it first
// (its reader then says "Disconnected from the server").
bool quit_server(Session& session, const std::string& message);
// The same on every network, as the program ends.
void quit_all_servers(const std::string& message);

// The person leaves the network (the general window's Disconnect, or
// /DISCONNECT): QUIT with the quit message, and the general window says so;
// the connection stays down until they connect again. User-interface thread.
void leave_network(Session& session);
// /RECONNECT: leaves the network as above when connected, then connects to
// the same server again (to the one the settings name when there was none).
// User-interface thread.
void reconnect_network(Session& session);
