#pragma once
// The real reader thread against a scripted server on the loopback, on the
// test clock, on any front end (Base is HeadlessFixture or UiFixture). The
// ident responder counts as running, so none is started; whatever the test
// set up is put back afterwards.
#include <gtest/gtest.h>

#include <string>

#include "common/clock.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/connection.h"
#include "support/scripted_server.h"

template <class Base>
class ReaderFixtureOn : public Base {
 protected:
  // Any id but 0 stands for a thread that runs: with it in place the code
  // under test starts no thread of that kind.
  static constexpr unsigned running = 0xFFFFFFF0u;

  void SetUp() override {
    Base::SetUp();
    zclock::set_fake(100000);
    settings().auto_connect.store(0);
    settings().kick_rejoin.store(0);
    client().ident_thread_id.store(running);
  }
  void TearDown() override {
    // A server that closed as the test ended may have reported a loss:
    // with auto_connect off, its delivery starts no further reader.
    settings().auto_connect.store(0);
    settings().debug_log.store(0);
    disconnect_from_server(session());
    session().join_readers();
    this->run_queued();
    session().join_readers();
    client().ident_thread_id.store(0);
    settings().kick_rejoin.store(0);
    zclock::use_real();
    Base::TearDown();
  }

  // The test identity (n, uid, "Real Name") and `server` as the one to
  // connect to; `port_prefix` "+" asks for TLS.
  void use_server(const ScriptedServer& server, const std::string& pass = "",
                  const std::string& port_prefix = "") {
    session().server_host.set("127.0.0.1");
    session().server_port.set(port_prefix + server.port_text());
    session().server_password.set(pass);
    session().nick.set("n");
    session().user_id.set("uid");
    session().real_name.set("Real Name");
  }
};

// Connections through the server list: the reader started on a scripted
// server, with the registration the test identity sends.
template <class Base>
class ConnectionFixtureOn : public ReaderFixtureOn<Base> {
 protected:
  // Connects to `server` and waits until registration has gone out.
  void connect(ScriptedServer& server) {
    this->use_server(server);
    start_reader_thread(session());
    ASSERT_TRUE(server.wait_for(registration)) << server.received();
  }

  const std::string registration = "CAP LS 302\r\nNICK n\r\nUSER uid host server :Real Name\r\n";
};
