#pragma once
// Resumed DCC transfers, in the form mIRC introduced and irssi, WeeChat
// and HexChat speak: a receiver that already holds the first part of an
// offered file asks
//     PRIVMSG sender :\x01DCC RESUME <file> <port> <position>\x01
// and the sender, agreeing, answers
//     PRIVMSG receiver :\x01DCC ACCEPT <file> <port> <position>\x01
// before the receiver connects; the stream then starts at `position`, and
// acknowledgements count the whole file, the resumed part included.
//
// DccResumes is one network's record of both halves: the offers its send
// workers wait on (which a RESUME may move forward once, before the peer
// connects) and the resumes its receive workers asked for (which an
// ACCEPT answers). The reader thread and the workers share it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class Session;
class DccCancel;

namespace dcc {

// What a RESUME or an ACCEPT names.
struct ResumeRequest {
  std::string file;
  int port = 0;
  std::uint64_t position = 0;
};

// Whether `text` (a CTCP request, "\x01DCC RESUME ...\x01") is a DCC
// request of the kind `word` ("RESUME", "ACCEPT"), in any case.
bool is_dcc_request(std::string_view text, std::string_view word);

// Reads file, port and position from such a request; false when one is
// missing or the port or position is no number (a position beyond 2^63
// included). A name in double quotes may hold blanks.
bool parse_resume_request(std::string_view text, ResumeRequest& out);

// "\x01DCC <word> <file> <port> <position>\x01"; a name with blanks is
// quoted.
std::string resume_ctcp(std::string_view word, std::string_view file, int port,
                        std::uint64_t position);

// Whether the name a peer's RESUME or ACCEPT gives matches `offered`:
// the same name, or "file.ext", which mIRC puts in place of any name.
bool resume_name_matches(std::string_view named, std::string_view offered);

class DccResumes {
 public:
  // -- the send side -------------------------------------------------------
  // A send worker has offered `name` (`size` bytes) to nick on `port`.
  void add_offer(const std::string& nick, const std::string& name, int port, std::uint64_t size);
  // The peer has connected (or the offer is over): the offer leaves the
  // record, and its position (0 when no RESUME was accepted) is returned.
  std::uint64_t take_offer(int port);

  enum class Answer { accepted, no_offer, wrong_name, past_end, complete, answered_before };
  // A RESUME from nick. On `accepted` the offer starts at the position and
  // `name` is the offered name the ACCEPT repeats; `size` is the offered
  // size in every case where an offer was found.
  Answer resume_requested(std::string_view nick, const ResumeRequest& request, std::string& name,
                          std::uint64_t& size);

  // -- the receive side ----------------------------------------------------
  // A receive worker is about to ask nick to resume the offer on `port`
  // at `position`.
  void expect_accept(const std::string& nick, int port, std::uint64_t position);
  // Forgets what expect_accept recorded (the worker has its answer or
  // gave up).
  void forget_accept(const std::string& nick, int port);
  // An ACCEPT from nick: true when it answers a resume we asked for, at
  // the position we asked (the waiting worker then goes on).
  bool accept_arrived(std::string_view nick, const ResumeRequest& request);

  enum class Wait { accepted, timed_out, cancelled };
  // Waits until the ACCEPT for (nick, port) arrives, the time is up, or the
  // job is cancelled.
  Wait wait_accept(const std::string& nick, int port, std::chrono::milliseconds timeout,
                   const DccCancel& cancel);

 private:
  struct Offer {
    std::string nick, name;
    int port = 0;
    std::uint64_t size = 0, position = 0;
    bool answered = false;
  };
  struct Expected {
    std::string nick;
    int port = 0;
    std::uint64_t position = 0;
    bool accepted = false;
  };
  std::mutex mutex_;
  std::condition_variable accepted_;
  std::vector<Offer> offers_;        // under mutex_
  std::vector<Expected> expected_;   // under mutex_
};

// The reader's handling of a RESUME and of an ACCEPT from nick, with the
// lines they show in the network's general window.
void resume_requested(Session& session, const std::string& nick, const std::string& text);
void accept_arrived(Session& session, const std::string& nick, const std::string& text);

}  // namespace dcc
