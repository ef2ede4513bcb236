#pragma once
// The find bar of a chat window: Ctrl+F opens it above the input line and
// searches the window's scrollback for plain text as it is typed, from the
// newest line back. Enter or F3 goes on to the next match further back,
// Shift+Enter or Shift+F3 to the previous (newer) one, wrapping at either
// end; "Match case" compares letters in their case. Every match on the
// screen is marked, the current one in the selection's colours and
// scrolled into view. "Not found" shows in the bar. Escape closes it and
// gives the keyboard back to the input line.
#include <QPointer>
#include <QWidget>

#include "core/front_end.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class ScrollbackView;
class ColourDelegate;

class FindBar : public QWidget {
  Q_OBJECT
 public:
  // `view` is the window's scrollback, `input` its input line.
  FindBar(ScrollbackView* view, QWidget* input, QWidget* parent);

  // Shows the bar with its text selected and the keyboard in it.
  void open();
  // Hides the bar, unmarks the matches, focuses the input line.
  void close_bar();
  // Older (`back`) or newer match than the current one.
  void find_next(bool back = true);

  QLineEdit* pattern() const { return pattern_; }
  QCheckBox* match_case() const { return match_case_; }
  // The bar says "Not found".
  bool not_found() const;
  // The current match: its row and where it starts in the row's text, or
  // -1 when there is none.
  int current_row() const { return row_; }
  int current_start() const { return start_; }

 signals:
  // Shown or hidden: the window lays its controls out again.
  void shown_changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Searches from (row, start) on, older or newer, wrapping; `include`:
  // a match at (row, start) itself counts.
  void search(int row, int start, bool back, bool include);
  void text_changed();
  void show_current();
  void set_not_found(bool none);
  ColourDelegate* delegate() const;

  QPointer<ScrollbackView> view_;
  QPointer<QWidget> input_;
  QLineEdit* pattern_;
  QCheckBox* match_case_;
  QLabel* status_;
  int row_ = -1, start_ = -1;
};

// The find bar of a chat window (nullptr: none).
FindBar* find_bar_of(WindowId window);
