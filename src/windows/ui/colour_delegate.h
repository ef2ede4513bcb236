#pragma once
// Paints scrollback lines that carry mIRC formatting codes (show_colors)
// in their colours and styles; every other line is painted as before.
#include <QStyledItemDelegate>

class ColourDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The model role that answers an item's bytes as they are held.
inline constexpr int raw_bytes_role = Qt::UserRole + 1;
