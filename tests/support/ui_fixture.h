#pragma once
// A fixture with the real windows on the offscreen platform: a hidden main
// frame, the general window at the head of the registry, and a temporary
// working folder for settings and logs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/client.h"
#include "windows/pm.h"
#include "windows/registry.h"
#include "windows/ui/chat_windows.h"

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes zolvo.ini in the working folder.
  void write_settings(const std::string& content);
  // Opens (or finds) the chat window for name.
  nick_corr* open_window(const std::string& name);
  // Delivers everything posted so far, then the scrollback of rec's window.
  std::vector<std::string> lines(nick_corr* rec);
  nick_corr* general() const { return session().windows.head(); }

  std::string dir_;
  std::string old_dir_;
};

// Closes every chat window and the main frame and empties the registry.
void close_all_windows();

// Message boxes shown during a test (texts), answered with `answer`.
std::vector<std::string>& shown_message_boxes();
void set_message_box_answer(long answer);
