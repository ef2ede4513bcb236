// The strip of a chat window that says who is typing: shown above the
// input line while someone is, the scrollback giving it room, changed at a
// pace however fast the names come, and gone when nobody types.
#include <QLineEdit>
#include <QTest>
#include <thread>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "core/client.h"
#include "core/front_end.h"
#include "windows/ui/typing_strip.h"

namespace {

class TypingIndicatorTest : public ChatFixture {};

TEST_F(TypingIndicatorTest, TheStripShowsWhoTypesAndGoesWhenNobodyDoes) {
  Conversation* chan = open_window("#c");
  ASSERT_NE(chan, nullptr);
  ui::window(chan->window.load())->resize(500, 300);
  const QRect alone = scrollback(chan)->geometry();
  const std::size_t lines_before = lines(chan).size();

  // From the reader's thread, as a notice arrives.
  std::thread([chan] { front_end().typing_changed(*chan, {"alice"}); }).join();
  TypingStrip* strip = nullptr;
  ASSERT_TRUE(wait_until([&] {
    strip = typing_strip_of(chan->window.load());
    return strip && !strip->isHidden();
  }));
  EXPECT_EQ(strip->text(), QString::fromUtf8("alice is typing\u2026"));
  // Between the scrollback and the input line, which keeps its place.
  EXPECT_LE(scrollback(chan)->geometry().bottom(), strip->geometry().top());
  EXPECT_LE(strip->geometry().bottom(), input(chan)->geometry().top());
  EXPECT_EQ(scrollback(chan)->geometry().bottom(), alone.bottom() - strip->height());

  // Changes within the pace wait for its end; the last one is shown.
  front_end().typing_changed(*chan, {"alice", "bob"});
  front_end().typing_changed(*chan, {"alice", "bob", "carol", "dan"});
  EXPECT_EQ(strip->text(), QString::fromUtf8("alice is typing\u2026"));
  ASSERT_TRUE(wait_until([&] {
    return strip->text() == QString::fromUtf8("alice, bob and 2 others are typing\u2026");
  }));

  front_end().typing_changed(*chan, {});
  ASSERT_TRUE(wait_until([&] { return strip->isHidden(); }));
  EXPECT_EQ(scrollback(chan)->geometry(), alone);
  // Never a line of the scrollback.
  EXPECT_EQ(lines(chan).size(), lines_before);
}

// A window nobody typed in has no strip.
TEST_F(TypingIndicatorTest, NoStripUntilSomeoneTypes) {
  Conversation* chan = open_window("#c");
  front_end().typing_changed(*chan, {});
  run_queued();
  EXPECT_EQ(typing_strip_of(chan->window.load()), nullptr);
}

// What the person types in the input line tells the channel, with
// send_typing=yes: once for the first keys, not for every one.
TEST_F(TypingIndicatorTest, KeysTypedInTheInputLineSendANotice) {
  write_settings("send_typing=yes\n");
  connect();
  session().nick.set("me");
  session().model.set_capabilities({"message-tags"});
  session().model.set_own_nick("me");
  session().model.join("#c", "me");
  Conversation* chan = open_window("#c");
  QTest::keyClicks(input(chan), "hello");
  EXPECT_EQ(sent(), "@+typing=active TAGMSG #c\r\n");
}

}  // namespace
