// Spelling in the input line: which words are checked, misspelt words
// marked on the real input line, the suggestions its menu offers, and a
// line without a dictionary left as it always was.
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "config/settings.h"
#include "windows/ui/input_spelling.h"
#include "windows/ui/spell_checker.h"

namespace {

// Spans count QString units, as mid() does: in "this is a tset" the last word starts at 10 and has
// length 4.
QStringList words_of(const QString& line) {
  QStringList found;
  for (const WordSpan& w : words_to_check(line)) found << line.mid(w.start, w.length);
  return found;
}

// The rows fix the rules: a single letter is skipped, quotes around a word are dropped but an
// apostrophe inside stays, and a word with a slash is skipped whole. Only capitals after the first
// letter make a name, so "HexChat" is passed over and "Zolvo" is checked.
TEST(WordsToCheck, SkipWhatIsNoWordOfTheLanguage) {
  const struct {
    const char* name;
    QString line;
    QStringList words;
  } cases[] = {
      {"plain words", "this is a tset", {"this", "is", "tset"}},
      {"apostrophes inside", "don't 'quote' it", {"don't", "quote", "it"}},
      {"command word", "/join #linux now", {"now"}},
      {"slash later is text", "either/or works", {"works"}},
      {"address", "see https://exampel.org/wrod here", {"see", "here"}},
      {"channel and mention", "#zolvo @alice hi there", {"hi", "there"}},
      {"digits and underscores", "abc123 foo_bar bar", {"bar"}},
      {"names with inner capitals", "HexChat IRC Zolvo", {"Zolvo"}},
      {"letters beyond ASCII", "naïve café", {"naïve", "café"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(words_of(c.line), c.words);
  }
}

// The reason given when a test is skipped; built_in() tells a missing dictionary from a build that
// has no spelling library.
std::string no_dictionary() {
  return SpellChecker::built_in() ? "no en_US dictionary (scripts/install-deps installs one)"
                                  : "built without Enchant 2 (libenchant-2-dev)";
}

// Starts each test with spell checking on in en_US. The helpers reach the checker through the
// input field, whose child it is.
class SpellingTest : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    settings().spell_check.store(1);
    settings().spell_language.set("en_US");
  }
  void TearDown() override {
    settings().spell_language.set("");
    ChatFixture::TearDown();
  }
  // findChild gives null if there is no such child, and the callers do not check. The checker is
  // therefore expected even in a window without a dictionary.
  static InputSpelling* spelling_of(Conversation* rec) { return input(rec)->findChild<InputSpelling*>(); }
  static QStringList marked(Conversation* rec) {
    QStringList words;
    for (const WordSpan& w : spelling_of(rec)->misspelt()) words << input(rec)->text().mid(w.start, w.length);
    return words;
  }
  // The x of the middle of the first `word` in the input line.
  static QPoint middle_of(Conversation* rec, const QString& word) {
    QLineEdit* line = input(rec);
    // The word has to be in the line, since indexOf gives -1 otherwise.
    const int at = int(line->text().indexOf(word));
    // Qt tells where the cursor is, not where a word is, so the cursor is moved into the word:
    // "tset" at 2 gives 2 + 4 / 2 = 4. It stays there afterwards.
    line->setCursorPosition(at + int(word.size()) / 2);
    return line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center() + QPoint(5, 0);
  }
};

TEST_F(SpellingTest, MisspeltWordsAreMarkedButNotNamesOrTheWordBeingTyped) {
  if (!SpellChecker::open("en_US")) GTEST_SKIP() << no_dictionary();
  Conversation* chan = open_window("#spell");
  session().model.set_own_nick("me");
  session().model.join("#spell", "me");
  // alicex is made a member before the text is set, so the name is known when the words are
  // checked.
  session().model.join("#spell", "alicex");
  QLineEdit* line = input(chan);
  line->setText("a tset of speling for alicex");
  EXPECT_EQ(marked(chan), (QStringList{"tset", "speling"}));
  // Typing on: a word is marked once the cursor leaves it.
  QWidget* window = ui::window(chan->window.load());
  window->show();
  line->setFocus();
  QApplication::processEvents();
  line->setText("");
  // With the cursor right behind it the word counts as still being typed; the space that follows
  // moves the cursor off and the mark appears.
  QTest::keyClicks(line, "recieve");
  EXPECT_TRUE(marked(chan).isEmpty());
  QTest::keyClicks(line, " ");
  EXPECT_EQ(marked(chan), QStringList{"recieve"});
}

TEST_F(SpellingTest, TheMenuOffersSuggestionsFirstAndOneReplacesTheWord) {
  if (!SpellChecker::open("en_US")) GTEST_SKIP() << no_dictionary();
  Conversation* chan = open_window("#spell");
  QLineEdit* line = input(chan);
  line->setText("a tset of spelling");
  const QPoint at = middle_of(chan, "tset");
  // The caller owns the menu, and the actions belong to it, so they are good only as long as it
  // lives.
  std::unique_ptr<QMenu> menu(spelling_of(chan)->menu_at(at));
  const QList<QAction*> actions = menu->actions();
  ASSERT_FALSE(actions.isEmpty());
  QStringList offered;
  for (QAction* a : actions) {
    // Suggestions end at the first separator. They are collected from the front without gaps, so a
    // position in offered is the same position in actions, which the trigger below relies on.
    if (a->isSeparator()) break;
    offered << a->text();
  }
  EXPECT_TRUE(offered.contains("test")) << offered.join(",").toStdString();
  // The usual edit actions follow.
  EXPECT_TRUE(std::any_of(actions.begin(), actions.end(),
                          [](QAction* a) { return a->text().startsWith("Select All"); }));
  actions.at(int(offered.indexOf("test")))->trigger();
  EXPECT_EQ(line->text(), "a test of spelling");
  // A right click on a correct word has no suggestions; the menu's Paste
  // asks before several lines, as every other paste does.
  set_clipboard("one\ntwo\n");
  // The clipboard and the answer must be in place before Paste is triggered. Answering no leaves
  // the text unchanged, and the final line break does not count as a third line.
  set_message_box_answer(false);
  std::unique_ptr<QMenu> plain(spelling_of(chan)->menu_at(middle_of(chan, "spelling")));
  EXPECT_TRUE(plain->actions().first()->text().startsWith("&Undo"));
  for (QAction* a : plain->actions())
    if (a->text().startsWith("&Paste")) a->trigger();
  EXPECT_EQ(shown_message_boxes(), std::vector<std::string>{"Send 2 lines to #spell?"});
  EXPECT_EQ(line->text(), "a test of spelling");
}

TEST_F(SpellingTest, WithoutADictionaryTheLineIsAsBefore) {
  // Set before the window opens. The text has the same misspelt words that en_US marks, so an
  // empty result comes from the missing dictionary.
  settings().spell_language.set("xx_XX");
  Conversation* chan = open_window("#nodict");
  input(chan)->setText("a tset of speling");
  EXPECT_TRUE(marked(chan).isEmpty());
  // The right click still shows the window's menu.
  QWidget* window = ui::window(chan->window.load());
  window->show();
  right_click(input(chan));
  EXPECT_FALSE(ui::last_popup_items().empty());
}

}  // namespace
