// The client's IRCv3 capabilities against real servers: InspIRCd with its
// IRCv3 modules, ngircd, and ZNC in front of that InspIRCd. Each test
// prints the capabilities the server granted, and shows what a person sees
// of them: no chat lines for away, real name or echoes, replies as
// sentences in the window that asked, the notify list watched the way the
// server offers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

#include "core/client.h"
#include "protocol/commands.h"
#include "protocol/sasl.h"
#include "protocol/typing.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/irc_server.h"
#include "support/znc.h"
#include "windows/registry.h"
#include "windows/ui/typing_strip.h"

namespace {

// Every IRCv3 module of the packaged InspIRCd that gives a capability the
// client asks for, and MONITOR.
const char* const inspircd_ircv3 =
    "<module name=\"cap\">\n<module name=\"ircv3\">\n<module name=\"ircv3_capnotify\">\n"
    "<module name=\"ircv3_chghost\">\n<module name=\"ircv3_echomessage\">\n"
    "<module name=\"ircv3_invitenotify\">\n<module name=\"ircv3_servertime\">\n"
    "<module name=\"ircv3_accounttag\">\n<module name=\"ircv3_batch\">\n"
    "<module name=\"ircv3_ctctags\">\n<module name=\"ircv3_msgid\">\n"
    "<module name=\"ircv3_labeledresponse\">\n<module name=\"monitor\">\n"
    "<module name=\"namesx\">\n<module name=\"uhnames\">\n<module name=\"setname\">\n"
    "<module name=\"services_account\">\n";

// The capabilities in effect, by the client's own list, printed for the
// record.
std::string granted(const char* by) {
  std::string names;
  int count = 0;
  for (std::string_view name : wanted_capabilities())
    if (session().model.has_capability(name)) {
      names += " " + std::string(name);
      ++count;
    }
  std::cout << "[ capabilities ] " << by << ": " << count << " of "
            << wanted_capabilities().size() << ":" << names << "\n";
  return names + " ";
}

class CapabilitiesE2eTest : public ClientFixture {
 public:
  // For the checks shared by several servers.
  void start(const std::string& servers) { start_client(servers, "autolaunch_private_window=no\n"); }
  Conversation* general() const { return general_; }
  using ClientFixture::scrollback;
  using ClientFixture::shows;
  using ClientFixture::wait_shown;
  void type(Conversation* win, const std::string& line) { write_to_server(0, *win, line); }
  Conversation* window(const std::string& name) { return session().conversations.find(name); }
  // Waits for the channel's window, opened by the join typed in the general
  // window.
  Conversation* join(const std::string& channel) {
    type(general_, "/JOIN " + channel);
    EXPECT_TRUE(wait_until([&] { return window(channel) && window(channel)->window.load() != 0; }));
    Conversation* chan = window(channel);
    EXPECT_TRUE(wait_shown(chan, "*** zolvotest is joining channel " + channel + " ***"))
        << scrollback(chan);
    return chan;
  }
};

TEST_F(CapabilitiesE2eTest, InspircdWithItsIrcv3Modules) {
  IrcServer irc(IrcServer::Kind::inspircd, "Hello from the e2e test server", inspircd_ircv3);
  ASSERT_TRUE(irc.start()) << irc.log();
  IrcPeer alice(irc.port(), "alice");
  ASSERT_TRUE(alice.registered());
  start_client("127.0.0.1:" + std::to_string(irc.port()),
               "autolaunch_private_window=no\nnotify=alice\n");
  ASSERT_TRUE(wait_shown(general_, "End of MOTD")) << scrollback();
  const std::string caps = granted("InspIRCd 3 with its IRCv3 modules");
  for (const char* name :
       {"multi-prefix", "away-notify", "account-notify", "extended-join", "chghost", "setname",
        "invite-notify", "userhost-in-names", "message-tags", "echo-message", "batch",
        "server-time", "labeled-response", "account-tag", "cap-notify"})
    EXPECT_THAT(caps, ::testing::HasSubstr(std::string(" ") + name + " "));
  // The notify list is watched: the server says who is there.
  EXPECT_TRUE(wait_shown(general_, "*** Now online: alice ***")) << scrollback();

  Conversation* chan = join("#zolvo");
  ASSERT_NE(chan, nullptr);
  alice.send_line("JOIN #zolvo");
  ASSERT_TRUE(wait_shown(chan, "*** alice is joining channel #zolvo ***")) << scrollback(chan);
  // extended-join and userhost-in-names fill the member in.
  EXPECT_TRUE(wait_until([] {
    auto m = session().model.member("#zolvo", "alice");
    return m && !m->real_name.empty() && !m->host.empty();
  }));

  // Away and a new real name are kept, never lines.
  alice.send_line("AWAY :out for lunch");
  alice.send_line("SETNAME :Alice Renamed");
  EXPECT_TRUE(wait_until([] {
    auto m = session().model.member("#zolvo", "alice");
    return m && m->away && m->real_name == "Alice Renamed";
  }));
  alice.send_line("AWAY");
  EXPECT_TRUE(wait_until([] {
    auto m = session().model.member("#zolvo", "alice");
    return m && !m->away;
  }));

  // A line said is shown once though the server echoes it; the WHOIS typed
  // after it answers (labeled) in the channel's window, as sentences.
  type(chan, "hello from zolvo");
  EXPECT_THAT(alice.wait_for("hello from zolvo"), ::testing::HasSubstr("PRIVMSG #zolvo"));
  type(chan, "/WHOIS alice");
  ASSERT_TRUE(wait_shown(chan, "<alice> is ")) << scrollback(chan);
  EXPECT_EQ(count_shown(chan, "hello from zolvo"), 1) << scrollback(chan);
  // The channel's modes and creation as sentences.
  type(chan, "/MODE #zolvo");
  EXPECT_TRUE(wait_shown(chan, "*** #zolvo has modes +nt")) << scrollback(chan);
  EXPECT_TRUE(wait_shown(chan, "*** #zolvo was created on ")) << scrollback(chan);

  // Someone else's invitation is news of the channel, not "You are invited".
  // InspIRCd tells the operators of an invitation-only channel.
  IrcPeer carol(irc.port(), "carol");
  ASSERT_TRUE(carol.registered());
  type(chan, "/MODE #zolvo +io alice");
  ASSERT_TRUE(wait_shown(chan, "sets mode +io alice")) << scrollback(chan);
  alice.send_line("INVITE carol #zolvo");
  EXPECT_TRUE(wait_shown(chan, "*** alice invited carol to #zolvo ***")) << scrollback(chan);
  alice.send_line("QUIT :bye");
  EXPECT_TRUE(wait_shown(general_, "*** Now offline: alice ***")) << scrollback();

  // Nothing raw: no 005 tokens, no end of names, no away or setname text,
  // no invitation of someone else to the user.
  for (Conversation* rec : {general_, chan})
    for (const char* raw : {"AWAYLEN=", "End of /NAMES", "out for lunch", "SETNAME",
                            "You are invited", "End of /WHOIS", "BATCH", "CAP "})
      EXPECT_FALSE(shows(rec, raw)) << raw << "\n" << scrollback(rec);
}

// Typing notices pass through InspIRCd's client tags: someone typing shows
// above the channel's input line until their message comes, and with
// send_typing=yes the user's own typing reaches them.
TEST_F(CapabilitiesE2eTest, TypingNoticesThroughInspircd) {
  IrcServer irc(IrcServer::Kind::inspircd, "Hello from the e2e test server", inspircd_ircv3);
  ASSERT_TRUE(irc.start()) << irc.log();
  IrcPeer alice(irc.port(), "alice");
  ASSERT_TRUE(alice.registered());
  alice.send_line("CAP REQ :message-tags");
  ASSERT_FALSE(alice.wait_for("ACK").empty());
  start_client("127.0.0.1:" + std::to_string(irc.port()),
               "autolaunch_private_window=no\nsend_typing=yes\n");
  ASSERT_TRUE(wait_shown(general_, "End of MOTD")) << scrollback();
  Conversation* chan = join("#zolvo");
  ASSERT_NE(chan, nullptr);
  alice.send_line("JOIN #zolvo");
  ASSERT_TRUE(wait_shown(chan, "*** alice is joining channel #zolvo ***")) << scrollback(chan);

  auto strip_says = [&](const QString& text) {
    const TypingStrip* strip = typing_strip_of(chan->window.load());
    return strip && (text.isEmpty() ? strip->isHidden() : !strip->isHidden() && strip->text() == text);
  };
  alice.send_line("@+typing=active TAGMSG #zolvo");
  EXPECT_TRUE(wait_until([&] { return strip_says(QString::fromUtf8("alice is typing\u2026")); }));
  alice.send_line("PRIVMSG #zolvo :there you are");
  ASSERT_TRUE(wait_shown(chan, "<alice> there you are")) << scrollback(chan);
  EXPECT_TRUE(wait_until([&] { return strip_says({}); }));

  // A notice is left out while other lines wait their turn to go.
  ASSERT_TRUE(wait_until([] { return session().send_queue.queued_bytes() == 0; }));
  typing_input_changed(*chan, "hel");
  EXPECT_THAT(alice.wait_for("+typing=active"), ::testing::HasSubstr("TAGMSG :#zolvo"))
      << ::testing::PrintToString(alice.received());
  EXPECT_FALSE(shows(chan, "typing"));
}

// After a reconnect the client asks the server who it is (WHO and WHOIS of
// its own nickname); though the person's own WHOIS was answered a moment
// before, those replies show nowhere: by their labels on InspIRCd, by
// being about the user on ngircd.
void own_lookups_stay_hidden(IrcServer& irc, CapabilitiesE2eTest& t) {
  IrcPeer alice(irc.port(), "alice");
  ASSERT_TRUE(alice.registered());
  t.start("127.0.0.1:" + std::to_string(irc.port()));
  Conversation* general = t.general();
  ASSERT_TRUE(t.wait_shown(general, "End of MOTD")) << t.scrollback();
  Conversation* chan = t.join("#zolvo");
  ASSERT_NE(chan, nullptr);
  t.type(chan, "/WHOIS alice");
  ASSERT_TRUE(t.wait_shown(chan, "<alice> is ")) << t.scrollback(chan);
  ASSERT_TRUE(irc.restart()) << irc.log();
  ASSERT_TRUE(t.wait_shown(chan, "*** zolvotest is joining channel #zolvo ***", 2, 60))
      << t.scrollback(chan);
  // Answered after the client's own lookups, which went out before the join.
  IrcPeer bob(irc.port(), "bob");
  ASSERT_TRUE(bob.registered());
  t.type(chan, "/WHOIS bob");
  ASSERT_TRUE(t.wait_shown(chan, "<bob> is ")) << t.scrollback(chan);
  for (Conversation* rec : {general, chan})
    EXPECT_FALSE(t.shows(rec, "<zolvotest>")) << t.scrollback(rec);
}

TEST_F(CapabilitiesE2eTest, OwnLookupsAfterAReconnectShowNowhereOnInspircd) {
  IrcServer irc(IrcServer::Kind::inspircd, "Hello from the e2e test server", inspircd_ircv3);
  ASSERT_TRUE(irc.start()) << irc.log();
  own_lookups_stay_hidden(irc, *this);
}

TEST_F(CapabilitiesE2eTest, OwnLookupsAfterAReconnectShowNowhereOnNgircd) {
  IrcServer irc(IrcServer::Kind::ngircd);
  ASSERT_TRUE(irc.start()) << irc.log();
  own_lookups_stay_hidden(irc, *this);
}

TEST_F(CapabilitiesE2eTest, NgircdWithoutMonitorIsAskedWithIson) {
  IrcServer irc(IrcServer::Kind::ngircd);
  ASSERT_TRUE(irc.start()) << irc.log();
  IrcPeer alice(irc.port(), "alice");
  ASSERT_TRUE(alice.registered());
  start_client("127.0.0.1:" + std::to_string(irc.port()),
               "autolaunch_private_window=no\nnotify=alice\n");
  ASSERT_TRUE(wait_shown(general_, "End of MOTD")) << scrollback();
  EXPECT_THAT(granted("ngircd 26"), ::testing::HasSubstr(" multi-prefix "));
  EXPECT_TRUE(wait_shown(general_, "*** Users online = alice")) << scrollback();
  Conversation* chan = join("#zolvo");
  ASSERT_NE(chan, nullptr);
  type(chan, "/MODE #zolvo");
  EXPECT_TRUE(wait_shown(chan, "*** #zolvo has modes +")) << scrollback(chan);
  type(chan, "hello from zolvo");
  EXPECT_TRUE(wait_until([&] { return count_shown(chan, "hello from zolvo") == 1; }));
  for (Conversation* rec : {general_, chan})
    for (const char* raw : {"NICKLEN=", "End of /NAMES", "CAP "})
      EXPECT_FALSE(shows(rec, raw)) << raw << "\n" << scrollback(rec);
}

TEST_F(CapabilitiesE2eTest, ThroughZncInFrontOfInspircd) {
  IrcServer irc(IrcServer::Kind::inspircd, "Hello from the e2e test server", inspircd_ircv3);
  ASSERT_TRUE(irc.start()) << irc.log();
  Znc znc(irc.port());
  ASSERT_TRUE(znc.start()) << znc.log();
  IrcPeer alice(irc.port(), "alice");
  ASSERT_TRUE(alice.registered());
  alice.send_line("JOIN #kept");
  ASSERT_FALSE(alice.wait_for(znc.user(), 30).empty()) << znc.log();
  start_client("127.0.0.1:" + std::to_string(znc.port()) + ":" + znc.login(),
               "autolaunch_private_window=no\n");
  ASSERT_TRUE(wait_shown(general_, "Welcome to the")) << scrollback() << znc.log();
  ASSERT_TRUE(wait_until([] {
    const Conversation* rec = session().conversations.find("#kept");
    return rec && rec->window.load() != 0;
  })) << scrollback();
  const std::string caps = granted("ZNC 1.8 in front of InspIRCd");
  EXPECT_THAT(caps, ::testing::HasSubstr(" server-time "));
  Conversation* chan = window("#kept");
  alice.send_line("AWAY :gone fishing");
  type(chan, "/WHOIS alice");
  ASSERT_TRUE(wait_shown(chan, "<alice> is ")) << scrollback(chan);
  type(chan, "said through the bouncer");
  EXPECT_THAT(alice.wait_for("said through the bouncer"), ::testing::HasSubstr("PRIVMSG #kept"));
  type(chan, "/WHOIS alice");
  ASSERT_TRUE(wait_shown(chan, "<alice> is ", 2)) << scrollback(chan);
  EXPECT_EQ(count_shown(chan, "said through the bouncer"), 1) << scrollback(chan);
  for (Conversation* rec : {general_, chan})
    for (const char* raw : {"CAP ", "AWAYLEN=", "End of /NAMES", "BATCH"})
      EXPECT_FALSE(shows(rec, raw)) << raw << "\n" << scrollback(rec);
}

}  // namespace
