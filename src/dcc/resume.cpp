/*
 * Parses and builds RESUME and ACCEPT requests and records the offers and awaited answers they
 * refer to. When sending, add_offer records an offer, resume_requested may set its start once, and
 * take_offer returns that start and ends the record. When receiving, expect_accept must come
 * before wait_accept; accept_arrived then wakes the waiter, and forget_accept clears the entry.
 * One mutex guards both lists, and the free functions at the end turn the outcomes into commands
 * and window lines.
 */
#include "dcc/resume.h"

#include <algorithm>

#include "common/text.h"
#include "core/session.h"
#include "dcc/offer.h"
#include "dcc/transfer.h"
#include "windows/output.h"

namespace dcc {
namespace {

// A whole decimal number below 2^63, nothing else.
bool decimal(std::string_view word, std::uint64_t& value) {
  // Eighteen digits reach at most 999999999999999999, well below 2^63, so the multiplication below
  // cannot overflow. Leading zeros count towards the limit.
  if (word.empty() || word.size() > 18) return false;
  value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + std::uint64_t(c - '0');
  }
  return true;
}

// The request's words after "DCC <word>", without the closing marker.
std::string_view arguments(std::string_view text) {
  // The opening marker has to go first, or the search for the closing one would stop at it and
  // leave nothing.
  if (!text.empty() && text.front() == '\x01') text.remove_prefix(1);
  if (const std::size_t end = text.find('\x01'); end != std::string_view::npos)
    text = text.substr(0, end);
  text::next_word(text);  // DCC
  text::next_word(text);  // RESUME or ACCEPT
  return text::skip_blanks(text);
}

bool same_nick(std::string_view a, std::string_view b) { return text::iequals(a, b); }

}  // namespace

bool is_dcc_request(std::string_view text, std::string_view word) {
  if (text.empty() || text.front() != '\x01') return false;
  std::string_view rest = text.substr(1);
  if (const std::size_t end = rest.find('\x01'); end != std::string_view::npos)
    rest = rest.substr(0, end);
  // next_word advances rest, and && runs left to right, so the second call sees the word after
  // DCC.
  return text::iequals(text::next_word(rest), "DCC") && text::iequals(text::next_word(rest), word);
}

bool parse_resume_request(std::string_view text, ResumeRequest& out) {
  std::string_view rest = arguments(text);
  const std::string_view file = take_file_word(rest);
  std::uint64_t port = 0, position = 0;
  // The || order reads the port before the position. out is written only after every check, so a
  // false return leaves it as it was.
  if (file.empty() || !decimal(text::next_word(rest), port) ||
      !decimal(text::next_word(rest), position) || port > 65535)
    return false;
  out.file = std::string(file);
  out.port = int(port);
  out.position = position;
  return true;
}

std::string resume_ctcp(std::string_view word, std::string_view file, int port,
                        std::uint64_t position) {
  const bool quoted = file.find(' ') != std::string_view::npos;
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the D and both Cs would join \x01.
  std::string t = "\x01" "DCC ";
  t += word;
  t += ' ';
  if (quoted) t += '"';
  t += file;
  if (quoted) t += '"';
  t += text::format(" %d %llu\x01", port, static_cast<unsigned long long>(position));
  return t;
}

bool resume_name_matches(std::string_view named, std::string_view offered) {
  return named == offered || named == "file.ext";
}

void DccResumes::add_offer(const std::string& nick, const std::string& name, int port,
                           std::uint64_t size) {
  std::lock_guard lock(mutex_);
  offers_.push_back(Offer{nick, name, port, size});
}

std::uint64_t DccResumes::take_offer(int port) {
  std::lock_guard lock(mutex_);
  // The port alone identifies the offer, and the first match is taken.
  auto it = std::find_if(offers_.begin(), offers_.end(), [&](const Offer& o) { return o.port == port; });
  if (it == offers_.end()) return 0;
  const std::uint64_t position = it->position;
  // Reading the position and erasing the offer under one lock means a later RESUME finds no offer
  // and cannot move a start the caller already has.
  offers_.erase(it);
  return position;
}

DccResumes::Answer DccResumes::resume_requested(std::string_view nick, const ResumeRequest& r,
                                                std::string& name, std::uint64_t& size) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(offers_.begin(), offers_.end(), [&](const Offer& o) {
    return o.port == r.port && same_nick(o.nick, nick);
  });
  if (it == offers_.end()) return Answer::no_offer;
  // Filled in before the refusals below, since the caller's messages quote the name and size for
  // those too.
  name = it->name;
  size = it->size;
  // One answer per offer: a peer repeating RESUME cannot have us send
  // ACCEPT after ACCEPT, nor move the start once agreed.
  if (it->answered) return Answer::answered_before;
  if (!resume_name_matches(r.file, it->name)) return Answer::wrong_name;
  // With a size of 1000, position 1200 is past the end, 1000 is complete and 400 is accepted. A
  // refusal leaves answered false, so the peer may ask again.
  if (r.position > it->size) return Answer::past_end;
  if (r.position == it->size) return Answer::complete;
  it->answered = true;
  it->position = r.position;
  return Answer::accepted;
}

void DccResumes::expect_accept(const std::string& nick, int port, std::uint64_t position) {
  std::lock_guard lock(mutex_);
  // Recorded before the RESUME goes out; an ACCEPT arriving earlier than this entry would be
  // rejected as unasked.
  expected_.push_back(Expected{nick, port, position});
}

void DccResumes::forget_accept(const std::string& nick, int port) {
  std::lock_guard lock(mutex_);
  // Removes every entry for this nick and port, duplicates included.
  std::erase_if(expected_, [&](const Expected& e) { return e.port == port && same_nick(e.nick, nick); });
}

bool DccResumes::accept_arrived(std::string_view nick, const ResumeRequest& r) {
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(expected_.begin(), expected_.end(), [&](const Expected& e) {
      // Skipping accepted entries makes a repeated ACCEPT return false, so it is reported as
      // ignored.
      return e.port == r.port && same_nick(e.nick, nick) && !e.accepted;
    });
    // The stream will start where the sender says; the file is written
    // from where we asked. Any other position is no answer to our request.
    if (it == expected_.end() || it->position != r.position) return false;
    it->accepted = true;
  }
  // Notified after the lock is released, so the woken worker need not wait for it.
  accepted_.notify_all();
  return true;
}

DccResumes::Wait DccResumes::wait_accept(const std::string& nick, int port,
                                         std::chrono::milliseconds timeout,
                                         const DccCancel& cancel) {
  // Fixed once, so neither early wake-ups nor the short waits below stretch the timeout.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  for (;;) {
    // Searched afresh each round: the wait releases the lock, and other threads may grow or shrink
    // the vector, which invalidates iterators.
    auto it = std::find_if(expected_.begin(), expected_.end(), [&](const Expected& e) {
      return e.port == port && same_nick(e.nick, nick);
    });
    // Tested before cancel and deadline, so an ACCEPT that came in during the last wait still
    // counts.
    if (it != expected_.end() && it->accepted) return Wait::accepted;
    if (cancel.cancelled()) return Wait::cancelled;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Wait::timed_out;
    // A cancel wakes sockets, not this wait: look at it every 100 ms.
    accepted_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                 deadline - now, std::chrono::milliseconds(100)));
  }
}

void resume_requested(Session& session, const std::string& nick, const std::string& text) {
  if (nick.empty()) return;  // a server's request names nobody to answer
  Conversation* general = session.conversations.head();
  ResumeRequest r;
  if (!parse_resume_request(text, r)) {
    print_msg(1, general, "DCC RESUME from " + nick + " ignored: it names no file, port and position\n");
    return;
  }
  std::string name;
  std::uint64_t size = 0;
  // The new start is already stored when this returns accepted, so it is in place before the peer
  // can read our ACCEPT and connect.
  const DccResumes::Answer answer = session.dcc_resumes.resume_requested(nick, r, name, size);
  const auto bytes = [](std::uint64_t n) { return std::to_string(n); };
  std::string why;
  switch (answer) {
    case DccResumes::Answer::accepted:
      dcc_command(session, "/PRIVMSG " + nick + " :" + resume_ctcp("ACCEPT", name, r.port, r.position));
      print_msg(0, general, "DCC SEND to " + nick + " file " + name + " resumes at byte " +
                                bytes(r.position) + " of " + bytes(size) + "\n");
      return;
    case DccResumes::Answer::no_offer:
      why = "no offer of ours to " + nick + " waits on port " + std::to_string(r.port);
      break;
    case DccResumes::Answer::wrong_name:
      why = "port " + std::to_string(r.port) + " offers " + name + ", not " + r.file;
      break;
    case DccResumes::Answer::past_end:
      why = "position " + bytes(r.position) + " is past the end of the " + bytes(size) + "-byte file";
      break;
    case DccResumes::Answer::complete:
      why = "the " + bytes(size) + " bytes of " + name + " are all there already";
      break;
    case DccResumes::Answer::answered_before:
      why = "the offer of " + name + " was resumed once already";
      break;
  }
  print_msg(1, general, "DCC RESUME from " + nick + " refused: " + why + "\n");
}

void accept_arrived(Session& session, const std::string& nick, const std::string& text) {
  ResumeRequest r;
  // A malformed request and one that matches nothing share this line; a match prints nothing here,
  // as the waiting worker carries on.
  if (!parse_resume_request(text, r) || !session.dcc_resumes.accept_arrived(nick, r))
    print_msg(1, session.conversations.head(),
              "DCC ACCEPT from " + nick + " ignored: it answers no resume we asked for\n");
}

}  // namespace dcc
