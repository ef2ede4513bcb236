#pragma once
// The DCC fixture (support/dcc_fixture.h) through the recording front end:
// status texts are the front end's calls for each dialog handle.
#include <string>
#include <vector>

#include "support/dcc_fixture.h"
#include "support/headless_fixture.h"

class DccFixture : public DccFixtureOn<HeadlessFixture> {
 protected:
  // A status dialog's handle: one the front end never gives a window.
  WindowId recorder() { return next_dialog_++; }

  std::vector<std::string> texts(WindowId stat, int id) override {
    fe->deliver();
    const std::string item = std::to_string(id) + " ";
    std::vector<std::string> out;
    for (const RecordingFrontEnd::Call& c : fe->calls("dcc_status"))
      if (c.window == stat && c.text.compare(0, item.size(), item) == 0)
        out.push_back(c.text.substr(item.size()));
    return out;
  }

  WindowId next_dialog_ = 1'000'000;
};
