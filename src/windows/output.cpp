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
#include "resources/ids.h"
#include "windows/colors.h"
#include "windows/completion.h"
#include "windows/features.h"
#include "windows/registry.h"

std::atomic<pm::HWND> AddressDlg{0};
std::atomic<pm::HWND> hwndListDlg{0};
std::atomic<int> chan_sort{1};

namespace {

// Each trigger's procedure runs on the session's script queue, after the
// line that triggered it is shown and without holding up the reader.
void queue_script_triggers(const std::string& line, nick_corr* rec) {
  for (std::string& proc : matching_triggers(line)) {
    const ScriptQueue::Pushed pushed = session().scripts.push(
        [proc = std::move(proc), line, rec] { call_rexx_proc(proc, line, rec); });
    if (pushed == ScriptQueue::Pushed::dropped_first)
      print_msg(1, nullptr, "Too many script triggers waiting; further lines run none\n");
  }
}

void cut_at_last_line_feed(std::string& text) {
  std::size_t lf = text.rfind('\n');
  if (lf != std::string::npos) text.resize(lf);
}

// Collects the list-box messages of one line; posted as one step, or sent
// one by one on the user-interface thread.
struct Pieces {
  std::vector<pm::Post> posts;
  void add(pm::HWND list, std::uint32_t msg, pm::MPARAM mp1, std::string t = {},
           pm::MPARAM mp2 = 0) {
    posts.push_back(pm::Post{list, pm::Msg{msg, mp1, mp2, std::move(t)}});
  }
};

void show_piece(nick_corr* rec, pm::HWND list, std::string piece, pm::MPARAM look, Pieces& out) {
  // A limit lowered while the program runs trims the oldest lines here.
  const int limit = scrollback_lines.load();
  while (rec->line_count.load() > limit - 1) {
    out.add(list, pm::LM_DELETEITEM, 0);
    rec->line_count.fetch_sub(1);
  }
  rec->line_count.fetch_add(1);
  // The second parameter asks for emphasis and names the timestamp.
  out.add(list, pm::LM_INSERTITEM, pm::LIT_END, std::move(piece), look);
  // The list never holds more than `limit` lines: that index is past the
  // last, which shows the newest line at the bottom.
  if (rec->stop_scroll.load() == 0) out.add(list, pm::LM_SETTOPINDEX, limit);
}

enum class Delivery { posted, sent };

// Who said a line: "<nick> text", "*nick* text" (private) or the action
// "* nick text"; empty for the program's and the server's lines. `said`
// gets the text after the name.
std::string_view speaker_of(std::string_view line, std::string_view& said) {
  std::string_view nick;
  std::size_t end = std::string_view::npos;
  if (line.size() > 2 && line[0] == '<') {
    end = line.find('>');
    if (end != std::string_view::npos) nick = line.substr(1, end - 1);
  } else if (line.size() > 2 && line[0] == '*' && line[1] != ' ') {
    end = line.find('*', 1);
    if (end != std::string_view::npos) nick = line.substr(1, end - 1);
  } else if (line.compare(0, 2, "* ") == 0) {
    end = line.find(' ', 2);
    if (end != std::string_view::npos) nick = line.substr(2, end - 2);
  }
  if (nick.empty() || nick.find(' ') != std::string_view::npos) return {};
  said = line.substr(end + 1);
  return nick;
}

// The names reply shown in a channel, "***Users on #chan = @op +voice nick",
// tells nick completion who is there.
void note_names(const nick_corr* rec, std::string_view line) {
  if (!rec->is_channel()) return;
  const std::string head = "***Users on " + rec->name + " = ";
  if (line.size() < head.size() || !text::iequals(line.substr(0, head.size()), head)) return;
  std::string_view rest = line.substr(head.size());
  for (std::string_view n = text::next_word(rest); !n.empty(); n = text::next_word(rest)) {
    while (!n.empty() && std::string_view("@+%~&").find(n[0]) != std::string_view::npos)
      n.remove_prefix(1);
    if (!n.empty()) completion::joined(rec->name, n);
  }
}

// "[HH:MM] " or what timestamp_format gives, always ending in a blank.
std::string stamp_for(std::int64_t t) {
  std::string stamp = format_stamp(timestamp_format.get(), t);
  if (!stamp.empty() && stamp.back() != ' ') stamp += ' ';
  return stamp;
}

// A deferred line carries its flag and the time it arrived, so that it is
// stamped with that time however late its window opens.
pm::MPARAM deferred_param(int flag, std::int64_t t) { return (t << 1) | (flag & 1); }

void show(int flag, nick_corr* rec, std::string text, Delivery delivery) {
  // A window asked for but not open yet: the line goes through the queue
  // behind the request and is shown once the window is there. (The pending
  // flag is read first: the user interface sets the handle before it clears
  // the flag.)
  if (delivery == Delivery::posted && rec && rec->window_pending.load() != 0 &&
      rec->hwnd.load() == 0) {
    pm::post(hwndFrame, ids::msg_deferred_line, reinterpret_cast<pm::MPARAM>(rec),
             deferred_param(flag, shown_line_time()), std::move(text));
    return;
  }
  cut_at_last_line_feed(text);
  // With show_colors the window gets the line with its formatting codes;
  // everything else (log, URL list, triggers, highlights) reads it plain.
  std::string coded;
  if (show_colors.load() == 1 && has_format_codes(text)) coded = text;
  strip_mirc(text);
  if (AddressDlg.load() != 0) find_address(text);
  if (!rec) rec = session().windows.head();
  if (!rec) return;
  if (log_private.load() || log_channel.load()) write_log(rec, text);
  pm::HWND hwnd = rec->hwnd.load();
  if (hwnd == 0) {
    rec = session().windows.head();
    hwnd = rec->hwnd.load();
  }
  if (text.size() <= 2) return;
  if (filter.load() == 1) {
    filter_inbound(text);
    coded.clear();  // the filter's words count more than the colours
  }
  if (flag == 0) queue_script_triggers(text, rec);
  // Someone else's line: note the speaker for nick completion, and
  // emphasise it when it names the user or a highlight word.
  bool highlighted = false;
  std::string_view said;
  const std::string_view speaker = speaker_of(text, said);
  if (speaker.empty()) note_names(rec, text);
  if (!speaker.empty()) {
    const std::string me = session().nick.get();
    if (!text::iequals(speaker, me)) {
      if (rec->is_channel()) completion::spoke(rec->name, speaker);
      highlighted = is_highlight(said, me, highlight_words.get());
    }
  }
  if (!coded.empty()) text = std::move(coded);
  std::size_t stamp_bytes = 0;
  if (timestamps.load() == 1) {
    const std::string stamp = stamp_for(shown_line_time());
    text.insert(0, stamp);
    stamp_bytes = stamp.size();
  }
  if (text.size() > text::message_cap) text.resize(text::message_cap);
  stamp_bytes = std::min(stamp_bytes, text.size());

  pm::HWND list = pm::window_from_id(hwnd, ids::ctl_scrollback);
  if (list == 0) return;
  // One received line is one scrollback item, whole: the view wraps it to
  // the window's width as it is now and whenever it changes, so the lines
  // kept are lines as received and no text is ever cut off.
  thread_local Pieces pieces;
  show_piece(rec, list, std::move(text),
             pm::lif_stamp(stamp_bytes) | (highlighted ? pm::LIF_EMPHASIS : 0), pieces);
  // The window marks an unread line or beeps for a highlight while it is
  // not the active one.
  if (unread_marks.load() == 1 || highlighted)
    pieces.add(hwnd, ids::msg_line_shown, highlighted ? 1 : 0);
  if (delivery == Delivery::posted) {
    pm::post_all(pieces.posts);
    return;
  }
  for (pm::Post& p : pieces.posts) pm::send(p.hwnd, p.msg);
  pieces.posts.clear();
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

void print_msg(int flag, nick_corr* rec, std::string text) {
  show(flag, rec, std::move(text), Delivery::posted);
}

void print_user_msg(int flag, nick_corr* rec, std::string text) {
  show(flag, rec, std::move(text), Delivery::sent);
}

void show_deferred_line(pm::MPARAM rec, pm::MPARAM param, std::string text) {
  const LineTime arrived(param >> 1);
  print_user_msg(int(param & 1), reinterpret_cast<nick_corr*>(rec), std::move(text));
}

void print_local_msg(int flag, nick_corr* rec, std::string text) {
  if (pm::on_ui_thread())
    print_user_msg(flag, rec, std::move(text));
  else
    print_msg(flag, rec, std::move(text));
}

void print_chan(std::string line) {
  if (filter.load() == 1) filter_inbound(line);
  // While there is no Channel List the line is lost.
  if (hwndListDlg.load() == 0) return;
  session().channel_list.put(std::move(line));
}

void print_who(nick_corr* rec, std::string line) {
  cut_at_last_line_feed(line);
  if (filter.load() == 1) filter_inbound(line);
  if (pm::HWND who = rec->who_hwnd.load())
    pm::post(pm::window_from_id(who, ids::ctl_list), pm::LM_INSERTITEM, pm::LIT_END, 0,
             std::move(line));
  else
    print_msg(0, rec, std::move(line));
}

void print_chanopt(nick_corr* rec, std::string line) {
  cut_at_last_line_feed(line);
  std::string modes = after_first_blank(line);
  pm::HWND opt = rec->chanopt_hwnd.load();
  if (opt == 0) {
    print_msg(0, rec, std::move(modes));
    return;
  }
  static const struct {
    char letter;
    int box;
  } boxes[] = {{'s', 611}, {'m', 602}, {'n', 614}, {'t', 613}, {'i', 612}, {'p', 615}, {'l', 603}};
  for (const auto& b : boxes)
    if (modes.find(b.letter) != std::string::npos)
      pm::post(pm::window_from_id(opt, b.box), pm::BM_SETCHECK, 1);
  if (modes.find('l') != std::string::npos) {
    std::string_view rest = modes;
    text::next_word(rest);
    pm::post(opt, ids::msg_set_item_text, ids::ctl_limit_field, 0,
             std::string(text::next_word(rest)));
  }
}

void print_chantop(nick_corr* rec, std::string line) {
  cut_at_last_line_feed(line);
  std::string topic = after_first_blank(line);
  if (pm::HWND opt = rec->chanopt_hwnd.load()) {
    pm::post(opt, ids::msg_set_item_text, ids::ctl_title_field, 0, topic);
  } else {
    // The title shows the topic as the scrollback does: codes removed and
    // cut at the first wrap point.
    print_msg(0, rec, topic);
    strip_mirc(topic);
    std::vector<std::string> pieces = wrap_line(topic, rec->width.load());
    topic = pieces.empty() ? std::string() : pieces.front();
  }
  pm::post(rec->hwnd.load(), ids::msg_title_suffix, ids::ctl_title_field, 0, std::move(topic));
}

void print_chanban(nick_corr* rec, std::string line) {
  cut_at_last_line_feed(line);
  std::string entry = after_first_blank(line);
  if (pm::HWND opt = rec->chanopt_hwnd.load())
    pm::post(pm::window_from_id(opt, ids::ctl_ban_list), pm::LM_INSERTITEM, pm::LIT_END, 0,
             std::move(entry));
  else
    print_msg(0, rec, std::move(entry));
}
