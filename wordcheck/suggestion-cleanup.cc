/*
 * Filters the suggestions of the base checker and, for plain suggestions, also reorders and caps
 * them. IsUsefulSuggestion() decides for both methods, comparing each suggestion with the typed
 * word by case, stray hyphens and number of letters. Suggest() filters first, reorders next and
 * cuts last, so that dropped entries take no places under the cap.
 */
#include "suggestion-cleanup.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>

namespace velk_speller {

size_t LetterCount(const std::string& text) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  size_t letters = 0;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT moves `i` on and sets `c` negative for malformed bytes, which count as no letter.
    if (c >= 0 && u_isalpha(c)) ++letters;
  }
  return letters;
}

namespace {

// Where a text holds hyphens that a word seldom does.
struct StrayHyphens {
  bool leading, trailing, doubled;
  explicit StrayHyphens(const std::string& text)
      : leading(!text.empty() && text.front() == '-'),
        trailing(!text.empty() && text.back() == '-'),
        doubled(text.find("--") != std::string::npos) {}
};

// True when `suggestion` has a stray hyphen of a kind that `word` lacks.
bool AddsStrayHyphens(const std::string& word, const std::string& suggestion) {
  const StrayHyphens typed(word), offered(suggestion);
  // Only a newly added kind is refused: "-for" may be offered for "-foo", but not for "foo".
  return (offered.leading && !typed.leading) ||
         (offered.trailing && !typed.trailing) ||
         (offered.doubled && !typed.doubled);
}

}  // namespace

bool IsUsefulSuggestion(const std::string& word, const std::string& suggestion,
                        const CaseMapper& mapper) {
  if (suggestion == word) return false;
  if (AddsStrayHyphens(word, suggestion)) return false;
  // For a word in capitals, a suggestion that differs only in case says nothing new: "Paris" is
  // dropped for "PARIS".
  if (mapper.Pattern(word) == CasePattern::kUpper &&
      mapper.Upper(suggestion) == word)
    return false;
  const size_t letters = LetterCount(suggestion);
  // A suggestion below the minimum may be at most one letter shorter than the word: with two
  // letters it passes for a three-letter word, not for a four-letter one.
  return letters >= kMinSuggestionLetters || LetterCount(word) <= letters + 1;
}

std::vector<Suggestion> SuggestionCleanup::Suggest(const std::string& word) {
  std::vector<Suggestion> useful;
  for (Suggestion& s : base()->Suggest(word)) {
    if (IsUsefulSuggestion(word, s.word, *mapper_))
      useful.push_back(std::move(s));
  }
  if (mapper_->Pattern(word) == CasePattern::kLower) {
    // Each capitalized suggestion whose lower-case form comes later moves
    // to just behind it.
    for (size_t i = 0; i < useful.size(); ++i) {
      if (mapper_->Pattern(useful[i].word) == CasePattern::kLower) continue;
      const std::string lower = mapper_->Lower(useful[i].word);
      for (size_t k = i + 1; k < useful.size(); ++k) {
        if (useful[k].word != lower) continue;
        Suggestion moved = std::move(useful[i]);
        // Takes on the larger weight so that the move keeps the list in weight order: 1.0 moved
        // behind 1.5 becomes 1.5.
        moved.weight = std::max(moved.weight, useful[k].weight);
        useful.erase(useful.begin() + static_cast<std::ptrdiff_t>(i));
        // The erase shifted the lower-case form to k - 1, so position k is just behind it.
        useful.insert(useful.begin() + static_cast<std::ptrdiff_t>(k),
                      std::move(moved));
        // Another entry has slid into place `i` and must be looked at too. At 0 the unsigned index
        // wraps, and the loop's ++i brings it back to 0.
        --i;
        break;
      }
    }
  }
  if (cap_ > 0 && useful.size() > cap_) useful.resize(cap_);
  return useful;
}

std::vector<SuggestionAnalysis> SuggestionCleanup::SuggestAnalyses(
    const std::string& word) {
  std::vector<SuggestionAnalysis> kept;
  // The base order stays and no cap applies here, so cap_ bounds only Suggest().
  for (SuggestionAnalysis& s : base()->SuggestAnalyses(word)) {
    if (IsUsefulSuggestion(word, s.word, *mapper_))
      kept.push_back(std::move(s));
  }
  return kept;
}

}  // namespace velk_speller
