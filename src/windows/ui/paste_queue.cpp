#include "windows/ui/paste_queue.h"

#include <QTimer>
#include <algorithm>
#include <deque>

#include "common/clock.h"
#include "core/client.h"
#include "protocol/connection.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/window_ids.h"

namespace {

// Like a server's own allowance: each line costs two seconds, and lines go
// out while the cost ahead of the clock stays within ten seconds.
constexpr std::int64_t seconds_per_line = 2;
constexpr std::int64_t allowance = 8;
constexpr int tick_ms = 250;

struct Waiting {
  WindowId chat;
  std::string line;
};

std::deque<Waiting> waiting;
std::int64_t busy_until = 0;

QTimer& timer() {
  static QTimer* t = [] {
    auto* made = new QTimer();
    made->setInterval(tick_ms);
    QObject::connect(made, &QTimer::timeout, [] { send_paced_lines(); });
    return made;
  }();
  return *t;
}

}  // namespace

std::vector<std::string> pasted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return lines;
}

void queue_pasted_lines(WindowId chat, std::vector<std::string> lines) {
  for (std::string& line : lines) waiting.push_back({chat, std::move(line)});
  send_paced_lines();
}

void send_paced_lines() {
  while (!waiting.empty()) {
    // A window closed meanwhile takes its lines with it.
    Conversation* rec = conversation_of_window(waiting.front().chat);
    if (!rec) {
      waiting.pop_front();
      continue;
    }
    Session& session = rec->session;
    if (session.reader_id.load() == 0) {
      // Nothing can go out: say so once instead of once a line.
      waiting.clear();
      print_local_msg(1, session.conversations.head(), "Connect to a server first\n");
      break;
    }
    const std::int64_t now = zclock::now();
    busy_until = std::max(busy_until, now);
    if (busy_until - now > allowance) break;
    Waiting next = std::move(waiting.front());
    waiting.pop_front();
    // A window closed meanwhile takes its lines with it.
    if (!ui::exists(next.chat)) continue;
    busy_until += seconds_per_line;
    send_pasted_line(next.chat, std::move(next.line));
  }
  if (waiting.empty())
    timer().stop();
  else if (!timer().isActive())
    timer().start();
}

std::size_t paced_lines_waiting() { return waiting.size(); }

void reset_paced_lines() {
  waiting.clear();
  busy_until = 0;
  timer().stop();
}
