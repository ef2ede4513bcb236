// Every form of an event (support/server_forms.h) into real windows: #chan's
// "Who is here" list is a real list box on the screen, read after each line.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "resources/ids.h"
#include "support/server_forms.h"
#include "windows/ui/chat_windows.h"

namespace {

using server_forms::FormCase;
using server_forms::Outcome;

class ServerForms : public server_forms::ServerFormsOn<EngineFixture> {
 protected:
  void SetUp() override {
    ServerFormsOn::SetUp();
    who_ = pm::load_dialog(
        hwndFrame, [](pm::HWND h, pm::Msg& m) { return pm::def_dlg_proc(h, m); }, ids::dlg_who);
    chan_->who_hwnd.store(who_);
    list_ = pm::window_from_id(who_, ids::ctl_list);
  }
  void TearDown() override {
    chan_->who_hwnd.store(0);
    pm::destroy_window(who_);
    ServerFormsOn::TearDown();
  }

  void before_line() override {
    while (!pm::list_items(list_).empty()) pm::send(list_, pm::LM_DELETEITEM, 0);
    for (const std::string& n : server_forms::listed_before)
      pm::send(list_, pm::LM_INSERTITEM, pm::LIT_END, 0, n);
  }
  std::vector<std::string> who() override { return pm::list_items(list_); }

  pm::HWND who_ = 0, list_ = 0;
};

TEST_P(ServerForms, EveryFormActsAsTheNgircdForm) {
  const FormCase& c = GetParam();
  const Outcome baseline = run(c.ngircd);
  EXPECT_EQ(baseline, c.expected.as_listed()) << c.ngircd;
  for (const std::string& form : c.others) EXPECT_EQ(run(form), baseline) << form;
}

INSTANTIATE_TEST_SUITE_P(Events, ServerForms, ::testing::ValuesIn(server_forms::cases()),
                         server_forms::case_name);

}  // namespace
