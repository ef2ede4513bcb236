#include "protocol/leaving.h"

#include <chrono>
#include <thread>

#include "config/settings.h"
#include "core/client.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "net/sockets.h"
#include "windows/output.h"

bool quit_server(Session& session, const std::string& message) {
  if (session.reader_id.load() == 0) {
    disconnect_from_server(session);  // a loss told meanwhile starts nothing
    return false;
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
  return disconnect_from_server(session);
}

void quit_all_servers(const std::string& message) {
  for (Session* session : client().sessions()) quit_server(*session, message);
}

void leave_network(Session& session) {
  Conversation* general = session.conversations.head();
  if (session.reader_id.load() == 0) {
    disconnect_from_server(session);  // a loss told meanwhile starts nothing
    print_local_msg(0, general, "Not connected to a server\n");
    return;
  }
  // The server closes the connection after a QUIT: that loss was asked for.
  session.quit_requested.store(true);
  // Said once: here, or by the reader when the server closed first.
  if (quit_server(session, settings().quit_message.get()))
    print_local_msg(0, general, "Disconnected from the server\n");
}

void reconnect_network(Session& session) {
  if (session.reader_id.load() != 0) leave_network(session);
  // The server it was on, with the identity and password it used; a
  // network never connected takes its server from the settings.
  if (session.server_host.get().empty())
    auto_server_connect(session);
  else
    start_reader_thread(session);
}
