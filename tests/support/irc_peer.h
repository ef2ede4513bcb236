#pragma once
// A second IRC user for end-to-end tests: a plain socket that registers
// with the server, sends lines and waits for lines.
#include <functional>
#include <string>
#include <vector>

class IrcPeer {
 public:
  // Connects to 127.0.0.1:port and registers as nick (sending PASS pass
  // first when given); waits for the welcome.
  IrcPeer(int port, const std::string& nick, const std::string& pass = {});
  ~IrcPeer();
  bool registered() const { return registered_; }

  void send_line(const std::string& line);  // CR LF is added
  // Waits (up to `seconds`) for a received line containing `part`; returns
  // it, or an empty string on time-out. Lines read on the way are kept.
  std::string wait_for(const std::string& part, double seconds = 10);
  const std::vector<std::string>& received() const { return lines_; }

 private:
  bool read_some(double seconds);
  int sock_ = -1;
  bool registered_ = false;
  std::string pending_;
  std::vector<std::string> lines_;
  std::size_t searched_ = 0;
};

// Runs the toolkit's event loop and the platform layer's deliveries until
// pred() holds or `seconds` pass. Returns pred().
bool wait_until(const std::function<bool()>& pred, double seconds = 10);
