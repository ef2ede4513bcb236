/*
 * Checks how conversation records and their windows fit together: lookup by name or window id,
 * reuse of a record whose window has gone, and the width in characters that a size in pixels
 * gives. The tests open windows and then compare the record, the window's title and the session's
 * lookup. Saved positions come in through write_settings, which has to run before a window is
 * opened or a position is read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "windows/ui/command_ids.h"
#include "support/ui_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/window_places.h"
#include "windows/output.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/scrollback_view.h"

namespace {

class RegistryTest : public UiFixture {};

// The id is read from the record at each call, so after a window is reopened the view has to be
// fetched again. The cast is unchecked and relies on scrollback() returning a ScrollbackView.
ScrollbackView* scrollback_of(Conversation* rec) {
  return static_cast<ScrollbackView*>(
      ChatWindow::of(rec->window.load())->scrollback());
}

TEST_F(RegistryTest, LooksUpByNameIgnoringCase) {
  EXPECT_EQ(session().conversations.find(""), general());
  Conversation* os2 = open_window("#Os2");
  EXPECT_EQ(session().conversations.find("#OS2"), os2);
  EXPECT_EQ(conversation_of_window(os2->window.load()), os2);
  // An unknown name and an unknown window id both give null, not some default conversation.
  EXPECT_EQ(session().conversations.find("#nowhere"), nullptr);
  EXPECT_EQ(conversation_of_window(999999), nullptr);
}

// The name is 41 characters long and the record keeps 31. Looking up all 41 still finds it, so the
// lookup has to allow for the same cut.
TEST_F(RegistryTest, LongNamesAreCutAndFoundAgain) {
  const std::string longname = "#" + std::string(40, 'x');
  Conversation* rec = open_window(longname);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->name.size(), 31u);
  EXPECT_EQ(session().conversations.find(longname), rec);
  EXPECT_EQ(title_of(rec->window.load()), rec->name);
}

// The result is 1 for a new window and 0 for one already open. The altered title is the evidence
// that the second call does not set the window up again, which would restore "bob - Private Chat".
TEST_F(RegistryTest, OpeningAnOpenWindowRaisesIt) {
  EXPECT_EQ(open_chat_window(session(), "bob"), 1);
  Conversation* bob = session().conversations.find("bob");
  const WindowId first = bob->window.load();
  EXPECT_EQ(title_of(first), "bob - Private Chat");
  set_title_of(first, "changed meanwhile");
  EXPECT_EQ(open_chat_window(session(), "BOB"), 0);
  EXPECT_EQ(bob->window.load(), first);
  EXPECT_EQ(title_of(first), "changed meanwhile");
}

TEST_F(RegistryTest, ReopeningReusesTheRecordWithAFreshState) {
  Conversation* chan = open_window("#again");
  print_msg(0, chan, "some text");
  scrollback_of(chan)->set_stop_scroll(true);
  lines(chan);
  win_dismissed(chan->window.load());
  // Id 0 means no window. The record stays, so reopening gives the same pointer, while the text
  // and the stop-scroll state do not carry over.
  EXPECT_EQ(chan->window.load(), 0u);
  EXPECT_EQ(open_window("#again"), chan);
  EXPECT_NE(chan->window.load(), 0u);
  EXPECT_TRUE(lines(chan).empty());
  EXPECT_FALSE(scrollback_of(chan)->stops_scroll());
}

TEST_F(RegistryTest, WidthComesFromTheSavedPositionOrTheWindowAsPlaced) {
  write_settings("channel_window=10 10 400 300\nchannel_list_window=5 5 250 200\n");
  Conversation* chan = open_window("#saved");
  // (400 - 20 - 2*4) / 6 = 62
  EXPECT_EQ(chan->width.load(), 62);

  // Without a saved position a position read for another window plays no
  // part: the new window opens wide enough for 80 characters.
  write_settings("channel_list_window=5 5 250 200\n");
  (void)read_position("channel_list_window");
  Conversation* other = open_window("#unsaved");
  const int cx = ui::place_of(ui::window(other->window.load())).cx;
  // 250 is the saved width of the other window; a wider one shows that reading that position left
  // no trace here.
  EXPECT_GT(cx, 250);
  // The last two steps round down to an even count: a cx of 514 gives 486 / 6 = 81, then 80.
  EXPECT_EQ(other->width.load(), (cx - 20 - 8) / 6 / 2 * 2);
  EXPECT_GE(other->width.load(), 80);
}

TEST_F(RegistryTest, SavedPositionTakesTheFieldsItLacksFromItsBase) {
  write_settings("full=10 20 300 200\nshort=10 20\njunk=left\n");
  EXPECT_FALSE(read_position("absent").has_value());
  struct Case {
    const char* key;
    ui::Place want;
  };
  // Four different values, so a field filled from the wrong place shows up.
  const ui::Place base{1, 2, 3, 4};
  for (const Case& c : {Case{"full", {10, 20, 300, 200}}, Case{"short", {10, 20, 3, 4}}, Case{"junk", base}}) {
    const std::optional<ui::Place> got = read_position(c.key, base);
    ASSERT_TRUE(got.has_value()) << c.key;
    EXPECT_EQ(std::tie(got->x, got->y, got->cx, got->cy), std::tie(c.want.x, c.want.y, c.want.cx, c.want.cy))
        << c.key;
  }
}

// The second argument stands up to a cx of 70; from 71 the width is computed, here 43 / 6 = 7.
TEST_F(RegistryTest, WidthRuleKeepsNarrowWindows) {
  EXPECT_EQ(width_rule(70, 33), 33);
  EXPECT_EQ(width_rule(71, 33), (71 - 20 - 8) / 6);
}

}  // namespace
