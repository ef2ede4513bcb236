#pragma once
// The DCC fixture (support/dcc_fixture.h) with real windows: a status
// dialog's item is read from the dialog itself.
#include <QLabel>
#include <QPushButton>
#include <string>
#include <vector>

#include "dcc/ui/dcc_dialogs.h"
#include "windows/ui/command_ids.h"
#include "support/dcc_fixture.h"
#include "support/irc_peer.h"
#include "support/ui_fixture.h"
#include "core/front_end.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/text_codec.h"

// The chat questions asked during a test, and how they are answered.
inline std::vector<std::string>& chat_questions() {
  static std::vector<std::string> asked;
  return asked;
}
inline bool& chat_answer() {
  static bool yes = false;
  return yes;
}

class DccFixture : public DccFixtureOn<UiFixture> {
 protected:
  void SetUp() override {
    DccFixtureOn<UiFixture>::SetUp();
    chat_questions().clear();
    chat_answer() = false;
    set_chat_offer_hook([](const std::string& question) {
      chat_questions().push_back(question);
      return chat_answer();
    });
  }
  void TearDown() override {
    set_chat_offer_hook(nullptr);
    DccFixtureOn<UiFixture>::TearDown();
  }

  // What the status dialog shows for the item now (nothing while it shows
  // nothing there): the dialog keeps no history of its texts.
  std::vector<std::string> texts(WindowId stat, int id) override {
    ui::process_posted();
    DccStatusDialog* dialog = dcc_status_dialog(stat);
    if (!dialog) return {};
    QString shown;
    switch (id) {
      case dcc_item::nick: shown = dialog->nick()->text(); break;
      case dcc_item::file: shown = dialog->file()->text(); break;
      case dcc_item::size: shown = dialog->size()->text(); break;
      case dcc_item::count: shown = dialog->count()->text(); break;
      case dcc_item::button:
        // The button shows a worker's text only once the transfer is done.
        if (dialog->button()->text() != "Cancel") shown = dialog->button()->text();
        break;
      default: break;
    }
    if (shown.isEmpty()) return {};
    return {encode_typed(shown)};
  }
};
