#pragma once
// A scripted IRC server on the loopback: listens on a free port of
// 127.0.0.1, takes one client connection after another, records every byte
// it receives and sends whatever the test tells it to. For byte-exact
// exchanges with the client.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class ScriptedServer {
 public:
  ScriptedServer();
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string port_text() const { return std::to_string(port_); }

  // Every byte received so far, over all connections.
  std::string received() const;
  // Waits until the received bytes contain `text`; false on timeout.
  bool wait_for(const std::string& text,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Waits until `n` connections have been accepted.
  bool wait_for_connections(int n,
                            std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Waits until the current client has closed its side.
  bool wait_for_client_close(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  // Sends raw bytes to the current client.
  void send(const std::string& bytes);
  // Closes the current client connection.
  void close_client();

  // A port on the loopback where nothing listens (connecting is refused).
  static std::uint16_t closed_port();

 private:
  void serve();

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  std::string received_;
  int client_ = -1;
  int connections_ = 0;
  bool client_closed_ = false;
  bool stopping_ = false;
};
