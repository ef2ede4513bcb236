#include "windows/ui/colour_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include "windows/colors.h"
#include "windows/ui/text_codec.h"

namespace {

QColor colour_of(int n, const QColor& fallback) {
  const int rgb = mirc_rgb(n);
  return rgb < 0 ? fallback : QColor::fromRgb(QRgb(rgb));
}

// The line as a document of formatted runs, wrapped at `width`.
void build(QTextDocument& doc, const QByteArray& bytes, const QStyleOptionViewItem& option,
           int width) {
  doc.setDefaultFont(option.font);
  doc.setDocumentMargin(0);
  doc.setTextWidth(width);
  QTextCursor cursor(&doc);
  const QColor text = option.palette.color(QPalette::Text);
  const QColor base = option.palette.color(QPalette::Base);
  for (const ColourRun& run : colour_runs(std::string_view(bytes.constData(), size_t(bytes.size())))) {
    QTextCharFormat f;
    if (run.bold) f.setFontWeight(QFont::Bold);
    f.setFontItalic(run.italic);
    f.setFontUnderline(run.underline);
    QColor fg = colour_of(run.fg, text);
    QColor bg = colour_of(run.bg, Qt::transparent);
    if (run.reverse) {
      const QColor old_fg = fg;
      fg = bg.alpha() == 0 ? base : bg;
      bg = old_fg;
    }
    f.setForeground(fg);
    if (bg.alpha() != 0) f.setBackground(bg);
    cursor.insertText(decode_for_display(run.text), f);
  }
}

int text_width(const QStyleOptionViewItem& option) {
  if (auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
    return view->viewport()->width() - 4;
  return option.rect.width();
}

}  // namespace

void ColourDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  const QByteArray bytes = index.data(raw_bytes_role).toByteArray();
  if (!has_format_codes(std::string_view(bytes.constData(), size_t(bytes.size())))) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  opt.text.clear();
  const QWidget* w = opt.widget;
  QStyle* style = w ? w->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
  // The text starts where the style puts the text of a plain line.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
  const QRect text_rect =
      style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w).adjusted(margin, 0, -margin, 0);
  QTextDocument doc;
  build(doc, bytes, opt, text_rect.width());
  painter->save();
  painter->translate(text_rect.topLeft());
  doc.drawContents(painter);
  painter->restore();
}

QSize ColourDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QByteArray bytes = index.data(raw_bytes_role).toByteArray();
  if (!has_format_codes(std::string_view(bytes.constData(), size_t(bytes.size()))))
    return QStyledItemDelegate::sizeHint(option, index);
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  QTextDocument doc;
  const int width = text_width(opt);
  build(doc, bytes, opt, width);
  return QSize(width, int(doc.size().height()) + 2);
}
