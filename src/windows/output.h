#pragma once
// The output path: a line for a conversation, from any thread. It is
// stripped of formatting codes (kept for the screen with show_colors),
// logged, filtered and stamped, marked as a highlight from the words and
// speaker it comes with, and handed to the front end as one ShownLine; the
// script triggers it matches run after it. How many lines a scrollback
// keeps, and scrolling, are the front end's.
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

// Who said a line and what (someone else's words: highlight and nick
// completion read them), and who it is from or about.
struct Said {
  std::string speaker;
  std::string said;
  // present::Shown::person: where in the text their name stands, which the
  // front end gets as the line's speaker span; empty: nobody.
  std::string person;
  std::size_t person_at = 0;
};

// Shows text in rec's window (nullptr: nowhere); a conversation whose window
// is closed shows it in its network's general window. flag 0 runs the
// script triggers; 1 is for the program's own lines. Any thread.
void print_msg(int flag, Conversation* rec, std::string text);
// The same for a line that names a person without their words (the user's
// own echo from a script): `person` names them.
void print_msg(int flag, Conversation* rec, std::string text, const Said& person);

// Someone's words, with who said them: nick completion offers the speaker
// first, and the line is emphasised when the words name the user or a
// highlight word; with no speaker, a plain line as print_msg(0, ...) shows
// it. Runs the script triggers. Any thread.
void print_said(Conversation* rec, std::string text, const Said& said);
// The same, delivered at once (user-interface thread).
void print_user_msg(int flag, Conversation* rec, std::string text);

// A line that waited for its window to open (FrontEnd::show_when_open),
// shown now, stamped with the time it arrived.
void show_deferred_line(Conversation* rec, DeferredLine line);

// print_user_msg on the user-interface thread, print_msg elsewhere: for the
// program's own lines, which may come from any thread.
void print_local_msg(int flag, Conversation* rec, std::string text);
// The same for a line that names a person (the user's own echo), with
// `person`'s name and place; the speaker stays empty, so the line counts
// as nobody else's words.
void print_local_msg(int flag, Conversation* rec, std::string text, const Said& person);

// Where the program's own lines that belong to no network go (start-up,
// the settings file, the language filter, a log that cannot be written
// while no network's line was being logged): the general conversation of
// the network the program starts with. The one place a line is given a
// network it does not belong to.
Conversation& program_conversation();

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
