#pragma once
// Spelling of typed text through Enchant 2 and the dictionaries installed
// on the desktop (hunspell, aspell ...). A build without Enchant, a
// language without a dictionary or spell_check=no has none, and the input
// line then works as it always did.
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class SpellChecker {
 public:
  // The checker for `language` ("en_US"; empty: the locale's, then its
  // language alone, and English under the C locale), or nullptr when no
  // dictionary answers for it.
  static std::unique_ptr<SpellChecker> open(const QString& language);
  // The process's checker as spell_check and spell_language say, opened
  // again when the language changes; nullptr when off or without a
  // dictionary. User-interface thread.
  static SpellChecker* current();
  // Whether this build checks spelling at all.
  static bool built_in();

  ~SpellChecker();
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  // The dictionary's language ("en_US").
  QString language() const { return language_; }
  bool misspelt(const QString& word);
  // The dictionary's suggestions for a word, the likeliest first.
  QStringList suggestions(const QString& word, int most = 8);

 private:
  struct Dictionary;
  SpellChecker(QString language, std::unique_ptr<Dictionary> dictionary);
  QString language_;
  std::unique_ptr<Dictionary> dictionary_;
  QHash<QString, bool> known_;  // words looked up, misspelt or not
};
