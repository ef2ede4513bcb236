/*
 * Checks words against an Enchant dictionary chosen by the language setting, or stands in with a
 * checker that never opens when built without Enchant. Callers go through current(), which opens a
 * dictionary on first need and again when the setting changes. Verdicts are remembered per word,
 * so repeated checks of the same text skip the library.
 */
#include "windows/ui/spell_checker.h"

#include <QLocale>

#include "config/settings.h"

#if ZOLVO_HAVE_ENCHANT
#include <enchant.h>
#endif

namespace {

// Tags to try for a language setting, the most precise first.
QStringList candidates(const QString& language) {
  // "de-AT" gives "de_AT" then "de", while plain "en" gives only itself. A leading underscore adds
  // no empty tag, because cut must be above 0.
  QString wanted = language.trimmed();
  if (wanted.isEmpty()) {
    wanted = QLocale::system().name();  // "de_DE"; "C" under the C locale
    if (wanted == u"C" || wanted == u"POSIX" || wanted.isEmpty()) wanted = QStringLiteral("en_US");
  }
  wanted.replace(u'-', u'_');
  QStringList tags{wanted};
  const qsizetype cut = wanted.indexOf(u'_');
  if (cut > 0) tags << wanted.left(cut);
  return tags;
}

}  // namespace

#if ZOLVO_HAVE_ENCHANT

struct SpellChecker::Dictionary {
  EnchantBroker* broker = nullptr;
  EnchantDict* dict = nullptr;
  // The dictionary belongs to the broker and has to be freed before it. The null checks let a
  // half-opened one be destroyed on the early returns of open().
  ~Dictionary() {
    if (dict) enchant_broker_free_dict(broker, dict);
    if (broker) enchant_broker_free(broker);
  }
};

std::unique_ptr<SpellChecker> SpellChecker::open(const QString& language) {
  auto dictionary = std::make_unique<Dictionary>();
  dictionary->broker = enchant_broker_init();
  if (!dictionary->broker) return nullptr;
  // The checker keeps the tag that matched, which may be the bare language and not the setting as
  // written.
  for (const QString& tag : candidates(language)) {
    const QByteArray t = tag.toUtf8();
    if (!enchant_broker_dict_exists(dictionary->broker, t.constData())) continue;
    dictionary->dict = enchant_broker_request_dict(dictionary->broker, t.constData());
    if (dictionary->dict)
      return std::unique_ptr<SpellChecker>(new SpellChecker(tag, std::move(dictionary)));
  }
  return nullptr;
}

bool SpellChecker::built_in() { return true; }

bool SpellChecker::misspelt(const QString& word) {
  auto found = known_.constFind(word);
  if (found != known_.cend()) return *found;
  const QByteArray w = word.toUtf8();
  // Below zero is the dictionary's own trouble: no reason to mark the word.
  const bool wrong = enchant_dict_check(dictionary_->dict, w.constData(), w.size()) > 0;
  // The whole cache is dropped, not its oldest entries: with 20001 words held, the next new one
  // empties it and is then stored alone.
  if (known_.size() > 20000) known_.clear();
  known_.insert(word, wrong);
  return wrong;
}

// Gives at most `most` words in the library's order, and none when it is zero or less. The list is
// Enchant's own and goes back to it after the copies are made.
QStringList SpellChecker::suggestions(const QString& word, int most) {
  QStringList found;
  const QByteArray w = word.toUtf8();
  std::size_t n = 0;
  char** list = enchant_dict_suggest(dictionary_->dict, w.constData(), w.size(), &n);
  for (std::size_t i = 0; i < n && found.size() < most; ++i) found << QString::fromUtf8(list[i]);
  if (list) enchant_dict_free_string_list(dictionary_->dict, list);
  return found;
}

#else

struct SpellChecker::Dictionary {};

std::unique_ptr<SpellChecker> SpellChecker::open(const QString& language) {
  (void)candidates(language);
  return nullptr;
}
bool SpellChecker::built_in() { return false; }
bool SpellChecker::misspelt(const QString&) { return false; }
QStringList SpellChecker::suggestions(const QString&, int) { return {}; }

#endif

SpellChecker::SpellChecker(QString language, std::unique_ptr<Dictionary> dictionary)
    : language_(std::move(language)), dictionary_(std::move(dictionary)) {}

// Defined here, where Dictionary is a complete type, as unique_ptr needs to delete it.
SpellChecker::~SpellChecker() = default;

// Null when checking is off or no dictionary opened. A failed attempt is remembered too, so it is
// not repeated until the language setting changes. That change destroys the previous checker, so
// callers should not hold the pointer.
SpellChecker* SpellChecker::current() {
  struct Opened {
    bool tried = false;
    QString asked;
    std::unique_ptr<SpellChecker> checker;
  };
  static auto* opened = new Opened;  // kept past the application's end
  if (settings().spell_check.load() != 1) return nullptr;
  const QString asked = QString::fromStdString(settings().spell_language.get());
  if (!opened->tried || opened->asked != asked) {
    opened->tried = true;
    opened->asked = asked;
    opened->checker = open(asked);
  }
  return opened->checker.get();
}
