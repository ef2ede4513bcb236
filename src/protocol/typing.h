#pragma once
// Typing notices (the +typing client tag, carried by TAGMSG): who is
// typing in each open conversation, shown as a passing indicator in its
// window and never as a line, and the notices the user's own typing sends
// when `send_typing=yes`.
//
// Someone counts as typing until their message arrives, they say "done",
// leave or quit, 6 seconds pass without "active", or 30 seconds after
// "paused". What the server sends is bounded: only conversations with an
// open window are followed, at most max_conversations of them and
// max_typists people in each, and the window is told only when the names
// it shows change, never for an "active" that only keeps someone typing.
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct Conversation;
class Session;

class TypingNotices {
 public:
  static constexpr std::size_t max_conversations = 64;
  static constexpr std::size_t max_typists = 16;
  static constexpr long long active_seconds = 6;
  static constexpr long long paused_seconds = 30;
  // No two notices of the user's own to one conversation come closer.
  static constexpr long long send_spacing_seconds = 3;

  enum class Heard { active, paused, done };
  // A conversation whose typists changed, and who types there now.
  struct Change {
    std::string conversation;
    std::vector<std::string> typists;
  };

  // `who` (`who_key` folded) said `heard` in `conversation` (`key`
  // folded). True when the names shown there changed.
  bool heard(const std::string& key, const std::string& conversation, const std::string& who_key,
             const std::string& who, Heard heard, long long now);
  // `who` stopped in one conversation (a message of theirs, a part): true
  // when they were shown typing there.
  bool stopped(const std::string& key, const std::string& who_key);
  // `who` stopped everywhere (a quit, a new nickname).
  std::vector<Change> stopped_everywhere(const std::string& who_key);
  // Those whose time ran out.
  std::vector<Change> expire(long long now);
  std::vector<std::string> typists(const std::string& key) const;
  // A new connection: nobody types any more, and the user's own notices
  // start afresh.
  std::vector<Change> clear();

  // ---- the user's own notices ----
  enum class Send { nothing, active, done };
  // The input line of `conversation` changed: it now holds a message
  // being written (`composing`), or nothing to send (empty, or a
  // command). What to send now; a "done" that would come too close to
  // the last notice waits for due_done.
  Send input_changed(const std::string& key, const std::string& conversation, bool composing,
                     long long now);
  // The line was sent as a message, which ends the notice by itself.
  void message_sent(const std::string& key);
  // The conversations whose waiting "done" may go now.
  std::vector<std::string> due_done(long long now);
  // The server refused a line to `key` (no such nickname, cannot send to
  // the channel). True when it answers a notice of ours (one went there
  // lately, and no message since): it is not worth a line, and no notice
  // goes there again until the user sends a message.
  bool refused(const std::string& key, long long now);

 private:
  struct Typist {
    std::string key, nick;
    long long until;
  };
  struct Typing {
    std::string name;
    std::vector<Typist> typists;
  };
  struct Own {
    std::string name;
    long long last_sent = 0;
    bool ever_sent = false;
    bool announced = false;  // "active" went and nothing ended it yet
    bool done_waits = false;
    bool notice_since_message = false;
    bool refused_here = false;
  };
  // A refusal may come this long after the notice it answers.
  static constexpr long long refusal_seconds = 10;
  static std::vector<std::string> names_of(const Typing& t);
  // Drops the typists `drop` picks in every conversation (under m_); the
  // conversations whose names changed.
  template <class Drop>
  std::vector<Change> drop_everywhere(Drop drop);

  mutable std::mutex m_;
  std::map<std::string, Typing> typing_;
  std::map<std::string, Own> own_;
};

// ---- what the parser hears (reader thread) ----
// A TAGMSG from `nick` to `target`: `value` is its typing tag ("" when it
// carries none, which ends any typing, as any other message does).
void typing_heard(Session& session, std::string_view nick, std::string_view target,
                  std::string_view value);
// A message from `nick` to `target`, or `nick` leaving the channel `target`.
void typing_ended(Session& session, std::string_view nick, std::string_view target);
// The server refused a line to `target` (401, 404): true when it was a
// typing notice of the user's, which is then not shown.
bool typing_refused(Session& session, std::string_view target);
// `nick` quit or took another nickname.
void typing_ended_everywhere(Session& session, std::string_view nick);
// Expires what ran out and sends the user's "done" notices that waited;
// the reader calls it between receives and while the server is quiet.
void typing_timed_work(Session& session);
// A connection starts or ends: every typing indicator goes.
void typing_forget_all(Session& session);

// ---- what the user types (user-interface thread) ----
// The input line of rec's window now holds `text`.
void typing_input_changed(Conversation& rec, std::string_view text);
// A line typed in rec's window went to the interpreter.
void typing_line_sent(Conversation& rec, std::string_view line);
