#pragma once
// The lines waiting to go out on one connection: a server's, or a DCC
// chat's. Whoever sends hands over the finished line and goes on at once;
// the queue writes without ever waiting for the socket, so a peer that
// stops reading never holds up the thread that typed. What waits is
// bounded (a line past the cap is refused) and paced (a burst, then a
// steady rate). Lines that never go out (refused, or dropped when the
// connection ends) come back as notes saying whom to tell.
//
// A server connection's queue runs a writer thread of its own; a DCC
// chat's is drained by its chat worker, which watches wake_fd().
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Transport;

// Whom to tell that a line did not go out: the network (Session::id) and
// the conversation's name there ("" for the general window). Ids, never
// pointers, so a note outlives any window. `text` is the line as the
// person knows it; empty for lines the program sends by itself, which
// nobody is told about.
struct UnsentNote {
  std::uint32_t session_id = 0;
  std::string window;
  std::string text;
};

class SendQueue {
 public:
  // `burst` lines go at once, then one every `interval`. A burst of 0
  // paces nothing.
  struct Pace {
    int burst = 0;
    std::chrono::milliseconds interval{0};
  };
  static constexpr std::size_t default_cap = 1 << 20;  // bytes waiting
  // Milliseconds on a clock that never goes back.
  using Clock = std::function<std::int64_t()>;
  static std::int64_t steady_ms();

  explicit SendQueue(std::size_t cap = default_cap, Clock clock = steady_ms);
  ~SendQueue();
  SendQueue(const SendQueue&) = delete;
  SendQueue& operator=(const SendQueue&) = delete;

  // Lines go out on `link` from now on (a queue still open on another
  // link is closed first). With `writer`, a thread of the queue's own
  // writes them; without, the owner calls flush() when the socket or
  // wake_fd() says so.
  void open(std::shared_ptr<Transport> link, Pace pace, bool writer);
  // No more lines go out: the writer is joined, so the caller may close
  // the socket afterwards. Answers the notes of the lines not wholly
  // sent. With `only`, nothing happens unless that is the open link.
  std::vector<UnsentNote> close(const Transport* only = nullptr);
  // Shuts the socket down, waking whoever waits on it, and takes no more
  // lines; close() still follows.
  void shut_down();

  enum class Push { queued, refused, closed };
  // `first`: ahead of every line not yet begun, and never paced (an
  // answer to a server's PING, the QUIT at leaving).
  enum class Order { in_turn, first };
  // Queues one finished line (CR LF included) and returns at once. When
  // nothing else waits, it is written right away as far as the socket
  // takes it. refused: the cap would be passed; closed: the connection is
  // not open, or failed writing this line.
  Push push(std::string line, UnsentNote note, Order order = Order::in_turn);
  // Drops the lines not yet begun and answers their notes.
  std::vector<UnsentNote> drop_waiting();

  // What the drainer waits for after flush().
  struct Wait {
    enum Kind { idle, paced, writable, readable, failed } kind = idle;
    std::int64_t ms = 0;  // paced: how long until the next line may go
  };
  // Writes what the socket takes and the pace allows. After `failed` the
  // queue takes no more lines.
  Wait flush();
  // Readable when lines were pushed (or the queue closed); clear_wake()
  // empties it.
  int wake_fd() const { return wake_fd_; }
  void clear_wake();
  // Waits until everything queued has been handed to the socket, at most
  // `limit`: true when nothing waits.
  bool wait_empty(std::chrono::milliseconds limit);
  std::size_t queued_bytes() const;
  bool is_open() const;

 private:
  struct Line {
    std::string bytes;
    std::size_t sent = 0;
    bool paced = true;
    std::uint64_t serial = 0;
    UnsentNote note;
  };
  Wait flush_locked();
  void write_loop();
  void wake() const;
  bool pace_allows(std::int64_t now) const;
  std::int64_t pace_due() const;
  static std::vector<UnsentNote> notes_of(std::deque<Line>& lines);

  const std::size_t cap_;
  const Clock clock_;
  int wake_fd_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable drained_;
  std::deque<Line> lines_;
  std::size_t bytes_ = 0;
  std::uint64_t next_serial_ = 0;
  std::shared_ptr<Transport> link_;
  bool taking_ = false;  // lines are taken
  bool stop_ = false;    // the writer is to end
  Pace pace_;
  std::int64_t busy_until_ = 0;  // when the lines counted so far are paid for
  std::thread writer_;
};
