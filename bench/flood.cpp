// Flood benchmark: a loopback server sends a stream of channel messages to
// a connected client whose channel window is open. Reports lines per second
// until the last line is in that window's scrollback, the longest time the
// user-interface thread did not answer, and the memory the run added. A bare
// reader that only cuts the same stream into lines runs first as the
// baseline.
//
//   flood [--lines N]
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "config/settings.h"
#include "protocol/connection.h"
#include "protocol/line_cutter.h"
#include "protocol/sockets.h"
#include "resources/ids.h"
#include "windows/registry.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/pm_qt.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

long rss_kb(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (!std::strncmp(line, field, std::strlen(field))) kb = std::atol(line + std::strlen(field));
  std::fclose(f);
  return kb;
}

std::string flood_line(int i, bool last) {
  char text[128];
  std::snprintf(text, sizeof text,
                ":talker%d!user@host.example.net PRIVMSG #flood :%s message %07d with some "
                "ordinary chat text\r\n",
                i % 50, last ? "LAST" : "line", i);
  return text;
}

// Serves one connection: waits for the client, then sends `lines` lines.
class FloodServer {
 public:
  explicit FloodServer(int lines) : lines_(lines) {
    listen_ = net::listen_on(0, true, 1);
    port_ = net::local_port(listen_);
    thread_ = std::thread([this] { serve(); });
  }
  ~FloodServer() {
    thread_.join();
    net::close_socket(listen_);
  }
  int port() const { return port_; }
  Clock::time_point started() const { return started_.load(); }
  bool sending() const { return sending_.load(); }

 private:
  void serve() {
    int peer = net::accept_one(listen_);
    if (peer < 0) return;
    std::string batch;
    started_.store(Clock::now());
    sending_.store(true);
    for (int i = 0; i < lines_; ++i) {
      batch += flood_line(i, i == lines_ - 1);
      if (batch.size() > 60000 || i == lines_ - 1) {
        if (net::send_all(peer, batch.data(), batch.size()) < 0) break;
        batch.clear();
      }
    }
    // Keep the connection open until the client has read everything.
    char sink[512];
    while (net::recv_some(peer, sink, sizeof sink) > 0) {
    }
    net::close_socket(peer);
  }
  int lines_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<Clock::time_point> started_{};
  std::atomic<bool> sending_{false};
  std::thread thread_;
};

// Baseline: the same stream through the line cutter alone.
double baseline_lines_per_second(int lines) {
  FloodServer server(lines);
  int sock = net::make_stream_socket();
  net::connect_ipv4(sock, net::dotted_to_addr("127.0.0.1"), std::uint16_t(server.port()));
  int seen = 0;
  auto start = Clock::now();
  LineCutter::run([&](char* buf, std::size_t cap) {
        if (seen >= lines) return 0;
        return net::recv_some(sock, buf, cap);
      },
      [&](std::string&) { ++seen; });
  double secs = seconds_since(start);
  net::shutdown_socket(sock);
  net::close_socket(sock);
  return seen / secs;
}

}  // namespace

int main(int argc, char** argv) {
  int lines = 200000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--lines")) lines = std::atoi(argv[i + 1]);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  const double baseline = baseline_lines_per_second(lines);

  QApplication app(argc, argv);
  pm::initialize();
  char tmpl[] = "/tmp/zolvo-flood-XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
  init_startup();
  create_main_frame();
  chat_window_proc = MainChatProc;
  hwndChatDlg = pm::load_dialog(hwndFrame, MainChatProc, ids::dlg_general);
  nick_corr* head = add_nick_corr("");
  head->hwnd.store(hwndChatDlg);
  create_chat_win("#flood");
  nick_corr* chan = find_nick_corr("#flood");
  pm::set_window_pos(chan->hwnd.load(), {0, 0, 700, 400}, pm::SWP_SIZE | pm::SWP_SHOW);
  pm::HWND list = pm::window_from_id(chan->hwnd.load(), ids::ctl_scrollback);
  pm::process_posted();
  const long rss_before = rss_kb("VmRSS:");

  FloodServer server(lines);
  szServ.set("127.0.0.1");
  szPort.set(std::to_string(server.port()));
  MyCurNick.set("flooded");
  szUserid.set("bench");
  szUser.set("Flood Bench");
  start_reader_thread();

  // A watchdog thread asks the user-interface thread for an answer every
  // 2 ms and records the longest wait.
  std::atomic<bool> stop{false};
  std::atomic<long long> worst_us{0};
  std::thread watchdog([&] {
    while (!stop.load()) {
      auto asked = Clock::now();
      std::atomic<bool> answered{false};
      QMetaObject::invokeMethod(qApp, [&answered] { answered.store(true); }, Qt::QueuedConnection);
      while (!answered.load() && !stop.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
      long long us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count();
      if (server.sending() && us > worst_us.load()) worst_us.store(us);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  double elapsed = 0;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    int n = int(pm::send(list, pm::LM_QUERYITEMCOUNT));
    if (n == 0) return;
    pm::Msg last{pm::LM_QUERYITEMTEXT, n - 1, 0, {}};
    pm::send(list, last);
    if (last.text.find("LAST message") != std::string::npos) {
      elapsed = seconds_since(server.started());
      QApplication::quit();
    }
  });
  check.start(1);
  QTimer::singleShot(300000, [] { QApplication::quit(); });
  app.exec();
  stop.store(true);
  watchdog.join();
  const long rss_peak = rss_kb("VmHWM:");

  if (elapsed <= 0) {
    std::printf("flood: the last line never arrived\n");
    std::_Exit(1);
  }
  const double rate = lines / elapsed;
  std::printf("lines: %d\n", lines);
  std::printf("baseline (line cutting only): %.0f lines/s\n", baseline);
  std::printf("client to scrollback: %.3f s, %.0f lines/s (%.2f of baseline)\n", elapsed, rate,
              rate / baseline);
  std::printf("longest user-interface stall: %.1f ms\n", worst_us.load() / 1000.0);
  std::printf("memory: %.1f MB before, peak %.1f MB, growth %.1f MB\n", rss_before / 1024.0,
              rss_peak / 1024.0, (rss_peak - rss_before) / 1024.0);
  disconnect_from_server();
  std::fflush(stdout);
  std::_Exit(0);
}
