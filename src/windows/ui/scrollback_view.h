#pragma once
// The view of a chat window's scrollback: whole lines wrapped at the view's
// width, each line a row of its own height, the newest at the bottom.
//
// Its work is bounded by what is on the screen, not by what the scrollback
// holds. A line's height is measured (a text layout) only when the line is
// shown or a question about its position needs it, and kept until the
// width, the font, the colours or the line change. New lines reach the
// screen at most once per screen frame, and a window that is not visible
// measures and paints nothing for them until it is shown. The vertical
// scroll bar counts lines, as a list box's does, so no line outside the
// screen needs a height.
#include <QAbstractItemView>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <deque>
#include <memory>

#include "windows/ui/frame_clock.h"
#include "windows/ui/line_model.h"

class ScrollbackView : public QAbstractItemView, public FrameClient {
  Q_OBJECT
 public:
  explicit ScrollbackView(QWidget* parent = nullptr);

  // The lines it shows (its model), nullptr for another model.
  LineModel* lines() const;
  // A new line at the end: the oldest lines past lines_kept() go, and the
  // view moves to the newest unless Stop Scroll is on or the person reads
  // back. The lines of one delivery slice reach the view at its end, in
  // one update (outside a slice at once).
  void append_line(std::string text, const LineLook& look = {});
  void clear_lines();
  // Shows `row` at the top; a row at or past the last shows the last line
  // whole at the bottom. Applied with the lines of the running slice.
  void show_row_at_top(int row);
  // The row shown at the top; -1 when there are none.
  int top_row() const;
  // Lines wrap at the view's width (word wrap); without it each is one row.
  void setWordWrap(bool on);
  bool wordWrap() const { return word_wrap_; }

  // The window was wholly covered by others and is in sight again.
  void uncovered();

  // Keys typed while the scrollback has the focus go to `input` (the
  // window's input line), as in every chat client; copying stays here.
  void type_into(QWidget* input) { typing_target_ = input; }

  // The person scrolled up to read back: lines arriving leave the view
  // where it is until the person scrolls to the bottom again.
  bool scrolled_back() const { return held_; }

  // The address of the link shown at `point` of the viewport; empty when
  // there is none. A click on one opens it (open_link), the pointer turns
  // into a hand over it and its tool tip shows the whole address.
  QString link_at(const QPoint& point) const;

  // How many lines the scrollback keeps (scrollback_lines, read as each
  // line arrives, so a lowered limit trims at the next line); the oldest
  // go first.
  static int lines_kept();
  // Stop Scroll: new lines leave even a view at the bottom where it is.
  void set_stop_scroll(bool on) { stop_scroll_ = on; }
  bool stops_scroll() const { return stop_scroll_; }
  // A new line moves the view to the newest unless scrolling is stopped.
  bool follows_new_lines() const { return !stop_scroll_; }

 signals:
  // The person scrolled back down to the newest line.
  void caught_up();

 public:

  // The clock's tick: the screen catches up with the rows.
  void frame() override;

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  void reset() override;
  void setModel(QAbstractItemModel* model) override;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  // Positions are rows, not pixels: the view has no pixel offset.
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override { return 0; }
  bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void initViewItemOption(QStyleOptionViewItem* option) const override;

  void rowsInserted(const QModelIndex& parent, int first, int last) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override;
  void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                   const QList<int>& roles = QList<int>()) override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool viewportEvent(QEvent* e) override;

 private:
  int rows() const;
  QModelIndex index_of(int row) const;
  // The lines changed: the model publishes them and the asked-for top
  // row applies once the running slice ends.
  void flush_at_slice_end();
  // Shows pending_top_ at the top (see show_row_at_top) and clears it.
  void apply_top();
  // The width of every row: what lines wrap at, with their margins.
  int row_width() const;
  // A row's height at the current width and font, measured on first use.
  int row_height(int row) const;
  // Forgets measured heights when the viewport's width changed since, and
  // the bottom position when its height did.
  void check_size() const;
  void forget_heights() const;
  // The top row that shows row `count` - 1 whole at the bottom.
  int bottom_top(int count) const;
  // The top row as things stand.
  int top() const;
  void set_top(int row);
  // The y of `row`'s top edge in the viewport, measuring the rows between
  // it and the top row.
  int row_y(int row) const;
  // The row at viewport height y, the first or last row when y is above or
  // below them all; `side` says which (-1 above, 1 below, 0 on a row).
  int row_at(int y, int* side = nullptr) const;
  // The last row that starts inside the viewport.
  int last_shown() const;
  // The scroll bar's range, page and value from the rows as they are.
  // `paced`: only new lines moved it, and it may wait for its next turn.
  void sync_scroll_bar(bool paced = false);
  // Rows changed: the screen follows at the next frame.
  void schedule_frame();
  bool on_screen() const;
  // Brings the screen to the rows as they stand: what is still to be seen
  // moves (the toolkit copies the pixels) and only what comes into view is
  // painted.
  void refresh_screen();
  // Everything is painted again at the next paint.
  void repaint_all();
  // The row the screen shows at its top.
  int shown_top() const;

  mutable std::deque<int> heights_;  // per row; -1 until measured
  mutable int measured_width_ = -1;
  mutable int measured_height_ = -1;
  mutable int bottom_top_ = -1;  // bottom_top() for bottom_count_ rows; -1 when stale
  mutable int bottom_count_ = -1;
  // The top row asked for while lines wait for the end of the slice.
  int pending_top_ = -1;
  bool flush_waiting_ = false;
  // Names the view's waiting flush for as long as either lives.
  std::shared_ptr<const char> flush_key_ = std::make_shared<const char>(0);
  // Where the view stands: `top_` at the top, or (at_bottom_) the row
  // `bottom_rows_` - 1 whole at the bottom, as the last show_row_at_top or
  // scroll left it. Lines appended later do not move it.
  int top_ = 0;
  bool at_bottom_ = false;
  bool word_wrap_ = false;
  int bottom_rows_ = 0;
  bool syncing_ = false;  // the scroll bar is being set from here
  // The screen as last painted or moved: its top row, counted from the
  // first row the view ever held (rows removed from the front are
  // counted), and how far down it is right.
  long long removed_ = 0;
  bool shown_ = false;
  long long shown_top_ = 0;
  int shown_bottom_ = 0;
  bool frame_due_ = false;
  // The scroll bar's turn when lines arriving moved it too lately.
  QBasicTimer bar_catch_up_;
  QElapsedTimer last_bar_;
  // A drag selects from the row pressed, wherever that row has scrolled.
  int anchor_ = -1;
  bool in_press_ = false, in_move_ = false;
  // Rows are being removed: the current row moving off them is no reason
  // to scroll.
  bool removing_ = false;
  bool held_ = false;  // see scrolled_back()
  bool stop_scroll_ = false;
  void set_held(bool held);
  QPointer<QWidget> typing_target_;
  // The link a left press went down on, and where.
  QString pressed_link_;
  QPoint pressed_at_;
  bool over_link_ = false;
};
