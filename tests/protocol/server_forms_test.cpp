// Every form of an event (support/server_forms.h) through the recording
// front end: the "Who is here" lists are read as the membership changes
// they are told.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "support/server_forms.h"

namespace {

using server_forms::FormCase;
using server_forms::Outcome;

class ServerForms : public server_forms::ServerFormsOn<EngineFixture> {
 protected:
  void before_line() override { fe->clear_calls(); }
  // A change for #chan's window, or for every channel.
  std::vector<std::string> who() override {
    std::vector<std::string> told;
    for (const RecordingFrontEnd::Call& call : fe->calls())
      if ((call.what == "nick" && call.window == chan_->window.load()) ||
          call.what == "nick_everywhere")
        told.push_back(call.text);
    return told;
  }
};

TEST_P(ServerForms, EveryFormActsAsTheNgircdForm) {
  const FormCase& c = GetParam();
  const Outcome baseline = run(c.ngircd);
  EXPECT_EQ(baseline, c.expected.as_told()) << c.ngircd;
  for (const std::string& form : c.others) EXPECT_EQ(run(form), baseline) << form;
}

INSTANTIATE_TEST_SUITE_P(Events, ServerForms, ::testing::ValuesIn(server_forms::cases()),
                         server_forms::case_name);

}  // namespace
