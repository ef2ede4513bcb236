#include "windows/ui/scrollback_view.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "config/settings.h"
#include "windows/ui/colour_delegate.h"
#include "windows/ui/covered_windows.h"
#include "windows/ui/links.h"
#include "windows/ui/ui_thread.h"

namespace {

// How often lines arriving may change the scroll bar: a thumb that
// shrinks as the scrollback fills needs no more, and painting a scroll bar
// costs as much as painting a few lines.
constexpr qint64 scroll_bar_ms = 100;

// How often a window in the background (not the one the person works in)
// shows new lines: five times a second. Each window's frame costs a round
// trip to the X server, and in a busy channel the lines that come and go
// between two frames are never laid out.
constexpr int background_frame_ms = 200;

// A scroll bar that is painted again only when it looks different: the
// thumb moved or changed its length, or an end was reached or left. Lines
// arriving at the bottom of a long scrollback change its range every
// frame and its look hardly ever.
class ScrollbackBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

  // Range, page and value at once, painted once if they look different.
  void set(int max, int page, int value) {
    setting_ = true;
    setRange(0, max);
    setSingleStep(1);
    setPageStep(page);
    {
      // The view's own slot for a moved scroll bar asks the X server
      // where the pointer is, a round trip each time lines arrive; the
      // view is where the bar says already.
      const QSignalBlocker quiet(this);
      setValue(value);
    }
    setting_ = false;
    repaint_if_changed();
  }

 protected:
  void sliderChange(SliderChange change) override {
    if (!setting_) repaint_if_changed();
    (void)change;
  }

 private:
  struct Look {
    QRect thumb;
    bool at_top = false, at_end = false;
    bool operator==(const Look&) const = default;
  };
  Look look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
  }
  void repaint_if_changed() {
    const Look now = look();
    if (now == painted_) return;
    painted_ = now;
    update();
  }
  bool setting_ = false;
  Look painted_{QRect(-1, -1, 0, 0)};
};

// A key that types or edits text, as opposed to one that moves through
// the scrollback or a shortcut.
bool is_typing(const QKeyEvent* e) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
      return true;
    default:
      break;
  }
  const QString text = e->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

}  // namespace

ScrollbackView::ScrollbackView(QWidget* parent) : QAbstractItemView(parent) {
  setVerticalScrollBar(new ScrollbackBar(Qt::Vertical, this));
  setVerticalScrollMode(ScrollPerItem);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Moves without a button pressed tell whether the pointer is over a link.
  viewport()->setMouseTracking(true);
  last_bar_.start();
}

int ScrollbackView::rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }

QModelIndex ScrollbackView::index_of(int row) const {
  return model() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

// Every row is as wide as the viewport; lines are measured and painted at
// that width, so they wrap alike in both.
int ScrollbackView::row_width() const { return std::max(1, viewport()->width()); }

void ScrollbackView::check_size() const {
  if (heights_.size() != std::size_t(rows())) heights_.assign(std::size_t(rows()), -1);
  if (viewport()->width() != measured_width_) forget_heights();
  if (viewport()->height() != measured_height_) {
    measured_height_ = viewport()->height();
    bottom_top_ = -1;
    const_cast<ScrollbackView*>(this)->repaint_all();
  }
}

void ScrollbackView::forget_heights() const {
  std::fill(heights_.begin(), heights_.end(), -1);
  measured_width_ = viewport()->width();
  bottom_top_ = -1;
  // The rows on the screen have other heights now.
  const_cast<ScrollbackView*>(this)->repaint_all();
}

void ScrollbackView::repaint_all() {
  shown_ = false;
  viewport()->update();
}

int ScrollbackView::row_height(int row) const {
  check_size();
  int& h = heights_[std::size_t(row)];
  if (h >= 0) return h;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = QRect(0, 0, row_width(), std::max(1, viewport()->height()));
  const QModelIndex index = index_of(row);
  h = std::max(1, itemDelegateForIndex(index)->sizeHint(option, index).height());
  return h;
}

int ScrollbackView::bottom_top(int count) const {
  check_size();
  count = std::min(count, rows());
  if (count <= 0) return 0;
  if (bottom_top_ >= 0 && bottom_count_ == count) return bottom_top_;
  // As a list box scrolled to its end: the last row whole, the top row
  // starting at the top edge (room may be left below).
  const int room = viewport()->height();
  int row = count - 1;
  int used = row_height(row);
  while (row > 0 && used + row_height(row - 1) <= room) used += row_height(--row);
  bottom_count_ = count;
  bottom_top_ = row;
  return row;
}

int ScrollbackView::top() const {
  const int n = rows();
  if (n == 0) return 0;
  if (at_bottom_) return bottom_top(bottom_rows_);
  return std::min(top_, bottom_top(n));
}

int ScrollbackView::lines_kept() { return settings().scrollback_lines.load(); }

int ScrollbackView::top_row() const { return rows() == 0 ? -1 : top(); }

void ScrollbackView::set_top(int row) {
  const int last_top = bottom_top(rows());
  top_ = std::clamp(row, 0, last_top);
  // Down at the newest line the view follows new lines again.
  at_bottom_ = top_ == last_top && rows() > 0;
  if (at_bottom_) bottom_rows_ = rows();
  set_held(!at_bottom_);
  sync_scroll_bar();
  refresh_screen();
}

void ScrollbackView::set_held(bool held) {
  if (held == held_) return;
  held_ = held;
  if (!held) emit caught_up();
}

LineModel* ScrollbackView::lines() const { return qobject_cast<LineModel*>(model()); }

void ScrollbackView::append_line(std::string text, const LineLook& look) {
  LineModel* model = lines();
  if (!model) return;
  model->append(std::move(text), look);
  model->keep_last(lines_kept());
  // Past the last row: the newest line whole at the bottom (the view stays
  // while the person reads back).
  if (follows_new_lines()) pending_top_ = model->count();
  flush_at_slice_end();
}

void ScrollbackView::clear_lines() {
  if (LineModel* model = lines()) model->clear();
  flush_at_slice_end();
}

void ScrollbackView::show_row_at_top(int row) {
  pending_top_ = std::max(row, 0);
  flush_at_slice_end();
}

void ScrollbackView::flush_at_slice_end() {
  // One flush per slice, however many lines a flood brings into it.
  if (flush_waiting_) return;
  flush_waiting_ = true;
  // The view may go before the slice ends; its flush goes with it. The
  // flush holds the view's key, so that a view made in the same slice at
  // the same address cannot be taken for this one.
  ui::at_slice_end(flush_key_.get(), [view = QPointer<ScrollbackView>(this), key = flush_key_] {
    if (!view) return;
    view->flush_waiting_ = false;
    if (LineModel* model = view->lines()) model->flush();
    view->apply_top();
  });
}

void ScrollbackView::apply_top() {
  if (pending_top_ < 0 || !model()) return;
  const int n = rows();
  if (n == 0) return;
  if (pending_top_ >= n - 1) {
    // New lines move the view to the newest only while the person is not
    // reading back.
    if (!held_) {
      at_bottom_ = true;
      bottom_rows_ = n;
    }
  } else {
    at_bottom_ = false;
    top_ = pending_top_;
  }
  pending_top_ = -1;
  schedule_frame();
}

int ScrollbackView::row_y(int row) const {
  const int t = top();
  int y = 0;
  for (int r = t; r < row; ++r) y += row_height(r);
  for (int r = row; r < t; ++r) y -= row_height(r);
  return y;
}

int ScrollbackView::row_at(int y, int* side) const {
  const int n = rows();
  int where = 0;
  int row = top();
  if (y >= 0) {
    int bottom = 0;
    for (; row < n; ++row) {
      bottom += row_height(row);
      if (y < bottom) break;
    }
    if (row == n) {
      row = n - 1;
      where = 1;
    }
  } else {
    int top_edge = 0;
    for (--row; row >= 0; --row) {
      top_edge -= row_height(row);
      if (y >= top_edge) break;
    }
    if (row < 0) {
      row = 0;
      where = -1;
    }
  }
  if (side) *side = where;
  return row;
}

int ScrollbackView::last_shown() const {
  const int n = rows();
  const int bottom = viewport()->height();
  int row = top(), y = 0;
  for (; row < n; ++row) {
    y += row_height(row);
    if (y >= bottom) break;
  }
  return std::min(row, n - 1);
}

QRect ScrollbackView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model() || index.row() >= rows()) return QRect();
  return QRect(0, row_y(index.row()), row_width(), row_height(index.row()));
}

QModelIndex ScrollbackView::indexAt(const QPoint& point) const {
  if (rows() == 0 || point.x() < 0 || point.x() >= row_width()) return QModelIndex();
  int side = 0;
  const int row = row_at(point.y(), &side);
  return side == 0 ? index_of(row) : QModelIndex();
}

void ScrollbackView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.row() >= rows()) return;
  const int row = index.row();
  const int room = viewport()->height();
  // The top row that shows `row` whole at the bottom edge.
  auto ending_at = [&](int last) {
    int t = last, used = row_height(last);
    while (t > 0 && used + row_height(t - 1) <= room) used += row_height(--t);
    return t;
  };
  switch (hint) {
    case PositionAtTop:
      set_top(row);
      break;
    case PositionAtBottom:
      set_top(ending_at(row));
      break;
    case PositionAtCenter: {
      int t = row, used = row_height(row);
      while (t > 0 && used + row_height(t - 1) <= room / 2 + row_height(row) / 2)
        used += row_height(--t);
      set_top(t);
      break;
    }
    case EnsureVisible:
      if (row < top())
        set_top(row);
      else if (row_y(row) + row_height(row) > room)
        set_top(ending_at(row));
      break;
  }
}

void ScrollbackView::reset() {
  QAbstractItemView::reset();
  heights_.assign(std::size_t(rows()), -1);
  bottom_top_ = -1;
  bottom_rows_ = std::min(bottom_rows_, rows());
  anchor_ = -1;
  held_ = false;  // an emptied scrollback follows its new lines
  repaint_all();
  schedule_frame();
}

QModelIndex ScrollbackView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int n = rows();
  if (n == 0) return QModelIndex();
  const QModelIndex current = currentIndex();
  int row = current.isValid() ? current.row() : top();
  const int page = std::max(1, verticalScrollBar()->pageStep());
  switch (action) {
    case MoveUp:
    case MovePrevious:
      --row;
      break;
    case MoveDown:
    case MoveNext:
      ++row;
      break;
    case MovePageUp:
      row -= page;
      break;
    case MovePageDown:
      row += page;
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = n - 1;
      break;
    default:
      break;
  }
  return index_of(std::clamp(row, 0, n - 1));
}

void ScrollbackView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
  if (!selectionModel() || rows() == 0) return;
  // The rectangle runs from where the selection started to the pointer,
  // as given (not normalised).
  int first_side = 0, last_side = 0;
  int first = row_at(rect.top(), &first_side);
  int last = row_at(rect.bottom(), &last_side);
  if (in_press_) anchor_ = first;
  if (in_move_ && anchor_ >= 0 && anchor_ < rows()) {
    first = anchor_;
    first_side = 0;
  }
  if (first > last || (first == last && first_side > last_side)) {
    std::swap(first, last);
    std::swap(first_side, last_side);
  }
  // A rectangle wholly below the last row or above the first holds none.
  QItemSelection selection;
  if (!(first_side == 1 && last_side == 1) && !(first_side == -1 && last_side == -1))
    selection.select(index_of(first), index_of(last));
  selectionModel()->select(selection, flags);
}

QRegion ScrollbackView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  if (rows() == 0) return region;
  const int first_shown = top(), last = last_shown();
  for (const QItemSelectionRange& range : selection) {
    if (!range.isValid() || range.parent() != rootIndex()) continue;
    const int a = std::max(range.top(), first_shown), b = std::min(range.bottom(), last);
    if (a > b) continue;
    const int y = row_y(a);
    region += QRect(0, y, row_width(), row_y(b) + row_height(b) - y);
  }
  return region;
}

void ScrollbackView::initViewItemOption(QStyleOptionViewItem* option) const {
  QAbstractItemView::initViewItemOption(option);
  const int icon = style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, this);
  option->decorationSize = QSize(icon, icon);
  option->decorationPosition = QStyleOptionViewItem::Left;
  if (word_wrap_) option->features |= QStyleOptionViewItem::WrapText;
}

void ScrollbackView::setWordWrap(bool on) {
  if (on == word_wrap_) return;
  word_wrap_ = on;
  forget_heights();
  schedule_frame();
}

void ScrollbackView::rowsInserted(const QModelIndex& parent, int first, int last) {
  if (first < int(heights_.size())) repaint_all();  // rows below move down
  if (parent == rootIndex() && heights_.size() + std::size_t(last - first + 1) == std::size_t(rows())) {
    heights_.insert(heights_.begin() + std::min<std::ptrdiff_t>(first, std::ptrdiff_t(heights_.size())),
                    std::size_t(last - first + 1), -1);
    if (first <= anchor_) anchor_ += last - first + 1;
  }
  bottom_top_ = -1;
  schedule_frame();
  QAbstractItemView::rowsInserted(parent, first, last);
}

void ScrollbackView::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
  removing_ = true;
  if (parent == rootIndex() && std::size_t(last) < heights_.size()) {
    const int count = last - first + 1;
    heights_.erase(heights_.begin() + first, heights_.begin() + last + 1);
    // The rows shown stay shown while they are kept.
    auto shift = [&](int& row) {
      if (row > last)
        row -= count;
      else if (row >= first)
        row = first;
    };
    shift(top_);
    // The screen's top row going: painted again from the rows that stay.
    const long long shown_row = shown_top_ - removed_;
    if (shown_ && shown_row >= first && shown_row <= last) repaint_all();
    if (first == 0)
      removed_ += count;
    else
      repaint_all();
    if (bottom_rows_ > first) bottom_rows_ = std::max(first, bottom_rows_ - count);
    if (anchor_ >= first && anchor_ <= last) anchor_ = -1;
    else if (anchor_ > last) anchor_ -= count;
  }
  bottom_top_ = -1;
  schedule_frame();
  QAbstractItemView::rowsAboutToBeRemoved(parent, first, last);
}

void ScrollbackView::dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                                 const QList<int>& roles) {
  check_size();
  if (top_left.isValid() && bottom_right.isValid() && top_left.parent() == rootIndex())
    for (int r = top_left.row(); r <= bottom_right.row() && r < int(heights_.size()); ++r)
      heights_[std::size_t(r)] = -1;
  bottom_top_ = -1;
  repaint_all();
  schedule_frame();
  QAbstractItemView::dataChanged(top_left, bottom_right, roles);
}

void ScrollbackView::updateGeometries() {
  sync_scroll_bar();
  QAbstractItemView::updateGeometries();
}

void ScrollbackView::sync_scroll_bar(bool paced) {
  if (!on_screen()) {
    frame_due_ = true;
    return;
  }
  // Paced when the thumb stays where it stands: on the same top row, or at
  // the bottom while lines arrive.
  QScrollBar* bar = verticalScrollBar();
  const bool thumb_stays = (at_bottom_ && bar->value() == bar->maximum()) ||
                           (!at_bottom_ && rows() > 0 && bar->value() == top());
  if (paced && thumb_stays && last_bar_.elapsed() < scroll_bar_ms) {
    frame_due_ = true;
    if (!bar_catch_up_.isActive()) bar_catch_up_.start(int(scroll_bar_ms - last_bar_.elapsed()), this);
    return;
  }
  last_bar_.restart();
  const int n = rows();
  const int max = n == 0 ? 0 : bottom_top(n);
  const int t = n == 0 ? 0 : top();
  int page = 0;
  for (int row = t, y = 0; row < n; ++row) {
    y += row_height(row);
    if (y > viewport()->height()) break;
    ++page;
  }
  syncing_ = true;
  static_cast<ScrollbackBar*>(bar)->set(max, std::max(1, page), t);
  syncing_ = false;
}

void ScrollbackView::scrollContentsBy(int, int) {
  if (syncing_) return;
  // The person moved the scroll bar, the wheel or the keys.
  const int value = verticalScrollBar()->value();
  if (value >= verticalScrollBar()->maximum()) {
    at_bottom_ = true;
    bottom_rows_ = rows();
  } else {
    at_bottom_ = false;
    top_ = value;
  }
  set_held(!at_bottom_);
  refresh_screen();
}

void ScrollbackView::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected) {
  // The rows repainted for the selection are found where the rows stand.
  refresh_screen();
  QAbstractItemView::selectionChanged(selected, deselected);
}

void ScrollbackView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The selection model moves the current row off lines trimmed from the
  // front: the toolkit would scroll to it, to the oldest line, and measure
  // every line between to repaint the one leaving. The next frame repaints
  // what changed.
  if (removing_) {
    schedule_frame();
    return;
  }
  refresh_screen();
  QAbstractItemView::currentChanged(current, previous);
}

void ScrollbackView::setModel(QAbstractItemModel* model) {
  QAbstractItemView::setModel(model);
  if (model)
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { removing_ = false; });
}

int ScrollbackView::shown_top() const {
  const long long row = shown_top_ - removed_;
  return shown_ && row >= 0 && row < rows() ? int(row) : top();
}

void ScrollbackView::refresh_screen() {
  if (!shown_ || !on_screen()) return;  // all of it is painted anyway
  const int n = rows(), h = viewport()->height(), w = viewport()->width();
  const long long from = shown_top_ - removed_;
  const int to = top();
  if (from < 0 || from >= n) {
    repaint_all();  // the rows shown are gone
    return;
  }
  // How far the rows move: up by the rows that leave the top, down by the
  // rows that come back in.
  int dy = 0;
  for (int row = int(from); row < to && -dy < h; ++row) dy -= row_height(row);
  for (int row = to; row < int(from) && dy < h; ++row) dy += row_height(row);
  if (std::abs(dy) >= h) {
    repaint_all();
    return;
  }
  if (dy != 0) viewport()->scroll(0, dy);
  QRegion exposed;
  if (dy > 0) exposed += QRect(0, 0, w, dy);
  // Below the last row that was right: new rows, or the rest of a row that
  // was cut at the bottom edge.
  const int right_to = std::min(shown_bottom_ + dy, h);
  if (right_to < h) exposed += QRect(0, right_to, w, h - right_to);
  if (!exposed.isEmpty()) viewport()->update(exposed);
  shown_top_ = to + removed_;
  shown_bottom_ = right_to;
}

bool ScrollbackView::on_screen() const {
  const QWidget* w = window();
  return isVisible() && !(w && w->isMinimized()) && !covered_windows::covered(this);
}

void ScrollbackView::uncovered() {
  repaint_all();
  if (frame_due_) schedule_frame();
}

void ScrollbackView::schedule_frame() {
  if (!on_screen()) {
    frame_due_ = true;
    return;
  }
  const QWidget* w = window();
  frame_clock::request(this, w && w->isActiveWindow() ? 0 : background_frame_ms);
}

void ScrollbackView::frame() {
  frame_due_ = false;
  sync_scroll_bar(true);
  refresh_screen();
}

void ScrollbackView::timerEvent(QTimerEvent* e) {
  if (e->timerId() != bar_catch_up_.timerId()) {
    QAbstractItemView::timerEvent(e);
    return;
  }
  bar_catch_up_.stop();
  schedule_frame();
}

void ScrollbackView::showEvent(QShowEvent* e) {
  QAbstractItemView::showEvent(e);
  covered_windows::follow(this);
  // Shown again: painted whole, from the rows as they stand.
  repaint_all();
  if (frame_due_) schedule_frame();
}

void ScrollbackView::changeEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
      forget_heights();
      schedule_frame();
      break;
    case QEvent::WindowStateChange:
      repaint_all();
      if (frame_due_) schedule_frame();
      break;
    case QEvent::ActivationChange:
      // Lines waiting for a background window's slower frame come at once
      // when it becomes the one the person works in.
      schedule_frame();
      break;
    default:
      break;
  }
  QAbstractItemView::changeEvent(e);
}

void ScrollbackView::paintEvent(QPaintEvent* e) {
  if (!model()) return;
  // A window shown again after lines arrived: its scroll bar catches up.
  if (frame_due_ && !bar_catch_up_.isActive()) schedule_frame();
  QPainter painter(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QModelIndex current = currentIndex();
  const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
  const QStyle::State state = option.state;
  const bool enabled = (state & QStyle::State_Enabled) != 0;
  const QItemSelectionModel* selections = selectionModel();
  const int n = rows(), width = row_width(), bottom = viewport()->height();
  // What was moved on the screen since the rows changed is painted as it
  // was moved; the screen catches up with the rows at the next frame.
  const int first = shown_top();
  int y = 0;
  for (int row = first; row < n && y < bottom; ++row) {
    const QRect rect(0, y, width, row_height(row));
    y += rect.height();
    if (!rect.intersects(e->rect())) continue;
    const QModelIndex index = index_of(row);
    option.rect = rect;
    option.state = state;
    if (selections && selections->isSelected(index)) option.state |= QStyle::State_Selected;
    if (enabled) {
      const bool item_enabled = (model()->flags(index) & Qt::ItemIsEnabled) != 0;
      if (!item_enabled) option.state &= ~QStyle::State_Enabled;
      option.palette.setCurrentColorGroup(item_enabled ? QPalette::Normal : QPalette::Disabled);
    }
    if (focus && current == index) {
      option.state |= QStyle::State_HasFocus;
      if (this->state() == EditingState) option.state |= QStyle::State_Editing;
    }
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
  shown_ = true;
  shown_top_ = first + removed_;
  shown_bottom_ = std::min(y, bottom);
}

void ScrollbackView::keyPressEvent(QKeyEvent* e) {
  // The window procedure puts the selected lines on the clipboard; the
  // toolkit's copy would replace them with the current line alone.
  if (e->matches(QKeySequence::Copy)) {
    e->ignore();
    return;
  }
  if (typing_target_ && is_typing(e)) {
    typing_target_->setFocus(Qt::OtherFocusReason);
    QApplication::sendEvent(typing_target_, e);
    return;
  }
  QAbstractItemView::keyPressEvent(e);
}

void ScrollbackView::mousePressEvent(QMouseEvent* e) {
  refresh_screen();  // the row under the pointer is the row shown there
  pressed_at_ = e->position().toPoint();
  pressed_link_ = e->button() == Qt::LeftButton ? link_at(pressed_at_) : QString();
  in_press_ = true;
  QAbstractItemView::mousePressEvent(e);
  in_press_ = false;
}

void ScrollbackView::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() == Qt::NoButton) {
    // Only the pointer's shape follows a move without a button.
    const bool over = !link_at(e->position().toPoint()).isEmpty();
    if (over != over_link_) {
      over_link_ = over;
      if (over)
        viewport()->setCursor(Qt::PointingHandCursor);
      else
        viewport()->unsetCursor();
    }
    return;
  }
  in_move_ = true;
  QAbstractItemView::mouseMoveEvent(e);
  in_move_ = false;
}

void ScrollbackView::mouseReleaseEvent(QMouseEvent* e) {
  QAbstractItemView::mouseReleaseEvent(e);
  // A click, not the end of a drag that selected lines, opens the link.
  const QString link = std::exchange(pressed_link_, QString());
  const QPoint at = e->position().toPoint();
  if (e->button() != Qt::LeftButton || link.isEmpty()) return;
  if ((at - pressed_at_).manhattanLength() >= QApplication::startDragDistance()) return;
  if (link_at(at) == link) open_link(link);
}

bool ScrollbackView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QString link = link_at(help->pos());
    if (!link.isEmpty()) {
      // The whole address a click opens, before anyone clicks it.
      const std::optional<QUrl> url = openable_url(link);
      QToolTip::showText(help->globalPos(), url ? url->toString() : link, viewport());
      return true;
    }
  }
  return QAbstractItemView::viewportEvent(e);
}

QString ScrollbackView::link_at(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  auto* delegate = dynamic_cast<ColourDelegate*>(itemDelegateForIndex(index));
  if (!index.isValid() || !delegate) return {};
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  if (selectionModel() && selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
  return delegate->link_at(option, index, point);
}
