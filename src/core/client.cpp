#include "core/client.h"

Client::Client() : session_(std::make_unique<Session>()) {}

Client::~Client() = default;

Session& Client::renew_session() {
  session_.reset();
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
