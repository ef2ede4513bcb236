#pragma once
// Leaving servers on request.
#include <string>

class Session;

// While connected: sends "QUIT :message", waits at most a second for it to
// leave the machine, then ends the connection. Either way no attempt to
// come back follows (disconnect_from_server).
void quit_server(Session& session, const std::string& message);
// The same on every network, as the program ends.
void quit_all_servers(const std::string& message);
