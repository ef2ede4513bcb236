// The queue of lines waiting to go out on a connection: its pace, its
// bound, the lines that go first, and what a peer that stops reading does
// to the senders (nothing). The far end is a socket pair the test reads.
#include "core/send_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/transport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A socket pair: the queue writes on `near`, the test reads `far`. With
// `small`, the kernel holds little between them, so a peer that does not
// read stops the writes soon.
struct Pair {
  explicit Pair(bool small = false) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    near = fds[0];
    far = fds[1];
    if (small) {
      const int size = 4096;
      ::setsockopt(near, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
      ::setsockopt(far, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
  }
  ~Pair() {
    ::close(near);
    ::close(far);
  }
  std::shared_ptr<Transport> link() const { return std::make_shared<Transport>(near); }
  // Everything that arrived since the last call.
  std::string read() const {
    std::string got;
    char buf[65536];
    ssize_t n;
    while ((n = ::recv(far, buf, sizeof buf, MSG_DONTWAIT)) > 0) got.append(buf, std::size_t(n));
    return got;
  }
  std::size_t read_lines() const {
    const std::string got = read();
    return std::size_t(std::count(got.begin(), got.end(), '\n'));
  }
  int near = -1, far = -1;
};

std::string line(int i, std::size_t size = 20) {
  std::string l = "PRIVMSG #c :" + std::to_string(i) + " ";
  l.resize(size - 2, 'x');
  return l + "\r\n";
}

UnsentNote typed(const std::string& text) { return {7, "#c", text}; }

// The pace on a clock the test moves: a burst, then one line per interval,
// with no credit saved up over a quiet spell.
TEST(SendQueuePace, ABurstThenOneLinePerInterval) {
  struct Step {
    std::int64_t advance_ms;
    int push;
    std::size_t delivered;  // lines the peer has received in all
  };
  struct Row {
    const char* name;
    SendQueue::Pace pace;
    std::vector<Step> steps;
  };
  using ms = std::chrono::milliseconds;
  const Row rows[] = {
      {"five, then one per two seconds", {5, ms(2000)},
       {{0, 8, 5}, {1999, 0, 5}, {1, 0, 6}, {2000, 0, 7}, {2000, 0, 8}, {10000, 0, 8}}},
      {"one at a time", {1, ms(500)}, {{0, 3, 1}, {499, 0, 1}, {1, 0, 2}, {500, 0, 3}}},
      {"a quiet spell gives the burst back, never more", {3, ms(1000)},
       {{0, 3, 3}, {100000, 5, 6}, {1000, 0, 7}}},
      {"unpaced", {0, ms(0)}, {{0, 50, 50}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::int64_t now = 1'000'000;
    Pair pair;
    SendQueue queue(SendQueue::default_cap, [&now] { return now; });
    queue.open(pair.link(), r.pace, false);
    std::size_t delivered = 0;
    int pushed = 0;
    for (const Step& s : r.steps) {
      now += s.advance_ms;
      for (int i = 0; i < s.push; ++i)
        ASSERT_EQ(queue.push(line(pushed++), {}), SendQueue::Push::queued);
      queue.flush();
      delivered += pair.read_lines();
      EXPECT_EQ(delivered, s.delivered) << "after " << s.advance_ms << " ms";
    }
  }
}

// What the drainer is told to wait for while lines wait their turn.
TEST(SendQueuePace, FlushSaysHowLongUntilTheNextTurn) {
  std::int64_t now = 0;
  Pair pair;
  SendQueue queue(SendQueue::default_cap, [&now] { return now; });
  queue.open(pair.link(), {2, std::chrono::milliseconds(1000)}, false);
  for (int i = 0; i < 3; ++i) queue.push(line(i), {});
  now += 300;
  const SendQueue::Wait wait = queue.flush();
  EXPECT_EQ(wait.kind, SendQueue::Wait::paced);
  EXPECT_EQ(wait.ms, 700);
}

// An answer to PING (or the QUIT at leaving) passes the lines waiting for
// their turn and is not held by the pace, but never cuts into a line
// already begun: the stream stays whole lines.
TEST(SendQueueOrder, FirstLinesGoAheadButNeverSplitALine) {
  Pair pair(true);
  SendQueue queue;
  queue.open(pair.link(), {1, std::chrono::hours(1)}, false);
  const std::string big = line(0, 200'000);  // far more than the socket takes
  ASSERT_EQ(queue.push(big, {}), SendQueue::Push::queued);
  ASSERT_EQ(queue.push(line(1), {}), SendQueue::Push::queued);
  ASSERT_EQ(queue.push("PONG :a\r\n", {}, SendQueue::Order::first), SendQueue::Push::queued);
  ASSERT_EQ(queue.push("PONG :b\r\n", {}, SendQueue::Order::first), SendQueue::Push::queued);
  std::string got;
  for (int i = 0; i < 10000 && got.size() < big.size() + 18; ++i) {
    got += pair.read();
    queue.flush();
  }
  EXPECT_EQ(got, big + "PONG :a\r\nPONG :b\r\n");
  // line(1) waits an hour for its turn; dropping it tells nobody (no text).
  EXPECT_THAT(queue.drop_waiting(), IsEmpty());
  EXPECT_EQ(queue.queued_bytes(), 0u);
}

// A peer that stops reading: every push returns at once, the queue grows
// to its cap and refuses past it, and once the peer reads again the writer
// thread delivers every line taken, whole and in order.
TEST(SendQueueBound, AStalledPeerNeverHoldsUpTheSenderAndTheCapRefuses) {
  Pair pair(true);
  constexpr std::size_t cap = 64 * 1024;
  SendQueue queue(cap);
  queue.open(pair.link(), {}, true);
  std::string taken;
  int refused = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) {
    const std::string l = line(i, 510);
    switch (queue.push(l, typed(l))) {
      case SendQueue::Push::queued:
        taken += l;
        break;
      case SendQueue::Push::refused:
        ++refused;
        break;
      case SendQueue::Push::closed:
        FAIL() << "closed at line " << i;
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_GT(refused, 0);
  EXPECT_LE(queue.queued_bytes(), cap);
  EXPECT_GT(queue.queued_bytes(), cap - 510);

  std::string got;
  for (int i = 0; i < 2000 && got.size() < taken.size(); ++i) {
    got += pair.read();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(got, taken);
  EXPECT_TRUE(queue.wait_empty(std::chrono::seconds(5)));
  EXPECT_EQ(queue.push(line(1), {}), SendQueue::Push::queued);
}

// Closing gives back the notes of the typed lines that did not wholly go
// (a line half written included), none of the program's own, and the queue
// takes nothing more.
TEST(SendQueueBound, ClosingAnswersTheTypedLinesNotWhollySent) {
  Pair pair(true);
  SendQueue queue;
  queue.open(pair.link(), {}, false);
  const std::string half = line(0, 100'000);
  ASSERT_EQ(queue.push(half, typed("half")), SendQueue::Push::queued);
  queue.push(line(1), {});
  queue.push(line(2), typed("two"));
  queue.push("PONG :x\r\n", {}, SendQueue::Order::first);
  const std::vector<UnsentNote> notes = queue.close();
  std::vector<std::string> texts;
  for (const UnsentNote& n : notes) {
    EXPECT_EQ(n.session_id, 7u);
    EXPECT_EQ(n.window, "#c");
    texts.push_back(n.text);
  }
  EXPECT_THAT(texts, ElementsAre("half", "two"));
  EXPECT_EQ(queue.push(line(3), typed("three")), SendQueue::Push::closed);
  EXPECT_THAT(queue.close(), IsEmpty());
}

// A link other than the open one closes nothing: a reader that ended late
// leaves the next connection's queue alone.
TEST(SendQueueBound, ClosingAnotherLinkLeavesTheOpenOne) {
  Pair old_pair, new_pair;
  SendQueue queue;
  const std::shared_ptr<Transport> old_link = old_pair.link();
  queue.open(old_link, {}, true);
  queue.open(new_pair.link(), {}, true);
  EXPECT_THAT(queue.close(old_link.get()), IsEmpty());
  ASSERT_EQ(queue.push(line(5), {}), SendQueue::Push::queued);
  ASSERT_TRUE(queue.wait_empty(std::chrono::seconds(5)));
  EXPECT_EQ(new_pair.read(), line(5));
  EXPECT_EQ(old_pair.read(), "");
}

// A peer gone: the line that found it so is not taken (the caller says the
// connection is lost) and the queue takes no more.
TEST(SendQueueBound, AFailedWriteRefusesThatLineAndCloses) {
  Pair pair;
  SendQueue queue;
  queue.open(pair.link(), {}, true);
  ::shutdown(pair.far, SHUT_RDWR);
  EXPECT_EQ(queue.push(line(0), typed("zero")), SendQueue::Push::closed);
  EXPECT_EQ(queue.push(line(1), typed("one")), SendQueue::Push::closed);
  EXPECT_THAT(queue.close(), IsEmpty());
}

}  // namespace
