/*
 * Checks a channel's options window from both ends: server lines go in through from_server and
 * must show up in the widgets, and clicks on the widgets must produce exact protocol lines, read
 * back with sent(). SetUp opens the window for #c and consumes the three queries that opening
 * sends, so a later sent() holds just what the test itself caused. Mode changes run as a table of
 * cases on the same fixture.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "list_fixture.h"
#include "lists/ui/channel_options.h"

namespace {

using Mode = ChannelOptionsWindow::Mode;

class ChannelOptionsTest : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    chan_ = open_window("#c");
    command(chan_, ids::cmd_channel_options);
    opt_ = chan_->options_window.load();
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use window()
    // without checking it for null.
    ASSERT_NE(window(), nullptr);
    ui::process_posted();
    EXPECT_EQ(sent(), "MODE #c\r\nMODE #c b\r\nTOPIC #c\r\n");
  }
  ChannelOptionsWindow* window() const { return channel_options_window(opt_); }
  std::vector<Mode> ticked() const {
    std::vector<Mode> on;
    // Boxes are read in the numeric order of Mode, so an expected list must follow that order and
    // not the server's: the reply +tnl is compared with no_outside, topic_ops, user_limit.
    for (int m = 0; m < ChannelOptionsWindow::modes; ++m)
      if (window()->box(Mode(m))->isChecked()) on.push_back(Mode(m));
    return on;
  }
  std::vector<std::string> bans() const {
    std::vector<std::string> all;
    for (int i = 0; i < window()->bans()->count(); ++i)
      all.push_back(window()->bans()->item(i)->text().toStdString());
    return all;
  }
  static void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
  Conversation* chan_ = nullptr;
  WindowId opt_ = 0;
};

TEST_F(ChannelOptionsTest, ModeReplyTicksItsBoxesAndFillsTheLimit) {
  EXPECT_EQ(window()->windowTitle(), "#c");
  from_server(":irc.example.net 324 me #c +tnl 25");
  EXPECT_EQ(ticked(), (std::vector<Mode>{Mode::no_outside, Mode::topic_ops, Mode::user_limit}));
  EXPECT_EQ(window()->limit()->text(), "25");
  // Reopening unticks every box and forgets the bans before the new
  // replies arrive.
  from_server(":irc.example.net 367 me #c *!*@bad.example.net op 1765880000");
  command(chan_, ids::cmd_channel_options);
  ui::process_posted();
  EXPECT_TRUE(ticked().empty());
  EXPECT_TRUE(bans().empty());
  EXPECT_EQ(chan_->options_window.load(), opt_);
}

TEST_F(ChannelOptionsTest, TopicAndBanRepliesFillTheWindow) {
  from_server(":irc.example.net 332 me #c :the topic");
  from_server(":irc.example.net 367 me #c *!*@bad.example.net op 1765880000");
  from_server(":irc.example.net 367 me #c nick!*@* op 1765880001");
  EXPECT_EQ(window()->topic()->text().toStdString(), "the topic");
  ASSERT_EQ(bans().size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // leaves open what the row shows after the mask.
  EXPECT_EQ(bans()[0].rfind("*!*@bad.example.net", 0), 0u) << bans()[0];
  EXPECT_EQ(window()->topic()->maxLength(), 100);
  EXPECT_EQ(window()->limit()->maxLength(), 4);
}

struct OptionsCase {
  const char* name;
  std::vector<Mode> ticked;
  std::string limit;
  std::string sent;
};

class ChangeOptionsTest : public ChannelOptionsTest,
                          public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(ChangeOptionsTest, SendsThePlusAndTheMinusLine) {
  for (Mode m : GetParam().ticked) window()->box(m)->setChecked(true);
  window()->limit()->setText(QString::fromStdString(GetParam().limit));
  click(window()->change_options_button());
  EXPECT_EQ(sent(), GetParam().sent);
}

// Two lines go out in each case, and between them the seven letters appear once each, in the order
// smntilp. With nothing to take away the second line ends in a bare minus; without a limit the
// first keeps a trailing space. The text 1000 fits the four-character field but leaves as 100, and
// 30 is dropped because l is not ticked.
INSTANTIATE_TEST_SUITE_P(
    Lines, ChangeOptionsTest,
    ::testing::Values(
        OptionsCase{"OnlyModerated", {Mode::moderated}, "", "MODE #c +m \r\nMODE #c -sntilp\r\n"},
        OptionsCase{"AllWithLimit50",
                    {Mode::secret, Mode::moderated, Mode::no_outside, Mode::topic_ops,
                     Mode::invite_only, Mode::user_limit, Mode::private_},
                    "50", "MODE #c +smntilp 50\r\nMODE #c -\r\n"},
        OptionsCase{"Limit1000SentAs100", {Mode::user_limit}, "1000",
                    "MODE #c +l 100\r\nMODE #c -smntip\r\n"},
        OptionsCase{"LimitIgnoredWhenNotTicked", {Mode::topic_ops}, "30",
                    "MODE #c +t \r\nMODE #c -smnilp\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelOptionsTest, ChangeTitleSendsTheTopic) {
  window()->topic()->setText("a new topic");
  click(window()->change_title_button());
  EXPECT_EQ(sent(), "TOPIC #c :a new topic\r\n");
}

TEST_F(ChannelOptionsTest, UnbanSendsForTheSelectedMaskAndKeepsTheList) {
  from_server(":irc.example.net 367 me #c *!*@bad.example.net");
  click(window()->unban_button());
  // No row is selected yet, so the click must send nothing.
  EXPECT_EQ(sent(), "");
  window()->bans()->setCurrentRow(0);
  click(window()->unban_button());
  EXPECT_EQ(sent(), "MODE #c -b *!*@bad.example.net\r\n");
  EXPECT_EQ(bans().size(), 1u);
}

TEST_F(ChannelOptionsTest, EscapeAndEnterKeepTheWindowAndCloseEndsIt) {
  window()->show();
  QTest::keyClick(window(), Qt::Key_Escape);
  QTest::keyClick(window()->topic(), Qt::Key_Return);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(chan_->options_window.load(), opt_);
  EXPECT_TRUE(window()->isVisible());
  ui::window(opt_)->close();
  // No event loop is running here to deliver DeferredDelete events, so they are sent by hand;
  // until then a widget passed to deleteLater still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(chan_->options_window.load(), 0u);
  EXPECT_FALSE(ui::exists(opt_));
}

}  // namespace
