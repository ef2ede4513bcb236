// One thread feeds the model as the reader does while another reads it as
// the user interface does. Run under ThreadSanitizer (ZOLVO_TSAN) this
// shows any access outside the lock; without it, the snapshots must still
// be whole.
#include "model/network.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace {

TEST(NetworkModelThreads, ReadersSeeWholeSnapshotsWhileTheReaderThreadWrites) {
  model::NetworkModel m;
  m.set_own_nick("me");
  m.isupport({"PREFIX=(ov)@+"});
  std::atomic<bool> reading{false}, done{false};

  // The writer starts once the reader is looking, so that the two overlap
  // for the whole run.
  std::thread writer([&] {
    while (!reading) std::this_thread::yield();
    for (int round = 0; round < 3000; ++round) {
      const std::string c = "#c" + std::to_string(round % 5);
      m.join(c, "me");
      m.names(c, {"@alice", "+bob!b@h", "carol"});
      m.names_end(c);
      m.mode(c, "+o-v+k", {"bob", "bob", "key"});
      m.spoke(c, "alice");
      m.nick_change("carol", "carol2");
      m.who_reply("*", "carol2", "u", "h", "G", "Carol");
      m.nick_change("carol2", "carol");
      m.topic(c, "topic " + std::to_string(round));
      m.quit("bob");
      if (round % 7 == 0) m.isupport({round % 14 == 0 ? "CASEMAPPING=ascii" : "CASEMAPPING=rfc1459"});
      if (round % 3 == 0) m.part(c, "me");
    }
    done = true;
  });

  int looks = 0;
  while (!done) {
    ++looks;
    reading = true;
    for (const std::string& name : m.channel_names()) {
      const auto c = m.channel(name);
      if (!c) continue;  // parted meanwhile
      // A seat without its person, or a person listed twice, would show here.
      std::set<std::string> seen;
      for (const model::Member& member : c->members) {
        ASSERT_FALSE(member.nick.empty()) << name;
        ASSERT_TRUE(seen.insert(m.fold(member.nick)).second) << member.nick;
      }
      m.completions(name, "a");
      m.member(name, "alice");
    }
    m.channels_of("alice");
    m.features();
  }
  writer.join();
  EXPECT_GT(looks, 0);
}

}  // namespace
