/*
 * Runs the protocol engine over real windows, starting each test with no recorded message boxes.
 */
#pragma once
// The protocol engine with real windows (support/engine_fixture.h).
#include <cstdint>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/ui_fixture.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/chat_windows.h"

class EngineFixture : public EngineFixtureOn<UiFixture> {
 protected:
  void SetUp() override {
    EngineFixtureOn<UiFixture>::SetUp();
    shown_message_boxes().clear();
  }

  void TearDown() override {
    // Work still posted runs here, before the base fixture is torn down.
    ui::process_posted();
    EngineFixtureOn<UiFixture>::TearDown();
  }
};
