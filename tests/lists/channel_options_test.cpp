#include <QCheckBox>

#include "list_fixture.h"

namespace {

class ChannelOptionsTest : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    chan_ = open_window("#c");
    command(chan_, ids::cmd_channel_options);
    opt_ = chan_->options_window.load();
    ASSERT_NE(opt_, 0u);
    pm::process_posted();
    EXPECT_EQ(sent(), "MODE #c\r\nMODE #c b\r\nTOPIC #c\r\n");
  }
  QCheckBox* box(int id) const {
    return static_cast<QCheckBox*>(pm::widget_of(pm::window_from_id(opt_, id)));
  }
  std::vector<int> ticked() const {
    std::vector<int> on;
    for (int id : all_boxes)
      if (box(id)->isChecked()) on.push_back(id);
    return on;
  }
  static constexpr int all_boxes[7] = {ids::ctl_mode_secret,   ids::ctl_mode_moderated,
                                       ids::ctl_mode_no_outside, ids::ctl_mode_topic_ops,
                                       ids::ctl_mode_invite,   ids::ctl_mode_limit,
                                       ids::ctl_mode_private};
  Conversation* chan_ = nullptr;
  pm::HWND opt_ = 0;
};

TEST_F(ChannelOptionsTest, ModeReplyTicksItsBoxesAndFillsTheLimit) {
  from_server(":irc.example.net 324 me #c +tnl 25");
  EXPECT_EQ(ticked(), (std::vector<int>{ids::ctl_mode_no_outside, ids::ctl_mode_topic_ops,
                                        ids::ctl_mode_limit}));
  EXPECT_EQ(pm::query_dlg_item_text(opt_, ids::ctl_limit_field), "25");
  // Reopening unticks every box before the new replies arrive.
  command(chan_, ids::cmd_channel_options);
  pm::process_posted();
  EXPECT_TRUE(ticked().empty());
  EXPECT_EQ(chan_->options_window.load(), opt_);
}

TEST_F(ChannelOptionsTest, TopicAndBanRepliesFillTheDialog) {
  from_server(":irc.example.net 332 me #c :the topic");
  from_server(":irc.example.net 367 me #c *!*@bad.example.net op 1765880000");
  from_server(":irc.example.net 367 me #c nick!*@* op 1765880001");
  EXPECT_EQ(pm::query_dlg_item_text(opt_, ids::ctl_title_field), "the topic");
  const auto bans = pm::list_items(pm::window_from_id(opt_, ids::ctl_ban_list));
  ASSERT_EQ(bans.size(), 2u);
  EXPECT_EQ(bans[0].rfind("*!*@bad.example.net", 0), 0u) << bans[0];
}

struct OptionsCase {
  const char* name;
  std::vector<int> ticked;
  std::string limit;
  std::string sent;
};

class ChangeOptionsTest : public ChannelOptionsTest,
                          public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(ChangeOptionsTest, SendsThePlusAndTheMinusLine) {
  for (int id : GetParam().ticked) box(id)->setChecked(true);
  pm::set_dlg_item_text(opt_, ids::ctl_limit_field, GetParam().limit);
  command_id(opt_, ids::ctl_change_options);
  EXPECT_EQ(sent(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ChangeOptionsTest,
    ::testing::Values(
        OptionsCase{"OnlyModerated", {ids::ctl_mode_moderated}, "",
                    "MODE #c +m \r\nMODE #c -sntilp\r\n"},
        OptionsCase{"AllWithLimit50",
                    {ids::ctl_mode_secret, ids::ctl_mode_moderated, ids::ctl_mode_no_outside,
                     ids::ctl_mode_topic_ops, ids::ctl_mode_invite, ids::ctl_mode_limit,
                     ids::ctl_mode_private},
                    "50", "MODE #c +smntilp 50\r\nMODE #c -\r\n"},
        OptionsCase{"Limit1000SentAs100", {ids::ctl_mode_limit}, "1000",
                    "MODE #c +l 100\r\nMODE #c -smntip\r\n"},
        OptionsCase{"LimitIgnoredWhenNotTicked", {ids::ctl_mode_topic_ops}, "30",
                    "MODE #c +t \r\nMODE #c -smnilp\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelOptionsTest, ChangeTitleSendsTheTopic) {
  pm::set_dlg_item_text(opt_, ids::ctl_title_field, "a new topic");
  command_id(opt_, ids::ctl_change_title);
  EXPECT_EQ(sent(), "TOPIC #c :a new topic\r\n");
}

TEST_F(ChannelOptionsTest, UnbanSendsForTheSelectedMaskAndKeepsTheList) {
  from_server(":irc.example.net 367 me #c *!*@bad.example.net");
  pm::HWND bans = pm::window_from_id(opt_, ids::ctl_ban_list);
  command_id(opt_, ids::ctl_unban);
  EXPECT_EQ(sent(), "");
  pm::send(bans, pm::LM_SELECTITEM, 0, 1);
  command_id(opt_, ids::ctl_unban);
  EXPECT_EQ(sent(), "MODE #c -b *!*@bad.example.net\r\n");
  EXPECT_EQ(pm::list_items(bans).size(), 1u);
}

TEST_F(ChannelOptionsTest, EscapeKeepsTheDialogAndCloseEndsIt) {
  QTest::keyClick(pm::widget_of(opt_), Qt::Key_Escape);
  EXPECT_EQ(chan_->options_window.load(), opt_);
  EXPECT_TRUE(pm::is_window(opt_));
  pm::send(opt_, pm::WM_CLOSE);
  EXPECT_EQ(chan_->options_window.load(), 0u);
  EXPECT_FALSE(pm::is_window(opt_));
}

}  // namespace
