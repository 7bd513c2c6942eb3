// apostrophe-checker.h: a word checker that reads the typographic
// apostrophe as the plain one. Word lists spell "don't" with U+0027, while
// word processors and many web pages write "don’t" with U+2019 (RIGHT SINGLE
// QUOTATION MARK); both are the same word.
//
// A word is checked as written first, then with every U+2019 read as U+0027.
// Suggestions keep the user's typography: for a word written with U+2019,
// every U+0027 of a suggestion is given back as U+2019, so that replacing
// the word in an editor does not change the quotes of the text.
#ifndef VELK_WORDCHECK_APOSTROPHE_CHECKER_H
#define VELK_WORDCHECK_APOSTROPHE_CHECKER_H

#include <string>
#include <vector>

#include "word-checker.h"

namespace velk_speller {

// "don’t" -> "don't"; other text is returned as it is.
std::string PlainApostrophes(const std::string& word);
// "don't" -> "don’t".
std::string TypographicApostrophes(const std::string& word);
// True when `word` holds a U+2019.
bool HasTypographicApostrophe(const std::string& word);

class ApostropheChecker : public WordChecker {
 public:
  // `base` is not owned and must outlive this object.
  explicit ApostropheChecker(WordChecker* base) : base_(base) {}

  bool Spell(const std::string& word) override;
  std::vector<Suggestion> Suggest(const std::string& word) override;
  std::vector<Analysis> Analyse(const std::string& word) override;
  std::vector<SuggestionAnalysis> SuggestAnalyses(
      const std::string& word) override;

 private:
  WordChecker* base_;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_APOSTROPHE_CHECKER_H
