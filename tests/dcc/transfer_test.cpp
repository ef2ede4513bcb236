// File send and receive between two real sockets on loopback.
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <thread>

#include "dcc/transfer.h"
#include "dcc_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t loopback = 0x7f000001;

class TransferTest : public DccFixture {
 protected:
  void settings(int block, bool ahead) {
    write_settings("dcc_send_size=" + std::to_string(block) +
                   "\ndcc_send_ahead=" + (ahead ? "yes" : "no") + "\n");
  }
  // Starts a send of path to bob; returns its recording status dialog.
  WindowId start_send(const std::string& path) {
    WindowId stat = recorder();
    DccSendJob job{stat, path, "bob"};
    job.session = &session();
    start_dcc_send(job);
    return stat;
  }
  WindowId start_recv(const std::string& path, int port, long long size) {
    DccRecvJob job = recv_job(path, port, size);
    start_dcc_recv(job);
    return job.stat;
  }
  DccRecvJob recv_job(const std::string& path, int port, long long size) {
    DccRecvJob job{recorder(), path, "alice", loopback, port, size};
    job.session = &session();
    return job;
  }
  // The last byte count the dialog showed (0 before any).
  std::uint64_t shown_count(WindowId stat) {
    std::uint64_t n = 0;
    for (const std::string& t : texts(stat, dcc_item::count))
      if (!t.empty() && std::isdigit(static_cast<unsigned char>(t[0]))) n = std::stoull(t);
    return n;
  }
  void clear_offers() {
    std::lock_guard lock(sink_mutex());
    sunk_commands().clear();
  }
};

TEST(DccRules, BlockSizeFromSettings) {
  struct Row { const char* name; const char* ini; int block; };
  const Row rows[] = {{"missing", "", 1024},          {"small", "dcc_send_size=100\n", 256},
                      {"large", "dcc_send_size=4096\n", 2048}, {"text", "dcc_send_size=abc\n", 256},
                      {"exact", "dcc_send_size=2048\n", 2048}};
  char tmpl[] = "/tmp/zolvo-dcc-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  char cwd[4096];
  const std::string old = getcwd(cwd, sizeof cwd);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    write_file("zolvo.ini", r.ini);
    reload_settings_file();
    EXPECT_EQ(dcc_block_size(), r.block);
  }
  ASSERT_EQ(chdir(old.c_str()), 0);
  std::filesystem::remove_all(dir);
}

// Acknowledgements carry the count modulo 2^32; the sender recovers the
// full count from what it has sent.
TEST(DccRules, AcknowledgedCountBeyondFourGigabytes) {
  const std::uint64_t four_g = 1ull << 32;
  EXPECT_EQ(dcc_acked_count(3000, 3000), 3000u);
  EXPECT_EQ(dcc_acked_count(1024, 3000), 1024u);
  EXPECT_EQ(dcc_acked_count(0, 0), 0u);
  EXPECT_EQ(dcc_acked_count(100, four_g + 100), four_g + 100);
  EXPECT_EQ(dcc_acked_count(0xFFFFFF00u, four_g + 100), four_g - 256);
  EXPECT_EQ(dcc_acked_count(5000, 3000), 0u);  // more than was sent: nothing
}

TEST(DccRules, FileNameIsTheLastComponent) {
  EXPECT_EQ(dcc_file_name("/home/me/x.txt"), "x.txt");
  EXPECT_EQ(dcc_file_name("C:\\DCC\\x.txt"), "x.txt");
  EXPECT_EQ(dcc_file_name("plain"), "plain");
}

// Zolvo to Zolvo: every size and block size, in both sending modes; the
// received file has the sent bytes.
TEST_F(TransferTest, SendAndReceiveEverySizeAndBlock) {
  for (bool ahead : {false, true}) {
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(3000),
                             std::size_t(10'000'000)}) {
      for (int block : {256, 1024, 2048}) {
        SCOPED_TRACE(std::string(ahead ? "ahead " : "one block ") + std::to_string(size) + " in " +
                     std::to_string(block));
        settings(block, ahead);
        clear_offers();
        const std::string bytes = random_bytes(size, unsigned(size + block));
        write_file(dir_ + "/out.bin", bytes);
        ::unlink((dir_ + "/in.bin").c_str());
        WindowId sender = start_send(dir_ + "/out.bin");
        const int port = wait_offer();
        ASSERT_NE(port, 0);
        EXPECT_EQ(last_text(sender, dcc_item::size), std::to_string(size));
        WindowId receiver = start_recv(dir_ + "/in.bin", port, long(size));
        ASSERT_TRUE(wait_end(sender));
        ASSERT_TRUE(wait_end(receiver));
        EXPECT_EQ(last_text(sender, dcc_item::button), "Complete");
        if (size == 0) {
          // The sender closes at once: nothing arrives, which is an error.
          EXPECT_EQ(last_text(receiver, dcc_item::count), "Send/Recv Error");
          EXPECT_EQ(file_bytes(dir_ + "/in.bin"), "");
          continue;
        }
        EXPECT_EQ(last_text(receiver, dcc_item::count), std::to_string(size));
        EXPECT_EQ(last_text(sender, dcc_item::count), std::to_string(size));
        EXPECT_TRUE(file_bytes(dir_ + "/in.bin") == bytes) << "received bytes differ";
      }
    }
  }
  EXPECT_TRUE(wait_until([&] { return general_shows("DCC SEND to bob file out.bin is complete"); }));
  EXPECT_TRUE(wait_until([&] { return general_shows("DCC RECEIVE from alice file in.bin is complete"); }));
}

// The status texts of a send in their order, and the offer's words.
TEST_F(TransferTest, SendShowsItsProgressAndOffersTheFile) {
  settings(1024, false);
  write_file(dir_ + "/three.bin", random_bytes(3000, 1));
  WindowId sender = start_send(dir_ + "/three.bin");
  const int port = wait_offer();
  ASSERT_NE(port, 0);
  const auto cmds = commands();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0], "/NOTICE bob :DCC SEND 127.0.0.1 three.bin");
  EXPECT_EQ(cmds[1], "/PRIVMSG bob :\x01" "DCC SEND three.bin 2130706433 " + std::to_string(port) +
                         " 3000\x01");
  // A peer that acknowledges each block with the count so far.
  const int peer = connect_loopback(port);
  std::vector<std::uint32_t> acks;
  char buf[4096];
  std::uint32_t total = 0;
  for (int k; (k = net::recv_some(peer, buf, sizeof buf)) > 0;) {
    total += std::uint32_t(k);
    send_ack(peer, total);
    acks.push_back(total);
  }
  ::close(peer);
  ASSERT_TRUE(wait_text(sender, dcc_item::button, {"Complete"}));
  EXPECT_EQ(total, 3000u);
  EXPECT_GE(acks.size(), 3u);
  const auto states = texts(sender, dcc_item::count);
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states[0], "Pending Connect");
  EXPECT_EQ(states[1], "Complete Connect");
  EXPECT_EQ(states.back(), "3000");
  EXPECT_EQ(last_text(sender, dcc_item::file), "three.bin");
  EXPECT_EQ(last_text(sender, dcc_item::nick), "bob");
}

// Counts are 64-bit and the acknowledgements wrap at 2^32: a send resumed
// just below 4 GiB of a sparse file crosses the wrap, the peer sees every
// byte, and the last acknowledgement completes the send.
TEST_F(TransferTest, SendAcrossTheFourGigabyteWrapCompletesByItsAcknowledgements) {
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "ahead" : "one block");
    settings(2048, ahead);
    const std::uint64_t four_g = 1ull << 32, size = four_g + (1u << 20);
    const std::uint64_t resume_at = four_g - (1u << 20);
    const std::string path = dir_ + "/big.bin";
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
    ::close(fd);
    DccSendJob job{recorder(), path, "bob", resume_at};
    job.session = &session();
    const WindowId sender = job.stat;
    start_dcc_send(job);
    const int port = wait_offer();
    ASSERT_NE(port, 0);
    EXPECT_EQ(last_text(sender, dcc_item::size), std::to_string(size));
    std::uint64_t received = 0, total = resume_at;
    std::uint32_t last_ack = 0;
    std::thread peer([&] {
      const int s = connect_loopback(port);
      std::vector<char> buf(1 << 16);
      for (int k; (k = net::recv_some(s, buf.data(), buf.size())) > 0;) {
        received += std::uint64_t(k);
        total += std::uint64_t(k);
        last_ack = std::uint32_t(total);
        send_ack(s, last_ack);
      }
      ::close(s);
    });
    const bool done = wait_text(sender, dcc_item::button, {"Complete"}, 120);
    peer.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(received, size - resume_at);
    EXPECT_EQ(last_ack, std::uint32_t(size));
    EXPECT_EQ(last_text(sender, dcc_item::count), std::to_string(size));
    {
      std::lock_guard lock(sink_mutex());
      sunk_commands().clear();
    }
    ::unlink(path.c_str());
  }
}

// A peer that closes without acknowledging fails the send, in both modes.
TEST_F(TransferTest, PeerClosingWithoutAcknowledgingFailsTheSend) {
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "ahead" : "one block");
    settings(1024, ahead);
    clear_offers();
    write_file(dir_ + "/f.bin", random_bytes(400'000, 2));
    WindowId sender = start_send(dir_ + "/f.bin");
    const int port = wait_offer();
    ASSERT_NE(port, 0);
    const int peer = connect_loopback(port);
    char buf[1024];
    ASSERT_GT(net::recv_some(peer, buf, sizeof buf), 0);
    ::close(peer);
    ASSERT_TRUE(wait_text(sender, dcc_item::count, {"Send/Recv Error"}));
    EXPECT_TRUE(texts(sender, dcc_item::button).empty());
    EXPECT_TRUE(wait_until([&] { return general_shows("DCC SEND bob file f.bin failed send/recv error"); }));
  }
}

// Acknowledgements in bursts: several at once after one block (one block
// in flight), or one only every 64 KB (send-ahead). Both complete.
TEST_F(TransferTest, AcknowledgementsInBurstsStillComplete) {
  const std::string bytes = random_bytes(300'000, 3);
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "ahead" : "one block");
    settings(2048, ahead);
    clear_offers();
    write_file(dir_ + "/b.bin", bytes);
    WindowId sender = start_send(dir_ + "/b.bin");
    const int port = wait_offer();
    ASSERT_NE(port, 0);
    std::string got;
    std::thread peer([&] {
      const int s = connect_loopback(port);
      char buf[4096];
      std::uint32_t acked = 0;
      bool first = true;
      for (int k; (k = net::recv_some(s, buf, sizeof buf)) > 0;) {
        got.append(buf, std::size_t(k));
        if (first && !ahead) {
          for (int i = 0; i < 5; ++i) send_ack(s, std::uint32_t(got.size()));
          first = false;
        } else if (!ahead || got.size() - acked >= 65536 || got.size() == bytes.size()) {
          acked = std::uint32_t(got.size());
          send_ack(s, acked);
        }
      }
      ::close(s);
    });
    const bool done = wait_text(sender, dcc_item::button, {"Complete"});
    peer.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(got == bytes);
  }
}

// A send-ahead peer that never acknowledges the last bytes does not
// complete the send.
TEST_F(TransferTest, SendAheadCompletesOnlyWhenTheLastByteIsAcknowledged) {
  settings(1024, true);
  write_file(dir_ + "/l.bin", random_bytes(10'000, 4));
  WindowId sender = start_send(dir_ + "/l.bin");
  const int port = wait_offer();
  ASSERT_NE(port, 0);
  const int peer = connect_loopback(port);
  std::string got;
  char buf[4096];
  while (got.size() < 10'000) {
    const int k = net::recv_some(peer, buf, sizeof buf);
    ASSERT_GT(k, 0);
    got.append(buf, std::size_t(k));
  }
  send_ack(peer, 9'999);
  wait_until([] { return false; }, 0.3);
  EXPECT_TRUE(texts(sender, dcc_item::button).empty());
  send_ack(peer, 10'000);
  ASSERT_TRUE(wait_text(sender, dcc_item::button, {"Complete"}));
  ::close(peer);
}

TEST_F(TransferTest, FileDeletedBetweenOfferAndConnect) {
  settings(1024, false);
  write_file(dir_ + "/gone.bin", "data");
  WindowId sender = start_send(dir_ + "/gone.bin");
  const int port = wait_offer();
  ASSERT_NE(port, 0);
  ::unlink((dir_ + "/gone.bin").c_str());
  const int peer = connect_loopback(port);
  char buf[16];
  EXPECT_EQ(net::recv_some(peer, buf, sizeof buf), 0);  // closed without data
  ::close(peer);
  ASSERT_TRUE(wait_text(sender, dcc_item::count, {"Open Error"}));
  const auto states = texts(sender, dcc_item::count);
  EXPECT_EQ(states, (std::vector<std::string>{"Pending Connect", "Complete Connect", "Open Error"}));
  EXPECT_TRUE(wait_until([&] { return general_shows("DCC SEND bob file gone.bin failed file open error"); }));
}

// A missing file or a folder is not offered at all.
TEST_F(TransferTest, NothingToSendIsNotOffered) {
  for (const char* path : {"missing.bin", "."}) {
    SCOPED_TRACE(path);
    WindowId sender = start_send(path);
    ASSERT_TRUE(wait_text(sender, dcc_item::count, {"Open Error"}));
    EXPECT_TRUE(commands().empty());
  }
}

TEST_F(TransferTest, ReceiveFailures) {
  // Nobody listens: the address replaces the file name.
  const int closed_port = [] {
    int s = net::listen_on(0, true, 1);
    int p = net::local_port(s);
    ::close(s);
    return p;
  }();
  WindowId unreachable = start_recv(dir_ + "/x.bin", closed_port, 5);
  ASSERT_TRUE(wait_text(unreachable, dcc_item::count, {"Failed Connect"}));
  EXPECT_EQ(last_text(unreachable, dcc_item::file), "127.0.0.1");
  EXPECT_EQ(last_text(unreachable, dcc_item::size), "5");

  // A target folder that does not exist.
  const int listener = net::listen_on(0, true, 1);
  WindowId nofolder = start_recv(dir_ + "/no/such/x.bin", net::local_port(listener), 5);
  const int c1 = net::accept_one(listener);
  ASSERT_TRUE(wait_text(nofolder, dcc_item::count, {"File Open Error"}));
  EXPECT_EQ(texts(nofolder, dcc_item::count),
            (std::vector<std::string>{"Complete Connect", "File Open Error"}));
  ::close(c1);

  // The sender breaks the connection after the first chunk: an error, and
  // no completion anywhere.
  WindowId broken = start_recv(dir_ + "/part.bin", net::local_port(listener), 5000);
  const int c2 = net::accept_one(listener);
  net::send_all(c2, "12345", 5);
  char ack[4];
  ASSERT_EQ(net::recv_some(c2, ack, 4), 4);
  linger hard{1, 0};
  ::setsockopt(c2, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(c2);
  ASSERT_TRUE(wait_text(broken, dcc_item::count, {"Send/Recv Error"}));
  EXPECT_TRUE(texts(broken, dcc_item::button).empty());
  EXPECT_FALSE(general_shows("DCC RECEIVE from"));

  // A sender that resets after the last offered byte (it did not read the
  // last acknowledgement) has sent the whole file.
  WindowId whole = start_recv(dir_ + "/whole.bin", net::local_port(listener), 5);
  const int c3 = net::accept_one(listener);
  net::send_all(c3, "12345", 5);
  wait_until([&] { return last_text(whole, dcc_item::count) == "5"; });
  ::setsockopt(c3, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(c3);
  ASSERT_TRUE(wait_end(whole));
  EXPECT_EQ(last_text(whole, dcc_item::button), "Complete");
  EXPECT_EQ(file_bytes(dir_ + "/whole.bin"), "12345");
  ::close(listener);
}

// A received file is created for its owner alone; an existing file keeps
// its permissions and loses its old contents.
TEST_F(TransferTest, ReceivedFilePermissions) {
  const int listener = net::listen_on(0, true, 1);
  write_file(dir_ + "/old.bin", "a much longer old content");
  ::chmod((dir_ + "/old.bin").c_str(), 0644);
  for (const char* name : {"new.bin", "old.bin"}) {
    SCOPED_TRACE(name);
    WindowId stat = start_recv(dir_ + "/" + name, net::local_port(listener), 3);
    const int c = net::accept_one(listener);
    net::send_all(c, "abc", 3);
    char ack[4];
    ASSERT_EQ(net::recv_some(c, ack, 4), 4);
    EXPECT_EQ(std::string(ack, 4), std::string("\0\0\0\x03", 4));
    ::close(c);
    ASSERT_TRUE(wait_text(stat, dcc_item::button, {"Complete"}));
    EXPECT_EQ(file_bytes(dir_ + "/" + name), "abc");
  }
  struct stat st{};
  ::stat((dir_ + "/new.bin").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::stat((dir_ + "/old.bin").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ::close(listener);
}

// DCCSEND: no dialog, no record; the start line at once.
TEST_F(TransferTest, AutoSendShowsItsLineAndOffers) {
  write_file(dir_ + "/a.txt", "hello");
  auto_dcc_send(session(), "bob", dir_ + "/a.txt");
  EXPECT_TRUE(general_shows("DCC SEND bob file " + dir_ + "/a.txt"));
  const int port = wait_offer();
  ASSERT_NE(port, 0);
  const int peer = connect_loopback(port);
  char buf[16];
  ASSERT_EQ(net::recv_some(peer, buf, sizeof buf), 5);
  send_ack(peer, 5);
  EXPECT_TRUE(wait_until([&] { return general_shows("DCC SEND to bob file a.txt is complete"); }));
  ::close(peer);
}

// A sender for the receive tests: sends `chunk` over and over, up to
// `limit` bytes, until the connection breaks or the test says stop. A
// blocked send gives up after a second, so the sender never outlives a
// receiver that hangs.
void stream_to(int sock, const std::string& chunk, std::uint64_t limit,
               const std::atomic<bool>& stop) {
  net::set_deadline(sock, 1s);
  for (std::uint64_t sent = 0; sent < limit && !stop.load(); sent += chunk.size())
    if (net::send_all(sock, chunk.data(), chunk.size()) < 0) return;
}

// Cancel ends a receive wherever it waits, long before any deadline: the
// worker stops writing, the sender's connection closes, and one line says
// so. The file keeps what the dialog last counted.
TEST_F(TransferTest, CancelStopsAReceive) {
  for (const bool streaming : {true, false}) {
    SCOPED_TRACE(streaming ? "sender streaming" : "sender silent");
    const int listener = net::listen_on(0, true, 1);
    const std::string path = dir_ + "/c.bin";
    const DccRecvJob job = recv_job(path, net::local_port(listener), 1'000'000'000);
    start_dcc_recv(job);
    const int conn = net::accept_one(listener);
    ::close(listener);
    std::atomic<bool> stop{false};
    std::thread peer([&] {
      if (streaming) {
        stream_to(conn, std::string(65536, 'x'), 200'000'000, stop);
      } else {
        net::set_deadline(conn, 20s);
        char c;
        while (net::recv_some(conn, &c, 1) > 0) {}
      }
    });
    const bool started = streaming ? wait_until([&] { return shown_count(job.stat) > 0; }, 20)
                                   : wait_text(job.stat, dcc_item::count, {"Complete Connect"}, 20);
    job.cancel->cancel();
    const bool cancelled = wait_text(job.stat, dcc_item::count, {"Cancelled"}, 20);
    stop.store(true);
    peer.join();
    ::close(conn);
    ASSERT_TRUE(started);
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(texts(job.stat, dcc_item::button).empty());
    EXPECT_EQ(std::filesystem::file_size(path), shown_count(job.stat));
    EXPECT_TRUE(
        wait_until([&] { return general_shows("DCC RECEIVE from alice file c.bin cancelled"); }));
    EXPECT_FALSE(general_shows("is complete"));
  }
}

// Cancel ends a send waiting for its peer to connect (the offered port
// closes) or for an acknowledgement.
TEST_F(TransferTest, CancelStopsASend) {
  settings(1024, false);
  write_file(dir_ + "/s.bin", random_bytes(100'000, 5));
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected ? "waiting for an acknowledgement" : "waiting for the peer");
    clear_offers();
    DccSendJob job{recorder(), dir_ + "/s.bin", "bob"};
    job.session = &session();
    start_dcc_send(job);
    const int port = wait_offer();
    ASSERT_NE(port, 0);
    int peer = -1;
    if (connected) {
      peer = connect_loopback(port);
      net::set_deadline(peer, 20s);
      char buf[1024];
      ASSERT_GT(net::recv_some(peer, buf, sizeof buf), 0);
    } else {
      ASSERT_TRUE(wait_text(job.stat, dcc_item::count, {"Pending Connect"}));
    }
    job.cancel->cancel();
    ASSERT_TRUE(wait_text(job.stat, dcc_item::count, {"Cancelled"}, 20));
    EXPECT_TRUE(wait_until([&] { return general_shows("DCC SEND to bob file s.bin cancelled"); }));
    if (connected) {
      char buf[2048];
      int k;
      while ((k = net::recv_some(peer, buf, sizeof buf)) > 0) {}
      EXPECT_EQ(k, 0) << "the sender's close reaches the peer";
      ::close(peer);
    } else {
      EXPECT_EQ(connect_loopback(port), -1);
    }
  }
  EXPECT_FALSE(general_shows("is complete"));
}

// A sender that goes past the offered size, at once or after its
// acknowledgement: the file keeps exactly the offered bytes, and the
// receive ends as an error, not as complete.
TEST_F(TransferTest, ReceiveStopsAtTheOfferedSize) {
  struct Row {
    const char* name;
    long long offered;
    bool pause_for_ack;  // send the offered bytes, read their ack, then more
  };
  const Row rows[] = {{"more in the first chunk", 10, false},
                      {"more after the last acknowledgement", 10, true},
                      {"an offer without a size", 0, false}};
  // 50 MB for a 10-byte offer.
  const std::string chunk = random_bytes(65536, 6);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const int listener = net::listen_on(0, true, 1);
    const std::string path = dir_ + "/o.bin";
    const DccRecvJob job = recv_job(path, net::local_port(listener), r.offered);
    start_dcc_recv(job);
    const int conn = net::accept_one(listener);
    ::close(listener);
    std::atomic<bool> stop{false};
    std::thread peer([&] {
      std::size_t at = 0;
      if (r.pause_for_ack) {
        net::send_all(conn, chunk.data(), std::size_t(r.offered));
        char ack[4];
        net::set_deadline(conn, 20s);
        if (net::recv_some(conn, ack, 4) != 4) return;
        at = std::size_t(r.offered);
      }
      net::send_all(conn, chunk.data() + at, chunk.size() - at);
      stream_to(conn, chunk, 50'000'000, stop);
    });
    const bool ended = wait_end(job.stat, 20);
    stop.store(true);
    peer.join();
    ::close(conn);
    ASSERT_TRUE(ended);
    EXPECT_EQ(last_text(job.stat, dcc_item::count), "Send/Recv Error");
    EXPECT_TRUE(texts(job.stat, dcc_item::button).empty());
    EXPECT_TRUE(file_bytes(path) == chunk.substr(0, std::size_t(r.offered)))
        << file_bytes(path).size() << " bytes written";
    EXPECT_TRUE(wait_until([&] {
      return general_shows("DCC RECEIVE from alice file o.bin failed: the sender sent more than "
                           "the " + std::to_string(r.offered) + " bytes offered");
    }));
  }
  EXPECT_FALSE(general_shows("is complete"));
}

// A peer that stays connected and silent ends the transfer once the idle
// deadline passes (shortened here), except a receive that already holds
// every offered byte: that one is complete.
TEST_F(TransferTest, SilentPeerEndsTheTransferAtTheDeadline) {
  struct Row {
    const char* name;
    bool send;           // a send (the peer never acknowledges) or a receive
    bool ahead;          // send: dcc_send_ahead
    std::size_t before;  // receive: bytes sent before going silent
    std::string line;    // in the general window; empty: complete
  };
  const std::string sender_silent =
      "DCC RECEIVE from alice file r.bin failed: the sender stopped responding";
  const std::string receiver_silent =
      "DCC SEND bob file s.bin failed: the receiver stopped responding";
  const Row rows[] = {{"receive, silent from the start", false, false, 0, sender_silent},
                      {"receive, silent after a chunk", false, false, 3, sender_silent},
                      {"receive, silent after the whole file", false, false, 5, ""},
                      {"send, one block in flight", true, false, 0, receiver_silent},
                      {"send ahead, waiting for the last ack", true, true, 0, receiver_silent}};
  write_file(dir_ + "/s.bin", random_bytes(10'000, 7));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    clear_offers();
    WindowId stat = 0;
    int peer = -1, listener = -1;
    if (r.send) {
      settings(1024, r.ahead);
      DccSendJob job{recorder(), dir_ + "/s.bin", "bob"};
      job.session = &session();
      job.idle_timeout = 200ms;
      stat = job.stat;
      start_dcc_send(job);
      const int port = wait_offer();
      ASSERT_NE(port, 0);
      peer = connect_loopback(port);
      // Reads what comes, acknowledges nothing.
      net::set_deadline(peer, 20s);
      char buf[16384];
      for (std::size_t got = 0; got < (r.ahead ? 10'000u : 1u);) {
        const int k = net::recv_some(peer, buf, sizeof buf);
        ASSERT_GT(k, 0);
        got += std::size_t(k);
      }
    } else {
      listener = net::listen_on(0, true, 1);
      DccRecvJob job = recv_job(dir_ + "/r.bin", net::local_port(listener), 5);
      job.idle_timeout = 200ms;
      stat = job.stat;
      start_dcc_recv(job);
      peer = net::accept_one(listener);
      net::send_all(peer, "12345", r.before);
    }
    const bool ended = wait_end(stat, 20);
    ::close(peer);
    if (listener >= 0) ::close(listener);
    ASSERT_TRUE(ended);
    if (r.line.empty()) {
      EXPECT_EQ(last_text(stat, dcc_item::button), "Complete");
      EXPECT_EQ(file_bytes(dir_ + "/r.bin"), "12345");
      continue;
    }
    EXPECT_EQ(last_text(stat, dcc_item::count), "Send/Recv Error");
    EXPECT_TRUE(wait_until([&] { return general_shows(r.line); }));
    if (!r.send) {
      EXPECT_EQ(file_bytes(dir_ + "/r.bin"), std::string("12345", r.before));
    }
  }
}

}  // namespace
