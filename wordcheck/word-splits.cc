#include "word-splits.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <limits>

#include "ranked-merge.h"
#include "suggestion-cleanup.h"
#include "unicode-text.h"

namespace velk_speller {

namespace {

// The byte offsets of the character boundaries inside `word` (not 0 and
// not its length); empty for invalid UTF-8.
std::vector<size_t> InnerBoundaries(const std::string& word) {
  std::vector<size_t> boundaries;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(word.data());
  const int32_t length = static_cast<int32_t>(word.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return {};
    if (i < length) boundaries.push_back(static_cast<size_t>(i));
  }
  return boundaries;
}

}  // namespace

std::vector<std::string> OneLetterWords(const std::string& locale) {
  const std::string language = locale.substr(0, locale.find_first_of("-_"));
  if (language == "en") return {"a", "A", "I"};
  return {};
}

bool WordSplitChecker::IsPart(const std::string& part) {
  if (LetterCount(part) < 2 &&
      std::find(one_letter_words_.begin(), one_letter_words_.end(), part) ==
          one_letter_words_.end())
    return false;
  return base()->Spell(part);
}

float WordSplitChecker::WordWeight(const std::string& word) {
  float weight = std::numeric_limits<float>::max();
  for (const Analysis& a : base()->Analyse(word))
    weight = std::min(weight, a.weight);
  const std::string lower = mapper_->Lower(word);
  if (lower != word) {
    for (const Analysis& a : base()->Analyse(lower))
      weight = std::min(weight, a.weight);
  }
  // A speller that gives no analyses weighs its words alike.
  return weight == std::numeric_limits<float>::max() ? 0.0f : weight;
}

std::vector<Suggestion> WordSplitChecker::Splits(const std::string& word) {
  std::vector<Suggestion> found;
  const size_t gap = word.find_first_of(" -");
  if (gap != std::string::npos) {
    // Two words given apart: the lexicon's joined forms.
    if (gap == 0 || gap + 1 >= word.size() ||
        word.find_first_of(" -", gap + 1) != std::string::npos)
      return found;
    const std::string left = word.substr(0, gap);
    const std::string right = word.substr(gap + 1);
    for (const std::string& joined : {left + "-" + right, left + right}) {
      if (joined != word && base()->Spell(joined))
        found.push_back({joined, WordWeight(joined) + kJoinWeight});
    }
    return found;
  }
  if (LetterCount(word) > kMaxSplitLetters) return found;
  for (size_t at : InnerBoundaries(word)) {
    const std::string left = word.substr(0, at);
    const std::string right = word.substr(at);
    // The lexicon's words with a hyphen or an apostrophe put in
    // ("all-time", "didn't"); none when the word has one already.
    if (word.find('\'') == std::string::npos) {
      for (const char* mark : {"-", "'"}) {
        const std::string joined = left + mark + right;
        if (base()->Spell(joined))
          found.push_back({joined, WordWeight(joined) + kJoinWeight});
      }
    }
    if (IsPart(left) && IsPart(right))
      found.push_back({left + " " + right,
                       WordWeight(left) + WordWeight(right) + kSplitWeight});
  }
  return found;
}

std::vector<Suggestion> WordSplitChecker::Suggest(const std::string& word) {
  std::vector<Suggestion> all = base()->Suggest(word);
  float best = std::numeric_limits<float>::max();
  float best_main = std::numeric_limits<float>::max();
  bool main_found = false;
  for (const Suggestion& s : all) {
    best = std::min(best, s.weight);
    if (s.by_fallback) continue;
    best_main = std::min(best_main, s.weight);
    main_found = true;
  }
  // Where a split into two words ranks at the earliest: behind the main
  // error model's best correction, by weight among the fallback model's.
  // With nothing suggested at all it is the greatest float, so that splits
  // rank behind the joins.
  const float split_floor = all.empty()  ? best
                            : main_found ? best_main
                                         : std::numeric_limits<float>::lowest();
  bool added = false;
  for (Suggestion& split : Splits(word)) {
    if (!all.empty() && split.weight > best + kSplitBeam) continue;
    // The best correction stays first: a lighter split into two words
    // ranks just behind it. A join competes by its weight, and so does a
    // split against the fallback model's corrections, which are guesses of
    // several edits where a space left out is one.
    if (split.word.find(' ') != std::string::npos)
      split.weight = std::max(split.weight, split_floor);
    all.push_back(std::move(split));
    added = true;
  }
  if (!added) return all;
  return MergeRanked(
      std::move(all), [](const Suggestion& s) { return s.word; }, 0);
}

}  // namespace velk_speller
