#pragma once
// The lines of one scrollback. Lines are bytes; they are decoded for
// display only when the view asks for a visible row. Changes collect here
// and reach the view at flush(): the scrollback flushes once at the end of
// a delivery slice, so that many lines cost one update of the view.
#include <QAbstractListModel>
#include <cstdint>
#include <deque>
#include <string>


// A row's speaker, the nickname of the person the line is from or about,
// as bytes (empty: nobody).
inline constexpr int speaker_role = Qt::UserRole + 16;
// ... and the byte of the row's text where that nickname starts.
inline constexpr int speaker_at_role = Qt::UserRole + 17;

// How a line looks: emphasised (a highlight), how many leading bytes are
// its timestamp (its wrapped rows are indented past them), and where the
// nickname of the line's person is (0 bytes: nobody).
struct LineLook {
  bool emphasis = false;
  std::size_t stamp_bytes = 0;
  std::size_t speaker_at = 0, speaker_bytes = 0;
};

class LineModel : public QAbstractListModel {
  Q_OBJECT
 public:
  struct Item {
    std::string text;
    bool emphasis = false;       // shown bold (a highlight)
    std::uint16_t stamp = 0;     // leading bytes that are the timestamp
    // Where the nickname of the line's person is in `text` (0 bytes: nobody).
    std::uint16_t speaker_at = 0, speaker_bytes = 0;
  };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The lines as they stand, ahead of the view until the next flush().
  int count() const { return int(work_.size()); }
  void append(std::string text, const LineLook& look = {});
  // Removes the oldest lines until at most `count` (at least one) are left.
  void keep_last(int count);
  void clear();
  const Item* item(int index) const;

  // Publishes collected changes to the view.
  void flush();
  bool dirty() const { return dirty_; }

 private:
  std::deque<Item> work_;  // what the list holds
  std::deque<Item> rows_;  // what the view has been told
  bool dirty_ = false;
  // False once the scrollback was cleared since the last flush; otherwise
  // only the oldest lines went and new ones came, published without
  // resetting the view (selection and position survive).
  bool simple_ = true;
  int front_removed_ = 0;
};
