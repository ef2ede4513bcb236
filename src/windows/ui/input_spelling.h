#pragma once
// Spelling in a chat window's input line: misspelt words get a wavy
// underline in the background's highlight red as the person types (not
// the word still being typed at the cursor), and a right click on one
// offers the dictionary's suggestions above the usual edit actions. The
// line stays a QLineEdit, so its keys (history, completion, pasting) are
// untouched; the marks are painted over it.
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QLineEdit;
class QMenu;
class SpellChecker;

// A word of typed text: its first character and its length.
struct WordSpan {
  int start = 0;
  int length = 0;
  bool operator==(const WordSpan&) const = default;
};

// The words of a typed line worth checking: runs of letters (with
// apostrophes inside them), but not a command word ("/join"), web
// addresses, channel names, words with digits or underscores, words with
// a capital after their first letter (names, "IRC") or single letters.
QList<WordSpan> words_to_check(const QString& line);

class InputSpelling : public QObject {
  Q_OBJECT
 public:
  struct Hooks {
    // A name of the window's people: never marked.
    std::function<bool(const QString&)> is_name;
    // What the menu's Paste does (the window's own paste, which asks
    // before sending several lines).
    std::function<void()> paste;
  };
  // Watches `edit`; the checker is asked for each time (SpellChecker::
  // current), so switching it off or changing the language needs no new
  // watcher.
  InputSpelling(QLineEdit* edit, Hooks hooks);

  // The words marked now.
  const QList<WordSpan>& misspelt() const { return misspelt_; }
  // The menu a right click at `at` (the line's coordinates) shows; the
  // caller owns it. Suggestions for a misspelt word there come first,
  // then Undo, Redo, Cut, Copy, Paste (the window's), Delete, Select All.
  QMenu* menu_at(const QPoint& at);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void recheck();
  void paint_marks();
  // The character under `at`, -1 past the text.
  int character_at(const QPoint& at) const;
  QPointer<QLineEdit> edit_;
  Hooks hooks_;
  QList<WordSpan> misspelt_;
  bool painting_ = false;
};
