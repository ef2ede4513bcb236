#pragma once
// The process: what exists once however many networks the user is on (the
// settings, the scripts, the ident responder) and the sessions.
#include <memory>

#include "core/session.h"

class Client {
 public:
  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The network the windows belong to. One today; the several-networks
  // work gives each window its own.
  Session& session() { return *session_; }
  // A new, empty session in place of the current one (which ends its
  // connection first). Tests start each case this way.
  Session& renew_session();

 private:
  std::unique_ptr<Session> session_;
};

// The one client of the process.
Client& client();
// Shorthand for client().session().
inline Session& session() { return client().session(); }
