// Every form of an event (support/server_forms.h) into real windows: #chan's
// "Who is here" window is real, read after each line.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/command_ids.h"
#include "support/server_forms.h"
#include "windows/ui/chat_windows.h"
#include "lists/ui/who_is_here.h"
#include "windows/ui/ui_thread.h"
#include <QCoreApplication>

namespace {

using server_forms::FormCase;
using server_forms::Outcome;

// Puts a real list behind the two hooks it overrides: before_line refills the list from the model,
// and who reads its rows.
class ServerForms : public server_forms::ServerFormsOn<EngineFixture> {
 protected:
  void SetUp() override {
    ServerFormsOn::SetUp();
    // chan_ comes from the base class, so the base SetUp has to run before the list can be opened
    // for it.
    who_ = who_is_here_window(open_who_is_here(*chan_));
    ASSERT_NE(who_, nullptr);
    chan_->who_window.store(ui::id_of(who_));
  }
  void TearDown() override {
    // The record lets go of the id before the window is discarded, so it does not point to a
    // window that has gone.
    chan_->who_window.store(0);
    ui::discard(ui::id_of(who_));
    ServerFormsOn::TearDown();
  }

  // The list starts each form from the people the model holds.
  void before_line() override { who_->refresh(); }
  std::vector<std::string> who() override {
    // Posted work and Qt events are run first, so the rows include what the last line changed.
    ui::process_posted();
    QCoreApplication::processEvents();
    std::vector<std::string> shown;
    for (int r = 0; r < who_->members()->rowCount(); ++r)
      shown.push_back(WhoIsHereModel::marked(who_->members()->member(r)));
    return shown;
  }

  WhoIsHereWindow* who_ = nullptr;
};

TEST_P(ServerForms, EveryFormActsAsTheNgircdForm) {
  const FormCase& c = GetParam();
  // Only the ngircd form is held against the expected outcome; the other forms are compared with
  // what that one did.
  const Outcome baseline = run(c.ngircd);
  EXPECT_EQ(baseline, c.expected.as_listed()) << c.ngircd;
  for (const std::string& form : c.others) EXPECT_EQ(run(form), baseline) << form;
}

INSTANTIATE_TEST_SUITE_P(Events, ServerForms, ::testing::ValuesIn(server_forms::cases()),
                         server_forms::case_name);

}  // namespace
