/*
 * Keeps two copies of a scrollback's lines: work_, which append, keep_last and clear change at
 * once, and rows_, from which the view's questions are answered. flush() brings rows_ level with
 * work_ inside the begin and end calls Qt demands, as a removal at the front and an insertion at
 * the end where that describes the change, otherwise as a reset. Until then count() and item() may
 * disagree with rowCount() and data().
 */
#include "windows/ui/line_model.h"

#include <QFont>
#include <algorithm>

#include "windows/colors.h"
#include "windows/ui/colour_delegate.h"
#include "windows/ui/text_codec.h"

int LineModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant LineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole) {
    const std::string& t = rows_[std::size_t(index.row())].text;
    if (!has_format_codes(t)) return decode_for_display(t);
    // A line shown in colour reads as its plain text.
    std::string plain;
    for (const ColourRun& run : colour_runs(t)) plain += run.text;
    return decode_for_display(plain);
  }
  if (role == stamp_bytes_role) return int(rows_[std::size_t(index.row())].stamp);
  if (role == raw_bytes_role) {
    const std::string& t = rows_[std::size_t(index.row())].text;
    return QByteArray(t.data(), qsizetype(t.size()));
  }
  if (role == emphasis_role) return rows_[std::size_t(index.row())].emphasis;
  // The position counts bytes of the raw text, formatting codes included, so it goes with
  // raw_bytes_role and not with the decoded display text.
  if (role == speaker_role) {
    const Item& item = rows_[std::size_t(index.row())];
    return QByteArray(item.text.data() + item.speaker_at, qsizetype(item.speaker_bytes));
  }
  if (role == speaker_at_role) return int(rows_[std::size_t(index.row())].speaker_at);
  if (role == Qt::FontRole && rows_[std::size_t(index.row())].emphasis) {
    // Only the weight is set: the view's own font fills in the rest.
    QFont font;
    font.setBold(true);
    return font;
  }
  return {};
}

void LineModel::append(std::string text, const LineLook& look) {
  // Timestamps and nicknames sit in the first 64 KiB of a line; a span that
  // does not fit the text names nobody.
  const auto stamp = static_cast<std::uint16_t>(std::min<std::size_t>({look.stamp_bytes, text.size(), 0xFFFF}));
  // Must be worked out before the text is moved away below. A nickname of 5 bytes at byte 10 of a
  // 12 byte text fails (15 > 12) and is stored as 0, 0.
  const bool speaker_fits = look.speaker_at + look.speaker_bytes <= text.size() &&
                            look.speaker_at + look.speaker_bytes <= 0xFFFF;
  work_.push_back(Item{std::move(text), look.emphasis, stamp,
                       static_cast<std::uint16_t>(speaker_fits ? look.speaker_at : 0),
                       static_cast<std::uint16_t>(speaker_fits ? look.speaker_bytes : 0)});
  dirty_ = true;
}

void LineModel::keep_last(int count) {
  count = std::max(count, 1);
  if (this->count() <= count) return;
  const int drop = this->count() - count;
  work_.erase(work_.begin(), work_.begin() + drop);
  // Adds up over several calls between two flushes, and also counts lines dropped before the view
  // was told of them.
  front_removed_ += drop;
  dirty_ = true;
}

void LineModel::clear() {
  work_.clear();
  simple_ = false;
  dirty_ = true;
}

const LineModel::Item* LineModel::item(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &work_[std::size_t(index)];
}

void LineModel::flush() {
  if (!dirty_) return;
  const int old_rows = int(rows_.size());
  // With 100 rows shown, 10 lines appended and keep_last(100), rows 0 to 9 go, 90 are kept and
  // rows 90 to 99 are inserted. If more lines went than the view knew, some were never published
  // and no row range describes them, hence the reset.
  if (simple_ && front_removed_ <= old_rows) {
    if (front_removed_ > 0) {
      beginRemoveRows(QModelIndex(), 0, front_removed_ - 1);
      rows_.erase(rows_.begin(), rows_.begin() + front_removed_);
      endRemoveRows();
    }
    const int kept = int(rows_.size());
    if (int(work_.size()) > kept) {
      beginInsertRows(QModelIndex(), kept, int(work_.size()) - 1);
      rows_.insert(rows_.end(), work_.begin() + kept, work_.end());
      endInsertRows();
    }
  } else {
    beginResetModel();
    rows_ = work_;
    endResetModel();
  }
  dirty_ = false;
  simple_ = true;
  front_removed_ = 0;
}
