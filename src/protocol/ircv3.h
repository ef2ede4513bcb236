#pragma once
// What a connection keeps for the IRCv3 capabilities beyond the model:
// the user's own lines waiting for the server's echo (echo-message), the
// labels of typed commands and the windows they were typed in
// (labeled-response), and the batches the server has opened (batch). All
// of it comes from the server or is the server's to answer, so all of it
// is bounded; a new connection starts it afresh.
#include <atomic>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/events.h"

class Session;
struct Conversation;

class Ircv3State {
 public:
  static constexpr std::size_t max_echoes = 256;
  static constexpr std::size_t max_labels = 64;
  static constexpr std::size_t max_batches = 32;
  static constexpr std::size_t max_channels_per_batch = 64;
  static constexpr std::size_t max_msgids = 1024;

  // A new connection: all but the message ids seen.
  void clear();

  // ---- echo-message ----
  // A line the user sent to `target` (folded) with `text`; its echo is
  // expected once. The oldest waiting go first past max_echoes.
  void expect_echo(std::string target, std::string text);
  // The echo of a line expected: true (and forgotten) when it was.
  bool take_echo(const std::string& target, const std::string& text);

  // ---- labeled-response ----
  // A label for a command typed in the window named `window` ("" for the
  // general window), or for one the program sends by itself (`unasked`),
  // whose replies nobody waits for.
  std::string new_label(std::string window, bool unasked = false);
  // The window a label was given for; false when unknown. `unasked` says
  // whether the program asked.
  bool label_window(std::string_view label, std::string& window, bool* unasked = nullptr) const;

  // ---- batch ----
  struct Batch {
    std::string type;
    std::vector<std::string> params;
    std::string label;  // a labeled-response batch's label
    // Netsplit and netjoin: who, by channel as the server spells it.
    std::map<std::string, event::MassChange> changes;
  };
  // BATCH +ref type params (with the BATCH line's label tag).
  void open_batch(std::string ref, std::string type, std::vector<std::string> params,
                  std::string label);
  // BATCH -ref: the batch as it ends; empty type when it was never opened.
  Batch close_batch(const std::string& ref);
  // The type of the open batch `ref` ("" when none), and its label.
  std::string batch_type(const std::string& ref) const;
  std::string batch_label(const std::string& ref) const;
  // Someone left (netsplit) or came back (netjoin) in `channel` inside the
  // batch `ref`.
  void note_mass_change(const std::string& ref, const std::string& channel,
                        const std::string& nick);

  // ---- away messages ----
  // Whether `message` is news for the person (folded nickname): false when
  // it is the one last told of them. At most max_echoes people are kept.
  bool away_news(const std::string& nick, const std::string& message);
  void forget_away(const std::string& nick);

  // ---- notify list ----
  // Registration has ended (376 or 422): the server's features are known,
  // so the notify list may be asked for the right way.
  void set_registration_over() { registration_over_.store(true); }
  bool registration_over() const { return registration_over_.load(); }
  // MONITOR lines ("MONITOR + a,b", "MONITOR - c") that bring what the
  // server watches to the names of `list` (blank-separated), at most
  // `limit` of them (0: no limit); none when nothing changed. What is
  // watched is kept under `fold`.
  std::vector<std::string> monitor_changes(const std::string& list, std::size_t limit,
                                           const std::function<std::string(std::string_view)>& fold);

  // ---- chat history ----
  // A message id seen on this network (the last max_msgids of them):
  // false when it was seen already.
  bool first_sight(const std::string& msgid);

 private:
  mutable std::mutex m_;
  std::deque<std::pair<std::string, std::string>> echoes_;
  std::uint64_t next_label_ = 0;
  struct Label {
    std::string label, window;
    bool unasked;
  };
  std::deque<Label> labels_;
  std::map<std::string, Batch> batches_;
  std::deque<std::string> msgid_order_;
  std::map<std::string, bool> msgids_;
  std::atomic<bool> registration_over_{false};
  std::map<std::string, std::string> monitored_;  // folded -> as written
  std::map<std::string, std::string> away_told_;  // folded nickname -> message
};

// For the line being handled on this thread: the window of the command it
// answers (by its label tag, or its labeled-response batch), or nullptr.
// Set by the parser around each line.
Conversation* labeled_window();
// Whether the line being handled answers a command the program sent by
// itself (by its label): nobody asked, so it shows nothing.
bool labeled_unasked();
class LabeledLine {
 public:
  LabeledLine(Session& session, Conversation* rec, bool unasked = false);
  ~LabeledLine();
  LabeledLine(const LabeledLine&) = delete;
  LabeledLine& operator=(const LabeledLine&) = delete;

 private:
  Conversation* before_;
  bool unasked_before_;
};

// The labeled-response tag for a line typed in the window `window` when
// the server grants labels: "@label=z1 " (else empty). Lines the server
// echoes or never answers (PRIVMSG, NOTICE, PONG, QUIT) carry none.
std::string label_prefix(Session& session, std::string_view line, const std::string& window);
// The same for a lookup the program sends by itself (its own WHO and
// WHOIS after registration), so that its replies are known as unasked.
std::string unasked_label_prefix(Session& session);
// Notes a PRIVMSG or NOTICE the user sends, when the server echoes them:
// true when it was noted. forget_own_echo takes the note back (the line
// did not go).
bool expect_own_echo(Session& session, std::string_view line);
void forget_own_echo(Session& session, std::string_view line);
