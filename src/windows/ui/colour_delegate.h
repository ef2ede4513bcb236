#pragma once
// Paints scrollback lines: mIRC formatting codes (show_colors) in their
// colours and styles, a stamped line's wrapped rows starting past its
// timestamp, web addresses as links, the speaker's nickname in its own
// colour, and what the find bar looks for marked.
#include <QHash>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/casemapping.h"
#include "windows/ui/links.h"
#include "windows/ui/nick_colours.h"

class ColourDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Whose nicknames are coloured: the window's network says who the
  // person is (their own nickname keeps the text colour) and how it folds
  // names. Asked for each line laid out; none set: no colours.
  struct Speakers {
    bool colour = false;      // nick_colours
    std::string own_folded;   // the person's nickname, folded
    model::CaseMapping mapping = model::CaseMapping::rfc1459;
  };
  void set_speakers(std::function<Speakers()> speakers) { speakers_ = std::move(speakers); }

  // What the find bar looks for (empty: nothing), and the match it stands
  // on: the row and the character where it starts.
  struct Matches {
    QString text;
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    int row = -1, start = -1;
  };
  void set_matches(Matches matches) { matches_ = std::move(matches); }
  const Matches& matches() const { return matches_; }

  // The address of the link at `point` (viewport coordinates) of the line
  // at `index` as `option` shows it; empty when there is none there.
  QString link_at(const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QPoint& point) const;

 protected:
  // A highlighted line is drawn in the highlight colour as well as bold.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  // A line laid out in rows `width` wide, in the option's font and colours.
  struct Laid {
    int stamp_bytes = 0, width = 0;
    int speaker_at = 0, speaker_bytes = 0;
    QRgb text = 0, base = 0;
    QFont font;
    std::shared_ptr<QTextLayout> layout;
    qreal height = 0;
    int stamp_chars = 0;       // characters of the layout's text that are the stamp
    QList<LinkSpan> links;     // in the layout's text
    SpeakerSpan speaker;       // in the layout's text
    QRgb speaker_colour = 0;   // 0: the text colour
  };
  // The line as a row of the model holds it.
  struct Row {
    QByteArray bytes;
    int stamp_bytes = 0;
    bool emphasis = false;
    int speaker_at = 0, speaker_bytes = 0;  // the line's person, in bytes
  };
  static Row row_of(const QModelIndex& index);
  const Laid& laid_out(const Row& row, const QStyleOptionViewItem& opt, int width) const;
  // The colour the speaker of a line is drawn in (0: the text colour).
  QRgb speaker_colour(const QTextLayout& layout, const SpeakerSpan& speaker, QRgb base,
                      bool plain_look) const;
  // The lines laid out last: a line measured for its height is painted
  // from the same layout, not laid out a second time.
  mutable QHash<QByteArray, Laid> laid_;
  std::function<Speakers()> speakers_;
  Matches matches_;
  mutable QRgb palette_base_ = 0;
  mutable bool palette_made_ = false;
  mutable std::vector<QColor> palette_;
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
// The text a scrollback line shows (formatting codes removed, decoded as
// its painting decodes it) and how many of its first characters are the
// timestamp: what the find bar searches and marks.
QString shown_text(const QModelIndex& index, int* stamp_chars);
// Where a line's person, `speaker_bytes` bytes from byte `speaker_at` of
// its bytes (formatting codes included), stands in the text it shows;
// nothing when the span names nobody or does not fall on the name.
SpeakerSpan scrollback_speaker(const QByteArray& bytes, int speaker_at, int speaker_bytes);
// The addresses a line shows as links, as text.
QStringList scrollback_links(const QByteArray& bytes, int stamp_bytes);
