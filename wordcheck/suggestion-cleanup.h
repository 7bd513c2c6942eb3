// suggestion-cleanup.h: takes out of a suggestion list what no user would
// pick, and caps it.
//
// Left out:
// - the word itself: a suggestion equal to it, or (for an UPPER word) one
//   that is it in another case, since the case layer would hand it back in
//   capitals;
// - letters and fragments: a suggestion of n letters when n is below
//   kMinSuggestionLetters and the word has more than n + 1 letters ("t" and
//   "T" for "teh", "at" for "alot"); a word that short may mean one that
//   short.
// - stray hyphens: a suggestion that begins or ends with a hyphen, or holds
//   two in a row, unless the word does the same ("-Dampfschiff",
//   "Dampfschiff-" and "Tür--" are words of a dictionary whose BREAK joins
//   allow hyphens at the ends, for "Dampfschiff- und Segelboote", but no one
//   who typed "Dampfschif" wants them; "Dampfschif-" gets "Dampfschiff-").
//   Only the ASCII hyphen-minus, the one BREAK patterns use.
// And for a word typed in lower case, a capitalized suggestion ranks behind
// the same word in lower case when both are offered ("republic" before
// "Republic" for "republi"): the corpus counts of capitalized forms are
// those of names and sentence starts, and a user who types in lower case
// means the common word.
#ifndef VELK_WORDCHECK_SUGGESTION_CLEANUP_H
#define VELK_WORDCHECK_SUGGESTION_CLEANUP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "layered-checker.h"
#include "unicode-text.h"

namespace velk_speller {

// Suggestions of this many letters or more are never fragments.
constexpr size_t kMinSuggestionLetters = 3;

// The number of letters (alphabetic code points) in UTF-8 `text`.
size_t LetterCount(const std::string& text);

// True when `suggestion` is one that SuggestionCleanup keeps for `word`.
bool IsUsefulSuggestion(const std::string& word, const std::string& suggestion,
                        const CaseMapper& mapper);

class SuggestionCleanup : public LayeredChecker {
 public:
  // `max_suggestions` caps the lists (0: no cap). Neither pointer is owned.
  SuggestionCleanup(WordChecker* base, const CaseMapper* mapper,
                    uint64_t max_suggestions)
      : LayeredChecker(base), mapper_(mapper), cap_(max_suggestions) {}

  std::vector<Suggestion> Suggest(const std::string& word) override;
  std::vector<SuggestionAnalysis> SuggestAnalyses(
      const std::string& word) override;

 private:
  const CaseMapper* mapper_;
  uint64_t cap_;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_SUGGESTION_CLEANUP_H
