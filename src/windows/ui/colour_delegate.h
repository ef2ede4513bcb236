#pragma once
// Paints scrollback lines that carry mIRC formatting codes (show_colors)
// in their colours and styles, and lines with a timestamp with their
// wrapped rows starting past it; every other line is painted as before.
#include <QHash>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <memory>
#include <vector>

class ColourDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  // A highlighted line is drawn in the highlight colour as well as bold.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  // A line laid out in rows `width` wide, in the option's font and colours.
  struct Laid {
    int stamp_bytes = 0, width = 0;
    QRgb text = 0, base = 0;
    QFont font;
    std::shared_ptr<QTextLayout> layout;
    qreal height = 0;
  };
  const Laid& laid_out(const QByteArray& bytes, int stamp_bytes, const QStyleOptionViewItem& opt,
                       int width) const;
  // The lines laid out last: a line measured for its height is painted
  // from the same layout, not laid out a second time.
  mutable QHash<QByteArray, Laid> laid_;
};

// The model role that answers an item's bytes as they are held.
inline constexpr int raw_bytes_role = Qt::UserRole + 1;
// ... and how many of its leading bytes are the timestamp.
inline constexpr int stamp_bytes_role = Qt::UserRole + 2;
// ... and whether it is a highlight (someone named the user or a
// highlight word).
inline constexpr int emphasis_role = Qt::UserRole + 3;

// The colour highlighted lines are drawn in on a background of `base`:
// one that stands out on it whether the background is light or dark.
QColor highlight_colour(const QColor& base);

// One row of a scrollback line as laid out: where it starts and its text.
struct LineRow {
  qreal x = 0, y = 0;
  QString text;
};
// The rows of a line (its bytes, the first stamp_bytes of them its
// timestamp) at `width` pixels in `font`.
std::vector<LineRow> scrollback_rows(const QByteArray& bytes, int stamp_bytes, const QFont& font,
                                     int width);
