#include "core/client.h"

#include "protocol/connection.h"

Client::Client() : session_(std::make_unique<Session>()) {}

Client::~Client() = default;

Session& Client::renew_session() {
  // The old session ends its connection and finishes its procedures while
  // it is still the one they reach; the new one is in place before the old
  // one goes.
  disconnect_from_server(*session_);
  session_->join_readers();
  session_->scripts.wait_idle();
  session_ = std::make_unique<Session>();
  return *session_;
}

Client& client() {
  // Built on first use and never destroyed: a reader still running while
  // the process exits (the display went away) must not meet a freed
  // session. Readers are joined on disconnect and by renew_session.
  static Client* const the_client = new Client;
  return *the_client;
}
