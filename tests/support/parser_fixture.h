#pragma once
// The parser on its own, not connected, on any front end (Base is
// HeadlessFixture or UiFixture): a line is parsed and what it queued for
// the front end delivered. The test clock stands still and no notify query
// is due; nobody is ignored at the start or afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/clock.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/ignore.h"
#include "protocol/parser.h"

template <class Base>
class ParserFixtureOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    clear_ignore_list(session().ignore_list);
    zclock::set_fake(50000);
    session().last_ison_time.store(50000);  // no notify query in these tests
    session().nick.set("me");
  }
  void TearDown() override {
    this->run_queued();
    clear_ignore_list(session().ignore_list);
    zclock::use_real();
    session().nick.set("");
    Base::TearDown();
  }

  void parse(std::string line) {
    parse_msg(session(), line);
    this->run_queued();
  }
  std::string last_line(Conversation* rec) {
    std::vector<std::string> l = this->lines(rec);
    return l.empty() ? std::string() : l.back();
  }

  // With `focused` the chat window the front end says has the keyboard
  // focus, and the private, notice and default lines all sent to the top
  // window, each of them goes to `focused`.
  void check_the_focused_window_is_the_top_window(Conversation* focused) {
    settings().default_to_top.store(1);
    settings().private_to_top.store(1);
    settings().notice_to_top.store(1);
    parse(":bob!u@h PRIVMSG me :one\r");
    parse(":bob!u@h NOTICE me :two\r");
    parse(":bob!u@h NICK :robert\r");
    EXPECT_THAT(this->lines(focused),
                ::testing::ElementsAre("*bob* one ", "**bob** two ",
                                       "*** bob changed nickname to robert ***"));
    EXPECT_EQ(top_window(session()), focused);
  }
};
