/*
 * Checks a hyphenated word as a whole first and then by its parts, which CompoundParts() splits
 * off. An empty list from it means that the word is no compound, and both methods then stay with
 * the answer for the whole word.
 */
#include "compound-checker.h"

#include <utility>

#include "ranked-merge.h"

namespace velk_speller {

namespace {

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += '-';
    joined += parts[i];
  }
  return joined;
}

}  // namespace

std::vector<std::string> CompoundParts(const std::string& word) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t hyphen = word.find('-', start);
    const std::string part =
        word.substr(start, hyphen == std::string::npos ? std::string::npos
                                                       : hyphen - start);
    if (part.empty()) return {};
    parts.push_back(part);
    if (hyphen == std::string::npos) break;
    // After a trailing hyphen `start` equals word.size(), which substr() allows: "foo-" yields an
    // empty second part and is rejected above.
    start = hyphen + 1;
  }
  if (parts.size() < 2) return {};
  return parts;
}

bool CompoundChecker::Spell(const std::string& word) {
  if (base()->Spell(word)) return true;
  const std::vector<std::string> parts = CompoundParts(word);
  if (parts.empty()) return false;
  for (const std::string& part : parts)
    if (!base()->Spell(part)) return false;
  return true;
}

std::vector<Suggestion> CompoundChecker::Suggest(const std::string& word) {
  std::vector<Suggestion> all = base()->Suggest(word);
  const std::vector<std::string> parts = CompoundParts(word);
  std::vector<size_t> misspelt;
  for (size_t i = 0; i < parts.size(); ++i)
    if (!base()->Spell(parts[i])) misspelt.push_back(i);
  // A word that is no compound has no parts and so no misspelt ones, and leaves here with the base
  // list unchanged.
  if (misspelt.size() != 1) return all;
  std::vector<std::string> fixed = parts;
  for (const Suggestion& s : base()->Suggest(parts[misspelt[0]])) {
    // Each round overwrites the same slot, so the other parts stay as typed.
    fixed[misspelt[0]] = s.word;
    all.push_back({JoinParts(fixed), s.weight});
  }
  // A word found both as a whole and by its part keeps the lower weight. With no cap, the result
  // can be longer than the base list.
  return MergeRanked(
      std::move(all), [](const Suggestion& s) { return s.word; }, 0);
}

}  // namespace velk_speller
