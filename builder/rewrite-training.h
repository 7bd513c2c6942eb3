// rewrite-training.h: the alignment of a misspelling with its correction
// that error-model training counts edits on, and the multi-letter rewrites
// it reads off that alignment.
//
// One confusion often takes several adjacent single edits to spell out: a
// writer who types "porshan" for "portion" has written "sh" for "ti", which
// an alignment shows as substitutions side by side. Counted as
// one edit of its own (a rewrite), such a confusion costs one of the edit
// bound's edits instead of two or three, and its weight comes from how
// often it was seen rather than from the sum of unrelated single edits.
#ifndef VELK_BUILD_REWRITE_TRAINING_H
#define VELK_BUILD_REWRITE_TRAINING_H

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velk_build {

// Rewrites are read off runs of at least this many adjacent edits: a single
// edit is counted as what it is.
constexpr size_t kMinRewriteEdits = 2;
// Neither side of a rewrite is longer than this many symbols: longer runs
// are whole-word confusions ("teached" for "taught") that recur too seldom
// to generalise, and each rewrite adds a chain of states to the model.
constexpr size_t kMaxRewriteLength = 3;

// One step of an alignment: the word's symbols `from` become the
// correction's `to`. A match copies one symbol; a substitution, deletion or
// insertion has one symbol on one or both sides; a transposition has two
// on each.
struct AlignedStep {
  enum Kind { kMatch, kSubstitution, kTransposition, kDeletion, kInsertion };
  Kind kind;
  std::vector<std::string> from;
  std::vector<std::string> to;
};

// An alignment of `word` with `correction` by a minimal number of edits
// (transpositions of adjacent symbols included), from the first symbols to
// the last. Among equal alignments it prefers, from the end backwards,
// match, substitution, transposition, deletion, insertion, so that equal
// pairs always count the same edits.
std::vector<AlignedStep> align_for_training(
    const std::vector<std::string>& word,
    const std::vector<std::string>& correction);

// Adds to `counts` one for each rewrite in `steps`: each run of at least
// kMinRewriteEdits adjacent edits whose sides are both non-empty and at
// most kMaxRewriteLength symbols long, keyed by its two sides written
// out. A rewrite with an empty side would be an insertion or deletion of a
// string at any position, which a search would try everywhere.
void count_rewrites(
    const std::vector<AlignedStep>& steps,
    std::map<std::pair<std::string, std::string>, double>* counts);

}  // namespace velk_build

#endif  // VELK_BUILD_REWRITE_TRAINING_H
