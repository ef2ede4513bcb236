#pragma once
// Leaving the server when the program ends.
#include <string>

// While connected: sends "QUIT :message", waits at most a second for it to
// leave the machine, then ends the connection. Nothing while not connected.
void quit_server(const std::string& message);
