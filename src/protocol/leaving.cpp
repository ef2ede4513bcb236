#include "protocol/leaving.h"

#include <chrono>
#include <thread>

#include "core/client.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "net/sockets.h"

void quit_server(Session& session, const std::string& message) {
  if (session.reader_id.load() == 0) {
    disconnect_from_server(session);  // a loss told meanwhile starts nothing
    return;
  }
  // The QUIT goes now, not behind lines waiting for their turn: those are
  // dropped (the person hears which), and the pace does not hold it back.
  tell_unsent(session.send_queue.drop_waiting(), unsent_disconnected);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  if (send_server_line(session, "QUIT :" + message, SendQueue::Order::first) &&
      session.send_queue.wait_empty(std::chrono::seconds(1))) {
    // Closing a socket with unread input resets the connection and may
    // drop what is still queued: let the QUIT go out first.
    while (net::unsent_bytes(session.socket.load()) > 0 &&
           std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  disconnect_from_server(session);
}

void quit_all_servers(const std::string& message) {
  for (Session* session : client().sessions()) quit_server(*session, message);
}
