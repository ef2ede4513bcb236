#include "windows/output.h"

#include <algorithm>
#include <string_view>

#include "common/text.h"
#include "config/hooks.h"
#include "config/rexx.h"
#include "config/settings.h"
#include "core/client.h"
#include "lists/channel_list.h"
#include "protocol/connection.h"
#include "protocol/transforms.h"
#include "windows/colors.h"
#include "windows/completion.h"
#include "windows/features.h"
#include "windows/registry.h"

namespace {

// Each trigger's procedure runs on the session's script queue, after the
// line that triggered it is shown and without holding up the reader; what
// it sends to the server goes at the session's pace for such replies.
void queue_script_triggers(std::vector<std::string> procs, const std::string& line,
                           Conversation* rec) {
  Session& owner = rec->session;
  for (std::string& proc : procs) {
    const ScriptQueue::Pushed pushed =
        owner.scripts.push([proc = std::move(proc), line, rec, &owner] {
          PacedSends paced(owner.trigger_replies);
          call_rexx_proc(proc, line, *rec);
        });
    if (pushed == ScriptQueue::Pushed::dropped_first)
      print_msg(1, owner.conversations.head(), "Too many script triggers waiting; further lines run none\n");
  }
}

std::string names_full_line(const std::string& channel) {
  return text::format("%s has more than %d names; the others are not kept (names_limit)\n",
                      channel.c_str(), settings().names_limit.load());
}

void cut_at_last_line_feed(std::string& text) {
  std::size_t lf = text.rfind('\n');
  if (lf != std::string::npos) text.resize(lf);
}

// Where the line's person stands in the text as shown: at their place in
// the format, past the stamp, when the text still holds their name there
// (codes in a name, the language filter or the length cap may have moved
// or cut it; then the line names nobody).
void place_person(ShownLine& line, const Said* said) {
  if (!said || said->person.empty()) return;
  const std::size_t at = line.stamp_bytes + said->person_at;
  if (at > line.text.size() || line.text.compare(at, said->person.size(), said->person) != 0)
    return;
  line.speaker_at = at;
  line.speaker_bytes = said->person.size();
}

enum class Delivery { posted, sent };

}  // namespace

namespace {

// "[HH:MM] " or what timestamp_format gives, always ending in a blank.
// Formatted once per second and format on each thread: a busy channel's
// lines mostly share their second.
std::string stamp_for(std::int64_t t) {
  thread_local std::int64_t last_time = -1;
  thread_local std::string last_format, last_stamp;
  std::string format = settings().timestamp_format.get();
  if (t == last_time && format == last_format) return last_stamp;
  std::string stamp = format_stamp(format, t);
  if (!stamp.empty() && stamp.back() != ' ') stamp += ' ';
  last_time = t;
  last_format = std::move(format);
  last_stamp = stamp;
  return stamp;
}

void show(int flag, Conversation* rec, std::string text, const Said* said, Delivery delivery) {
  // A window asked for but not open yet: the line goes through the queue
  // behind the request and is shown once the window is there. (The pending
  // flag is read first: the user interface sets the handle before it clears
  // the flag.)
  if (delivery == Delivery::posted && rec && rec->window_pending.load() != 0 &&
      rec->window.load() == 0) {
    DeferredLine later{flag, shown_line_time(), std::move(text), {}, {}, {}, 0};
    if (said) {
      later.speaker = said->speaker;
      later.said = said->said;
      later.person = said->person;
      later.person_at = said->person_at;
    }
    front_end().show_when_open(*rec, std::move(later));
    return;
  }
  cut_at_last_line_feed(text);
  // With show_colors the window gets the line with its formatting codes;
  // everything else (log, URL list, triggers, highlights) reads it plain.
  std::string coded;
  if (settings().show_colors.load() == 1 && has_format_codes(text)) coded = text;
  strip_mirc(text);
  if (front_end().url_list_open()) find_address(text);
  // Every line names its conversation; a line that names none is shown
  // nowhere (the program's own lines name program_conversation()).
  if (!rec) return;
  if (settings().log_private.load() || settings().log_channel.load()) write_log(rec, text);
  WindowId window = rec->window.load();
  if (window == 0) {
    // A closed window's line goes to its network's general window, when
    // there is one.
    rec = rec->session.conversations.head();
    if (!rec) return;
    window = rec->window.load();
  }
  if (text.size() <= 2) return;
  if (settings().language_filter.load() == 1) {
    filter_inbound(text);
    coded.clear();  // the filter's words count more than the colours
  }
  // The triggers run once the line is on its way to the screen, so that
  // what their procedures show comes after it. They read the line as it is
  // now: plain, filtered, without its stamp.
  std::vector<std::string> triggered;
  std::string trigger_text;
  if (flag == 0) triggered = matching_triggers(text);
  if (!triggered.empty()) trigger_text = text;
  // Someone else's words: the speaker is offered first by nick completion,
  // and the line is emphasised when it names the user or a highlight word.
  bool highlighted = false, to_me = false;
  if (said && !said->speaker.empty()) {
    const std::string me = rec->session.nick.get();
    if (!text::iequals(said->speaker, me)) {
      if (rec->is_channel()) rec->session.model.spoke(rec->name, said->speaker);
      highlighted = is_highlight(said->said, me, settings().highlight_words.get());
      to_me = !rec->is_channel() && rec != rec->session.conversations.head();
    }
  }
  if (!coded.empty()) text = std::move(coded);
  std::size_t stamp_bytes = 0;
  if (settings().timestamps.load() == 1) {
    const std::string stamp = stamp_for(shown_line_time());
    text.insert(0, stamp);
    stamp_bytes = stamp.size();
  }
  if (text.size() > text::message_cap) text.resize(text::message_cap);
  stamp_bytes = std::min(stamp_bytes, text.size());

  if (window == 0) {
    queue_script_triggers(std::move(triggered), trigger_text, rec);
    return;
  }
  // One received line is one scrollback item, whole: the view wraps it to
  // the window's width as it is now and whenever it changes, so the lines
  // kept are lines as received and no text is ever cut off.
  ShownLine line;
  line.text = std::move(text);
  line.stamp_bytes = stamp_bytes;
  line.emphasis = highlighted;
  // The window marks an unread line or beeps for a highlight while it is
  // not the active one.
  line.to_me = to_me;
  line.mark_window = settings().unread_marks.load() == 1 || highlighted || to_me;
  place_person(line, said);
  front_end().show_line(*rec, std::move(line), delivery == Delivery::sent);
  queue_script_triggers(std::move(triggered), trigger_text, rec);
}

// The text after the first blank (empty when there is none).
std::string after_first_blank(const std::string& line) {
  std::size_t blank = line.find(' ');
  return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

}  // namespace

std::vector<std::string> wrap_line(const std::string& text, int w) {
  std::vector<std::string> pieces;
  if (w < 3) w = 3;
  const std::size_t limit = static_cast<std::size_t>(w - 2);
  std::string_view rest = text;
  while (true) {
    if (rest.size() < limit + 1) {
      pieces.emplace_back(rest);
      return pieces;
    }
    std::size_t p = std::string_view::npos;
    for (std::size_t i = limit; i >= 1; --i)
      if (rest[i] == ' ') {
        p = i;
        break;
      }
    if (p == std::string_view::npos) p = rest.find(' ', limit);
    if (p == std::string_view::npos) {
      pieces.emplace_back(rest);
      return pieces;
    }
    pieces.emplace_back(rest.substr(0, p));
    rest = rest.substr(p + 1);
    if (rest.empty()) return pieces;
  }
}

void print_msg(int flag, Conversation* rec, std::string text) {
  show(flag, rec, std::move(text), nullptr, Delivery::posted);
}

// A Said that names nobody makes a plain line.
const Said* anyone(const Said& said) {
  return said.speaker.empty() && said.person.empty() ? nullptr : &said;
}

void print_said(Conversation* rec, std::string text, const Said& said) {
  show(0, rec, std::move(text), anyone(said), Delivery::posted);
}

void print_msg(int flag, Conversation* rec, std::string text, const Said& person) {
  show(flag, rec, std::move(text), anyone(person), Delivery::posted);
}

void print_user_msg(int flag, Conversation* rec, std::string text) {
  show(flag, rec, std::move(text), nullptr, Delivery::sent);
}

void show_deferred_line(Conversation* rec, DeferredLine line) {
  const LineTime at(line.arrived);
  const Said said{std::move(line.speaker), std::move(line.said), std::move(line.person),
                  line.person_at};
  show(line.flag, rec, std::move(line.text), anyone(said), Delivery::sent);
}

void print_local_msg(int flag, Conversation* rec, std::string text) {
  if (front_end().on_ui_thread())
    print_user_msg(flag, rec, std::move(text));
  else
    print_msg(flag, rec, std::move(text));
}

void print_local_msg(int flag, Conversation* rec, std::string text, const Said& person) {
  show(flag, rec, std::move(text), anyone(person),
       front_end().on_ui_thread() ? Delivery::sent : Delivery::posted);
}

Conversation& program_conversation() { return client().session().conversations.general(); }

void show_again(Conversation* rec, HeldLine held) {
  if (!rec || rec->window.load() == 0) return;
  ShownLine line;
  line.stamp_bytes = std::min(held.stamp_bytes, held.text.size());
  if (held.speaker_at + held.speaker_bytes <= held.text.size()) {
    line.speaker_at = held.speaker_at;
    line.speaker_bytes = held.speaker_bytes;
  }
  line.text = std::move(held.text);
  front_end().show_line(*rec, std::move(line), front_end().on_ui_thread());
}

// Posted like the line that filled the channel, so it follows that line.
void tell_names_full(Conversation* rec) { print_msg(1, rec, names_full_line(rec->name)); }

void print_chan(Session& session, std::string line) {
  if (settings().language_filter.load() == 1) filter_inbound(line);
  // While there is no Channel List for this network the line is lost.
  if (!front_end().channel_list_open(session)) return;
  if (session.channel_list.put(std::move(line)) == ChannelList::Put::refused_first)
    print_msg(1, &session.conversations.general(),
              text::format("The Channel List holds %zu channels, as many as it keeps; the "
                           "server's further channels are not listed",
                           ChannelList::max_channels));
}

void print_who(Conversation* rec, std::string line) {
  cut_at_last_line_feed(line);
  if (settings().language_filter.load() == 1) filter_inbound(line);
  if (rec->who_window.load() != 0)
    front_end().who_entry(*rec, std::move(line));
  else
    print_msg(0, rec, std::move(line));
}

void print_chanopt(Conversation* rec, std::string line) {
  cut_at_last_line_feed(line);
  std::string modes = after_first_blank(line);
  if (rec->options_window.load() != 0)
    front_end().channel_modes(*rec, std::move(modes));
  else
    print_msg(0, rec, std::move(modes));
}

void print_chantop(Conversation* rec, std::string line) {
  cut_at_last_line_feed(line);
  std::string topic = after_first_blank(line);
  if (rec->options_window.load() != 0) {
    front_end().channel_topic(*rec, topic);
  } else {
    // The title shows the topic as the scrollback does: codes removed and
    // cut at the first wrap point.
    print_msg(0, rec, topic);
    strip_mirc(topic);
    std::vector<std::string> pieces = wrap_line(topic, rec->width.load());
    topic = pieces.empty() ? std::string() : pieces.front();
  }
  front_end().set_title_suffix(*rec, std::move(topic));
}

void print_chanban(Conversation* rec, std::string line) {
  cut_at_last_line_feed(line);
  std::string entry = after_first_blank(line);
  if (rec->options_window.load() != 0)
    front_end().ban_entry(*rec, std::move(entry));
  else
    print_msg(0, rec, std::move(entry));
}
