#pragma once
// The items of one list box. Items are bytes; they are decoded for display
// only when the view asks for a visible row. While the platform layer
// delivers a slice of posted messages the changes collect here and reach the
// view once, at the end of the slice.
#include <QAbstractListModel>
#include <cstdint>
#include <deque>
#include <string>

#include "windows/pm.h"

// A row's speaker, the nickname of the person the line is from or about,
// as bytes (empty: nobody).
inline constexpr int speaker_role = Qt::UserRole + 16;
// ... and the byte of the row's text where that nickname starts.
inline constexpr int speaker_at_role = Qt::UserRole + 17;

class LineModel : public QAbstractListModel {
  Q_OBJECT
 public:
  struct Item {
    std::string text;
    pm::MPARAM handle = 0;
    bool emphasis = false;       // shown bold (a highlight)
    std::uint16_t stamp = 0;     // leading bytes that are the timestamp
    // Where the nickname of the line's person is in `text` (0 bytes: nobody).
    std::uint16_t speaker_at = 0, speaker_bytes = 0;
  };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // List-box operations on the current items. Each reaches the view at the
  // next flush().
  int count() const { return int(work_.size()); }
  // Answers the index; `look` is LIF_EMPHASIS, lif_stamp() and
  // lif_speaker() (pm.h).
  int insert(pm::MPARAM where, std::string text, pm::MPARAM look = 0);
  void remove(int index);
  // Removes the first items until at most `count` (at least one) are left.
  void keep_last(int count);
  void clear();
  const Item* item(int index) const;
  void set_text(int index, std::string text);
  void set_handle(int index, pm::MPARAM handle);
  // Prefix search ignoring case from `start` (LIT_FIRST: the first item).
  pm::MRESULT search_prefix(const std::string& prefix, pm::MPARAM start) const;

  // Publishes collected changes to the view.
  void flush();
  bool dirty() const { return dirty_; }

 private:
  std::deque<Item> work_;  // what the list holds
  std::deque<Item> rows_;  // what the view has been told
  bool dirty_ = false;
  // True while the only changes since the last flush were removals at the
  // front and appends at the end: the common scrollback case, published
  // without resetting the view (selection and position survive).
  bool simple_ = true;
  int front_removed_ = 0;
  int appended_ = 0;
};
