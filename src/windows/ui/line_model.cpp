#include "windows/ui/line_model.h"

#include <QFont>
#include <algorithm>

#include "common/text.h"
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

int LineModel::insert(pm::MPARAM where, std::string text, pm::MPARAM look) {
  int at;
  if (where == pm::LIT_END) {
    at = count();
  } else if (where == pm::LIT_SORTASCENDING) {
    auto pos = std::upper_bound(work_.begin(), work_.end(), text, [](const std::string& t, const Item& i) {
      std::size_t n = std::min(t.size(), i.text.size());
      for (std::size_t k = 0; k < n; ++k) {
        char a = text::lower(t[k]), b = text::lower(i.text[k]);
        if (a != b) return a < b;
      }
      return t.size() < i.text.size();
    });
    at = int(pos - work_.begin());
  } else {
    at = int(std::clamp<pm::MPARAM>(where, 0, count()));
  }
  if (at != count()) simple_ = false;
  else ++appended_;
  const auto stamp = static_cast<std::uint16_t>(std::min(pm::lif_stamp_bytes(look), text.size()));
  // A speaker span that does not fit the text names nobody.
  const std::size_t speaker_at = pm::lif_speaker_at(look), speaker_bytes = pm::lif_speaker_bytes(look);
  const bool speaker_fits = speaker_at + speaker_bytes <= text.size();
  work_.insert(work_.begin() + at,
               Item{std::move(text), 0, (look & pm::LIF_EMPHASIS) != 0, stamp,
                    static_cast<std::uint16_t>(speaker_fits ? speaker_at : 0),
                    static_cast<std::uint16_t>(speaker_fits ? speaker_bytes : 0)});
  dirty_ = true;
  return at;
}

void LineModel::remove(int index) {
  if (index < 0 || index >= count()) return;
  if (index == 0) ++front_removed_;
  else simple_ = false;
  work_.erase(work_.begin() + index);
  dirty_ = true;
}

void LineModel::keep_last(int count) {
  count = std::max(count, 1);
  while (this->count() > count) remove(0);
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

void LineModel::set_text(int index, std::string text) {
  if (index < 0 || index >= count()) return;
  work_[std::size_t(index)].text = std::move(text);
  simple_ = false;
  dirty_ = true;
}

void LineModel::set_handle(int index, pm::MPARAM handle) {
  if (index >= 0 && index < count()) work_[std::size_t(index)].handle = handle;
  // Handles are not shown: the view needs no update.
}

pm::MRESULT LineModel::search_prefix(const std::string& prefix, pm::MPARAM start) const {
  int from = start == pm::LIT_FIRST ? 0 : int(start) + 1;
  for (int i = std::max(from, 0); i < count(); ++i)
    if (text::istarts_with(work_[std::size_t(i)].text, prefix)) return i;
  return pm::LIT_NONE;
}

void LineModel::flush() {
  if (!dirty_) return;
  const int old_rows = int(rows_.size());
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
  appended_ = 0;
}
