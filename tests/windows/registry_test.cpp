#include <gtest/gtest.h>

#include "resources/ids.h"
#include "support/ui_fixture.h"
#include "windows/output.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/chat_windows.h"

namespace {

class RegistryTest : public UiFixture {};

TEST_F(RegistryTest, LooksUpByNameIgnoringCase) {
  EXPECT_EQ(session().windows.find(""), general());
  nick_corr* os2 = open_window("#Os2");
  EXPECT_EQ(session().windows.find("#OS2"), os2);
  EXPECT_EQ(find_hwnd_corr(os2->hwnd.load()), os2);
  EXPECT_EQ(session().windows.find("#nowhere"), nullptr);
  EXPECT_EQ(find_hwnd_corr(999999), nullptr);
}

TEST_F(RegistryTest, LongNamesAreCutAndFoundAgain) {
  const std::string longname = "#" + std::string(40, 'x');
  nick_corr* rec = open_window(longname);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->name.size(), 31u);
  EXPECT_EQ(session().windows.find(longname), rec);
  EXPECT_EQ(pm::query_window_text(rec->hwnd.load()), rec->name);
}

TEST_F(RegistryTest, OpeningAnOpenWindowRaisesIt) {
  EXPECT_EQ(create_chat_win(session(), "bob"), 1);
  nick_corr* bob = session().windows.find("bob");
  const pm::HWND first = bob->hwnd.load();
  EXPECT_EQ(pm::query_window_text(first), "bob - Private Chat");
  pm::set_window_text(first, "changed meanwhile");
  EXPECT_EQ(create_chat_win(session(), "BOB"), 0);
  EXPECT_EQ(bob->hwnd.load(), first);
  EXPECT_EQ(pm::query_window_text(first), "changed meanwhile");
}

TEST_F(RegistryTest, ReopeningReusesTheRecordWithAFreshState) {
  nick_corr* chan = open_window("#again");
  print_msg(0, chan, "some text");
  chan->stop_scroll.store(1);
  lines(chan);
  win_dismissed(chan->hwnd.load());
  EXPECT_EQ(chan->hwnd.load(), 0u);
  EXPECT_EQ(chan->line_count.load(), 0);
  EXPECT_EQ(open_window("#again"), chan);
  EXPECT_NE(chan->hwnd.load(), 0u);
  EXPECT_EQ(chan->stop_scroll.load(), 0);
}

TEST_F(RegistryTest, WidthComesFromTheSavedPositionOrTheWindowAsPlaced) {
  write_settings("channel_window=10 10 400 300\nchannel_list_window=5 5 250 200\n");
  nick_corr* chan = open_window("#saved");
  // (400 - 20 - 2*4) / 6 = 62
  EXPECT_EQ(chan->width.load(), 62);

  // Without a saved position a position read for another window plays no
  // part: the new window opens wide enough for 80 characters.
  write_settings("channel_list_window=5 5 250 200\n");
  read_position("channel_list_window");
  nick_corr* other = open_window("#unsaved");
  const int cx = pm::query_window_pos(other->hwnd.load()).cx;
  EXPECT_GT(cx, 250);
  EXPECT_EQ(other->width.load(), (cx - 20 - 8) / 6 / 2 * 2);
  EXPECT_GE(other->width.load(), 80);
}

TEST_F(RegistryTest, WidthRuleKeepsNarrowWindows) {
  EXPECT_EQ(width_rule(70, 33), 33);
  EXPECT_EQ(width_rule(71, 33), (71 - 20 - 8) / 6);
}

// "Who is here" lists follow joins, parts and nickname changes.
class WhoListTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    chan = open_window("#who");
    who = pm::load_dialog(hwndFrame, nullptr, ids::dlg_who);
    chan->who_hwnd.store(who);
    list = pm::window_from_id(who, ids::ctl_list);
    for (const char* line : {"alice H  a@host 0 Alice", "bobby H  b@host 0 Bob"})
      pm::send(list, pm::LM_INSERTITEM, pm::LIT_END, 0, line);
  }
  std::vector<std::string> items() { return pm::list_items(list); }
  nick_corr* chan = nullptr;
  pm::HWND who = 0, list = 0;
};

TEST_F(WhoListTest, AddsOnlyUnlistedNicknamesAtTheTop) {
  delete_add_nick(session(), chan, ids::nick_add, "carol");
  delete_add_nick(session(), chan, ids::nick_add, "ALICE");
  delete_add_nick(session(), chan, ids::nick_add, "bob");  // a prefix of a listed entry is someone else
  EXPECT_EQ(items(), (std::vector<std::string>{"bob", "carol", "alice H  a@host 0 Alice",
                                               "bobby H  b@host 0 Bob"}));
}

TEST_F(WhoListTest, MatchesWholeNicknamesNeverPrefixes) {
  delete_add_nick(session(), chan, ids::nick_add, "bob");
  // "bob" leaving takes only bob; "bobby" leaving only bobby; "bo" nobody.
  delete_add_nick(session(), chan, ids::nick_remove, "bo");
  delete_add_nick(session(), chan, ids::nick_rename, "BOB robert");
  EXPECT_EQ(items(), (std::vector<std::string>{"robert", "alice H  a@host 0 Alice",
                                               "bobby H  b@host 0 Bob"}));
  delete_add_nick(session(), chan, ids::nick_remove, "bobby");
  delete_add_nick(session(), chan, ids::nick_remove, "alic");
  EXPECT_EQ(items(), (std::vector<std::string>{"robert", "alice H  a@host 0 Alice"}));
  delete_add_nick(session(), chan, ids::nick_remove, "robert");
  delete_add_nick(session(), chan, ids::nick_add, "alicia");
  EXPECT_EQ(items(), (std::vector<std::string>{"alicia", "alice H  a@host 0 Alice"}));
}

TEST_F(WhoListTest, RenamesAndRemovesListedNicknames) {
  delete_add_nick(session(), chan, ids::nick_rename, "alice alicia");
  delete_add_nick(session(), chan, ids::nick_rename, "nobody somebody");
  delete_add_nick(session(), chan, ids::nick_remove, "bobby");
  EXPECT_EQ(items(), std::vector<std::string>{"alicia"});
}

TEST_F(WhoListTest, NoRecordMeansEveryChannelWithAList) {
  nick_corr* second = open_window("#second");
  pm::HWND who2 = pm::load_dialog(hwndFrame, nullptr, ids::dlg_who);
  second->who_hwnd.store(who2);
  pm::HWND list2 = pm::window_from_id(who2, ids::ctl_list);
  pm::send(list2, pm::LM_INSERTITEM, pm::LIT_END, 0, "alice H  a@host 0 Alice");
  delete_add_nick(session(), nullptr, ids::nick_remove, "alice");
  EXPECT_EQ(items(), std::vector<std::string>{"bobby H  b@host 0 Bob"});
  EXPECT_TRUE(pm::list_items(list2).empty());
}

}  // namespace
