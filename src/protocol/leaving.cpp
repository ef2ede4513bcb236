#include "protocol/leaving.h"

#include <chrono>
#include <thread>

#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/sockets.h"

void quit_server(const std::string& message) {
  if (read_thread_id.load() == 0) return;
  if (send_server_line("QUIT :" + message)) {
    // Closing a socket with unread input resets the connection and may
    // drop what is still queued: let the QUIT go out first.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (net::unsent_bytes(s.load()) > 0 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  disconnect_from_server();
}
