// DCC receive speed side by side: one sender offers a file over a real IRC
// server (ngircd) to Zolvo, irssi and WeeChat in turn, round after round,
// and times each receive from the receiver's connection to the
// acknowledgement of the last byte. Zolvo is the whole client (settings
// file, main frame, general window, the receive and status dialogs) on the
// offscreen platform in this process, its user-interface thread running
// while it receives; irssi and WeeChat are their own processes, driven as
// the end-to-end tests drive them. A bare reader (64 KiB reads, each
// acknowledged) shows what the sender and the loopback allow.
//
//   dcc_receivers [--mb 500] [--rounds 3] [--only zolvo,irssi,weechat,bare]
//                 [--write 65536]
//
// The sender writes 64 KiB (--write) at a time as fast as the socket takes them,
// reads acknowledgements as they come, and is done when the last byte is
// acknowledged. Every received file is checked for its size and removed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/client.h"
#include <QPushButton>

#include "dcc/registry.h"
#include "dcc/ui/dcc_dialogs.h"
#include "net/sockets.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/ngircd.h"
#include "support/peer_clients.h"
#include "windows/remote_windows.h"
#include "windows/ui/ui_thread.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
std::size_t write_size = 64 * 1024;

// The sending side of one transfer: a listening port, then the stream.
class Sender {
 public:
  Sender() : listener_(net::listen_on(0, true, 1)), port_(net::local_port(listener_)) {}
  ~Sender() { ::close(listener_); }
  int port() const { return port_; }

  // Waits for the receiver, sends `bytes`, waits for the last
  // acknowledgement. Seconds from connection to that, or -1 on failure.
  double run(long long bytes) {
    net::set_deadline(listener_, std::chrono::seconds(60));
    const int s = net::accept_one(listener_);
    if (s < 0) return -1;
    net::set_deadline(s, std::chrono::seconds(60));
    static const std::vector<char> block = [] {
      std::vector<char> b(write_size);
      unsigned x = 12345;
      for (char& c : b) c = char((x = x * 1103515245u + 12345u) >> 16);
      return b;
    }();
    const auto start = Clock::now();
    const std::uint32_t want = std::uint32_t(bytes);
    std::uint32_t last = 0;
    unsigned char part[4];
    std::size_t have = 0;
    auto take_acks = [&](bool wait) {
      char buf[4096];
      const int k = wait ? net::recv_some(s, buf, sizeof buf)
                         : int(::recv(s, buf, sizeof buf, MSG_DONTWAIT));
      for (int i = 0; i < k; ++i) {
        part[have++] = static_cast<unsigned char>(buf[i]);
        if (have == 4) {
          last = std::uint32_t(part[0]) << 24 | std::uint32_t(part[1]) << 16 |
                 std::uint32_t(part[2]) << 8 | part[3];
          have = 0;
        }
      }
      return k;
    };
    bool ok = true;
    for (long long left = bytes; left > 0 && ok; left -= static_cast<long long>(write_size)) {
      const std::size_t n = std::size_t(std::min<long long>(left, static_cast<long long>(write_size)));
      ok = net::send_all(s, block.data(), n) >= 0;
      while (ok && take_acks(false) > 0) {
      }
    }
    while (ok && last != want) ok = take_acks(true) > 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(s);
    return ok ? seconds : -1;
  }

 private:
  int listener_, port_;
};

double mib_per_s(long long bytes, double seconds) {
  return seconds > 0 ? double(bytes) / (1024.0 * 1024.0) / seconds : 0;
}

// The received file once it has `bytes` ("" when it does not within a
// while): a receiver may still be closing or renaming it (WeeChat's
// ".part") when the last acknowledgement went out.
std::string whole_file(const std::function<std::string()>& path, long long bytes) {
  std::string found;
  wait_until([&] {
    std::error_code ec;
    found = path();
    return !found.empty() && fs::file_size(found, ec) == std::uintmax_t(bytes);
  }, 20);
  std::error_code ec;
  return !found.empty() && fs::file_size(found, ec) == std::uintmax_t(bytes) ? found : "";
}

// The whole Zolvo client, as the end-to-end tests start it.
class ZolvoReceiver : public ClientFixture {
 public:
  void TestBody() override {}
  bool start(int irc_port) {
    SetUp();
    client().dcc_loopback_only.store(true);
    start_client("127.0.0.1:" + std::to_string(irc_port), "dcc_receive_enable=yes\n");
    return wait_shown(general_, "Local DCC address found", 1, 30);
  }
  void stop() { TearDown(); }
  std::string downloads() const { return dir_ + "/downloads"; }

  // Presses Receive in the dialog the offer opens, then runs the event loop
  // until `done`; closes the status dialog.
  bool receive(const std::atomic<bool>& done) {
    WindowId offered = 0;
    if (!wait_until([&] { return (offered = last_dialog()) != 0; }, 30)) return false;
    if (DccFileDialog* dialog = dcc_file_dialog(offered)) dialog->ok_button()->click();
    const WindowId status = last_dialog();
    wait_until([&] { return done.load(); }, 600);
    ui::process_posted();
    if (DccStatusDialog* dialog = dcc_status_dialog(status)) dialog->button()->click();
    return true;
  }

 private:
  WindowId last_dialog() {
    DccDialogRecord* r = session().dcc_dialogs.head();
    while (r && r->next) r = r->next;
    return r ? r->window : 0;
  }
};

// A receiver that only reads and acknowledges.
void bare_reader(int port) {
  const int s = net::make_stream_socket();
  if (net::connect_ipv4(s, htonl(INADDR_LOOPBACK), std::uint16_t(port)) != 0) return;
  std::vector<char> buf(write_size);
  std::uint32_t total = 0;
  for (int k; (k = net::recv_some(s, buf.data(), buf.size())) > 0;) {
    total += std::uint32_t(k);
    const std::uint32_t ack = htonl(total);
    net::send_all(s, reinterpret_cast<const char*>(&ack), 4);
  }
  ::close(s);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ui::start();
  double mb = 500;
  int rounds = 3;
  std::string only = "zolvo,irssi,weechat,bare";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--mb") && i + 1 < argc) mb = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    else if (!std::strcmp(argv[i], "--write") && i + 1 < argc) write_size = std::size_t(std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: dcc_receivers [--mb 500] [--rounds 3] [--only zolvo,irssi,weechat,bare] [--write 65536]\n");
      return 2;
    }
  }
  const long long bytes = (long long)(mb * 1024 * 1024);
  auto wanted = [&](const char* who) { return only.find(who) != std::string::npos; };

  Ngircd irc;
  if (!irc.start()) {
    std::fprintf(stderr, "ngircd did not start: %s\n", irc.log().c_str());
    return 1;
  }
  IrcPeer sender(irc.port(), "sender");
  if (!sender.registered()) {
    std::fprintf(stderr, "the sender did not register\n");
    return 1;
  }
  std::unique_ptr<IrssiPeer> irssi;
  std::unique_ptr<WeechatPeer> weechat;
  if (wanted("irssi") && irssi_available()) {
    irssi = std::make_unique<IrssiPeer>();
    if (!irssi->start(irc.port())) irssi.reset();
  }
  if (wanted("weechat") && weechat_available()) {
    weechat = std::make_unique<WeechatPeer>();
    if (!weechat->start(irc.port())) weechat.reset();
  }
  ZolvoReceiver zolvo;
  const bool with_zolvo = wanted("zolvo") && zolvo.start(irc.port());

  std::map<std::string, std::vector<double>> rates;
  auto offer = [&](const std::string& nick, const std::string& name, int port) {
    sender.send_line("PRIVMSG " + nick + " :\x01" "DCC SEND " + name + " 2130706433 " +
                     std::to_string(port) + " " + std::to_string(bytes) + "\x01");
  };
  // One transfer to a receiver of the IRC server: the offer, the stream,
  // the received file checked and removed.
  auto through_irc = [&](const std::string& who, const std::string& nick, int round,
                         const std::function<std::string(const std::string&)>& received,
                         const std::function<void(const std::atomic<bool>&)>& take) {
    const std::string name = "dccbench-" + std::to_string(round) + "-" + who + ".bin";
    Sender s;
    std::atomic<bool> done{false};
    double seconds = -1;
    std::thread t([&] {
      seconds = s.run(bytes);
      done.store(true);
    });
    offer(nick, name, s.port());
    take(done);
    t.join();
    const std::string path = whole_file([&] { return received(name); }, bytes);
    const bool whole = !path.empty();
    std::error_code ec;
    const std::string held = whole ? "" : received(name).empty() ? "no file" : received(name) + " incomplete";
    if (whole) fs::remove(path, ec);
    if (seconds < 0 || !whole) {
      std::printf("  %-8s failed (%s)\n", who.c_str(), held.c_str());
      return;
    }
    rates[who].push_back(mib_per_s(bytes, seconds));
    std::printf("  %-8s %8.1f MiB/s\n", who.c_str(), rates[who].back());
    std::fflush(stdout);
  };
  auto wait_done = [](const std::atomic<bool>& done) { wait_until([&] { return done.load(); }, 600); };

  std::printf("DCC receive over loopback, %.0f MiB, one sender, %d rounds\n", mb, rounds);
  for (int round = 1; round <= rounds; ++round) {
    std::printf("round %d\n", round);
    if (with_zolvo) {
      remote_window_gate().reset();
      through_irc("zolvo", "zolvotest", round,
                  [&](const std::string& name) { return zolvo.downloads() + "/" + name; },
                  [&](const std::atomic<bool>& done) { zolvo.receive(done); });
    }
    if (irssi)
      through_irc("irssi", irssi->nick(), round,
                  [&](const std::string& name) { return irssi->received(name); }, wait_done);
    if (weechat)
      through_irc("weechat", weechat->nick(), round,
                  [&](const std::string& name) { return weechat->received(name); }, wait_done);
    if (wanted("bare")) {
      Sender s;
      std::thread reader([&] { bare_reader(s.port()); });
      const double seconds = s.run(bytes);
      reader.join();
      rates["bare"].push_back(mib_per_s(bytes, seconds));
      std::printf("  %-8s %8.1f MiB/s\n", "bare", rates["bare"].back());
    }
  }
  std::printf("MiB/s, lowest to highest of %d rounds:\n", rounds);
  for (const char* who : {"zolvo", "irssi", "weechat", "bare"}) {
    auto& r = rates[who];
    if (r.empty()) continue;
    std::sort(r.begin(), r.end());
    std::printf("  %-8s %8.1f - %.1f\n", who, r.front(), r.back());
  }
  if (with_zolvo) zolvo.stop();
  if (irssi) irssi->stop();
  if (weechat) weechat->stop();
  return 0;
}
