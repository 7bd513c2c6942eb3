// compound-checker.h: hyphenated compounds that the lexicon does not hold
// as a whole are checked part by part ("socio-economic", "pre-primary" is
// accepted when each part is a word), and a compound with a misspelt part
// gets that part corrected in place ("foo-barr" -> "foo-bar").
#ifndef VELK_WORDCHECK_COMPOUND_CHECKER_H
#define VELK_WORDCHECK_COMPOUND_CHECKER_H

#include <string>
#include <vector>

#include "layered-checker.h"

namespace velk_speller {

// The parts of a hyphenated compound: the pieces between its hyphens, or
// nothing when `word` has no hyphen or an empty piece (a leading, trailing
// or doubled hyphen).
std::vector<std::string> CompoundParts(const std::string& word);

class CompoundChecker : public LayeredChecker {
 public:
  using LayeredChecker::LayeredChecker;

  bool Spell(const std::string& word) override;
  // The suggestions for the whole word and, when exactly one part is
  // misspelt, every suggestion of that part put back in place (at that
  // suggestion's weight), lowest weight first. With several misspelt parts
  // the word is more likely one misspelt word than a compound of them.
  std::vector<Suggestion> Suggest(const std::string& word) override;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_COMPOUND_CHECKER_H
