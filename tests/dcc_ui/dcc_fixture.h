#pragma once
// The DCC fixture (support/dcc_fixture.h) with real windows: status texts
// are recorded per dialog as a status dialog receives them.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "resources/ids.h"
#include "support/dcc_fixture.h"
#include "support/irc_peer.h"
#include "support/ui_fixture.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/chat_windows.h"

// Every status text a recording dialog received, by dialog and item.
inline std::map<pm::HWND, std::vector<std::pair<int, std::string>>>& status_log() {
  static std::map<pm::HWND, std::vector<std::pair<int, std::string>>> log;
  return log;
}
inline pm::MRESULT recording_proc(pm::HWND hwnd, pm::Msg& msg) {
  if (msg.id == ids::msg_set_item_text) {
    status_log()[hwnd].emplace_back(int(msg.mp1), msg.text);
    pm::set_dlg_item_text(hwnd, int(msg.mp1), msg.text);
    return 0;
  }
  return pm::def_dlg_proc(hwnd, msg);
}

class DccFixture : public DccFixtureOn<UiFixture> {
 protected:
  void SetUp() override {
    DccFixtureOn<UiFixture>::SetUp();
    status_log().clear();
  }

  pm::HWND recorder() { return pm::load_dialog(hwndFrame, recording_proc, ids::dlg_dcc_status); }

  std::vector<std::string> texts(pm::HWND stat, int id) override {
    pm::process_posted();
    std::vector<std::string> out;
    for (auto& [item, text] : status_log()[stat])
      if (item == id) out.push_back(text);
    return out;
  }
};
