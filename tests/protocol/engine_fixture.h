#pragma once
// The protocol engine through the recording front end (support/
// engine_fixture.h): what the engine hands the main frame (windows asked
// for, offers, Channel List lines) is read from the front end's calls.
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/headless_fixture.h"

class EngineFixture : public EngineFixtureOn<HeadlessFixture> {
 protected:
  // The DCC offers handed to the main frame: files, or chats.
  std::vector<std::string> file_offers() const { return call_texts("dcc_send"); }
  std::vector<std::string> chat_offers() const { return call_texts("dcc_chat"); }
};
