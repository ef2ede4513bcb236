#pragma once
// The protocol engine with real windows (support/engine_fixture.h), and a
// stand-in main frame that records what is posted to it.
#include <cstdint>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/ui_fixture.h"
#include "windows/pm.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/chat_windows.h"

// A message as the main frame received it.
struct FrameMessage {
  std::uint32_t id;
  pm::MPARAM mp1;
  std::string text;
};

inline std::vector<FrameMessage>& frame_messages() {
  static std::vector<FrameMessage> got;
  return got;
}

class EngineFixture : public EngineFixtureOn<UiFixture> {
 protected:
  void SetUp() override {
    EngineFixtureOn<UiFixture>::SetUp();
    shown_message_boxes().clear();
  }

  void TearDown() override {
    pm::process_posted();
    if (recorder_) {
      hwndFrame = real_frame_;
      pm::destroy_window(recorder_);
    }
    EngineFixtureOn<UiFixture>::TearDown();
  }

  // Puts a recording window in the main frame's place.
  void record_frame_messages() {
    frame_messages().clear();
    real_frame_ = hwndFrame;
    recorder_ = pm::create_hidden_window(
        [](pm::HWND, pm::Msg& m) -> pm::MRESULT {
          frame_messages().push_back({m.id, m.mp1, m.text});
          return 0;
        },
        "");
    hwndFrame = recorder_;
  }
  // The texts of the recorded messages with id `id`.
  static std::vector<std::string> frame_texts(std::uint32_t id) {
    pm::process_posted();
    std::vector<std::string> texts;
    for (const FrameMessage& m : frame_messages())
      if (m.id == id) texts.push_back(m.text);
    return texts;
  }

  pm::HWND recorder_ = 0;
  pm::HWND real_frame_ = 0;
};
