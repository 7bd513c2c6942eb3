// word-splits.h: suggestions that split a run-together word into two words
// ("alot" -> "a lot", "eventhough" -> "even though"), or join it into the
// word with a hyphen or an apostrophe that the lexicon holds ("alltime" ->
// "all-time", "didnt" -> "didn't").
//
// The rule: at every split point, when both halves are words of the
// speller (a half of one letter only when the language has such a word,
// kOneLetterWords), "LEFT RIGHT" is suggested at the sum of the halves'
// weights (their lexicon weights, from the speller's analyses) plus
// kSplitWeight; and when "LEFT-RIGHT" or "LEFT'RIGHT" is itself a word, it
// is suggested at its own weight plus kJoinWeight. These weights are on the
// scale of the speller's suggestions, a lexicon weight plus the weights of the
// edits made, so a split of two common words ranks with a one-edit correction
// to a common word, and one with a rare half falls behind. A split or join is
// offered only when no correction of the speller is lighter by more than
// kSplitBeam (or there is none): "mi spelled" is not offered beside
// "misspelled". A split into two words never takes the first place from
// the speller's best correction: a misspelt compound is far more often one
// word with a letter wrong ("bandwith", "theif") than two words run
// together; a join ranks by its weight, since a hyphen or apostrophe left
// out is the whole mistake. So does a split among the corrections of the
// archive's fallback error model (Suggestion::by_fallback), which are
// guesses of several edits ("eventhough" -> "enough") where the split is
// one. A word with a
// space or a hyphen is instead offered joined ("Coca Cola" -> "Coca-Cola")
// when the lexicon has it so.
//
// The layer sits above case folding, so that the halves are checked as any
// word is ("Alot" -> "A lot", "UnitesStates" -> "Unites States"), and a
// half weighs what its lower-case form weighs when that is less ("A" in
// "A lot" weighs as "a").
#ifndef VELK_WORDCHECK_WORD_SPLITS_H
#define VELK_WORDCHECK_WORD_SPLITS_H

#include <cstddef>
#include <string>
#include <vector>

#include "layered-checker.h"
#include "unicode-text.h"

namespace velk_speller {

// What a split costs beyond its words: about one inserted letter.
constexpr float kSplitWeight = 5.0f;
// What a hyphen or a space left out or put in costs.
constexpr float kJoinWeight = 2.0f;
// How much heavier than the speller's best correction a split may be.
constexpr float kSplitBeam = 3.0f;
// Longer words are not split: each split point costs two look-ups.
constexpr size_t kMaxSplitLetters = 40;

// The one-letter words of a language (by the BCP 47 tag's language
// subtag); none for a language not listed.
std::vector<std::string> OneLetterWords(const std::string& locale);

class WordSplitChecker : public LayeredChecker {
 public:
  // Neither pointer is owned; both must outlive this object.
  WordSplitChecker(WordChecker* base, const CaseMapper* mapper,
                   const std::string& locale)
      : LayeredChecker(base),
        mapper_(mapper),
        one_letter_words_(OneLetterWords(locale)) {}

  // The speller's suggestions and the splits and joins of `word` within the
  // beam, lowest weight first.
  std::vector<Suggestion> Suggest(const std::string& word) override;

  // Every split and join of `word`, in no particular order.
  std::vector<Suggestion> Splits(const std::string& word);

 private:
  bool IsPart(const std::string& part);
  float WordWeight(const std::string& word);

  const CaseMapper* mapper_;
  std::vector<std::string> one_letter_words_;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_WORD_SPLITS_H
