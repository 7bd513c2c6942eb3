// errmodel-builder.h: the edit-distance error model. A transducer over single
// symbols that copies its input at no cost and may, at most `edits` times,
// substitute, delete, insert, or transpose two adjacent symbols, each edit
// at its weight; characters outside the alphabet pass through the identity
// symbol unchanged at no cost (and may be deleted or replaced like others).
//
// States: one main state per number of edits made so far (all final), plus
// two states per symbol and level for a transposition in progress, and a
// start state of its own when edits of the first letter weigh extra, and
// one state per symbol and level for each of doubling and undoubling a
// letter when those have weights.
//
// Doubling edits. With ErrorModelOptions::doubling_edits, doublings and
// undoublings may be made that many times beyond the edit bound, as long
// as they come before the last counted edit. A main state is then one per
// pair (edits made, doubling edits beyond them) below the bound, and one
// state after the last edit: that state only copies its input, as without
// doubling edits, which keeps suggestion searches fast (a search walks
// such states without branching). A doubling uses up the doubling edits
// first, then counts as one of `edits`. With a light-edit weight, the
// substitutions and deletions that weigh no more than it (in a trained
// model, those seen most often: "e" for "a", an "e" too many) are made the
// same way: such a slip may come on top of as many other mistakes as the
// bound allows, while a third edit of every kind would make every search
// many times slower. Insertions are never light: made without reading
// input, at every position, one more of them widens a search the most.
#ifndef VELK_BUILD_ERRMODEL_BUILDER_H
#define VELK_BUILD_ERRMODEL_BUILDER_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ol-writer.h"
#include "progress.h"

namespace velk_build {

// Upper bound for --edits: the model grows linearly with it, the search
// exponentially.
constexpr int kMaxEdits = 5;
constexpr int kDefaultEdits = 2;
// From this many edits on, velk-build warns that searches slow down so much
// that a time cutoff may end them before the best suggestions: with 4 edits
// and the default cutoff, "recieve" got "Grecise, Grecize, crescive" from
// the English list instead of "receive".
constexpr int kSlowEdits = 3;

// The largest model built without --force, estimated before building: the
// arcs grow with the square of the alphabet times the edits (2,000 symbols
// at 5 edits came to 600 MB on disk and 1.7 GB of memory; 5,000 ran out of
// memory). 256 MB is about 17 million arcs, a thousand symbols at 4 edits,
// far above what a spelling alphabet needs (English: about 60).
constexpr uint64_t kMaxErrorModelBytes = 256u << 20;

// Counted before building: states and arcs exactly; the bytes of the
// written file at 16 bytes per arc (the writer's measure: 15.2 for 60
// symbols at 2 edits, 15.0 for 2,000 at 5) plus the states, symbols and
// header; the peak memory of building and writing at three times that (the
// automaton, then the file image beside it).
struct ErrorModelSize {
  uint64_t states = 0;
  uint64_t arcs = 0;
  uint64_t bytes = 0;
  uint64_t memory_bytes = 0;
};

// Every weight velk-build is given, as an option or a settings-file line, is
// a number from 0 to this: e^-1,000,000 is no probability anyone means, and
// the sums a search makes of such weights (a word's edits, its affixes, its
// compound parts) stay finite in the format's 32-bit floats (at most about
// 3.4e38), where 1e300 would turn into infinity.
constexpr double kMaxWeightSetting = 1e6;

// Reads such a weight; on failure returns false with `why` set to e.g.
// "expects a number from 0 to 1000000, got '1e300'".
bool parse_weight_setting(const std::string& text, double* value,
                          std::string* why);

// Weights of each kind of edit (tropical, -ln of a probability-like score).
struct EditWeights {
  double insertion = 3.0;
  double deletion = 3.0;
  double substitution = 3.0;
  double transposition = 2.5;
  // Replacing a key by a neighbouring one on the keyboard layout.
  double keyboard_substitution = 2.0;
  // Replacing a letter by the same letter in the other case.
  double case_substitution = 0.5;
  // Added to every edit before the first copied symbol (other than a change
  // of case): people seldom get the first letter of a word wrong. 0 leaves
  // the model without its extra start state.
  double first_letter = 0.0;
  // Doubling: the correction has a letter twice where the word has it once
  // (acomodate -> accommodate); undoubling: the other way round (tommorrow
  // -> tomorrow). Below 0 (the default) these are only the insertions and
  // deletions that they also are.
  double doubling = -1.0;
  double undoubling = -1.0;
};

// Edit weights estimated from misspelling/correction pairs; an edit not in
// the tables falls back to its kind's weight in EditWeights.
struct TrainedWeights {
  std::map<std::pair<std::string, std::string>, double> substitution;
  std::map<std::string, double> insertion;  // inserted symbol
  std::map<std::string, double> deletion;   // deleted symbol
  std::map<std::pair<std::string, std::string>, double> transposition;
  // Rewrites of one string as another (rewrite-training.h), by their two
  // sides: their weight, and how often training saw them (0 for one read
  // from a settings file, which the model always holds).
  struct RewriteWeight {
    double weight = 0.0;
    double count = 0.0;
  };
  std::map<std::pair<std::string, std::string>, RewriteWeight> rewrite;
  double unseen = 0.0;  // weight of an edit never seen in training
  size_t pairs = 0;     // aligned pairs
  size_t edits = 0;     // edits counted
};

// A rewrite of a string of symbols as another, as one edit: "ph" for "f".
// Symbols outside the alphabet are added to the model.
struct Rewrite {
  std::vector<std::string> from;  // read from the word
  std::vector<std::string> to;    // written for the lexicon
  double weight = 0.0;
};

// Upper bound for doubling_edits: each one adds as many main states as the
// edit bound, and on English misspellings more than one found nothing more.
constexpr int kMaxDoublingEdits = 3;

// Upper bound for rewrite_min_count: no rewrite is seen more often than
// there are training pairs, and a larger figure only means "none".
constexpr uint64_t kMaxRewriteMinCount = 1000000;

// Add-alpha smoothing of trained edit counts: every possible edit counts
// as if seen this many times more. The smaller it is, the further apart
// the weights of often seen, seldom seen and unseen edits lie. Above zero,
// or an unseen edit would weigh infinitely much.
constexpr double kDefaultTrainingSmoothing = 1.0;
constexpr double kMinTrainingSmoothing = 0.001;
constexpr double kMaxTrainingSmoothing = 1000.0;

struct ErrorModelOptions {
  std::vector<std::string> alphabet;  // single symbols, no duplicates
  int edits = kDefaultEdits;
  // Doublings and undoublings allowed beyond `edits` (see above; without
  // doubling and undoubling weights there are none): a word can hold a
  // doubling slip besides its other mistakes (mediterainnean ->
  // mediterranean, uneccesary -> unnecessary), while a third edit of every
  // kind makes every search many times slower.
  int doubling_edits = 0;
  // Substitutions and deletions no heavier than this are allowed beyond
  // `edits` like doublings (see above; 0: none).
  double light_edit_weight = 0;
  EditWeights weights;
  std::string keyboard;  // "" or "qwerty"
  bool trained = false;
  TrainedWeights trained_weights;
  // Trained rewrites seen at least this often are edits of the model (0:
  // none); those read from a settings file always are.
  double rewrite_min_count = 0;
  // The smoothing that train_edit_weights uses (not read back from the
  // trained weights of a settings file, which are already smoothed).
  double training_smoothing = kDefaultTrainingSmoothing;
  // Further edits (not part of a settings file).
  std::vector<Rewrite> rewrites;
};

ErrorModelSize estimate_error_model_size(const ErrorModelOptions& options);

// Refuses, with a BuildError that gives the estimate and the cap, a model
// estimated at more than kMaxErrorModelBytes, unless `force` (--force).
void check_error_model_size(const ErrorModelOptions& options, bool force);

// The warning for kSlowEdits or more edits, one line without the program's
// name and without a line feed; "" for fewer edits.
std::string slow_edits_warning(int edits);

// The symbols of a lexicon's input side that can be letters of words:
// ordinary symbols only (no epsilon, flags or reserved "@...@" symbols), in
// symbol-table order.
std::vector<std::string> alphabet_of_lexicon(const std::string& bytes,
                                             const std::string& file);

// The alphabet of a string: its UTF-8 characters, first appearance order.
std::vector<std::string> alphabet_of_string(const std::string& text);

// Sets one weight by name ("insertion", "deletion", "substitution",
// "transposition", "keyboard-substitution", "case-substitution",
// "first-letter", "doubling", "undoubling"), "edits" (1 to kMaxEdits),
// "doubling-edits" (0 to kMaxDoublingEdits), "light-edit-weight" (a
// weight), "rewrite-min-count" (0 to kMaxRewriteMinCount),
// "training-smoothing" (kMinTrainingSmoothing to
// kMaxTrainingSmoothing) or "keyboard"; false for an unknown name or a bad
// value, with the reason in `why` ("unknown setting", "expects a number
// from 0 to 1000000, got '-1'"). A name made of an edit kind and its
// symbols, separated by spaces ("substitution A B", "insertion A",
// "deletion A", "transposition A B"), a rewrite and its two sides written
// out ("rewrite sh ti": the word's "sh" for the lexicon's "ti", both sides
// non-empty), or "unseen", sets one trained weight and makes the model a
// trained one. Every weight is read by parse_weight_setting.
bool set_error_model_setting(const std::string& name, const std::string& value,
                             ErrorModelOptions* options, std::string* why);

// Applies a settings file of name=value lines ("#" starts a comment);
// throws BuildError("file:line: name: reason"), and BuildError when it
// lists trained weights but no "unseen" weight.
void apply_settings_file(const std::string& text, const std::string& file,
                         ErrorModelOptions* options);

// The settings of `options` as a settings file that apply_settings_file
// turns back into the same model: edit bound, keyboard, the kind weights
// and, for a trained model, every trained weight of an edit between symbols
// of the alphabet (all of them when the alphabet is empty) and of every
// rewrite the model holds, exact to the bit. Throws BuildError when such an
// edit names a symbol that the file cannot hold (empty, or with a space, "#" or
// "=").
std::string settings_file_text(const ErrorModelOptions& options);

// Estimates edit weights from "misspelling<TAB>correction[,correction...]"
// lines: each pair is aligned by a minimal number of edits (transpositions
// of adjacent symbols included), and each edit gets -ln of its smoothed
// relative frequency among all edits counted, each possible edit counted
// `smoothing` times more; so does each rewrite read off the alignments
// (rewrite-training.h), weighed against the same count of edits. Throws
// BuildError on a malformed line.
TrainedWeights train_edit_weights(const std::string& text,
                                  const std::string& file,
                                  const std::vector<std::string>& alphabet,
                                  double smoothing = kDefaultTrainingSmoothing);

// Neighbouring keys, both cases, of a layout; only "qwerty" is known.
std::vector<std::pair<std::string, std::string>> keyboard_neighbours(
    const std::string& layout);

// Builds the model, drawing its progress on `progress` if given. Throws
// BuildError for an empty alphabet or an edit bound outside 1..kMaxEdits.
Automaton build_error_model(const ErrorModelOptions& options,
                            Progress* progress = nullptr);

}  // namespace velk_build

#endif  // VELK_BUILD_ERRMODEL_BUILDER_H
