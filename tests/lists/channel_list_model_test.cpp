// The channel list on its own: placing in batches as a view does, with
// bare names at the end and replies replacing lines wherever they wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/client.h"
#include "lists/channel_list.h"

namespace {

std::vector<std::string> rows(const ChannelList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.size(); ++i) out.push_back(list.text(i));
  return out;
}

TEST(ChannelListModel, BatchedPlacingEndsSortedWithRowsThatFindTheirLines) {
  ChannelList list;
  list.append("#zzbare");
  std::vector<int> order(20000);
  for (int i = 0; i < 20000; ++i) order[std::size_t(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (int i : order) list.put("#c" + std::to_string(i) + " 1 t");
  // A reply for a line still waiting replaces it there.
  list.put("#C42 9 replaced");
  while (list.waiting() > 0 || list.needs_merge()) {
    list.place_at_end(8192);
    list.merge();
  }
  ASSERT_EQ(list.size(), 20001);
  // New replies go to their places around the bare name, as a sorted insert
  // into a list box would put them.
  EXPECT_EQ(list.text(list.size() - 1), "#zzbare");
  for (int i = 1; i < list.size(); ++i)
    ASSERT_LT(channel_key(list.text(i - 1)), channel_key(list.text(i))) << i;
  const int row = list.find("#c42");
  ASSERT_GE(row, 0);
  EXPECT_EQ(list.text(row), "#C42 9 replaced");
  for (int i = 0; i < list.size(); ++i) ASSERT_EQ(list.entry(i)->row, i);
}

TEST(ChannelListModel, WholeNamesOnlyAndAReplacedLineKeepsItsPlace) {
  ChannelList list;
  list.put("#helpdesk 3 desk");
  list.put("#b 1 bee");
  list.settle();
  list.put("#help 5 help");
  list.put("#B 9 zzz");  // would sort later as new text; keeps its place
  list.settle();
  EXPECT_EQ(rows(list), (std::vector<std::string>{"#B 9 zzz", "#help 5 help", "#helpdesk 3 desk"}));
  EXPECT_TRUE(list.take_text_changes());
  EXPECT_FALSE(list.take_text_changes());
  EXPECT_EQ(list.find("#HELP"), 1);
  EXPECT_EQ(list.find("#hel"), -1);
  list.clear();
  EXPECT_EQ(list.size(), 0);
  EXPECT_EQ(list.find("#help"), -1);
}

// A server's LIST cannot make the list hold without bound: past the cap
// new channels are refused (the first refusal says so, once per listing),
// while lines of channels it holds still change; a clear starts afresh.
TEST(ChannelListModel, HoldsAtMostItsCapOfChannels) {
  ChannelList list;
  for (std::size_t i = 0; i < ChannelList::max_channels; ++i)
    ASSERT_EQ(list.put("#c" + std::to_string(i) + " 1 t"), ChannelList::Put::kept);
  EXPECT_EQ(list.put("#over 1 t"), ChannelList::Put::refused_first);
  EXPECT_EQ(list.put("#over2 1 t"), ChannelList::Put::refused);
  EXPECT_EQ(list.put("#c7 5 changed"), ChannelList::Put::kept);
  list.settle();
  EXPECT_EQ(std::size_t(list.size()), ChannelList::max_channels);
  EXPECT_EQ(list.find("#over"), -1);
  EXPECT_EQ(list.text(list.find("#c7")), "#c7 5 changed");
  list.clear();
  EXPECT_EQ(list.put("#over 1 t"), ChannelList::Put::kept);
}

}  // namespace
