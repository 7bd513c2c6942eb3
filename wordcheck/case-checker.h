// case-checker.h: word checkers layered over another one.
//
// CaseFoldingChecker gives a word in Title or UPPER case that is not accepted
// as written a second chance in lower case (and, for UPPER, in Title case),
// and hands suggestions back in the case pattern of the word. A word in no
// pattern ("hELLO") is accepted only as written, but its suggestions include
// those of its lower-case form ("hello"). (The capitals of a mixed-case word,
// "IPHONE" for "iPhone", are the lexicon's business: the English lexicons
// hold them.)
#ifndef VELK_WORDCHECK_CASE_CHECKER_H
#define VELK_WORDCHECK_CASE_CHECKER_H

#include <cstdint>
#include <string>
#include <vector>

#include "unicode-text.h"
#include "word-checker.h"

namespace velk_speller {

// What the suggestions found for a recased form weigh more than those for
// the word as written, when the word as written has any: about one change
// of case in the error model, which the search for the word as written pays
// to reach them ("Carnagie" keeps "Carnegie" ahead of "Carnage").
constexpr float kRecasedFormWeight = 0.5f;

class CaseFoldingChecker : public WordChecker {
 public:
  // `max_suggestions` caps the merged lists (0: no cap). Neither pointer is
  // owned; both must outlive this object.
  CaseFoldingChecker(WordChecker* base, const CaseMapper* mapper,
                     uint64_t max_suggestions);

  // The forms a word is checked in, in order: as written, then lower case
  // for Title and UPPER words, then Title case for UPPER words.
  std::vector<std::string> Forms(const std::string& word) const;

  bool Spell(const std::string& word) override;
  // Suggestions for every form, recased to the word's pattern (those of a
  // later form kRecasedFormWeight heavier once an earlier one has found
  // any); a suggestion reached from several forms keeps its lowest weight.
  std::vector<Suggestion> Suggest(const std::string& word) override;
  // The analyses of the first form that has any.
  std::vector<Analysis> Analyse(const std::string& word) override;
  std::vector<SuggestionAnalysis> SuggestAnalyses(
      const std::string& word) override;

 private:
  WordChecker* base_;
  const CaseMapper* mapper_;
  uint64_t max_suggestions_;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_CASE_CHECKER_H
