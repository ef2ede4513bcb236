#pragma once
// A fixture with no toolkit: the recording front end stands in for the
// screen and a fresh session has its general window (support/
// session_fixture.h for the working folder). Windows are the front end's
// handles and their scrollbacks the lines it kept.
#include <functional>
#include <string>
#include <vector>

#include "headless/recording_front_end.h"
#include "support/session_fixture.h"

class HeadlessFixture : public SessionFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  void run_queued() override { fe->deliver(); }
  // The scrollback of rec's window (the general window for none) after the
  // queued work ran, timestamps included.
  std::vector<std::string> lines(Conversation* rec) override;
  // The texts of the message boxes shown so far.
  std::vector<std::string> shown_message_boxes() const { return call_texts("message_box"); }
  // The texts of the front end's calls named `what`, in order.
  std::vector<std::string> call_texts(const std::string& what) const;

  bool wait_until(const std::function<bool()>& pred, double seconds = 10) override;

  RecordingFrontEnd* fe = nullptr;
};
