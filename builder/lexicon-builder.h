// lexicon-builder.h: word lists to lexicon automata. Reading refuses every
// malformed line with file:line: reason; building compiles the entries into a
// deterministic, minimal acceptor (or, with analyses, a transducer that is
// deterministic on its symbol pairs) whose weights are pushed toward the
// start state, so that the correction search can prune early.
#ifndef VELK_BUILD_LEXICON_BUILDER_H
#define VELK_BUILD_LEXICON_BUILDER_H

#include <string>
#include <vector>

#include "ol-writer.h"
#include "progress.h"

namespace velk_build {

enum class WordListForm {
  kPlain,     // word
  kCounts,    // word[<TAB>count]
  kWeights,   // word<TAB>weight
  kAnalyses,  // surface<TAB>analysis[<TAB>weight]
};

// A word without a count is counted as this much (half the smallest whole
// count), so it ranks below every counted word but stays reachable.
constexpr double kDefaultMissingCount = 0.5;

struct LexiconOptions {
  WordListForm form = WordListForm::kPlain;
  // Counts for the words of a plain list, from lines word<TAB>count.
  std::string frequencies_path;
  std::vector<std::string> multichar;
  double missing_count = kDefaultMissingCount;
  // Threads that compile parts at once (each holds its part's prefix tree);
  // 0 for as many as help, up to the builder's own limit.
  size_t max_threads = 0;
};

struct LexiconEntry {
  std::string surface;
  std::string analysis;  // kAnalyses only
  double weight = 0.0;
};

// Parses the text of a word list. Counts become weights -ln(count / total),
// where total sums every count, missing ones at `missing_count`; a word listed
// twice adds its counts. `frequencies` is the text of the frequency list (or
// empty) and `frequencies_name` its file name for messages.
std::vector<LexiconEntry> parse_word_list(
    const std::string& text, const std::string& name,
    const LexiconOptions& options, const std::string& frequencies = "",
    const std::string& frequencies_name = "");

// Reads WORDS (and the frequency list, if any) and parses them.
std::vector<LexiconEntry> read_word_list(const std::string& path,
                                         const LexiconOptions& options);

// Compiles entries into the lexicon automaton. Symbols are numbered in order
// of first appearance, so the same entries give the same automaton.
Automaton build_lexicon(const std::vector<LexiconEntry>& entries,
                        const LexiconOptions& options, Progress* progress);

}  // namespace velk_build

#endif  // VELK_BUILD_LEXICON_BUILDER_H
