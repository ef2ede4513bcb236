#include "windows/ui/input_spelling.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "windows/ui/colour_delegate.h"
#include "windows/ui/links.h"
#include "windows/ui/spell_checker.h"

namespace {

bool inside_link(const QList<LinkSpan>& links, int at) {
  for (const LinkSpan& l : links)
    if (at >= l.start && at < l.start + l.length) return true;
  return false;
}

// The x of each character edge of the line as the line edit lays it out.
void lay_out_like(QTextLayout& layout, const QLineEdit& edit) {
  layout.setText(edit.displayText());
  layout.setFont(edit.font());
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(1e6);
  layout.endLayout();
}

QString with_keys(const QString& text, QKeySequence::StandardKey key) {
  const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
  return keys.isEmpty() ? text : text + u'\t' + keys;
}

// The line's usual edit actions. Paste is the window's own: it asks
// before it sends several lines, where the line edit's would join them.
void add_edit_actions(QMenu* menu, QLineEdit* edit, const std::function<void()>& paste) {
  const bool writable = !edit->isReadOnly();
  const bool selected = edit->hasSelectedText();
  auto add = [&](const QString& text, bool enabled, auto&& act) {
    QAction* a = menu->addAction(text);
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, edit, act);
  };
  add(with_keys(QLineEdit::tr("&Undo"), QKeySequence::Undo), writable && edit->isUndoAvailable(),
      [edit] { edit->undo(); });
  add(with_keys(QLineEdit::tr("&Redo"), QKeySequence::Redo), writable && edit->isRedoAvailable(),
      [edit] { edit->redo(); });
  menu->addSeparator();
  add(with_keys(QLineEdit::tr("Cu&t"), QKeySequence::Cut), writable && selected, [edit] { edit->cut(); });
  add(with_keys(QLineEdit::tr("&Copy"), QKeySequence::Copy), selected, [edit] { edit->copy(); });
  const bool clip = QGuiApplication::clipboard() && !QGuiApplication::clipboard()->text().isEmpty();
  add(with_keys(QLineEdit::tr("&Paste"), QKeySequence::Paste), writable && clip, [edit, paste] {
    if (paste)
      paste();
    else
      edit->paste();
  });
  add(QLineEdit::tr("Delete"), writable && selected, [edit] { edit->del(); });
  menu->addSeparator();
  add(with_keys(QLineEdit::tr("Select All"), QKeySequence::SelectAll), !edit->text().isEmpty(),
      [edit] { edit->selectAll(); });
}

}  // namespace

QList<WordSpan> words_to_check(const QString& line) {
  QList<WordSpan> words;
  const QList<LinkSpan> links = find_links(line);
  const int n = int(line.size());
  int at = 0;
  // A command's word is no English.
  if (line.startsWith(u'/'))
    while (at < n && !line[at].isSpace()) ++at;
  while (at < n) {
    if (!line[at].isLetter()) {
      ++at;
      continue;
    }
    int end = at;
    while (end < n && (line[end].isLetter() || line[end].isMark() ||
                       ((line[end] == u'\'' || line[end] == u'\u2019') && end + 1 < n &&
                        line[end + 1].isLetter())))
      ++end;
    // Glued to a digit, an underscore or a name's mark: a name, not a word.
    const QChar before = at > 0 ? line[at - 1] : QChar(u' ');
    const QChar after = end < n ? line[end] : QChar(u' ');
    const bool glued = before.isDigit() || after.isDigit() || before == u'_' || after == u'_' ||
                       before == u'#' || before == u'&' || before == u'@' || before == u'/' ||
                       before == u'\\' || after == u'/' || after == u'@';
    bool inner_capital = false;
    for (int i = at + 1; i < end; ++i) inner_capital = inner_capital || line[i].isUpper();
    if (!glued && !inner_capital && end - at > 1 && !inside_link(links, at))
      words.append(WordSpan{at, end - at});
    at = end;
  }
  return words;
}

InputSpelling::InputSpelling(QLineEdit* edit, Hooks hooks)
    : QObject(edit), edit_(edit), hooks_(std::move(hooks)) {
  edit->installEventFilter(this);
  connect(edit, &QLineEdit::textChanged, this, [this] { recheck(); });
  connect(edit, &QLineEdit::cursorPositionChanged, this, [this] { recheck(); });
}

void InputSpelling::recheck() {
  QList<WordSpan> marked;
  // The dictionary (megabytes) is loaded when there is something to check;
  // a pasted paragraph longer than anyone types is left as it is, so that
  // each paint does not lay the whole of it out again.
  constexpr qsizetype longest_checked = 2000;
  const qsizetype length = edit_ ? edit_->text().size() : 0;
  SpellChecker* checker = length > 0 && length <= longest_checked ? SpellChecker::current() : nullptr;
  if (checker) {
    const QString text = edit_->text();
    const int cursor = edit_->cursorPosition();
    for (const WordSpan& w : words_to_check(text)) {
      // The word being typed is not finished yet.
      if (w.start + w.length == cursor && edit_->hasFocus()) continue;
      const QString word = text.mid(w.start, w.length);
      if (hooks_.is_name && hooks_.is_name(word)) continue;
      if (checker->misspelt(word)) marked.append(w);
    }
  }
  if (marked == misspelt_) return;
  misspelt_ = marked;
  if (edit_) edit_->update();
}

void InputSpelling::paint_marks() {
  if (misspelt_.isEmpty() || !edit_) return;
  const QLineEdit& edit = *edit_;
  // The line edit draws its text scrolled; the cursor's rectangle says
  // where the cursor's character edge is, so every other edge is found
  // from it. (Its rectangle starts 5 pixels before the edge.)
  const QRect cursor = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
  QTextLayout layout;
  lay_out_like(layout, edit);
  const QTextLine line = layout.lineAt(0);
  if (!line.isValid()) return;
  const qreal origin = cursor.x() + 5 - line.cursorToX(edit.cursorPosition());
  const QFontMetricsF metrics(edit.font());
  const qreal y = cursor.top() + metrics.ascent() + 2;
  QPainter painter(edit_);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(edit.rect().adjusted(2, 0, -2, 0));
  // Red that stands out on the line's background, light or dark.
  painter.setPen(QPen(highlight_colour(edit.palette().color(QPalette::Base)), 1));
  const qreal step = 2;
  for (const WordSpan& w : misspelt_) {
    const qreal from = origin + line.cursorToX(w.start);
    const qreal to = origin + line.cursorToX(w.start + w.length);
    QPainterPath wave(QPointF(from, y));
    bool up = true;
    for (qreal x = from + step; x <= to; x += step, up = !up) wave.lineTo(x, up ? y - step + 0.5 : y);
    painter.drawPath(wave);
  }
}

int InputSpelling::character_at(const QPoint& at) const {
  if (!edit_) return -1;
  const QRect cursor = edit_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  QTextLayout layout;
  lay_out_like(layout, *edit_);
  const QTextLine line = layout.lineAt(0);
  if (!line.isValid()) return -1;
  const qreal origin = cursor.x() + 5 - line.cursorToX(edit_->cursorPosition());
  const qreal x = at.x() - origin;
  if (x < 0 || x >= line.naturalTextWidth()) return -1;
  return line.xToCursor(x, QTextLine::CursorOnCharacter);
}

QMenu* InputSpelling::menu_at(const QPoint& at) {
  auto* menu = new QMenu(edit_);
  add_edit_actions(menu, edit_, hooks_.paste);
  const int c = character_at(at);
  SpellChecker* checker = SpellChecker::current();
  for (const WordSpan& w : misspelt_) {
    if (c < w.start || c >= w.start + w.length || !checker) continue;
    const QString word = edit_->text().mid(w.start, w.length);
    QList<QAction*> offered;
    for (const QString& s : checker->suggestions(word)) {
      auto* a = new QAction(s, menu);
      QFont bold = a->font();
      bold.setBold(true);
      a->setFont(bold);
      connect(a, &QAction::triggered, this, [this, w, word, s] {
        // Only while the word is still where it was.
        if (!edit_ || edit_->text().mid(w.start, w.length) != word) return;
        edit_->setSelection(w.start, w.length);
        edit_->insert(s);  // one step of the line's undo
      });
      offered << a;
    }
    if (offered.isEmpty()) {
      auto* none = new QAction(tr("(no suggestions)"), menu);
      none->setEnabled(false);
      offered << none;
    }
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    menu->insertActions(first, offered);
    menu->insertSeparator(first);
    break;
  }
  return menu;
}

bool InputSpelling::eventFilter(QObject* watched, QEvent* e) {
  if (watched != edit_) return QObject::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::Paint:
      if (painting_) break;
      // The line edit paints itself first, the marks go over it.
      painting_ = true;
      static_cast<QObject*>(edit_.data())->event(e);
      painting_ = false;
      paint_marks();
      return true;
    case QEvent::FocusOut:
    case QEvent::FocusIn:
      recheck();
      break;
    case QEvent::MouseButtonPress:
      // With spelling on, a right click in the line opens the line's own
      // menu (the context menu event that follows it), not the window's.
      if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton && SpellChecker::current())
        return true;
      break;
    case QEvent::ContextMenu: {
      if (!SpellChecker::current()) break;
      auto* c = static_cast<QContextMenuEvent*>(e);
      QMenu* menu = menu_at(c->pos());
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(c->globalPos());
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, e);
}
