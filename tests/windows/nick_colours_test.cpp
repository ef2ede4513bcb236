// Nicknames in colours of their own: readable on the chosen background,
// the same for one person however the name is written, only on the
// speaker's name, and never on the person's own name or a highlight.
#include <QImage>
#include <QTest>

#include <set>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/window_places.h"
#include "config/settings.h"
#include "model/casemapping.h"
#include "windows/ui/colour_delegate.h"
#include "windows/ui/nick_colours.h"
#include "windows/colors.h"
#include <QTextLayout>

namespace {

TEST(NickPalette, EveryColourIsReadableOnItsBackground) {
  const struct {
    const char* name;
    QColor background;
    std::size_t at_least;
  } cases[] = {
      {"white", Qt::white, 12},   {"black", Qt::black, 12},
      {"navy", QColor(0, 0, 64), 10}, {"cream", QColor(255, 250, 220), 12},
      {"mid grey", QColor(128, 128, 128), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<QColor> palette = nick_palette(c.background);
    EXPECT_GE(palette.size(), c.at_least);
    EXPECT_LE(palette.size(), 16u);
    for (const QColor& colour : palette) {
      EXPECT_GE(contrast_ratio(colour, c.background), 3.0) << colour.name().toStdString();
      EXPECT_NE(colour, highlight_colour(c.background));
    }
    EXPECT_GE(contrast_ratio(link_colour(c.background), c.background), 3.0);
  }
}

TEST(NickPalette, OnePersonOneColourAndManyPeopleMany) {
  const std::vector<QColor> palette = nick_palette(Qt::white);
  using model::CaseMapping;
  auto colour = [&](CaseMapping m, const char* nick) { return nick_colour(model::fold(m, nick), palette); };
  EXPECT_EQ(colour(CaseMapping::rfc1459, "Bob[away]"), colour(CaseMapping::rfc1459, "bob{AWAY}"));
  EXPECT_EQ(colour(CaseMapping::ascii, "ALICE"), colour(CaseMapping::ascii, "alice"));
  std::set<QRgb> used;
  for (int i = 0; i < 40; ++i) used.insert(colour(CaseMapping::rfc1459, ("user" + std::to_string(i)).c_str()).rgb());
  EXPECT_GE(used.size(), 10u);
  EXPECT_FALSE(nick_colour("bob", {}).isValid());
}

// The line says where its person's name is, in bytes; the painting finds
// it in the text it shows, whatever codes or letters come before it.
TEST(SpeakerSpan, TheLinesOwnSpanInTheShownText) {
  const struct {
    const char* name;
    std::string line;
    int at, bytes;
    QString speaker;  // empty: nobody
  } cases[] = {
      {"channel line", "<bob> hello", 1, 3, "bob"},
      {"after a stamp", "[12:00] <bob> hi", 9, 3, "bob"},
      {"codes before it", "\x02\x03" "04**\x03\x02 bob waves", 9, 3, "bob"},
      {"letters beyond ASCII before and in it", "[12:00] é <bøb> hi", 12, 4, "bøb"},
      {"nobody", "*** the server says hello", 0, 0, ""},
      {"past the end", "<bob>", 4, 9, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = QByteArray::fromStdString(c.line);
    const SpeakerSpan s = scrollback_speaker(bytes, c.at, c.bytes);
    EXPECT_EQ(s.length, int(c.speaker.size()));
    if (s.length) {
      QString plain;
      for (const ColourRun& run : colour_runs(c.line)) plain += QString::fromUtf8(run.text.data(), qsizetype(run.text.size()));
      EXPECT_EQ(plain.mid(s.start, s.length), c.speaker);
    }
  }
}

// On the real window: a line's speaker in its colour, the rest of the line
// in the text colour; the person's own lines and highlights as before.
class NickColourViewTest : public ChatFixture {
 protected:
  static int pixels_of(const QImage& shown, const QRect& rect, const QColor& colour) {
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x)
        if (QColor(shown.pixel(x, y)) == colour) ++n;
    return n;
  }
};

TEST_F(NickColourViewTest, TheSpeakerIsColouredButNotTheUserOrAHighlight) {
  session().nick.set("me");
  Conversation* chan = open_window("#hues");
  QWidget* window = ui::window(chan->window.load());
  window->resize(600, 300);
  window->show();
  const struct {
    const char* name;
    std::string text;
    LineLook look;
    bool coloured;
  } rows[] = {
      {"someone", "<bob> bob bob bob", {false, 0, 1, 3}, true},
      {"own line", "<ME> me me me", {false, 0, 1, 2}, false},
      {"highlight", "<bob> me: look", {true, 0, 1, 3}, false},
      {"a line about someone", "*** bob is joining channel #hues ***", {false, 0, 4, 3}, true},
      {"a line naming nobody", "<bob> read as text, named by nobody", {}, false},
  };
  for (const auto& r : rows) ChatWindow::of(chan->window.load())->append_line(r.text, r.look);
  QTest::qWait(60);
  ScrollbackView* view = scrollback(chan);
  const QColor bob =
      nick_colour(model::fold(model::CaseMapping::rfc1459, "bob"), nick_palette(view->palette().color(QPalette::Base)));
  const QColor me = nick_colour("me", nick_palette(view->palette().color(QPalette::Base)));
  auto grab = [&] { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  QImage shown = grab();
  int row = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const QRect rect = view->visualRect(view->model()->index(row++, 0)) & shown.rect();
    // Only the name: its repeats in the words stay in the text colour.
    const int width_of_name = view->fontMetrics().horizontalAdvance("*** bob");
    EXPECT_EQ(pixels_of(shown, rect, bob) > 0, r.coloured);
    EXPECT_EQ(pixels_of(shown, rect.adjusted(width_of_name + 8, 0, 0, 0), bob), 0);
    if (std::string(r.name) == "own line") EXPECT_EQ(pixels_of(shown, rect, me), 0);
  }
  // Switched off, the speaker keeps the text colour.
  settings().nick_colours.store(0);
  view->viewport()->update();
  QTest::qWait(30);
  shown = grab();
  EXPECT_EQ(pixels_of(shown, view->visualRect(view->model()->index(0, 0)) & shown.rect(), bob), 0);
  settings().nick_colours.store(1);
  session().nick.set("");
}

}  // namespace
