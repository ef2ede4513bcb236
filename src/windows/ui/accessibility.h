#pragma once
// What a screen reader gets from the windows: top-level windows that are
// frames or dialogs, a scrollback that reads as text line by line and word
// by word (its lines as shown, time and speaker included, without colour or
// formatting codes), new lines spoken as text inserted into it, and input
// lines and scrollbacks named for their conversation.
//
// Nothing here costs a line anything while no assistive technology
// listens: the accessible objects are made only when one asks, and a new
// line is looked at only while one is active.
#include <QByteArray>
#include <QString>
#include <functional>
#include <string_view>

class QAbstractItemView;
class QAccessibleEvent;
class QWidget;

namespace accessibility {

// Once, after the application object exists.
void install();

// Which new lines are spoken ("speak_lines"): every line; only lines that
// name the person and the lines of private conversations (the default);
// none.
enum class Speak { all, mentions, none };
Speak speak_setting(std::string_view value);

// What a chat window shows: who it talks with ("#chan", "bob", the
// network's name), and whether all its lines are for the person (a
// private conversation).
struct About {
  QString label;
  bool is_private = false;
  // The person's own nickname there: their own lines are not spoken back.
  QByteArray own_nick;
};

// A chat window or a general window was made. `about` is asked again
// whenever the window's title changes (a rename) and when lines arrive.
void follow_chat_window(QWidget* window, QAbstractItemView* scrollback, QWidget* input,
                        std::function<About()> about);

// Also hands every spoken line's event to `watcher` (nullptr: none). The
// toolkit delivers such events only while a platform bridge listens;
// tests on a platform without one watch them here.
void watch_spoken_lines(void (*watcher)(QAccessibleEvent*));

// How many spoken lines may go out in a second before the rest are
// counted instead.
inline constexpr int spoken_per_second = 3;

}  // namespace accessibility
