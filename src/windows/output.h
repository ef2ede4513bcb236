#pragma once
// The output path: puts a line into a chat window's scrollback from any
// thread. Lines are stripped of formatting codes, wrapped at the window's
// width and posted piece by piece; each posted piece owns its text, so a
// producer may reuse its buffer at once.
#include <atomic>
#include <string>
#include <vector>

#include "core/front_end.h"

struct Conversation;
class Session;

// Spare capacity a line handed to print_msg may carry for the timestamp the
// window puts in front of it ("[12:34] " and most other stamp formats), so
// that stamping it copies nothing.
constexpr std::size_t stamp_room = 24;

// Shows text in rec's window (nullptr: nowhere). flag 0 runs the script
// triggers; 1 is for the program's own lines. Any thread.
void print_msg(int flag, Conversation* rec, std::string text);

// Someone's words, with who said them: nick completion offers the speaker
// first, and the line is emphasised when the words name the user or a
// highlight word; with no speaker, a plain line as print_msg(0, ...) shows
// it. Runs the script triggers. Any thread.
struct Said {
  std::string speaker;
  std::string said;
};
void print_said(Conversation* rec, std::string text, const Said& said);
// The same, delivered at once (user-interface thread).
void print_user_msg(int flag, Conversation* rec, std::string text);

// A line that waited for its window to open (FrontEnd::show_when_open),
// shown now, stamped with the time it arrived.
void show_deferred_line(Conversation* rec, DeferredLine line);

// print_user_msg on the user-interface thread, print_msg elsewhere: for the
// program's own lines, which may come from any thread.
void print_local_msg(int flag, Conversation* rec, std::string text);

// A line rec's window held, shown there again as it stood, its stamp and
// colours kept (/LASTLOG): it is not logged, filtered, collected for the
// URL List or run through the triggers a second time. User-interface
// thread.
void show_again(Conversation* rec, HeldLine line);

// Says in rec's channel window that its membership record is full
// (names_limit): once each time the record fills, when completion::joined
// or spoke said so.
void tell_names_full(Conversation* rec);

// List-window routes of server replies.
void print_chan(Session& session, std::string line);
void print_who(Conversation* rec, std::string line);
void print_chanopt(Conversation* rec, std::string line);
void print_chantop(Conversation* rec, std::string line);
void print_chanban(Conversation* rec, std::string line);

// The wrapping rule on its own: the pieces `text` is shown as at width w.
std::vector<std::string> wrap_line(const std::string& text, int w);
