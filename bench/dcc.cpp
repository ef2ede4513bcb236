// DCC transfer benchmark over loopback. Sends one file with the real send
// worker to the real receive worker (Zolvo to Zolvo) and to a plain peer
// that reads 64 KB at a time and acknowledges each read (as other clients
// do), at block sizes 1024 and 2048, with one block in flight and with
// send-ahead. The same run measures a bare TCP stream of the same size
// (the baseline every rate is compared with) and the acknowledgement
// round trip (4 bytes out, 4 bytes back).
//
// With --rtt MS every transfer goes through a loopback proxy that delays
// each direction by half of MS, and both sending modes are printed side by
// side; the one-block runs then move a smaller file (--slow-mb), since
// they carry about one block per round trip.
//
// Without --rtt it first measures the receive worker taking the file from a
// plain sender that writes 64 KB at a time, as other clients send.
//
//   dcc [--mb 256] [--rtt 50] [--slow-mb 0.5]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/client.h"
#include "dcc/offer.h"
#include "dcc/transfer.h"
#include "net/sockets.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

std::atomic<int> offered_port{0};

void take_offer(const std::string& command) {
  const std::size_t at = command.find("\x01" "DCC SEND ");
  if (at == std::string::npos) return;
  // name addr port size
  std::string rest = command.substr(at + 10);
  unsigned addr = 0;
  int port = 0;
  char name[256];
  if (std::sscanf(rest.c_str(), "%255s %u %d", name, &addr, &port) == 3) offered_port.store(port);
}

int wait_for_offer() {
  while (offered_port.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return offered_port.exchange(0);
}

void write_settings(int block, bool ahead) {
  std::ofstream("zolvo.ini") << "dcc_send_size=" << block << "\ndcc_send_ahead="
                             << (ahead ? "yes" : "no") << "\n";
}

int connect_port(int port) {
  int s = net::make_stream_socket();
  if (net::connect_ipv4(s, htonl(INADDR_LOOPBACK), std::uint16_t(port)) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  return s;
}

// A loopback proxy that holds every chunk for `delay` in each direction.
class DelayProxy {
 public:
  DelayProxy(int target_port, std::chrono::microseconds delay) : target_(target_port), delay_(delay) {
    listener_ = net::listen_on(0, true, 1);
    port_ = net::local_port(listener_);
    main_ = std::thread([this] { run(); });
  }
  ~DelayProxy() {
    main_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  struct Chunk {
    Clock::time_point due;
    std::string bytes;  // empty: the end of the stream
  };
  struct Pipe {
    std::mutex m;
    std::condition_variable cv;
    std::deque<Chunk> q;
  };

  void pump(int from, int to, Pipe& pipe) {
    std::thread writer([&] {
      for (;;) {
        std::unique_lock lock(pipe.m);
        pipe.cv.wait(lock, [&] { return !pipe.q.empty(); });
        Chunk c = std::move(pipe.q.front());
        pipe.q.pop_front();
        lock.unlock();
        std::this_thread::sleep_until(c.due);
        if (c.bytes.empty()) {
          ::shutdown(to, SHUT_WR);
          return;
        }
        if (net::send_all(to, c.bytes.data(), c.bytes.size()) < 0) return;
      }
    });
    std::vector<char> buf(1 << 16);
    for (;;) {
      const int k = net::recv_some(from, buf.data(), buf.size());
      {
        std::lock_guard lock(pipe.m);
        pipe.q.push_back({Clock::now() + delay_, k > 0 ? std::string(buf.data(), std::size_t(k))
                                                       : std::string()});
      }
      pipe.cv.notify_one();
      if (k <= 0) break;
    }
    writer.join();
  }

  void run() {
    const int a = net::accept_one(listener_);
    const int b = connect_port(target_);
    int one = 1;
    ::setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Pipe up, down;
    std::thread t([&] { pump(a, b, up); });
    pump(b, a, down);
    t.join();
    ::close(a);
    ::close(b);
  }

  int target_, listener_ = -1, port_ = 0;
  std::chrono::microseconds delay_;
  std::thread main_;
};

// The plain peer: reads 64 KB at a time and acknowledges every read.
void peer_receive(int port) {
  const int s = connect_port(port);
  std::vector<char> buf(1 << 16);
  std::uint32_t total = 0;
  for (int k; (k = net::recv_some(s, buf.data(), buf.size())) > 0;) {
    total += std::uint32_t(k);
    const std::uint32_t ack = htonl(total);
    net::send_all(s, reinterpret_cast<const char*>(&ack), 4);
  }
  ::close(s);
}

// Jobs of the benchmark's network, as the DCC dialogs make them.
DccSendJob send_job(const std::string& path) {
  DccSendJob job{0, path, "peer"};
  job.session = &session();
  return job;
}

DccRecvJob recv_job(int port, long long bytes) {
  DccRecvJob job{0, "received.bin", "peer", INADDR_LOOPBACK, port, bytes};
  job.session = &session();
  return job;
}

// One transfer of `path`; returns MB/s (1 MB = 10^6 bytes).
double transfer(const std::string& path, long long bytes, int block, bool ahead, bool to_zolvo,
                int rtt_ms) {
  write_settings(block, ahead);
  std::thread sender([&] { dcc_send_thread(send_job(path)); });
  int port = wait_for_offer();
  std::unique_ptr<DelayProxy> proxy;
  if (rtt_ms > 0) {
    proxy = std::make_unique<DelayProxy>(port, std::chrono::microseconds(rtt_ms * 500));
    port = proxy->port();
  }
  const auto start = Clock::now();
  if (to_zolvo)
    dcc_recv_thread(recv_job(port, bytes));
  else
    peer_receive(port);
  sender.join();
  const double s = seconds_since(start);
  proxy.reset();
  if (to_zolvo && std::filesystem::file_size("received.bin") != std::uintmax_t(bytes))
    std::fprintf(stderr, "received file has the wrong size\n");
  return double(bytes) / 1e6 / s;
}

// A plain sender, as other clients send: 64 KB writes as fast as the socket
// takes them, acknowledgements read when they are there, and the
// connection closed once the last byte is acknowledged. Returns MB/s of the
// real receive worker taking the file from it.
double plain_sender_to_zolvo(long long bytes) {
  const int listener = net::listen_on(0, true, 1);
  const int port = net::local_port(listener);
  std::thread sender([&] {
    const int s = net::accept_one(listener);
    std::vector<char> buf(1 << 16, 'z');
    char acks[4096];
    std::uint32_t last = 0;
    for (long long left = bytes; left > 0; left -= static_cast<long long>(buf.size())) {
      net::send_all(s, buf.data(), std::size_t(std::min<long long>(left, static_cast<long long>(buf.size()))));
      while (::recv(s, acks, sizeof acks, MSG_DONTWAIT) > 0) {
      }
    }
    // Waits for the acknowledgement of the last byte (4-byte values).
    std::uint32_t want = std::uint32_t(bytes);
    char b[4];
    std::size_t have = 0;
    for (int k; last != want && (k = net::recv_some(s, b + have, 4 - have)) > 0;) {
      have += std::size_t(k);
      if (have == 4) {
        std::memcpy(&last, b, 4);
        last = ntohl(last);
        have = 0;
      }
    }
    ::close(s);
  });
  const auto start = Clock::now();
  dcc_recv_thread(recv_job(port, bytes));
  sender.join();
  const double s = seconds_since(start);
  ::close(listener);
  if (std::filesystem::file_size("received.bin") != std::uintmax_t(bytes))
    std::fprintf(stderr, "received file has the wrong size\n");
  return double(bytes) / 1e6 / s;
}

double baseline_stream(long long bytes) {
  const int listener = net::listen_on(0, true, 1);
  const int port = net::local_port(listener);
  std::thread reader([&] {
    const int s = net::accept_one(listener);
    std::vector<char> buf(1 << 16);
    while (net::recv_some(s, buf.data(), buf.size()) > 0) {
    }
    ::close(s);
  });
  const int s = connect_port(port);
  std::vector<char> buf(1 << 16, 'x');
  const auto start = Clock::now();
  for (long long left = bytes; left > 0; left -= static_cast<long long>(buf.size()))
    net::send_all(s, buf.data(), std::size_t(std::min<long long>(left, static_cast<long long>(buf.size()))));
  ::close(s);
  reader.join();
  ::close(listener);
  return double(bytes) / 1e6 / seconds_since(start);
}

// Median microseconds for 4 bytes there and 4 bytes back.
double ack_round_trip_us(int rounds) {
  const int listener = net::listen_on(0, true, 1);
  const int port = net::local_port(listener);
  std::thread echo([&] {
    const int s = net::accept_one(listener);
    char b[4];
    while (net::recv_some(s, b, 4) == 4) net::send_all(s, b, 4);
    ::close(s);
  });
  const int s = connect_port(port);
  int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::vector<double> us;
  char b[4] = {1, 2, 3, 4};
  for (int i = 0; i < rounds; ++i) {
    const auto t = Clock::now();
    net::send_all(s, b, 4);
    net::recv_some(s, b, 4);
    us.push_back(seconds_since(t) * 1e6);
  }
  ::close(s);
  echo.join();
  ::close(listener);
  std::sort(us.begin(), us.end());
  return us[us.size() / 2];
}

void make_file(const std::string& path, long long bytes) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  unsigned x = 12345;
  for (char& c : block) c = char((x = x * 1103515245u + 12345u) >> 16);
  for (long long left = bytes; left > 0; left -= static_cast<long long>(block.size()))
    out.write(block.data(), std::streamsize(std::min<long long>(left, static_cast<long long>(block.size()))));
}

}  // namespace

int main(int argc, char** argv) {
  double mb = 256, slow_mb = 0.5;
  int rtt = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--mb") && i + 1 < argc) mb = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--rtt") && i + 1 < argc) rtt = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--slow-mb") && i + 1 < argc) slow_mb = std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "usage: dcc [--mb 256] [--rtt MS] [--slow-mb 0.5]\n");
      return 2;
    }
  }
  if (rtt > 0 && mb == 256) mb = 16;  // send-ahead at 50 ms moves a few MB/s
  char tmpl[] = "/tmp/zolvo-bench-dcc-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  if (chdir(dir.c_str()) != 0) return 1;
  set_dcc_command_sink(take_offer);
  client().dcc_loopback_only.store(true);
  session().dcc_local_addr.store(htonl(INADDR_LOOPBACK));

  const long long bytes = (long long)(mb * 1e6);
  const long long slow_bytes = (long long)(slow_mb * 1e6);
  make_file("file.bin", bytes);
  make_file("small.bin", slow_bytes);

  // The best of three: a loaded machine slows single runs down.
  double base = 0;
  for (int i = 0; i < 3; ++i) base = std::max(base, baseline_stream(bytes));
  const double rtt_us = ack_round_trip_us(20000);
  std::printf("DCC over loopback, %.0f MB file\n", mb);
  std::printf("baseline: bare TCP stream %.1f MB/s (best of 3); ack round trip %.1f us (median)\n", base,
              rtt_us);
  if (rtt == 0) {
    double plain = 0;
    for (int i = 0; i < 3; ++i) plain = std::max(plain, plain_sender_to_zolvo(bytes));
    std::printf("Zolvo receiving from a plain sender (64 KB writes): %.1f MB/s (%.3f), best of 3\n",
                plain, plain / base);
    std::printf("%-22s %6s %14s %12s\n", "receiver", "block", "mode", "MB/s (ratio)");
    for (bool to_zolvo : {true, false})
      for (int block : {1024, 2048})
        for (bool ahead : {false, true}) {
          const double r = transfer("file.bin", bytes, block, ahead, to_zolvo, 0);
          std::printf("%-22s %6d %14s %8.1f (%.3f)\n", to_zolvo ? "Zolvo" : "peer (64 KB reads)",
                      block, ahead ? "send-ahead" : "one block", r, r / base);
          std::fflush(stdout);
        }
  } else {
    std::printf("through a proxy adding %d ms round trip; one block moves %.1f MB, send-ahead "
                "%.0f MB\n",
                rtt, slow_mb, mb);
    std::printf("%-22s %6s %16s %16s %8s\n", "receiver", "block", "one block KB/s",
                "send-ahead KB/s", "ratio");
    for (bool to_zolvo : {true, false})
      for (int block : {1024, 2048}) {
        const double one = transfer("small.bin", slow_bytes, block, false, to_zolvo, rtt);
        const double ahead = transfer("file.bin", bytes, block, true, to_zolvo, rtt);
        std::printf("%-22s %6d %16.1f %16.1f %8.1f\n", to_zolvo ? "Zolvo" : "peer (64 KB reads)",
                    block, one * 1000, ahead * 1000, ahead / one);
        std::fflush(stdout);
      }
  }
  std::filesystem::remove_all(dir);
  return 0;
}
