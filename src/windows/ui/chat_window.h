#pragma once
// The chat windows: the general window of a network (with its menu bar),
// channel windows and private windows. Each is a scrollback of the lines
// shown there over an input line; someone typing shows in a strip above
// the input line and Ctrl+F opens a find bar above that.
#include <QWidget>
#include <string>

#include "core/front_end.h"
#include "windows/completion.h"
#include "windows/ui/line_model.h"

class FindBar;
class QLineEdit;
class QMenuBar;
class ScrollbackView;
class TypingStrip;
struct Conversation;

class ChatWindow : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { chat, general };

  // A chat window is 520x320 and untitled until its conversation names it;
  // the general window is 560x360, "Zolvo General window", with the menu
  // bar, at the toolkit's place for a new window.
  explicit ChatWindow(Kind kind);
  ~ChatWindow() override;

  // The chat window behind an id (nullptr when it is gone or not one).
  static ChatWindow* of(WindowId id);

  // The id the conversation's record and every other thread name it by.
  WindowId id() const { return id_; }
  Kind kind() const { return kind_; }
  ScrollbackView* scrollback() const { return scrollback_; }
  LineModel* lines() const { return lines_; }
  QLineEdit* input() const { return input_; }
  // The general window's menu bar; nullptr for a chat window.
  QMenuBar* menu_bar() const { return menu_bar_; }
  FindBar* find_bar() const { return find_bar_; }
  // The strip that says who is typing; made the first time anyone types
  // (nullptr before, unless `make`).
  TypingStrip* typing_strip(bool make = false);

  // A line at the end of the scrollback. The oldest lines past the number
  // the scrollback keeps go; the newest line comes into view unless Stop
  // Scroll is on or the person reads back. Lines arriving in one delivery
  // slice reach the screen together at its end.
  void append_line(std::string text, LineLook look = {});
  void clear_lines();
  // A line the window marks arrived: the unread marker in the title, a
  // beep and the tray and desktop for a highlight or a line for the person
  // while they look elsewhere. `line` is its text without the timestamp.
  void line_shown(bool highlight, bool to_me, const std::string& line);
  // The title shows the conversation and `suffix` (a channel's modes).
  void set_title_suffix(const std::string& suffix);
  // The title as bytes (decoded for display once, here).
  void set_title(const std::string& title);
  std::string title() const;
  // Someone joined, left or changed in the channel: the lists that show
  // its people read the model again.
  void members_changed();
  // Runs a command of the window's menus (a menu command id).
  void run_command(int command);
  // The window's own menu at `at` (screen): the channel menu or the plain
  // one, Stop Scroll checked while it is on; the line under `at` is
  // selected first so that the nickname commands act on it.
  void popup_menu_at(QPoint at);
  // The window became the one the person looks at: a window opened behind
  // loses its unread marker. The one-window layout calls it for its pages.
  void activated();
  // Places the parts for the window's current size and recomputes the
  // conversation's line width.
  void lay_out();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // The shortcut keys of the input line and the scrollback; true when the
  // key is used up here.
  bool shortcut_key(QKeyEvent* e);
  bool history_or_page_key(int key);
  bool input_line_key(int key);
  bool typing_in_input() const;
  void show_history(const std::string& line);
  void page_scrollback(bool up);
  void complete_nick();
  void select_line_under(QPoint at);
  Conversation* conversation() const;

  Kind kind_;
  WindowId id_ = 0;
  ScrollbackView* scrollback_ = nullptr;
  LineModel* lines_ = nullptr;
  QLineEdit* input_ = nullptr;
  QMenuBar* menu_bar_ = nullptr;
  FindBar* find_bar_ = nullptr;
  TypingStrip* typing_strip_ = nullptr;
  completion::Cycle completion_;  // Tab's place among the nicknames
};

// The chat windows' default sizes and the general window's title.
inline constexpr int chat_window_width = 520, chat_window_height = 320;
inline constexpr int general_window_width = 560, general_window_height = 360;
inline constexpr const char* general_window_title = "Zolvo General window";
