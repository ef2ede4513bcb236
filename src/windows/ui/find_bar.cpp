#include "windows/ui/find_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <climits>

#include "windows/ui/colour_delegate.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/scrollback_view.h"

namespace {

enum class FindKey { none, open, next, previous, close };

FindKey find_key(const QKeyEvent* e, bool in_bar) {
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  if (e->key() == Qt::Key_F && mods == Qt::ControlModifier) return FindKey::open;
  if (e->key() == Qt::Key_F3) return mods & Qt::ShiftModifier ? FindKey::previous : FindKey::next;
  if (!in_bar) return FindKey::none;
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
    return mods & Qt::ShiftModifier ? FindKey::previous : FindKey::next;
  if (e->key() == Qt::Key_Escape) return FindKey::close;
  return FindKey::none;
}

}  // namespace

FindBar::FindBar(ScrollbackView* view, QWidget* input, QWidget* parent)
    : QWidget(parent), view_(view), input_(input) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  pattern_ = new QLineEdit(this);
  pattern_->setPlaceholderText(tr("Find in this window"));
  pattern_->setAccessibleName(tr("Find in this window"));
  pattern_->setClearButtonEnabled(true);
  auto* back = new QPushButton(tr("Next"), this);
  back->setToolTip(tr("The next match further back (Enter, F3)"));
  auto* forward = new QPushButton(tr("Previous"), this);
  forward->setToolTip(tr("The match after this one, towards the newest line (Shift+Enter, Shift+F3)"));
  for (QPushButton* b : {back, forward}) {
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
  }
  // No mnemonics: the general window's menu bar has its own Alt keys.
  match_case_ = new QCheckBox(tr("Match case"), this);
  status_ = new QLabel(this);
  QPalette red = status_->palette();
  red.setColor(QPalette::WindowText, QColor(190, 0, 0));
  status_->setPalette(red);
  // Room for the words kept, so that the bar does not shift when they come.
  status_->setMinimumWidth(status_->fontMetrics().horizontalAdvance(tr("Not found")) + 4);
  auto* close = new QToolButton(this);
  close->setText(QStringLiteral("\u2715"));
  close->setToolTip(tr("Close the find bar (Escape)"));
  close->setAccessibleName(tr("Close the find bar"));
  close->setAutoRaise(true);
  row->addWidget(pattern_, 1);
  row->addWidget(back);
  row->addWidget(forward);
  row->addWidget(match_case_);
  row->addWidget(status_);
  row->addStretch();
  row->addWidget(close);
  pattern_->installEventFilter(this);
  connect(pattern_, &QLineEdit::textChanged, this, [this] { text_changed(); });
  connect(match_case_, &QCheckBox::toggled, this, [this] { text_changed(); });
  connect(back, &QPushButton::clicked, this, [this] { find_next(true); });
  connect(forward, &QPushButton::clicked, this, [this] { find_next(false); });
  connect(close, &QToolButton::clicked, this, [this] { close_bar(); });
  if (view_) {
    // Ctrl+F and F3 reach the bar from wherever the window has the keyboard.
    view_->installEventFilter(this);
    if (input_) input_->installEventFilter(this);
    QAbstractItemModel* lines = view_->model();
    // Lines trimmed from the top move the current match up, or take it.
    connect(lines, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
              if (row_ < first) return;
              if (row_ <= last) {
                row_ = start_ = -1;
              } else {
                row_ -= last - first + 1;
              }
              show_current();
            });
    connect(lines, &QAbstractItemModel::modelReset, this, [this] {
      row_ = start_ = -1;
      show_current();
    });
  }
  hide();
}

ColourDelegate* FindBar::delegate() const {
  return view_ ? dynamic_cast<ColourDelegate*>(view_->itemDelegate()) : nullptr;
}

void FindBar::open() {
  const bool was_hidden = isHidden();
  show();
  if (was_hidden) emit shown_changed();
  pattern_->setFocus(Qt::ShortcutFocusReason);
  pattern_->selectAll();
  // Opened again on the same text: found again from where it stood (the
  // lines may have moved on) and marked again.
  if (was_hidden && !pattern_->text().isEmpty()) text_changed();
}

void FindBar::close_bar() {
  if (ColourDelegate* d = delegate()) d->set_matches({});
  if (view_) view_->viewport()->update();
  const bool was_shown = !isHidden();
  hide();
  if (was_shown) emit shown_changed();
  if (input_) input_->setFocus(Qt::OtherFocusReason);
}

bool FindBar::not_found() const { return !status_->text().isEmpty(); }

void FindBar::set_not_found(bool none) { status_->setText(none ? tr("Not found") : QString()); }

void FindBar::search(int row, int start, bool back, bool include) {
  const QString wanted = pattern_->text();
  const Qt::CaseSensitivity cs = match_case_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
  QAbstractItemModel* lines = view_ ? view_->model() : nullptr;
  const int n = lines ? lines->rowCount() : 0;
  row_ = start_ = -1;
  if (wanted.isEmpty() || n == 0) {
    set_not_found(!wanted.isEmpty());
    show_current();
    return;
  }
  row = std::clamp(row, 0, n - 1);
  // The match nearest (row, start) in the direction asked: first in the
  // row itself, then the other rows in turn, and at last, wrapped round,
  // the rest of the row searched from. Matches inside a timestamp count
  // for nothing.
  int stamp = 0;
  QString text = shown_text(lines->index(row, 0), &stamp);
  const qsizetype from = back ? (include ? start : start - 1) : std::max(include ? start : start + 1, stamp);
  auto last_in = [&](const QString& t, qsizetype up_to) -> qsizetype {
    up_to = std::min<qsizetype>(up_to, t.size() - 1);
    if (up_to < 0) return -1;
    const qsizetype at = t.lastIndexOf(wanted, up_to, cs);
    return at >= stamp ? at : -1;
  };
  qsizetype at = back ? last_in(text, from) : text.indexOf(wanted, from, cs);
  int r = row;
  for (int step = 1; at < 0 && step < n; ++step) {
    r = back ? (row - step + n) % n : (row + step) % n;
    text = shown_text(lines->index(r, 0), &stamp);
    at = back ? last_in(text, text.size()) : text.indexOf(wanted, stamp, cs);
  }
  if (at < 0) {
    r = row;
    text = shown_text(lines->index(r, 0), &stamp);
    at = back ? last_in(text, text.size()) : text.indexOf(wanted, stamp, cs);
    // Only what the first look at the row passed over is new.
    if (back ? at <= from : at >= from) at = -1;
  }
  if (at >= 0) {
    row_ = r;
    start_ = int(at);
  }
  set_not_found(row_ < 0);
  show_current();
}

void FindBar::text_changed() {
  // Typing more keeps the match it stands on when that still matches;
  // otherwise the newest match, looking back from it.
  const int n = view_ && view_->model() ? view_->model()->rowCount() : 0;
  if (row_ >= 0)
    search(row_, start_, true, true);
  else
    search(n - 1, INT_MAX / 2, true, true);
}

void FindBar::find_next(bool back) {
  if (isHidden()) open();
  if (pattern_->text().isEmpty()) return;
  if (row_ < 0) {
    text_changed();
    return;
  }
  search(row_, start_, back, false);
}

void FindBar::show_current() {
  ColourDelegate* d = delegate();
  if (!d || !view_) return;
  ColourDelegate::Matches m;
  if (!isHidden()) {
    m.text = pattern_->text();
    m.cs = match_case_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    m.row = row_;
    m.start = start_;
  }
  d->set_matches(m);
  view_->viewport()->update();
  if (row_ < 0 || isHidden()) return;
  // Into view, unless the whole row is on the screen already.
  const QModelIndex index = view_->model()->index(row_, 0);
  const int top = view_->top_row();
  const QModelIndex bottom = view_->indexAt(QPoint(1, view_->viewport()->height() - 1));
  const bool shown = row_ >= top && (!bottom.isValid() || row_ <= bottom.row()) &&
                     view_->visualRect(index).bottom() < view_->viewport()->height();
  if (!shown) view_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

bool FindBar::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, e);
  const bool in_bar = watched == pattern_;
  switch (find_key(static_cast<QKeyEvent*>(e), in_bar)) {
    case FindKey::open:
      open();
      return true;
    case FindKey::next:
      find_next(true);
      return true;
    case FindKey::previous:
      find_next(false);
      return true;
    case FindKey::close:
      close_bar();
      return true;
    case FindKey::none:
      break;
  }
  return QWidget::eventFilter(watched, e);
}

void FindBar::keyPressEvent(QKeyEvent* e) {
  // Keys the buttons and the check box leave: Escape, F3, Ctrl+F.
  switch (find_key(e, true)) {
    case FindKey::close:
      close_bar();
      return;
    case FindKey::open:
      open();
      return;
    case FindKey::next:
    case FindKey::previous:
      if (e->key() == Qt::Key_F3) {
        find_next(!(e->modifiers() & Qt::ShiftModifier));
        return;
      }
      break;
    case FindKey::none:
      break;
  }
  QWidget::keyPressEvent(e);
}

FindBar* find_bar_of(WindowId window) {
  ChatWindow* chat = ChatWindow::of(window);
  return chat ? chat->find_bar() : nullptr;
}
