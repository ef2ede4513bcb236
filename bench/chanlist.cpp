// Channel List benchmark: a loopback server answers LIST with N channel
// replies (322) in shuffled order. Reports the time from sending LIST
// until the last channel is shown in the Channel List, and the longest
// time the user-interface thread did not answer meanwhile.
//
//   chanlist [--channels N]
#include <QApplication>
#include "lists/ui/channel_list_window.h"
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

#include "config/settings.h"
#include "core/client.h"
#include "stall_watch.h"
#include "lists/channel_list.h"
#include "lists/ui/list_windows.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/numerics.h"
#include "net/sockets.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers the first LIST on its one connection with `channels` replies.
class ListServer {
 public:
  // Port 0 lets the system pick a free port, which is then read back for port(). The thread starts
  // last, so serve() finds listen_ already set.
  explicit ListServer(int channels) : channels_(channels) {
    listen_ = net::listen_on(0, true, 1);
    port_ = net::local_port(listen_);
    thread_ = std::thread([this] { serve(); });
  }
  // The join returns only after serve() has seen the connection end, so the client must disconnect
  // before this object goes out of scope; run() does so.
  ~ListServer() {
    if (thread_.joinable()) thread_.join();
    net::close_socket(listen_);
  }
  int port() const { return port_; }

 private:
  void serve() {
    const int peer = net::accept_one(listen_);
    if (peer < 0) return;
    char buf[4096];
    std::string got;
    int n;
    bool answered = false;
    while ((n = net::recv_some(peer, buf, sizeof buf)) > 0) {
      got.append(buf, std::size_t(n));
      // Input accumulates in `got`, so a command split over two reads is still found. Since `got`
      // is never emptied, it would match again on later reads; `answered` keeps the reply to one.
      if (!answered && got.find("LIST\r\n") != std::string::npos) {
        answered = true;
        answer(peer);
      }
    }
    net::close_socket(peer);
  }
  void answer(int peer) {
    std::vector<int> order(static_cast<std::size_t>(channels_));
    for (int i = 0; i < channels_; ++i) order[std::size_t(i)] = i;
    // The fixed seed gives every run of the same build the same order, which keeps timings
    // comparable.
    std::shuffle(order.begin(), order.end(), std::mt19937(12));
    std::string batch = ":irc.example.net 321 bench Channel :Users  Name\r\n";
    char line[200];
    for (int i : order) {
      // Every third name starts with a capital, so sorting has to ignore case. Zero padding makes
      // text order follow number order: i = 1500 gives #Chan001500 with 1 user, i = 1501 gives
      // #chan001501 with 2.
      std::snprintf(line, sizeof line,
                    ":irc.example.net 322 bench #%s%06d %d :[+nt] a topic for channel %d, "
                    "long enough to be cut at forty characters\r\n",
                    i % 3 ? "chan" : "Chan", i, 1 + i % 500, i);
      batch += line;
      if (batch.size() > 60000) {
        if (net::send_all(peer, batch.data(), batch.size()) < 0) return;
        batch.clear();
      }
    }
    // The end-of-list reply travels with whatever the last full batch left over, so it goes out
    // even when there are no channels.
    batch += ":irc.example.net 323 bench :End of /LIST\r\n";
    net::send_all(peer, batch.data(), batch.size());
  }
  int channels_;
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
};

struct Result {
  double seconds = 0;
  double worst_stall_ms = 0;
  int shown = 0;
};

// Connects, sends LIST and waits until `list` shows every channel.
Result run(int channels, QAbstractItemView* view) {
  ListServer server(channels);
  session().server_host.set("127.0.0.1");
  session().server_port.set(std::to_string(server.port()));
  start_reader_thread(session());
  while (session().reader_id.load() == 0 || session().socket.load() < 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // Started after the connection is up and stopped before the worst value is read, so connecting
  // is not counted as a stall.
  StallWatch stalls;

  Result r;
  const auto start = Clock::now();
  write_to_server(0, session().conversations.general(), "/LIST");
  QTimer check;
  // The check runs on the user-interface thread about once a millisecond. A busy thread delays it,
  // so that delay is part of the measured time.
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (view->model()->rowCount() < channels) return;
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    QCoreApplication::exit(0);
  });
  check.start(1);
  // Gives up after ten minutes. `seconds` then stays 0, and `shown` tells how far the list got.
  QTimer::singleShot(600000, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  stalls.stop();
  r.worst_stall_ms = stalls.worst_ms();
  r.shown = view->model()->rowCount();
  // Ends the read loop in serve(), without which the server's destructor would wait forever.
  disconnect_from_server(session());
  session().reader_id.store(0);
  return r;
}

// The rate uses the requested count: 50000 channels in 0.5 s print as 100000 channels/s. A run
// that timed out prints 0 instead of dividing by zero.
void report(const char* what, const Result& r, int channels) {
  std::printf("%s: %d of %d channels shown in %.3f s (%.0f channels/s), longest stall %.1f ms\n",
              what, r.shown, channels, r.seconds, r.seconds > 0 ? channels / r.seconds : 0.0,
              r.worst_stall_ms);
}

}  // namespace

int main(int argc, char** argv) {
  int channels = 50000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--channels")) channels = std::atoi(argv[i + 1]);
  // Must come before QApplication, which picks its platform when constructed. The final 0 keeps a
  // value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ui::start();
  char tmpl[] = "/tmp/zolvo-chanlist-XXXXXX";
  // mkdtemp writes the real name into tmpl. Changing into it before start-up keeps files with
  // relative names inside this folder.
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
  init_startup();
  start_user_interface();
  register_list_windows();
  // The general window the program opens, out of the way and settled
  // before the clock starts: the list alone is measured.
  ui_windows().general_window = front_end().open_general_window(session());
  ui::window(ui_windows().general_window)->hide();
  QCoreApplication::processEvents();
  // The same name the server's replies are addressed to.
  session().nick.set("bench");
  session().user_id.set("bench");
  session().real_name.set("Channel List Bench");
  clear_channel_search(session());

  const WindowId dlg = open_channel_list_window();
  ui_windows().channel_list.store(dlg);
  ui::window(dlg)->resize(420, 400);
  ui::show_behind(ui::window(dlg));
  const Result mine = run(channels, channel_list_window(dlg)->view());

  // Every line in ascending order, ignoring case?
  bool sorted = true;
  // Checks neighbours in the session's own list, not the view's rows. Equal keys pass, and so does
  // a list of fewer than two entries.
  for (int i = 1; i < session().channel_list.size(); ++i)
    if (channel_key(session().channel_list.text(i - 1)) > channel_key(session().channel_list.text(i))) sorted = false;

  report("Channel List", mine, channels);
  std::printf("Channel List in ascending order: %s\n", sorted ? "yes" : "NO");
  std::fflush(stdout);
  // Skips destructors and stdio flushing, hence the explicit fflush before it.
  std::_Exit(0);
}
