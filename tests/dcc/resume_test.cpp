// Resumed transfers (DCC RESUME and DCC ACCEPT): the requests' words, the
// record a RESUME is checked against, and both workers resuming over
// loopback with a raw peer on the other side.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "dcc/resume.h"
#include "dcc/transfer.h"
#include "dcc_fixture.h"

namespace {

using namespace std::chrono_literals;
using dcc::DccResumes;

TEST(DccResumeWords, RequestsAreReadWordByWord) {
  struct Row {
    const char* name;
    const char* text;
    bool ok;
    const char* file;
    int port;
    std::uint64_t position;
  };
  const Row rows[] = {
      {"plain", "\x01" "DCC RESUME a.bin 5000 1234\x01", true, "a.bin", 5000, 1234},
      {"quoted name with blanks", "\x01" "DCC ACCEPT \"my file.txt\" 5000 7\x01", true,
       "my file.txt", 5000, 7},
      {"beyond 4 GiB", "\x01" "DCC RESUME big 5000 5000000000\x01", true, "big", 5000, 5000000000ull},
      {"no position", "\x01" "DCC RESUME a.bin 5000\x01", false, "", 0, 0},
      {"position not a number", "\x01" "DCC RESUME a.bin 5000 12x\x01", false, "", 0, 0},
      {"port past 65535", "\x01" "DCC RESUME a.bin 70000 1\x01", false, "", 0, 0},
      {"position past 2^63", "\x01" "DCC RESUME a.bin 5000 99999999999999999999\x01", false, "", 0, 0},
      {"negative position", "\x01" "DCC RESUME a.bin 5000 -1\x01", false, "", 0, 0},
      {"unclosed quote", "\x01" "DCC RESUME \"a b 5000 1\x01", false, "", 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    dcc::ResumeRequest got;
    ASSERT_EQ(dcc::parse_resume_request(r.text, got), r.ok);
    if (!r.ok) continue;
    EXPECT_EQ(got.file, r.file);
    EXPECT_EQ(got.port, r.port);
    EXPECT_EQ(got.position, r.position);
  }
  EXPECT_TRUE(dcc::is_dcc_request("\x01" "dcc resume a 1 2\x01", "RESUME"));
  EXPECT_FALSE(dcc::is_dcc_request("\x01" "DCC SEND a 1 2 3\x01", "RESUME"));
  EXPECT_FALSE(dcc::is_dcc_request("DCC RESUME a 1 2", "RESUME"));
  EXPECT_EQ(dcc::resume_ctcp("ACCEPT", "a b", 5000, 9), "\x01" "DCC ACCEPT \"a b\" 5000 9\x01");
}

// One answer per offer, and only to its peer, for its port and name, at a
// position inside the file.
TEST(DccResumeRecord, ARequestMovesAnOfferOnceAndOnlyInsideTheFile) {
  DccResumes record;
  record.add_offer("Bob", "out.bin", 5000, 1000);
  std::string name;
  std::uint64_t size = 0;
  auto ask = [&](const char* nick, const char* file, int port, std::uint64_t at) {
    return record.resume_requested(nick, dcc::ResumeRequest{file, port, at}, name, size);
  };
  EXPECT_EQ(ask("carol", "out.bin", 5000, 10), DccResumes::Answer::no_offer);
  EXPECT_EQ(ask("bob", "out.bin", 5001, 10), DccResumes::Answer::no_offer);
  EXPECT_EQ(ask("bob", "other.bin", 5000, 10), DccResumes::Answer::wrong_name);
  EXPECT_EQ(ask("bob", "out.bin", 5000, 1001), DccResumes::Answer::past_end);
  EXPECT_EQ(ask("bob", "out.bin", 5000, 1000), DccResumes::Answer::complete);
  EXPECT_EQ(ask("bob", "file.ext", 5000, 400), DccResumes::Answer::accepted);
  EXPECT_EQ(name, "out.bin");
  EXPECT_EQ(size, 1000u);
  EXPECT_EQ(ask("bob", "out.bin", 5000, 10), DccResumes::Answer::answered_before);
  EXPECT_EQ(record.take_offer(5000), 400u);
  EXPECT_EQ(ask("bob", "out.bin", 5000, 10), DccResumes::Answer::no_offer);
}

class ResumeTest : public DccFixture {
 protected:
  // Commands the workers sent that contain `part`.
  std::vector<std::string> sent(const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& c : commands())
      if (c.find(part) != std::string::npos) out.push_back(c);
    return out;
  }
  bool wait_sent(const std::string& part) {
    return wait_until([&] { return !sent(part).empty(); }, 20);
  }
  // Reads acknowledgements until `want` or the end; the last one read.
  static std::uint32_t ack_until(int sock, std::uint32_t want) {
    std::uint32_t last = 0;
    unsigned char b[4];
    std::size_t have = 0;
    while (last != want) {
      const int k = net::recv_some(sock, reinterpret_cast<char*>(b) + have, 4 - have);
      if (k <= 0) break;
      have += std::size_t(k);
      if (have == 4) {
        last = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
        have = 0;
      }
    }
    return last;
  }
  static bool connected_within(int listener, int ms) {
    pollfd p{listener, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
};

// A peer asks to resume our offer: the ACCEPT goes out once, the stream
// starts at the position, and the acknowledgements that count the whole
// file complete the send. Requests it must not honour change nothing.
TEST_F(ResumeTest, SendAnswersAResumeAndStartsThere) {
  write_settings("dcc_send_ahead=yes\n");
  const std::string bytes = random_bytes(300'000, 21);
  write_file(dir_ + "/out.bin", bytes);
  const WindowId stat = recorder();
  DccSendJob send{stat, dir_ + "/out.bin", "bob"};
  send.session = &session();
  start_dcc_send(send);
  const int port = wait_offer();
  ASSERT_NE(port, 0);
  const std::string p = std::to_string(port);
  auto resume = [&](const std::string& words) {
    dcc::resume_requested(session(), "bob", "\x01" "DCC RESUME " + words + "\x01");
  };
  resume("out.bin " + p + " 300001");
  resume("out.bin " + p + " 300000");
  resume("other.bin " + p + " 10");
  resume("out.bin " + p + " 100000");
  resume("out.bin " + p + " 5");
  EXPECT_EQ(sent("DCC ACCEPT"),
            (std::vector<std::string>{"/PRIVMSG bob :\x01" "DCC ACCEPT out.bin " + p + " 100000\x01"}));
  for (const std::string& line :
       {std::string("DCC RESUME from bob refused: position 300001 is past the end of the 300000-byte file"),
        std::string("DCC RESUME from bob refused: the 300000 bytes of out.bin are all there already"),
        "DCC RESUME from bob refused: port " + p + " offers out.bin, not other.bin",
        std::string("DCC SEND to bob file out.bin resumes at byte 100000 of 300000"),
        std::string("DCC RESUME from bob refused: the offer of out.bin was resumed once already")})
    EXPECT_TRUE(general_shows(line)) << line;

  const int conn = connect_loopback(port);
  ASSERT_GE(conn, 0);
  std::string got;
  std::thread peer([&] {
    std::uint32_t total = 100'000;
    char buf[65536];
    for (int k; total < 300'000 && (k = net::recv_some(conn, buf, sizeof buf)) > 0;) {
      got.append(buf, std::size_t(k));
      total += std::uint32_t(k);
      send_ack(conn, total);
    }
  });
  peer.join();
  ASSERT_TRUE(wait_end(stat));
  EXPECT_EQ(last_text(stat, dcc_item::button), "Complete");
  EXPECT_TRUE(got == bytes.substr(100'000)) << got.size() << " bytes sent";
  ::close(conn);
  // Connected, the offer is off the record.
  resume("out.bin " + p + " 10");
  EXPECT_TRUE(general_shows("refused: no offer of ours to bob waits on port " + p));
}

// An offer nobody takes ends, and its port closes.
TEST_F(ResumeTest, AnOfferNobodyTakesEnds) {
  write_file(dir_ + "/out.bin", "12345");
  DccSendJob job{recorder(), dir_ + "/out.bin", "bob"};
  job.session = &session();
  job.offer_timeout = 300ms;
  start_dcc_send(job);
  const int port = wait_offer();
  ASSERT_TRUE(wait_text(job.stat, dcc_item::count, {"Failed Connect"}, 20));
  EXPECT_TRUE(wait_until([&] { return general_shows("DCC SEND bob file out.bin failed: nobody connected"); }));
  EXPECT_LT(connect_loopback(port), 0);
}

// A receive into the first part of a file: RESUME names the file as it
// was offered, the sender's ACCEPT lets it connect, the rest is written
// after what was there, and every acknowledgement counts the whole file.
TEST_F(ResumeTest, ReceiveAsksToResumeAndWritesOn) {
  const std::string bytes = random_bytes(200'000, 22);
  const std::string path = dir_ + "/in.bin";
  write_file(path, bytes.substr(0, 50'000));
  const int listener = net::listen_on(0, true, 1);
  const int port = net::local_port(listener);
  const std::string p = std::to_string(port);
  DccRecvJob job{recorder(), path, "alice", 0x7f000001, port, 200'000};
  job.session = &session();
  job.resume_from = 50'000;
  job.offered_name = "In.bin";
  start_dcc_recv(job);
  ASSERT_TRUE(wait_sent("DCC RESUME"));
  EXPECT_EQ(sent("DCC RESUME"),
            (std::vector<std::string>{"/PRIVMSG alice :\x01" "DCC RESUME In.bin " + p + " 50000\x01"}));
  // Nobody connects before the answer; answers to other requests are none.
  EXPECT_FALSE(connected_within(listener, 200));
  dcc::accept_arrived(session(), "alice", "\x01" "DCC ACCEPT In.bin " + p + " 40000\x01");
  dcc::accept_arrived(session(), "mallory", "\x01" "DCC ACCEPT In.bin " + p + " 50000\x01");
  EXPECT_FALSE(connected_within(listener, 200));
  EXPECT_TRUE(general_shows("DCC ACCEPT from alice ignored"));
  dcc::accept_arrived(session(), "alice", "\x01" "DCC ACCEPT In.bin " + p + " 50000\x01");
  const int conn = net::accept_one(listener);
  ASSERT_GE(conn, 0);
  net::send_all(conn, bytes.data() + 50'000, 1000);
  EXPECT_EQ(ack_until(conn, 51'000), 51'000u);
  net::send_all(conn, bytes.data() + 51'000, bytes.size() - 51'000);
  EXPECT_EQ(ack_until(conn, 200'000), 200'000u);
  ::close(conn);
  ::close(listener);
  ASSERT_TRUE(wait_end(job.stat));
  EXPECT_EQ(last_text(job.stat, dcc_item::button), "Complete");
  EXPECT_EQ(last_text(job.stat, dcc_item::count), "200000");
  EXPECT_TRUE(file_bytes(path) == bytes);
}

// What keeps a resumed receive from writing: the file is no longer what
// was asked about, or the sender never agrees. The file is left as it was.
TEST_F(ResumeTest, ReceiveResumesOnlyTheFileAskedAbout) {
  struct Row {
    const char* name;
    std::string held;          // what the target holds when the worker starts
    bool link;                 // the target is a link to another file
    std::uint64_t resume_from;
    std::string line;
  };
  const std::string part(1000, 'p');
  const std::string not_resumed = "DCC RECEIVE from alice file t.bin not resumed";
  const Row rows[] = {
      {"shorter than asked", part.substr(0, 900), false, 1000, not_resumed},
      {"longer than asked", part + "more", false, 1000, not_resumed},
      {"a link", part, true, 1000, not_resumed},
      {"at the offered size", part, false, 5000, not_resumed},
      {"no ACCEPT", part, false, 1000,
       "DCC RECEIVE from alice file t.bin failed: the sender did not accept resuming at byte 1000"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = dir_ + "/t.bin", other = dir_ + "/other.bin";
    ::unlink(path.c_str());
    write_file(r.link ? other : path, r.held);
    if (r.link) ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0);
    const int listener = net::listen_on(0, true, 1);
    DccRecvJob job{recorder(), path, "alice", 0x7f000001, net::local_port(listener), 5000};
    job.session = &session();
    job.resume_from = r.resume_from;
    job.accept_timeout = 300ms;
    start_dcc_recv(job);
    ASSERT_TRUE(wait_end(job.stat, 20));
    EXPECT_TRUE(wait_until([&] { return general_shows(r.line); })) << r.line;
    EXPECT_FALSE(connected_within(listener, 0));
    EXPECT_EQ(file_bytes(r.link ? other : path), r.held);
    ::close(listener);
  }
  EXPECT_EQ(sent("DCC RESUME").size(), 1u) << "only the file that was as asked is asked about";
}

}  // namespace
