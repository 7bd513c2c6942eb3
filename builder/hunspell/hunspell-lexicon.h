// hunspell-lexicon.h: a Hunspell dictionary as one lexicon automaton.
//
// Every expanded form is an entry of the builder's ordinary lexicon
// compilation (determinized, minimized, weights pushed). When the affix file
// compounds, each entry ends in a flag diacritic that states its role, and
// the flags of compound parts lead back to the start state, so that one
// cyclic automaton holds every compound:
//
//   word   "@D.CPD@"                 -> final   (no compound under way)
//   first  "@D.CPD.ON@" "@P.CPD.ON@" -> start   (starts a compound)
//   middle "@R.CPD@"                 -> start   (inside a compound)
//   last   "@R.CPD.ON@"              -> final   (ends a compound)
//
// COMPOUNDWORDMAX counts parts with a second feature, CPN, whose value is
// the number of parts so far. Forbidden words (FORBIDDENWORD) are cut out
// of the compounds by a product with the trie of those words, so that a
// forbidden word is refused however its parts could be joined. BREAK
// patterns join whole words ("Dampf-Schiff"), ICONV characters are accepted
// in place of what they convert to, and morphological fields become
// analyses (lexicons without compounds only).
#ifndef VELK_BUILD_HUNSPELL_LEXICON_H
#define VELK_BUILD_HUNSPELL_LEXICON_H

#include <string>
#include <unordered_map>
#include <vector>

#include "hunspell/hunspell-affix.h"
#include "hunspell/hunspell-dictionary.h"
#include "ol-writer.h"
#include "progress.h"

namespace velk_build {
namespace hunspell {

// Default weights of the dictionary's hints, in the units of -ln(p).
constexpr double kDefaultAffixWeight = 0.5;     // each affix applied
constexpr double kDefaultCompoundWeight = 2.0;  // each part after the first
constexpr double kDefaultBreakWeight = 4.0;     // each BREAK join
// NOSUGGEST forms stay correct but rank below everything else.
constexpr double kDefaultNosuggestWeight = 10.0;
// Threads compiling the lexicon's parts: each holds the forms of one first
// letter as a tree, several hundred megabytes for the largest
// dictionaries, so few keep a build's memory modest.
constexpr size_t kDefaultThreads = 2;
constexpr size_t kMaxThreads = 64;

struct HunspellLexiconOptions {
  double affix_weight = kDefaultAffixWeight;
  double compound_weight = kDefaultCompoundWeight;
  double break_weight = kDefaultBreakWeight;
  double nosuggest_weight = kDefaultNosuggestWeight;
  // Morphological fields as analyses, when the dictionary has them and
  // does not compound.
  bool analyses = true;
  // Word counts (form -> count): a counted form weighs -ln(count / total),
  // the others are counted as `missing_count`; the hints add to that.
  std::unordered_map<std::string, double> counts;
  double missing_count = 0.5;
  size_t threads = kDefaultThreads;
};

struct HunspellLexiconStats {
  size_t stems = 0;
  size_t forms = 0;      // distinct forms with a role
  size_t words = 0;      // forms correct by themselves
  size_t parts = 0;      // forms that can be compound parts
  size_t forbidden = 0;  // distinct forbidden forms
  size_t skipped = 0;    // forms the format cannot hold ('@' symbols)
  size_t counted = 0;    // forms that had a count
  bool compounds = false;
  bool analyses = false;
};

// Builds the lexicon. Throws BuildError when the dictionary yields no word.
Automaton build_hunspell_lexicon(const AffixFile& aff,
                                 const std::vector<DictionaryEntry>& entries,
                                 const HunspellLexiconOptions& options,
                                 Progress* progress,
                                 HunspellLexiconStats* stats);

// The characters of the lexicon's words (letters for the error model), in
// order of first appearance.
std::vector<std::string> lexicon_letters(const Automaton& lexicon);

// Reads "word<TAB>count" lines into a table (counts of one word add up).
// Throws BuildError("file:line: reason").
std::unordered_map<std::string, double> parse_counts(const std::string& text,
                                                     const std::string& name);

}  // namespace hunspell
}  // namespace velk_build

#endif  // VELK_BUILD_HUNSPELL_LEXICON_H
