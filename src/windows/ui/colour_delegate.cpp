#include "windows/ui/colour_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "windows/colors.h"
#include "windows/ui/line_model.h"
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

// Characters of the layout's text that are the timestamp.
int stamp_chars(const QByteArray& bytes, int stamp_bytes) {
  return stamp_bytes <= 0 ? 0 : int(decode_for_display(view_of(bytes.left(stamp_bytes))).size());
}

// Where the line's text starts in the row `opt` paints: where the style
// puts the text of a plain line.
QPointF text_origin(const QStyleOptionViewItem& opt) {
  const QWidget* w = opt.widget;
  QStyle* style = w ? w->style() : QApplication::style();
  const QRect text_rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
  return QPointF(text_rect.left() + margin_of(opt), text_rect.top());
}

// The find bar's matches in the line as marks drawn over it: the one it
// stands on in the selection's colours, the others on a yellow ground.
QList<QTextLayout::FormatRange> match_marks(const QString& text, int from,
                                            const ColourDelegate::Matches& m, bool current_row,
                                            const QPalette& palette) {
  QList<QTextLayout::FormatRange> marks;
  if (m.text.isEmpty()) return marks;
  QTextCharFormat other;
  other.setBackground(QColor(255, 214, 64));
  other.setForeground(QColor(0, 0, 0));
  QTextCharFormat current;
  current.setBackground(palette.color(QPalette::Highlight));
  current.setForeground(palette.color(QPalette::HighlightedText));
  for (qsizetype at = text.indexOf(m.text, from, m.cs); at >= 0;
       at = text.indexOf(m.text, at + m.text.size(), m.cs)) {
    const bool is_current = current_row && at == m.start;
    marks.append(QTextLayout::FormatRange{int(at), int(m.text.size()), is_current ? current : other});
  }
  return marks;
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

QString shown_text(const QModelIndex& index, int* stamp) {
  const QByteArray bytes = index.data(raw_bytes_role).toByteArray();
  const int stamp_bytes = index.data(stamp_bytes_role).toInt();
  if (stamp) *stamp = stamp_chars(bytes, stamp_bytes);
  if (!has_format_codes(view_of(bytes))) return decode_for_display(view_of(bytes));
  QString all;
  for (const ColourRun& run : colour_runs(view_of(bytes))) all += decode_for_display(run.text);
  return all;
}

SpeakerSpan shown_speaker(const QByteArray& bytes, const QString& shown, int speaker_at,
                          int speaker_bytes);

SpeakerSpan scrollback_speaker(const QByteArray& bytes, int speaker_at, int speaker_bytes) {
  QTextLayout layout;
  set_text(layout, bytes, QPalette(), false);
  return shown_speaker(bytes, layout.text(), speaker_at, speaker_bytes);
}

QStringList scrollback_links(const QByteArray& bytes, int stamp_bytes) {
  QTextLayout layout;
  set_text(layout, bytes, QPalette(), false);
  QStringList found;
  for (const LinkSpan& link : find_links(layout.text(), stamp_chars(bytes, stamp_bytes)))
    found.append(layout.text().mid(link.start, link.length));
  return found;
}

SpeakerSpan shown_speaker(const QByteArray& bytes, const QString& shown, int speaker_at,
                          int speaker_bytes) {
  if (speaker_bytes <= 0 || speaker_at < 0 || speaker_at + speaker_bytes > bytes.size()) return {};
  // The shown text holds the runs' text without their codes: the name
  // starts after what the bytes before it show.
  auto shown_length = [](std::string_view part) {
    qsizetype n = 0;
    for (const ColourRun& run : colour_runs(part)) n += decode_for_display(run.text).size();
    return int(n);
  };
  const std::string_view all = view_of(bytes);
  const int start = shown_length(all.substr(0, std::size_t(speaker_at)));
  const QString name = decode_for_display(all.substr(std::size_t(speaker_at), std::size_t(speaker_bytes)));
  // Decoded apart, the bytes before the name may read otherwise than in
  // the whole line (text that is no UTF-8 further on): then nobody.
  if (QStringView(shown).mid(start, name.size()) != name) return {};
  return SpeakerSpan{start, int(name.size())};
}

ColourDelegate::Row ColourDelegate::row_of(const QModelIndex& index) {
  Row row;
  row.bytes = index.data(raw_bytes_role).toByteArray();
  row.stamp_bytes = index.data(stamp_bytes_role).toInt();
  row.emphasis = index.data(emphasis_role).toBool();
  row.speaker_at = index.data(speaker_at_role).toInt();
  row.speaker_bytes = int(index.data(speaker_role).toByteArray().size());
  return row;
}

QRgb ColourDelegate::speaker_colour(const QTextLayout& layout, const SpeakerSpan& speaker,
                                    QRgb base, bool plain_look) const {
  if (speaker.length == 0 || !plain_look || !speakers_) return 0;
  const Speakers who = speakers_();
  if (!who.colour) return 0;
  const QByteArray nick = layout.text().mid(speaker.start, speaker.length).toUtf8();
  const std::string folded = model::fold(who.mapping, std::string_view(nick.constData(), std::size_t(nick.size())));
  // The person's own nickname keeps its look.
  if (folded == who.own_folded) return 0;
  if (!palette_made_ || palette_base_ != base) {
    palette_ = nick_palette(QColor::fromRgba(base));
    palette_base_ = base;
    palette_made_ = true;
  }
  const QColor colour = nick_colour(folded, palette_);
  return colour.isValid() ? colour.rgba() : 0;
}

const ColourDelegate::Laid& ColourDelegate::laid_out(const Row& row, const QStyleOptionViewItem& opt,
                                                     int width) const {
  const QByteArray& bytes = row.bytes;
  const int stamp_bytes = row.stamp_bytes;
  const bool emphasis = row.emphasis;
  const bool selected = (opt.state & QStyle::State_Selected) != 0;
  // Highlights and selected lines keep their own look: no nickname or
  // link colours over them.
  const bool plain_look = !selected && !emphasis;
  const QRgb text = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text).rgba();
  const QRgb base = opt.palette.color(QPalette::Base).rgba();
  auto found = laid_.constFind(bytes);
  if (found != laid_.cend() && found->stamp_bytes == stamp_bytes && found->width == width &&
      found->speaker_at == row.speaker_at && found->speaker_bytes == row.speaker_bytes &&
      found->text == text && found->base == base && found->font == opt.font &&
      found->speaker_colour == speaker_colour(*found->layout, found->speaker, base, plain_look))
    return *found;
  Laid laid{stamp_bytes, width, row.speaker_at, row.speaker_bytes, text, base, opt.font,
            std::make_shared<QTextLayout>(), 0};
  // The shaped glyphs stay with the layout: painting it draws them
  // instead of shaping the text a second time.
  laid.layout->setCacheEnabled(true);
  laid.layout->setFont(opt.font);
  set_text(*laid.layout, bytes, opt.palette, selected);
  const QString& shown = laid.layout->text();
  laid.stamp_chars = stamp_chars(bytes, stamp_bytes);
  laid.links = find_links(shown, laid.stamp_chars);
  laid.speaker = shown_speaker(bytes, shown, row.speaker_at, row.speaker_bytes);
  laid.speaker_colour = speaker_colour(*laid.layout, laid.speaker, base, plain_look);
  if (!laid.links.isEmpty() || laid.speaker_colour != 0) {
    QList<QTextLayout::FormatRange> formats = laid.layout->formats();
    // Later ranges win where they overlap the runs' own.
    const QColor link = link_colour(QColor::fromRgba(base));
    for (const LinkSpan& span : laid.links) {
      QTextCharFormat f;
      f.setFontUnderline(true);
      if (plain_look) f.setForeground(link);
      formats.append(QTextLayout::FormatRange{span.start, span.length, f});
    }
    if (laid.speaker_colour != 0) {
      QTextCharFormat f;
      f.setForeground(QColor::fromRgba(laid.speaker_colour));
      formats.append(QTextLayout::FormatRange{laid.speaker.start, laid.speaker.length, f});
    }
    laid.layout->setFormats(formats);
  }
  laid.height = lay_out(*laid.layout, bytes, stamp_bytes, width);
  // Enough for the lines that ten windows show; a layout holds a few
  // kilobytes of glyphs.
  if (laid_.size() >= 160) laid_.clear();
  return *laid_.insert(bytes, std::move(laid));
}

void ColourDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  if (!index.data(raw_bytes_role).isValid()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  opt.text.clear();
  const QWidget* w = opt.widget;
  QStyle* style = w ? w->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
  const Laid& laid = laid_out(row_of(index), opt, wrap_width(opt));
  const QList<QTextLayout::FormatRange> marks =
      match_marks(laid.layout->text(), laid.stamp_chars, matches_, index.row() == matches_.row,
                  opt.palette);
  laid.layout->draw(painter, text_origin(opt), marks);
}

QString ColourDelegate::link_at(const QStyleOptionViewItem& option, const QModelIndex& index,
                                const QPoint& point) const {
  if (!index.data(raw_bytes_role).isValid()) return {};
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const Laid& laid = laid_out(row_of(index), opt, wrap_width(opt));
  if (laid.links.isEmpty()) return {};
  const QPointF at = QPointF(point) - text_origin(opt);
  const QTextLayout& layout = *laid.layout;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine row = layout.lineAt(i);
    if (at.y() < row.y() || at.y() >= row.y() + row.height()) continue;
    if (at.x() < row.x() || at.x() >= row.x() + row.naturalTextWidth()) return {};
    const int at_char = row.xToCursor(at.x() - row.x(), QTextLine::CursorOnCharacter);
    for (const LinkSpan& link : laid.links)
      if (at_char >= link.start && at_char < link.start + link.length)
        return layout.text().mid(link.start, link.length);
    return {};
  }
  return {};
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
  if (!index.data(raw_bytes_role).isValid()) return QStyledItemDelegate::sizeHint(option, index);
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const int width = wrap_width(opt);
  const qreal height = laid_out(row_of(index), opt, width).height;
  return QSize(width + 2 * margin_of(opt), int(std::ceil(height)) + 2);
}
