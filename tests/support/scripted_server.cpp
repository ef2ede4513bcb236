/*
 * One background thread accepts connections in turn and reads each until it ends, while test
 * threads send, close or wait from outside. The mutex guards the received text, the current
 * descriptor and the counters, and a change that a waiter looks for is followed by a notify. The
 * constructor listens before it starts the thread, so the port is known once the object exists.
 */
#include "scripted_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include "net/sockets.h"

ScriptedServer::ScriptedServer() {
  listener_ = net::listen_on(0, true, 4);
  port_ = net::local_port(listener_);
  thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard lock(m_);
    stopping_ = true;
    if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
  }
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

void ScriptedServer::serve() {
  while (true) {
    int c = net::accept_one(listener_);
    {
      std::lock_guard lock(m_);
      // stopping_ is read under the lock the destructor sets it under, so a connection accepted
      // during shutdown is either closed here or already in client_ for the destructor to shut
      // down.
      if (c < 0 || stopping_) {
        if (c >= 0) ::close(c);
        return;
      }
      client_ = c;
      client_closed_ = false;
      ++connections_;
    }
    cv_.notify_all();
    char buf[4096];
    int n;
    while ((n = net::recv_some(c, buf, sizeof buf)) > 0) {
      std::lock_guard lock(m_);
      received_.append(buf, static_cast<std::size_t>(n));
      cv_.notify_all();
    }
    {
      // Clearing client_ and closing under one lock keeps send and close_client from using a
      // descriptor number the system has since given to something else.
      std::lock_guard lock(m_);
      client_closed_ = true;
      if (client_ == c) client_ = -1;
      ::close(c);
    }
    cv_.notify_all();
  }
}

std::string ScriptedServer::received() const {
  std::lock_guard lock(m_);
  return received_;
}

bool ScriptedServer::wait_for(const std::string& text, std::chrono::milliseconds limit) const {
  std::unique_lock lock(m_);
  return cv_.wait_for(lock, limit, [&] { return received_.find(text) != std::string::npos; });
}

bool ScriptedServer::wait_for_connections(int n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(m_);
  return cv_.wait_for(lock, limit, [&] { return connections_ >= n; });
}

bool ScriptedServer::wait_for_client_close(std::chrono::milliseconds limit) const {
  std::unique_lock lock(m_);
  return cv_.wait_for(lock, limit, [&] { return connections_ > 0 && client_closed_; });
}

void ScriptedServer::send(const std::string& bytes) {
  std::lock_guard lock(m_);
  if (client_ >= 0) net::send_all(client_, bytes.data(), bytes.size());
}

void ScriptedServer::close_client() {
  std::lock_guard lock(m_);
  // The reading loop sees the end and closes the descriptor itself.
  if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
}

std::uint16_t ScriptedServer::closed_port() {
  int probe = net::listen_on(0, true, 1);
  std::uint16_t port = net::local_port(probe);
  ::close(probe);
  return port;
}
