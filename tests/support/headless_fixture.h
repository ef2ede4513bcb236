#pragma once
// A fixture with no toolkit: the recording front end stands in for the
// screen, a fresh session has its general window, and a temporary working
// folder holds settings and logs. Windows are the front end's handles and
// their scrollbacks the lines it kept.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/client.h"
#include "headless/recording_front_end.h"
#include "windows/registry.h"

class HeadlessFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes zolvo.ini in the working folder.
  void write_settings(const std::string& content);
  // Opens (or finds) the chat window for name, as the person does.
  nick_corr* open_window(const std::string& name);
  // Runs the work other threads queued for the front end, then the
  // scrollback of rec's window (the general window for none), timestamps
  // included.
  std::vector<std::string> lines(nick_corr* rec);
  nick_corr* general() const { return session().windows.head(); }
  // The texts of the message boxes shown so far.
  std::vector<std::string> shown_message_boxes() const { return call_texts("message_box"); }
  // The texts of the front end's calls named `what`, in order.
  std::vector<std::string> call_texts(const std::string& what) const;

  // Runs the work other threads queue for the front end until pred()
  // holds or `seconds` pass. Returns pred().
  bool wait_until(const std::function<bool()>& pred, double seconds = 10);

  RecordingFrontEnd* fe = nullptr;
  std::string dir_;
  std::string old_dir_;
};
