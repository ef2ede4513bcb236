#pragma once
// ngircd as the real server of an end-to-end test (see irc_server.h).
#include "irc_server.h"

class Ngircd : public IrcServer {
 public:
  explicit Ngircd(std::string motd = "Welcome to the Zolvo test server",
                  std::string extra_config = {})
      : IrcServer(Kind::ngircd, std::move(motd), std::move(extra_config)) {}
};
