/*
 * Tests the model of what a client knows about its network: the channels the user is in, their
 * members and modes, and the details of people. Calls mirror server messages, and the results are
 * read back by name in varying case, since each lookup goes through the network's case mapping.
 * The own nickname must be set first, because only the user's own join makes a channel held; calls
 * for other channels leave no trace. A names listing takes effect at names_end.
 */
#include "model/network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using model::ModeChange;
using model::NetworkModel;
using V = std::vector<std::string>;

// The model after registration as "me", with the channel #c joined and its
// names listed.
class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override { m.set_own_nick("me"); }

  // Goes through join, names and names_end in the order a server uses. others may carry prefixes,
  // and "me" has to match the nickname set in SetUp.
  void enter(const std::string& channel, const V& others) {
    m.join(channel, "me", "u", "h");
    V words = others;
    words.push_back("me");
    m.names(channel, words);
    m.names_end(channel);
  }

  // "@op +voiced plain": the members in their listed order with prefixes.
  std::string roster(const std::string& channel) {
    // A channel not held is reported in words, so that it cannot be mistaken for one without
    // members.
    const auto c = m.channel(channel);
    if (!c) return "(not held)";
    std::string out;
    for (const model::Member& member : c->members) out += member.prefixes + member.nick + " ";
    if (!out.empty()) out.pop_back();
    return out;
  }

  NetworkModel m;
};

TEST_F(NetworkTest, MembershipFollowsJoinPartKickUnderTheCaseMapping) {
  // The user's own name is recognized under the mapping as well: "ME" counts as "me" and opens the
  // channel.
  m.join("#Chan[x]", "ME");
  ASSERT_TRUE(m.in_channel("#chan{X}"));
  EXPECT_EQ(m.channel("#CHAN{x}")->name, "#Chan[x]");  // the server's spelling stays
  EXPECT_EQ(m.channel_names(), V{"#Chan[x]"});

  m.join("#chan{x}", "Nick[1]", "nu", "nh");
  m.join("#Chan[X]", "carol");
  m.join("#elsewhere", "Nick[1]");  // not a channel the user is in
  EXPECT_TRUE(m.is_member("#CHAN[x]", "nick{1}"));
  EXPECT_FALSE(m.in_channel("#elsewhere"));
  EXPECT_EQ(m.channels_of("NICK{1}"), V{"#Chan[x]"});
  // The address given with the join is kept with the person.
  EXPECT_EQ(m.member("#chan[x]", "nick[1]")->host, "nh");
  // Members are listed by name without regard to case, not in the order they joined.
  EXPECT_EQ(roster("#chan[x]"), "carol ME Nick[1]");

  m.part("#CHAN{X}", "nick{1}");
  m.kick("#chan[x]", "CAROL");
  EXPECT_EQ(roster("#chan[x]"), "ME");
  EXPECT_TRUE(m.channels_of("carol").empty());
  EXPECT_FALSE(m.member("#chan[x]", "carol"));

  // carol is put back so that the user's own kick has another member to forget.
  m.join("#chan[x]", "carol");
  m.kick("#CHAN{X}", "me");  // the user kicked: the channel is forgotten with its members
  EXPECT_FALSE(m.in_channel("#chan[x]"));
  EXPECT_TRUE(m.channels_of("carol").empty());
  m.join("#d", "me");
  m.part("#D", "Me");
  EXPECT_TRUE(m.channel_names().empty());

  NetworkModel ascii;
  ascii.set_own_nick("me");
  // The mapping is set before the join here; changing it with channels already held is tested
  // further down.
  ascii.isupport({"CASEMAPPING=ascii"});
  ascii.join("#Chan[x]", "me");
  EXPECT_TRUE(ascii.in_channel("#CHAN[X]"));
  EXPECT_FALSE(ascii.in_channel("#chan{x}"));
}

TEST_F(NetworkTest, QuitAndRenameReturnTheChannelsTouched) {
  // The joining order is neither sorted nor used again: the results below come back ordered by
  // name without regard to case.
  for (const char* c : {"#B", "#a", "#C"}) m.join(c, "me");
  for (const char* c : {"#a", "#C"}) m.join(c, "Bob");
  for (const char* c : {"#a", "#B"}) m.join(c, "alice");
  m.mode("#a", "+o", {"alice"});
  m.spoke("#a", "alice");
  // Kept to show later that a rename carries the value over unchanged.
  const std::uint64_t spoke = m.member("#a", "alice")->last_spoke;

  EXPECT_EQ(m.quit("BOB"), (V{"#a", "#C"}));
  EXPECT_TRUE(m.channels_of("bob").empty());
  EXPECT_FALSE(m.is_member("#C", "bob"));
  // The first quit removed the person everywhere, so a repeat touches nothing.
  EXPECT_TRUE(m.quit("bob").empty());

  EXPECT_EQ(m.nick_change("ALICE", "Alice2"), (V{"#a", "#B"}));
  EXPECT_FALSE(m.is_member("#a", "alice"));
  const auto renamed = m.member("#a", "alice2");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->nick, "Alice2");
  EXPECT_EQ(renamed->prefixes, "@");  // what was known goes with the name
  EXPECT_EQ(renamed->last_spoke, spoke);
  // Only the spelling changes and the folded name stays the same, so the record must not be
  // removed as its own duplicate.
  EXPECT_EQ(m.nick_change("alice2", "ALICE2"), (V{"#a", "#B"}));
  EXPECT_EQ(m.member("#B", "alice2")->nick, "ALICE2");
  EXPECT_TRUE(m.nick_change("nobody", "somebody").empty());

  // A rename onto a name still held (its quit was missed) replaces that
  // record in every channel it was in.
  m.join("#C", "ghost");
  m.join("#B", "ghost");
  // The result names the channels of the person renamed. #C is not among them, although the stale
  // "ghost" vanishes from it.
  EXPECT_EQ(m.nick_change("alice2", "Ghost"), (V{"#a", "#B"}));
  EXPECT_EQ(m.channels_of("ghost"), (V{"#a", "#B"}));
  // The two are the user and the renamed person; the old "ghost" is not counted beside them.
  EXPECT_EQ(m.channel("#B")->members.size(), 2u);
  EXPECT_FALSE(m.is_member("#C", "ghost"));
  EXPECT_EQ(m.member("#a", "ghost")->prefixes, "@");

  // The own nickname has to follow the rename, or the user's parts under the new name would not
  // close the channels.
  EXPECT_EQ(m.nick_change("ME", "me2"), (V{"#a", "#B", "#C"}));
  EXPECT_EQ(m.own_nick(), "me2");
  m.part("#a", "ME2");
  EXPECT_FALSE(m.in_channel("#a"));
  m.part("#B", "me2");
  m.part("#C", "me2");
  EXPECT_TRUE(m.nick_change("me2", "me3").empty());  // own rename outside every channel
  EXPECT_EQ(m.own_nick(), "me3");
  EXPECT_TRUE(m.is_own_nick("ME3"));
}

TEST_F(NetworkTest, NamesTakeSeveralPrefixesAndAddresses) {
  // The order of the prefixes gives their rank, highest first.
  m.isupport({"PREFIX=(qaohv)~&@%+"});
  m.join("#c", "me");
  // False means that the member limit was not hit. The prefixes of "+@Dave" come in the wrong
  // order and are stored as "@+"; the empty word is skipped.
  EXPECT_FALSE(m.names("#c", {"~&@alice!a@h1", "+bob", "carol!c@h3", "+@Dave", ""}));
  EXPECT_EQ(roster("#c"), "me");  // collected until the end of the list
  m.names("#c", {"me"});
  m.names_end("#c");
  // Sorted by highest prefix first and by name within a rank, which is why Dave stands ahead of
  // bob.
  EXPECT_EQ(roster("#c"), "~&@alice @+Dave +bob carol me");
  const auto alice = m.member("#c", "ALICE");
  EXPECT_EQ(alice->user, "a");
  EXPECT_EQ(alice->host, "h1");
  EXPECT_EQ(m.member("#c", "bob")->host, "");

  // A second listing: members named again keep what else is known, those
  // left out are gone, a 366 alone changes nothing.
  m.set_account("bob", "bobs");
  m.spoke("#c", "bob");
  // "~alice" states only her highest prefix, which she already had, so the lower ones stay. Dave
  // has none now and loses both. The user is kept although the listing leaves "me" out.
  m.names("#c", {"~alice", "+bob", "Dave", "erin!e@h5"});
  m.names_end("#c");
  EXPECT_EQ(roster("#c"), "~&@alice +bob Dave erin me");
  const auto bob = m.member("#c", "bob");
  EXPECT_EQ(bob->account, "bobs");
  EXPECT_GT(bob->last_spoke, 0u);
  EXPECT_EQ(m.member("#c", "alice")->host, "h1");
  EXPECT_TRUE(m.channels_of("carol").empty());
  m.names_end("#c");
  EXPECT_EQ(roster("#c"), "~&@alice +bob Dave erin me");

  // A listing for a channel not held is dropped and must not create it.
  EXPECT_FALSE(m.names("#notheld", {"x"}));
  m.names_end("#notheld");
  EXPECT_FALSE(m.in_channel("#notheld"));
}

TEST_F(NetworkTest, ModesOfEveryTypeTakeTheirArguments) {
  // The four CHANMODES groups are lists, modes with an argument both ways, modes with one only
  // when set, and modes without any. The prefix modes o and v take a nickname both ways.
  m.isupport({"PREFIX=(ov)@+", "CHANMODES=beI,k,l,imnpst"});
  enter("#c", {"bob", "carol"});
  struct Row {
    const char* modestring;
    V args;
    std::vector<ModeChange> changes;
    std::string modes, roster;
  };
  // The rows build on each other. In the first, o, v, b, k and l each take the next argument,
  // while m and n take none. The kept string "+kln secret 10" has the letters in the order they
  // were set, then their arguments in that order; b is a list entry and o and v belong to members,
  // so none of them appears in it. In the second, -k takes "secret" and -l takes nothing, which
  // leaves both "bob" for -o and +v.
  const Row rows[] = {
      {"+ovbkl-m+n",
       {"bob", "carol", "*!*@bad", "secret", "10"},
       {{true, 'o', "bob"}, {true, 'v', "carol"}, {true, 'b', "*!*@bad"}, {true, 'k', "secret"},
        {true, 'l', "10"}, {false, 'm', ""}, {true, 'n', ""}},
       "+kln secret 10",
       "@bob +carol me"},
      {"-k+t-l-o+v", {"secret", "bob", "bob"},
       {{false, 'k', "secret"}, {true, 't', ""}, {false, 'l', ""}, {false, 'o', "bob"}, {true, 'v', "bob"}},
       "+nt",
       "+bob +carol me"},
      {"+oX-b+l", {"BOB", "*!*@bad", "20"},  // X: unknown, no argument
       {{true, 'o', "BOB"}, {true, 'X', ""}, {false, 'b', "*!*@bad"}, {true, 'l', "20"}},
       "+ntXl 20",
       "@+bob +carol me"},
      {"+k+o", {}, {{true, 'k', ""}, {true, 'o', ""}}, "+ntXlk 20", "@+bob +carol me"},  // arguments missing
      {"+o-v", {"nobody", "nobody"}, {{true, 'o', "nobody"}, {false, 'v', "nobody"}}, "+ntXlk 20", "@+bob +carol me"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.modestring);
    // The changes are returned as read, even where they alter nothing, as for "nobody" or a
    // missing argument.
    EXPECT_EQ(m.mode("#C", r.modestring, r.args), r.changes);
    EXPECT_EQ(m.channel("#c")->modes, r.modes);
    EXPECT_EQ(roster("#c"), r.roster);
  }

  // 324 states the whole set.
  m.channel_modes("#c", "+ntk", {"key"});
  // Letters set earlier but not named here, X and l, are gone.
  EXPECT_EQ(m.channel("#c")->modes, "+ntk key");
  // A user's own modes take no arguments; a channel not held is only read.
  EXPECT_EQ(m.mode("me", "+iw-o", {"x"}), (std::vector<ModeChange>{{true, 'i', ""}, {true, 'w', ""}, {false, 'o', ""}}));
  EXPECT_EQ(m.mode("#other", "+o", {"bob"}), (std::vector<ModeChange>{{true, 'o', "bob"}}));
  EXPECT_FALSE(m.in_channel("#other"));
}

TEST_F(NetworkTest, WhoRepliesUpdateKnownPeopleOnly) {
  // plain is in both channels, which lets a reply for #d be told apart from its effect on #c.
  enter("#c", {"@+op", "plain"});
  enter("#d", {"plain"});
  struct Row {
    const char* what;
    const char* channel;
    const char* nick;
    const char* flags;
    bool away;
    std::string roster_c;
  };
  // The rows run in order on the same people. H or G gives the away state and a "*" after it is
  // not a channel prefix. Since WHO may show just the highest prefix, "@" leaves op's known "@+"
  // alone, but "+" means the "@" is lost. A reply for another channel, or for "*", updates the
  // person and leaves the prefixes in #c as they were.
  const Row rows[] = {
      {"gone, op in #c", "#c", "plain", "G@", true, "@+op @plain me"},
      {"here, from another channel", "#D", "plain", "H", false, "@+op @plain me"},
      {"any channel: the person only", "*", "plain", "G+", true, "@+op @plain me"},
      {"the highest alone keeps the rest", "#c", "op", "H*@", false, "@+op @plain me"},
      {"a lower highest replaces", "#c", "op", "H+", false, "@plain +op me"},
      {"no prefix clears", "#c", "op", "H", false, "@plain me op"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    m.who_reply(r.channel, r.nick, "user", "host.example", r.flags, "Real Name");
    // Read back from #c whichever channel the reply named, because away state, host and real name
    // belong to the person.
    const auto who = m.member("#c", r.nick);
    ASSERT_TRUE(who);
    EXPECT_EQ(who->away, r.away);
    EXPECT_EQ(who->host, "host.example");
    EXPECT_EQ(who->real_name, "Real Name");
    EXPECT_EQ(roster("#c"), r.roster_c);
  }
  // A reply about someone in no held channel must not create a record.
  m.who_reply("#c", "stranger", "u", "h", "H@", "S");
  EXPECT_FALSE(m.member("#c", "stranger"));
  EXPECT_TRUE(m.channels_of("stranger").empty());
}

TEST_F(NetworkTest, KeepsTopicTimesAndPeoplesDetails) {
  enter("#c", {"bob"});
  m.topic("#c", "first", "bob", 100);
  // The text changes before its setter and time are known; the next call supplies them.
  m.topic("#C", "second");  // 332 alone ...
  m.topic_who_time("#c", "carol!c@h", 200);  // ... then 333
  m.created("#c", 50);
  m.topic("#notheld", "x", "y", 1);
  const auto c = m.channel("#c");
  EXPECT_EQ(c->topic, "second");
  EXPECT_EQ(c->topic_setter, "carol!c@h");
  EXPECT_EQ(c->topic_time, 200);
  EXPECT_EQ(c->created, 50);

  m.set_account("BOB", "acct");
  m.set_away("bob", true);
  m.set_host("bob", "newuser", "new.host");
  m.set_real_name("bob", "Bob B");
  m.set_account("stranger", "x");
  auto bob = m.member("#c", "bob");
  EXPECT_EQ(bob->account, "acct");
  EXPECT_TRUE(bob->away);
  EXPECT_EQ(bob->user, "newuser");
  EXPECT_EQ(bob->host, "new.host");
  EXPECT_EQ(bob->real_name, "Bob B");
  // The value "*" stands for no account and is stored as an empty string.
  m.set_account("bob", "*");  // logged out
  EXPECT_EQ(m.member("#c", "bob")->account, "");
  EXPECT_TRUE(m.channels_of("stranger").empty());
}

TEST_F(NetworkTest, CompletionOffersRecentSpeakersThenTheRestByName) {
  enter("#c", {"bob", "Alice", "albert", "alfred", "Bea", "_z", "[y", "{w}"});
  enter("#other", {"alvin"});
  // albert speaks after alfred and so is offered first; Alice has not spoken and follows them.
  m.spoke("#c", "alfred");
  m.spoke("#C", "ALBERT");
  m.spoke("#c", "stranger");  // not a member: nothing to complete
  // The prefix is matched without regard to case, and the members' own spelling is returned.
  EXPECT_EQ(m.completions("#c", "al"), (V{"albert", "alfred", "Alice"}));
  EXPECT_EQ(m.completions("#c", "B"), (V{"Bea", "bob"}));
  // Ignoring case as ASCII orders it, matching as the network folds.
  EXPECT_EQ(m.completions("#c", ""), (V{"albert", "alfred", "[y", "_z", "Alice", "Bea", "bob", "me", "{w}"}));
  // "[W" folds to "{w", so it finds "{w}".
  EXPECT_EQ(m.completions("#c", "[W"), V{"{w}"});
  // alvin is in #other only; completion looks no further than the given channel.
  EXPECT_TRUE(m.completions("#c", "alv").empty());
  EXPECT_TRUE(m.completions("#notheld", "").empty());
}

TEST_F(NetworkTest, MemberLimitIsReportedOncePerFilling) {
  // The user counts too, so with a limit of 3 there is room for two others.
  m.set_member_limit(3);
  m.join("#c", "me");
  struct Step {
    const char* what;
    bool leaving;
    const char* nick;
    bool reported;
  };
  // Once me, a and b are in, c is refused and reported, while d is refused in silence. Joining "B"
  // again is no new member and reports nothing. After a leaves, e takes the free place, and this
  // re-arms the report, so f is refused aloud.
  const Step steps[] = {
      {"second", false, "a", false}, {"third", false, "b", false}, {"refused", false, "c", true},
      {"refused again", false, "d", false}, {"a member again", false, "B", false},
      {"room", true, "a", false}, {"kept", false, "e", false}, {"full anew", false, "f", true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.leaving)
      m.part("#c", s.nick);
    else
      EXPECT_EQ(m.join("#c", s.nick), s.reported);
  }
  EXPECT_EQ(m.completions("#c", ""), (V{"b", "e", "me"}));
  // Someone refused leaves no record behind in the list of people either.
  EXPECT_TRUE(m.channels_of("f").empty());

  // A listing fills up the same way, and a full channel says nothing more.
  m.join("#n", "me");
  // me, x1 and x2 fill the channel, so x3 sets off the report within this line and x5 on the next
  // line gives no second one.
  EXPECT_TRUE(m.names("#n", {"me", "x1", "x2", "x3", "x4"}));
  EXPECT_FALSE(m.names("#n", {"x5"}));
  m.names_end("#n");
  EXPECT_EQ(m.channel("#n")->members.size(), 3u);
  EXPECT_FALSE(m.join("#n", "late"));
  // A quit frees a place like a part does: x6 gets it quietly, and x7 finds the channel full anew
  // and is reported.
  m.quit("x1");
  EXPECT_FALSE(m.join("#n", "x6"));
  EXPECT_TRUE(m.join("#n", "x7"));
}

TEST_F(NetworkTest, NewCaseMappingOrPrefixesRekeyWhatIsHeld) {
  enter("#a[1]", {"@+Nick[x]", "other"});
  // The channel and its people were stored under rfc1459 keys, so they have to be filed again or
  // the lookups below would miss them.
  m.isupport({"CASEMAPPING=ascii"});
  EXPECT_TRUE(m.in_channel("#A[1]"));
  EXPECT_FALSE(m.in_channel("#a{1}"));
  EXPECT_TRUE(m.is_member("#a[1]", "NICK[X]"));
  EXPECT_FALSE(m.is_member("#a[1]", "nick{x}"));
  EXPECT_EQ(m.channels_of("nick[x]"), V{"#a[1]"});
  EXPECT_FALSE(m.same_name("a[", "A{"));

  // Two channels that fold alike under the new mapping are one.
  m.join("#x[", "me");
  m.join("#X{", "me");
  // The three are "#a[1]", "#x[" and "#X{"; under ascii the last two are different names.
  ASSERT_EQ(m.channel_names().size(), 3u);
  m.isupport({"CASEMAPPING=rfc1459"});
  EXPECT_EQ(m.channel_names().size(), 2u);
  EXPECT_TRUE(m.in_channel("#x{"));
  EXPECT_TRUE(m.is_member("#A{1}", "nick{X}"));
  EXPECT_EQ(m.fold("#A[1]"), "#a{1}");

  // The new set has no "@", so the member's "@+" shrinks to what is still defined.
  m.isupport({"PREFIX=(qv)~+"});
  EXPECT_EQ(m.member("#a[1]", "nick[x]")->prefixes, "+");
  // q is a member mode from now on, and its prefix ranks ahead of the "+".
  m.mode("#a[1]", "+q", {"nick[x]"});
  EXPECT_EQ(roster("#a[1]"), "~+Nick[x] me other");
}

TEST_F(NetworkTest, ClearForgetsChannelsAndFeatures) {
  m.isupport({"CASEMAPPING=ascii", "NETWORK=Net"});
  enter("#c", {"bob"});
  m.clear();
  EXPECT_TRUE(m.channel_names().empty());
  EXPECT_TRUE(m.channels_of("bob").empty());
  EXPECT_EQ(m.features().casemapping, model::CaseMapping::rfc1459);
  EXPECT_EQ(m.features().network, "");
  // The own nickname survives the clearing, unlike the channels and the announced features.
  EXPECT_EQ(m.own_nick(), "me");
}

// Many channels and a huge listing are held whole; their cost is measured
// by bench/model.
TEST_F(NetworkTest, HoldsThousandsOfChannelsAndTenThousandNames) {
  for (int i = 0; i < 35000; ++i) m.join("#c" + std::to_string(i), "me");
  m.join("#c7", "roamer");
  m.join("#c30000", "roamer");
  EXPECT_EQ(m.channel_names().size(), 35000u);
  // Names are ordered as text and not by number, so "#c30000" comes before "#c7".
  EXPECT_EQ(m.quit("roamer"), (V{"#c30000", "#c7"}));

  V words{"@me"};
  for (int i = 0; i < 10000; ++i) words.push_back("n" + std::to_string(i) + "!u@h");
  m.join("#big", "me");
  bool reported = false;
  // The 10001 names arrive in lines of 400, as a server splits a listing; the last line holds a
  // single name, which is why its end is capped with min.
  for (std::size_t at = 0; at < words.size(); at += 400) {
    const V line(words.begin() + at, words.begin() + std::min(words.size(), at + 400));
    // names() stands on the left so that it still runs after a report; the other way round, ||
    // would skip the remaining lines.
    reported = m.names("#big", line) || reported;
  }
  m.names_end("#big");
  EXPECT_TRUE(reported);
  // The listing is longer than the default limit, so the channel ends up exactly full, with the
  // user among those kept.
  EXPECT_EQ(m.channel("#big")->members.size(), NetworkModel::default_member_limit);
  EXPECT_TRUE(m.is_member("#big", "me"));
}

}  // namespace
