#include "windows/ui/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <vector>

#include "common/text.h"
#include "config/settings.h"
#include "windows/registry.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/colour_delegate.h"
#include "windows/ui/line_model.h"

namespace accessibility {

Speak speak_setting(std::string_view value) {
  if (text::iequals(value, "all")) return Speak::all;
  if (text::iequals(value, "none")) return Speak::none;
  return Speak::mentions;
}

namespace {

void (*event_watcher)(QAccessibleEvent*) = nullptr;

// A row as shown, without the blanks the wrapping leaves at its end.
QString shown_text(const QAbstractItemModel* model, int row) {
  QString text = model->data(model->index(row, 0), Qt::DisplayRole).toString();
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  text.truncate(end);
  return text;
}

// Held lines beyond this are only counted.
constexpr std::size_t held_cap = 64;

// Whether an assistive technology listens, as the platform (or a test)
// last told the toolkit.
class Listening : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override { active_ = active; }
  bool now() const { return active_ || QAccessible::isActive(); }

 private:
  bool active_ = false;
};
Listening& listening() {
  static Listening observer;
  return observer;
}

// Follows one scrollback for the screen reader: counts the changes of its
// lines (so the text is built again only when they changed) and speaks new
// lines, a few a second and then a count.
class LineFollower : public QObject {
 public:
  LineFollower(QAbstractItemView* view, std::function<About()> about)
      : QObject(view), view_(view), about_(std::move(about)) {
    setObjectName(QStringLiteral("accessibility-line-follower"));
    window_.setSingleShot(true);
    window_.setInterval(1000);
    connect(&window_, &QTimer::timeout, this, [this] { window_ended(); });
    if (QAbstractItemModel* model = view->model()) watch(model);
    // Moving through the lines with the arrows moves the reading point.
    if (QItemSelectionModel* chosen = view->selectionModel())
      connect(chosen, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
        if (!listening().now() || !now.isValid()) return;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view_);
        if (QAccessibleTextInterface* t = iface ? iface->textInterface() : nullptr) {
          QAccessibleTextCursorEvent moved(view_, t->cursorPosition());
          QAccessible::updateAccessibility(&moved);
        }
      });
  }

  std::uint64_t generation() const { return generation_; }
  About about() const { return about_ ? about_() : About{}; }

 private:
  void watch(QAbstractItemModel* model) {
    auto changed = [this] { ++generation_; };
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
              ++generation_;
              if (listening().now()) lines_arrived(first, last);
            });
  }

  void lines_arrived(int first, int last) {
    const Speak speak = speak_setting(settings_file()->text("speak_lines"));
    if (speak == Speak::none) return;
    const About subject = about();
    const QAbstractItemModel* model = view_->model();
    for (int row = first; row <= last; ++row) {
      const QModelIndex at = model->index(row, 0);
      const QByteArray speaker = model->data(at, speaker_role).toByteArray();
      if (!speaker.isEmpty() && speaker.compare(subject.own_nick, Qt::CaseInsensitive) == 0) continue;
      const bool for_person = subject.is_private || model->data(at, emphasis_role).toBool();
      if (speak == Speak::mentions && !for_person) continue;
      say(shown_text(model, row));
    }
  }

  void say(QString line) {
    if (spoken_ < spoken_per_second) {
      ++spoken_;
      if (!window_.isActive()) window_.start();
      announce(line);
      return;
    }
    if (held_.size() < held_cap) held_.push_back(std::move(line));
    ++held_count_;
  }

  // A second has passed since the first of the lines spoken lately: what
  // waited is spoken, or counted when it is more than a second's share.
  void window_ended() {
    spoken_ = 0;
    if (held_count_ == 0) return;
    if (held_count_ <= std::size_t(spoken_per_second)) {
      std::deque<QString> lines;
      lines.swap(held_);
      held_count_ = 0;
      for (QString& line : lines) say(std::move(line));
      return;
    }
    const QString where = about().label;
    QString count = QStringLiteral("%1 more lines").arg(held_count_);
    if (!where.isEmpty()) count += QStringLiteral(" in ") + where;
    held_.clear();
    held_count_ = 0;
    ++spoken_;
    window_.start();
    announce(count);
  }

  // Said as text inserted at the end of the scrollback's text, which is
  // what screen readers speak of a log that grows.
  void announce(const QString& text) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view_);
    QAccessibleTextInterface* t = iface ? iface->textInterface() : nullptr;
    const int end = t ? t->characterCount() : 0;
    QAccessibleTextInsertEvent event(view_, std::max(0, end - int(text.size())), text);
    if (event_watcher) event_watcher(&event);
    QAccessible::updateAccessibility(&event);
  }

  QAbstractItemView* view_;
  std::function<About()> about_;
  std::uint64_t generation_ = 1;
  QTimer window_;
  int spoken_ = 0;
  std::deque<QString> held_;
  std::size_t held_count_ = 0;
};

LineFollower* follower_of(const QAbstractItemView* view) {
  return view->findChild<LineFollower*>(QStringLiteral("accessibility-line-follower"),
                                        Qt::FindDirectChildrenOnly);
}

// A scrollback as a read-only text: its lines as shown, one a line, so a
// screen reader moves through it by line, word or character.
class ScrollbackText : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ScrollbackText(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::Terminal) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.focusable = true;
    return s;
  }

  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  // The reading point: the start of the line the arrows moved to, else
  // where the reader put it.
  int cursorPosition() const override {
    const QModelIndex current = view()->currentIndex();
    if (current.isValid()) {
      whole();
      if (std::size_t(current.row()) < starts_.size()) return starts_[std::size_t(current.row())];
    }
    return std::clamp(cursor_, 0, characterCount());
  }
  void setCursorPosition(int position) override {
    cursor_ = std::clamp(position, 0, characterCount());
    view()->setCurrentIndex(QModelIndex());
    scroll_to_row(row_of(cursor_));
    QAccessibleTextCursorEvent moved(object(), cursor_);
    QAccessible::updateAccessibility(&moved);
  }
  QString text(int start, int end) const override {
    const QString& all = whole();
    start = std::clamp(start, 0, int(all.size()));
    end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
    return all.mid(start, end - start);
  }
  int characterCount() const override { return int(whole().size()); }
  QRect characterRect(int offset) const override {
    const QModelIndex at = index_of(row_of(offset));
    if (!at.isValid()) return {};
    const QRect row = view()->visualRect(at);
    const QPoint origin = view()->viewport()->mapToGlobal(row.topLeft());
    return QRect(origin, QSize(std::max(1, row.width() / std::max(1, line_length(at.row()))),
                               row.height()));
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(point));
    if (!at.isValid()) return -1;
    whole();
    return starts_[std::size_t(at.row())];
  }
  void scrollToSubstring(int start, int) override { scroll_to_row(row_of(start)); }
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }
  QModelIndex index_of(int row) const {
    const QAbstractItemModel* model = view()->model();
    return model && row >= 0 ? model->index(row, 0) : QModelIndex();
  }
  int line_length(int row) const {
    whole();
    if (row < 0 || std::size_t(row) >= starts_.size()) return 0;
    const int next = std::size_t(row) + 1 < starts_.size() ? starts_[std::size_t(row) + 1] - 1
                                                           : int(text_.size());
    return next - starts_[std::size_t(row)];
  }
  int row_of(int offset) const {
    whole();
    if (starts_.empty()) return -1;
    auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return int(after - starts_.begin()) - 1;
  }
  void scroll_to_row(int row) {
    const QModelIndex at = index_of(row);
    if (at.isValid()) view()->scrollTo(at);
  }
  // The lines joined by line feeds, made again only when they changed.
  const QString& whole() const {
    const LineFollower* follower = follower_of(view());
    const QAbstractItemModel* model = view()->model();
    const int rows = model ? model->rowCount() : 0;
    const std::uint64_t now = follower ? follower->generation() : 0;
    if (follower && now == built_ && rows == built_rows_) return text_;
    built_ = now;
    built_rows_ = rows;
    text_.clear();
    starts_.assign(std::size_t(rows), 0);
    for (int row = 0; row < rows; ++row) {
      if (row > 0) text_ += QLatin1Char('\n');
      starts_[std::size_t(row)] = int(text_.size());
      text_ += shown_text(model, row);
    }
    return text_;
  }

  int cursor_ = 0;
  mutable QString text_;
  mutable std::vector<int> starts_;
  mutable std::uint64_t built_ = 0;
  mutable int built_rows_ = -1;
};

// Windows a person works in (chat and general windows, the program's own
// window classes) are frames; the rest of its top-level windows ask
// something and are dialogs. Asked each time: a window may be told what
// it is after it was first shown.
class TopLevelWindow : public QAccessibleWidget {
 public:
  explicit TopLevelWindow(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
  QAccessible::Role role() const override {
    const QWidget* w = widget();
    const bool frame = qobject_cast<const ChatWindow*>(w) ||
                       QLatin1String(w->metaObject()->className()) != QLatin1String("QWidget");
    return frame ? QAccessible::Window : QAccessible::Dialog;
  }
  // The title's unread marker, said in words.
  QString text(QAccessible::Text which) const override {
    QString said = QAccessibleWidget::text(which);
    const QLatin1String marker(unseen_marker);
    if (which == QAccessible::Name && said.startsWith(marker))
      said = said.mid(marker.size()) + QStringLiteral(", new lines");
    return said;
  }
};

QAccessibleInterface* make_interface(const QString& class_name, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (class_name == QLatin1String("ScrollbackView"))
    return new ScrollbackText(static_cast<QAbstractItemView*>(widget));
  // Chat and general windows by their class, other top-level windows as
  // the plain widgets they are; a page of the one window is neither.
  if ((class_name == QLatin1String("ChatWindow") || class_name == QLatin1String("QWidget")) &&
      widget->isWindow())
    return new TopLevelWindow(widget);
  return nullptr;
}

// Names a chat window's parts after what it talks with, again whenever
// its title changes.
class NameFollower : public QObject {
 public:
  NameFollower(QWidget* window, QAbstractItemView* scrollback, QWidget* input)
      : QObject(window), scrollback_(scrollback), input_(input) {
    window->installEventFilter(this);
  }
  void rename() {
    const LineFollower* follower = scrollback_ ? follower_of(scrollback_) : nullptr;
    const QString label = follower ? follower->about().label : QString();
    if (scrollback_) scrollback_->setAccessibleName(label + QStringLiteral(" messages"));
    if (input_) input_->setAccessibleName(QStringLiteral("Message to ") + label);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::WindowTitleChange) rename();
    return QObject::eventFilter(watched, e);
  }

 private:
  QPointer<QAbstractItemView> scrollback_;
  QPointer<QWidget> input_;
};

}  // namespace

void watch_spoken_lines(void (*watcher)(QAccessibleEvent*)) { event_watcher = watcher; }

void install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(make_interface);
  QAccessible::installActivationObserver(&listening());
}

void follow_chat_window(QWidget* window, QAbstractItemView* scrollback, QWidget* input,
                        std::function<About()> about) {
  if (!window || !scrollback) return;
  if (!follower_of(scrollback)) new LineFollower(scrollback, std::move(about));
  auto* names = new NameFollower(window, scrollback, input);
  names->rename();
}

}  // namespace accessibility
