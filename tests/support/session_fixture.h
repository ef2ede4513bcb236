#pragma once
// What a fixture on a session needs whatever stands in for the screen: a
// temporary working folder holding settings and logs, the settings of a new
// run, a network of its own for every case, and the session's windows by
// name. HeadlessFixture (the recording front end) and UiFixture (the real
// windows) say how the front end's queued work runs and what a window shows;
// the shared fixtures on top (support/engine_fixture.h, reader_fixture.h,
// dcc_fixture.h) are written against this interface alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/client.h"
#include "windows/registry.h"

class SessionFixture : public ::testing::Test {
 protected:
  // Enters a new working folder, renews the settings and the session and
  // opens the remote-window gate.
  void SetUp() override;
  // Back to the folder the test started in; the working folder goes.
  void TearDown() override;

  // Writes zolvo.ini in the working folder.
  void write_settings(const std::string& content);
  // Opens (or finds) the chat window for name, as the person does.
  Conversation* open_window(const std::string& name);
  Conversation* general() const { return session().conversations.head(); }

  // Runs the work other threads queued for the front end.
  virtual void run_queued() = 0;
  // Delivers what is queued, then the scrollback of rec's window (the
  // general window for none).
  virtual std::vector<std::string> lines(Conversation* rec) = 0;
  // Delivers what is queued until pred() holds or `seconds` pass. Returns
  // pred().
  virtual bool wait_until(const std::function<bool()>& pred, double seconds = 10) = 0;

  std::string dir_;
  std::string old_dir_;
};
