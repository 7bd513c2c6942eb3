#include "suggestion-cleanup.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace velk_speller {

size_t LetterCount(const std::string& text) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  size_t letters = 0;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && u_isalpha(c)) ++letters;
  }
  return letters;
}

bool IsUsefulSuggestion(const std::string& word, const std::string& suggestion,
                        const CaseMapper& mapper) {
  if (suggestion == word) return false;
  if (mapper.Pattern(word) == CasePattern::kUpper &&
      mapper.Upper(suggestion) == word)
    return false;
  const size_t letters = LetterCount(suggestion);
  return letters >= kMinSuggestionLetters || LetterCount(word) <= letters + 1;
}

std::vector<Suggestion> SuggestionCleanup::Suggest(const std::string& word) {
  std::vector<Suggestion> kept;
  for (Suggestion& s : base()->Suggest(word)) {
    if (cap_ > 0 && kept.size() == cap_) break;
    if (IsUsefulSuggestion(word, s.word, *mapper_))
      kept.push_back(std::move(s));
  }
  return kept;
}

std::vector<SuggestionAnalysis> SuggestionCleanup::SuggestAnalyses(
    const std::string& word) {
  std::vector<SuggestionAnalysis> kept;
  for (SuggestionAnalysis& s : base()->SuggestAnalyses(word)) {
    if (IsUsefulSuggestion(word, s.word, *mapper_))
      kept.push_back(std::move(s));
  }
  return kept;
}

}  // namespace velk_speller
