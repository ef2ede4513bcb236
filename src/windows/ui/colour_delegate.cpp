#include "windows/ui/colour_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "windows/colors.h"
#include "windows/ui/text_codec.h"

namespace {

QColor colour_of(int n, const QColor& fallback) {
  const int rgb = mirc_rgb(n);
  return rgb < 0 ? fallback : QColor::fromRgb(QRgb(rgb));
}

std::string_view view_of(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// The line's text with the formats of its runs (one plain run when it has
// no formatting codes).
void set_text(QTextLayout& layout, const QByteArray& bytes, const QPalette& palette,
              bool selected) {
  const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  const QColor base = palette.color(QPalette::Base);
  QString all;
  QList<QTextLayout::FormatRange> formats;
  for (const ColourRun& run : colour_runs(view_of(bytes))) {
    const QString piece = decode_for_display(run.text);
    QTextCharFormat f;
    if (run.bold) f.setFontWeight(QFont::Bold);
    if (run.italic) f.setFontItalic(true);
    if (run.underline) f.setFontUnderline(true);
    QColor fg = colour_of(run.fg, text);
    QColor bg = colour_of(run.bg, Qt::transparent);
    if (run.reverse) {
      const QColor old_fg = fg;
      fg = bg.alpha() == 0 ? base : bg;
      bg = old_fg;
    }
    f.setForeground(fg);
    if (bg.alpha() != 0) f.setBackground(bg);
    formats.append(QTextLayout::FormatRange{int(all.size()), int(piece.size()), f});
    all += piece;
  }
  layout.setText(all);
  layout.setFormats(formats);
}

// The width of a timestamp in `font`. The lines of a minute all carry the
// same stamp, so the last one measured is kept.
qreal stamp_width(const QString& stamp, const QFont& font) {
  struct Measured {
    QString stamp;
    QFont font;
    qreal width = 0;
  };
  static auto* last = new Measured;  // kept past the application's end
  if (last->stamp != stamp || last->font != font)
    *last = Measured{stamp, font, QFontMetricsF(font).horizontalAdvance(stamp)};
  return last->width;
}

// How far the wrapped rows start in: the width of the timestamp, unless
// that leaves too little room for the text.
qreal hanging_indent(const QByteArray& bytes, int stamp_bytes, const QFont& font, qreal width) {
  if (stamp_bytes <= 0) return 0;
  const qreal indent = stamp_width(decode_for_display(view_of(bytes.left(stamp_bytes))), font);
  return indent * 2 > width ? 0 : indent;
}

// Lays the line out in rows `width` wide; rows after the first start past
// the timestamp. Answers the height.
qreal lay_out(QTextLayout& layout, const QByteArray& bytes, int stamp_bytes, qreal width) {
  const qreal indent = hanging_indent(bytes, stamp_bytes, layout.font(), width);
  QTextOption wrap;
  wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(wrap);
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
    const qreal x = layout.lineCount() == 1 ? 0 : indent;
    row.setLineWidth(std::max<qreal>(1, width - x));
    row.setPosition(QPointF(x, y));
    y += row.height();
  }
  layout.endLayout();
  return y;
}

// Lines painted here rather than by the style: those with formatting codes
// (show_colors) and those with a timestamp (their wrapped rows hang).
bool painted_here(const QModelIndex& index, QByteArray& bytes, int& stamp_bytes) {
  bytes = index.data(raw_bytes_role).toByteArray();
  stamp_bytes = index.data(stamp_bytes_role).toInt();
  return stamp_bytes > 0 || has_format_codes(view_of(bytes));
}

int margin_of(const QStyleOptionViewItem& opt) {
  const QWidget* w = opt.widget;
  QStyle* style = w ? w->style() : QApplication::style();
  return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
}

// The width lines wrap at: the view's, less the margins a plain line has.
int wrap_width(const QStyleOptionViewItem& opt) {
  int width = opt.rect.width();
  if (auto* view = qobject_cast<const QAbstractItemView*>(opt.widget))
    width = view->viewport()->width() - 4;
  return std::max(1, width - 2 * margin_of(opt));
}

}  // namespace

std::vector<LineRow> scrollback_rows(const QByteArray& bytes, int stamp_bytes, const QFont& font,
                                     int width) {
  QTextLayout layout;
  layout.setFont(font);
  set_text(layout, bytes, QPalette(), false);
  lay_out(layout, bytes, stamp_bytes, width);
  std::vector<LineRow> rows;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine row = layout.lineAt(i);
    rows.push_back(LineRow{row.position().x(), row.position().y(),
                           layout.text().mid(row.textStart(), row.textLength())});
  }
  return rows;
}

const ColourDelegate::Laid& ColourDelegate::laid_out(const QByteArray& bytes, int stamp_bytes,
                                                     const QStyleOptionViewItem& opt,
                                                     int width) const {
  const bool selected = (opt.state & QStyle::State_Selected) != 0;
  const QRgb text = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text).rgba();
  const QRgb base = opt.palette.color(QPalette::Base).rgba();
  auto found = laid_.constFind(bytes);
  if (found != laid_.cend() && found->stamp_bytes == stamp_bytes && found->width == width &&
      found->text == text && found->base == base && found->font == opt.font)
    return *found;
  Laid laid{stamp_bytes, width, text, base, opt.font, std::make_shared<QTextLayout>(), 0};
  // The shaped glyphs stay with the layout: painting it draws them
  // instead of shaping the text a second time.
  laid.layout->setCacheEnabled(true);
  laid.layout->setFont(opt.font);
  set_text(*laid.layout, bytes, opt.palette, selected);
  laid.height = lay_out(*laid.layout, bytes, stamp_bytes, width);
  // Enough for the lines that ten windows show; a layout holds a few
  // kilobytes of glyphs.
  if (laid_.size() >= 160) laid_.clear();
  return *laid_.insert(bytes, std::move(laid));
}

void ColourDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  QByteArray bytes;
  int stamp_bytes = 0;
  if (!painted_here(index, bytes, stamp_bytes)) {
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
  const int margin = margin_of(opt);
  const QRect text_rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
  laid_out(bytes, stamp_bytes, opt, wrap_width(opt))
      .layout->draw(painter, QPointF(text_rect.left() + margin, text_rect.top()));
}

QColor highlight_colour(const QColor& base) {
  return base.lightness() < 128 ? QColor(255, 120, 100) : QColor(200, 0, 0);
}

void ColourDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // A font without a bold face shows no emphasis: the colour does.
  if (index.data(emphasis_role).toBool())
    option->palette.setColor(QPalette::Text, highlight_colour(option->palette.color(QPalette::Base)));
}

QSize ColourDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QByteArray bytes;
  int stamp_bytes = 0;
  if (!painted_here(index, bytes, stamp_bytes)) return QStyledItemDelegate::sizeHint(option, index);
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const int width = wrap_width(opt);
  const qreal height = laid_out(bytes, stamp_bytes, opt, width).height;
  return QSize(width + 2 * margin_of(opt), int(std::ceil(height)) + 2);
}
