// Web addresses in the scrollback: which text is a link, which addresses
// may reach the browser at all, and a click on a link in a real view.
#include <QScrollBar>
#include <QTest>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/colour_delegate.h"
#include "windows/ui/links.h"

namespace {

// Cuts each span out of the text it was found in, so a comparison with the expected strings checks
// the start and the length together, and the order of the links as well.
QStringList links_in(const QString& text) {
  QStringList found;
  for (const LinkSpan& l : find_links(text)) found << text.mid(l.start, l.length);
  return found;
}

// Each row gives a text and the links expected from it, left to right. Punctuation that closes a
// sentence is left off, but a bracket opened inside the address keeps its partner: of the two
// closing brackets after "Foo_(bar" the first belongs to the link and the second does not.
TEST(FindLinks, WhereAnAddressStartsAndEnds) {
  // 20 characters of prefix and 600 letters make an address of 620 characters, which must come
  // back in one piece.
  const QString long_path = "https://example.org/" + QString(600, u'a');
  const struct {
    const char* name;
    QString text;
    QStringList links;
  } cases[] = {
      {"schemes", "a http://a.example/x b https://b.example c ftp://c.example/pub",
       {"http://a.example/x", "https://b.example", "ftp://c.example/pub"}},
      {"www without a scheme", "go to www.example.com/path now", {"www.example.com/path"}},
      {"any case", "HTTPS://EXAMPLE.ORG/A and Www.Example.Org", {"HTTPS://EXAMPLE.ORG/A", "Www.Example.Org"}},
      {"sentence punctuation after", "see http://example.org/a. or http://example.org/b, or "
                                     "http://example.org/c!? 'http://example.org/d'",
       {"http://example.org/a", "http://example.org/b", "http://example.org/c", "http://example.org/d"}},
      {"brackets around", "(http://example.org/a) [http://example.org/b] <http://example.org/c>",
       {"http://example.org/a", "http://example.org/b", "http://example.org/c"}},
      {"brackets inside kept", "(see https://en.wikipedia.org/wiki/Foo_(bar))",
       {"https://en.wikipedia.org/wiki/Foo_(bar)"}},
      {"query and fragment", "http://example.org/s?q=1&r=2#top.", {"http://example.org/s?q=1&r=2#top"}},
      {"quotes end it", "href=\"http://example.org/q\"", {"http://example.org/q"}},
      {"inside a word is none", "xhttp://example.org awww.example.org", {}},
      {"nothing after the prefix", "http:// and www. and www.example", {}},
      {"other schemes are no links", "file:///etc/passwd javascript:alert(1) irc://irc.example/#c", {}},
      {"letters beyond ASCII", "https://de.wikipedia.org/wiki/Köln", {"https://de.wikipedia.org/wiki/Köln"}},
      {"a long line", "x " + long_path + " y", {long_path}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(links_in(c.text), c.links);
  }
}

// Formatting codes never become part of an address, and an address
// starting right after a code is found.
TEST(FindLinks, FormattingCodesAroundAnAddressInAShownLine) {
  const struct {
    const char* name;
    std::string line;
    int stamp;
    QStringList links;
  } cases[] = {
      {"bold around", "<bob> \x02http://example.org/b\x02 done", 0, {"http://example.org/b"}},
      {"colour around", "<bob> \x03" "04,01https://example.org/c\x03 done", 0, {"https://example.org/c"}},
      {"underline then reset", "<bob> \x1fwww.example.org\x0f!", 0, {"www.example.org"}},
      {"after a stamp", "[12:00] <bob> ftp://example.org/f", 8, {"ftp://example.org/f"}},
      {"the stamp is no address", "www.x.org <bob> hi", 10, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scrollback_links(QByteArray::fromStdString(c.line), c.stamp), c.links);
  }
}

// An address without a scheme gets http, and scheme and host come back in lower case.
// "example.org:8080/x" must be read as host and port, although the part before the colon could
// pass for a scheme.
TEST(OpenableUrl, OnlyWebAddressesReachTheBrowser) {
  const struct {
    const char* name;
    QString address;
    QString opened;  // empty: refused
  } cases[] = {
      {"https", "https://example.org/a?b=c", "https://example.org/a?b=c"},
      {"http in capitals", "HTTP://EXAMPLE.ORG/", "http://example.org/"},
      {"ftp", "ftp://ftp.example.org/pub/", "ftp://ftp.example.org/pub/"},
      {"www gets http", "www.example.org/x", "http://www.example.org/x"},
      {"a bare host and port", "example.org:8080/x", "http://example.org:8080/x"},
      {"file", "file:///etc/passwd", ""},
      {"file without slashes", "file:/etc/passwd", ""},
      {"javascript", "javascript:alert(1)", ""},
      {"a local program's scheme", "vscode://open?x", ""},
      {"irc goes nowhere outside", "irc://irc.example.org/#c", ""},
      {"data", "data:text/html,hi", ""},
      {"no host", "http:///etc/passwd", ""},
      {"empty", "  ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QUrl> url = openable_url(c.address);
    // A refused address becomes a null QString, which Qt compares equal to the empty string in the
    // table.
    EXPECT_EQ(url ? url->toString() : QString(), c.opened);
  }
}

// A click on a link in a shown window opens it; the pointer turns into a
// hand over it and only there; a click beside it or a drag across it
// opens nothing.
class LinkClickTest : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    // Takes the place of the browser: a click only adds its address to the list.
    set_link_opener([this](const QUrl& url) { opened.push_back(url.toString()); });
  }
  void TearDown() override {
    // The opener holds a pointer to this fixture, so it is taken out before the fixture goes away.
    set_link_opener(nullptr);
    ChatFixture::TearDown();
  }
  std::vector<QString> opened;
};

TEST_F(LinkClickTest, AClickOnALinkOpensItAndNothingElseDoes) {
  Conversation* chan = open_window("#links");
  QWidget* window = ui::window(chan->window.load());
  window->resize(600, 300);
  window->show();
  print_msg(0, chan, "<bob> read www.example.org/notes please");
  ui::process_posted();
  // Gives the event loop time to show and lay out the window; the row's rectangle and the pointer
  // positions below depend on that.
  QTest::qWait(50);
  ScrollbackView* view = scrollback(chan);
  const QRect row = view->visualRect(view->model()->index(0, 0));
  // Along the row, where the pointer turns into a hand.
  std::vector<int> hand;
  // Samples every second pixel, so the first and last hits can each lie a little inside the link's
  // true edges. The tolerance of 6 pixels below allows for this and for rounding in the font's
  // widths.
  for (int x = row.left(); x < row.right(); x += 2) {
    QTest::mouseMove(view->viewport(), QPoint(x, row.center().y()));
    if (view->viewport()->cursor().shape() == Qt::PointingHandCursor) hand.push_back(x);
  }
  ASSERT_FALSE(hand.empty());
  const QFontMetrics metrics(view->font());
  const int link_width = metrics.horizontalAdvance("www.example.org/notes");
  EXPECT_NEAR(double(hand.back() - hand.front()), double(link_width), 6.0);
  const QPoint on_link(hand[hand.size() / 2], row.center().y());
  // 20 pixels left of the first hit is still in the row but off the link.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(hand.front() - 20, row.center().y()));
  EXPECT_TRUE(opened.empty());
  // A drag that starts on the link selects; it opens nothing.
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, on_link);
  // Press and release are 40 pixels apart, which makes this a drag even though it began on the
  // link.
  QTest::mouseMove(view->viewport(), on_link + QPoint(40, 0));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, on_link + QPoint(40, 0));
  EXPECT_TRUE(opened.empty());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, on_link);
  // Exactly one entry: this click opened the link once, and the earlier gestures added nothing.
  // The address has gained its http scheme on the way.
  EXPECT_EQ(opened, std::vector<QString>{"http://www.example.org/notes"});
}

}  // namespace
