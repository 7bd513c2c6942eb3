// search-core.h: the one search core behind check, analyse, correct, the
// first-symbol cache fill and Transducer::lookup.
//
// A partial path is a PathRecord of 24 bytes in an arena; the symbols it has
// collected are the `symbol`s along its parent links, so extending a path
// copies nothing. Flag states, when the lexicon has flag features, live in a
// FlagStore and records refer to them by number. The stack of pending paths
// holds record numbers. Arena, store and stack keep their capacity between
// searches, so a search in its stride allocates nothing per path.
//
// Every task runs the same loop over the same expansion steps (Expander);
// what differs between tasks is a small policy: which transducers take
// part, which symbols a path collects, what a final state does, which limit
// applies and how a revisited configuration is treated (search-core.cc).
//
// The correction does most of its work in two places, each with a shortcut.
// Once the error model is in a copy state (CopyStates; an edit model whose
// edits are used up), the rest of the word is read by the lexicon alone: a
// copy walk, which makes no records and keeps its table reads in flight in
// a queue. Edit states expand their large runs (RunIndex) from the labels of
// the lexicon state (StateSummaries), and an edit into a copy state whose
// next step the lexicon cannot take is dropped unread.
// A node that would be expanded into nothing (the middle of an edit whose
// next symbol its lexicon state cannot read) is dropped before it is made.
//
// Termination. A configuration is the input position, both states and the
// flag state. A step that consumes no input and returns to a configuration
// that the path stood on since it last consumed input (a cycle) is dropped
// when it collected no symbol on the way (the same configuration with the
// same output: the earlier visit, at no greater weight, reaches everything
// it reaches), or when the path's weight has not risen (weights are assumed
// non-negative, so the cycle could repeat at that weight forever and the
// unguarded search would either prune this path or never end). A cycle that
// collects symbols and raises the weight is followed: under a weight limit
// it ends where the limit does. Searches whose limit can never fall below
// the greatest finite float (check, analysis, a correction without any
// limit) drop every such cycle whose weight stays below 2^103: adding
// weights below that to any finite weight never reaches infinity, so the
// unguarded search would run around the cycle forever; lookup, which prunes
// nothing, drops every cycle. The first-symbol cache's filling search has no
// limit: when it meets a cycle that collects symbols and raises the weight,
// the states after the first symbol are endless, and it gives up (the entry
// stays uncached; the correction then searches from the start state under
// its own limits). Every search is also bounded by kMaxSearchRecords.
#ifndef VELK_SEARCH_SEARCH_CORE_H
#define VELK_SEARCH_SEARCH_CORE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "check-symbols.h"
#include "run-targets.h"
#include "search-caches.h"
#include "table-reader.h"
#include "velk_ol/speller.h"

namespace velk_ol {
namespace search {

// Largest number of path records one search may create. A search that
// reaches it stops as if its time had run out and returns what it has
// found. It only guards against transducers whose searches have no useful
// end (exponentially many paths, or cycles that produce output under no
// limit); the default English speller creates at most some two thousand
// records per word, with or without limits. 2^22 records are 96 MiB.
const uint32_t kMaxSearchRecords = 1u << 22;

// No parent: a start node.
const uint32_t kNoParent = 0xFFFFFFFFu;

// Set on record and flag-state numbers that refer to the first-symbol cache
// entry a correction starts from, instead of the running search's arena.
const uint32_t kCachedBit = 0x80000000u;

// Cycles whose weight stays below this cannot reach infinity (see above).
const float kWeightThatCanOverflow = 10141204801825835211973625643008.0f;

struct PathRecord {
  TableIndex mutator;    // error-model state (0 in single-transducer tasks)
  TableIndex lexicon;    // lexicon state (the transducer's in lookup)
  float weight;          // weight of the path so far
  uint32_t parent;       // record this one extends, or kNoParent
  uint32_t input_index;  // input symbols consumed
  SymbolId symbol;       // collected on the step into this record; 0: none
  uint16_t link_only;    // 1: holds a symbol of a path only, never expanded
};
static_assert(sizeof(PathRecord) == 24, "path records are meant to be small");

// A first-step state in a copy state of the error model at a lexicon state
// without epsilon or flag transitions: all a correction does with it is walk
// the lexicon with the rest of the word.
struct CopySeed {
  TableIndex lexicon;
  float weight;
  uint32_t prefix;      // the record it extends
  SymbolId symbol;      // collected on the step into it; 0: none
  uint16_t copy_state;  // into CachedFirstStep::copy_states
};
static_assert(sizeof(CopySeed) == 16, "copy seeds are meant to be small");

// The states of a first-symbol cache entry after the first input symbol, in
// the compact form the correction starts from: states equal in both
// positions, flag state and output are kept once, at their lowest weight.
struct CachedFirstStep {
  std::vector<PathRecord> records;     // the states below and their paths
  std::vector<uint32_t> record_flags;  // one per record when flags are used
  FlagStore flags;
  std::vector<uint32_t> seeds;       // first-step records, by falling weight
  std::vector<CopySeed> copy_seeds;  // in the order it reached them
  std::vector<uint32_t> copy_seed_flags;
  // label_mask of each copy seed's lexicon state: a correction skips the
  // seeds that cannot read its second symbol, most of them, without
  // reading their states.
  std::vector<uint64_t> copy_seed_next;
  std::vector<TableIndex> copy_states;
  size_t bytes() const;
};

// A copy walk (search-core.cc): the error model in copy state `mutator`,
// which copies at the weights of the copy table at `copy_table`; the output
// of its paths is the symbols up to record `prefix`, then `extra`, then the
// input symbols from `start` on.
struct WalkOrigin {
  uint32_t prefix;
  uint32_t flags;
  TableIndex mutator;
  uint32_t start;
  uint32_t copy_table;
  SymbolId extra;
};

// One configuration of a copy walk: at lexicon state `at`, or about to
// follow the run of transitions that starts at record `at`; `code` holds
// the input position (times 8) and the kind (search-core.cc).
struct WalkEntry {
  TableIndex at;
  uint32_t code;
  float weight;
  uint32_t origin;
};

// What an error-model state writes at an input position of the running
// correction (search-core.cc, labels_written).
struct DeadEndEntry {
  TableIndex mutator = NO_POSITION;
  uint32_t key = 0;  // input position << 16 | the correction's mark
  uint64_t written = 0;
};

// Working memory of the searches; it keeps its capacity between searches.
struct Scratch {
  // Slots of the table of what error-model states write (16 KiB): a
  // correction asks about a few hundred (state, input position) pairs,
  // and a pair that loses its slot is only worked out again.
  static constexpr size_t kLabelsWrittenSlots = 1024;
  std::vector<PathRecord> records;
  std::vector<uint32_t> record_flags;
  FlagStore flags;
  std::vector<uint32_t> stack;
  std::vector<WalkEntry> walk;  // a queue: read from walk_head on
  size_t walk_head = 0;
  std::vector<WalkOrigin> walk_origins;
  std::vector<float> copy_weights;  // copy tables, one weight per position
  std::vector<std::pair<TableIndex, uint32_t>> copy_tables;  // state, start
  std::vector<DeadEndEntry> labels_written;  // kLabelsWrittenSlots of them
  uint16_t labels_written_mark = 0;
  // The filling search's own: a hash of each record's output, the copy
  // seeds found and a table that finds equal ones.
  std::vector<uint64_t> record_hash;
  std::vector<CopySeed> copy_seeds;
  std::vector<uint32_t> copy_seed_flags;
  std::vector<uint64_t> copy_seed_labels;  // a superset of label_mask
  std::vector<TableIndex> copy_states;
  std::vector<uint32_t> copy_seed_slots;
  std::vector<SymbolId> lexicon_input;  // the input in lexicon numbers
  std::vector<SymbolId> symbols;
  std::vector<short> flag_work;    // a flag state being changed
  std::vector<short> flag_parent;  // the flag state of the node expanded
  std::string text;
  bool cut = false;  // the search reached kMaxSearchRecords
  // Releases what a search far larger than usual left behind.
  void trim();
  // Releases the filling search's own memory. Fills are few (one per first
  // symbol at most), and the memory, some 150 KiB after a fill of the
  // default English speller, would otherwise be held for the speller's
  // life.
  void release_fill_memory();
};

// What a speller's searches keep between calls: readers over both
// transducers' tables, the copy-state classification, the run groups, and
// the working memory.
struct SpellerSearch {
  TableReader lexicon;
  TableReader mutator;
  SymbolId lexicon_symbols = 0;  // lexicon's get_orig_symbol_count
  SymbolId mutator_symbols = 0;
  CopyStates copy_states;
  RunIndex runs;
  // Null without an error model; shared with the other spellers over the
  // same lexicon object that share_search_memory joined.
  std::shared_ptr<LexiconSummaries> summaries;
  // Shared with the spellers that share_search_memory joined: they take
  // turns, and each search starts its working memory afresh.
  std::shared_ptr<Scratch> scratch = std::make_shared<Scratch>();
  size_t cache_bytes = 0;  // memory the filled cache entries take
  // Per first symbol: corrections searched from the start state while its
  // entry was unfilled (up to Speller::corrections_before_fill).
  std::vector<uint8_t> unfilled_corrections;
  CheckSymbols check_symbols;  // filled by the first check
  RunTargets run_targets;      // set aside by the first check

  explicit SpellerSearch(Speller& s);
};

// Transducer the words are tokenized with: the error model, or the lexicon
// when there is none.
inline Transducer* tokenizer_of(const Speller& s) {
  return s.mutator != nullptr ? s.mutator : s.lexicon;
}

// The lexicon's number for symbol m of s.input (the tokenizer's numbering);
// NO_SYMBOL when the translation has none for it.
inline SymbolId lexicon_number_of(const Speller& s, SymbolId m) {
  if (s.mutator == nullptr) return m;
  return m < s.alphabet_translator.size() ? s.alphabet_translator[m]
                                          : NO_SYMBOL;
}

// The searches. Each follows the Speller's documented interface; the
// Speller methods of the same names call them.
bool run_check(Speller& s);
// The check of `word` (NUL-terminated) when every byte of it is plain
// (check-symbols.h): tokenized into s.input as it is walked, with the
// answer run_check gives after Speller::init_input; -1, with nothing
// changed but s.input, for a word that needs init_input.
int run_plain_check(Speller& s, const char* word);
void run_analyse(Speller& s, size_t max_results, bool* stopped,
                 std::map<std::string, float>& analyses);
// From the first-step states of `entry` when it holds them, else from the
// start state.
void run_correct(Speller& s, int nbest, float beam,
                 std::map<std::string, float>& corrections,
                 const CacheContainer* entry);
// The filling search of the cache entry of `first_symbol`, into `out`; the
// result lists of the empty and of the one-symbol word are filled when
// asked for. False when it did not complete: the time budget ran out (`out`
// stays unfilled), or the states cannot be held (`out.uncached` is set).
bool run_fill(Speller& s, SymbolId first_symbol, bool timed,
              bool empty_word_results, bool one_symbol_results,
              CacheContainer& out);

// Direct lookup of `symbols` (the transducer's own numbers) in `t`.
void run_lookup(Transducer& t, const SymbolNumberVector& symbols,
                size_t max_results, bool* stopped,
                std::map<std::string, float>& outputs);

// The first-step states of a cache entry as TreeNodes.
std::vector<TreeNode> first_step_nodes(const CachedFirstStep& entry);

// The Speller's one-step operations on `current`, onto `pending`.
void step_lexicon_epsilons(Speller& s);
void step_lexicon_consume(Speller& s);
void step_queue_lexicon_arcs(Speller& s, SymbolId input_symbol,
                             unsigned int mutator_state, float mutator_weight,
                             int input_increment);
void step_mutator_epsilons(Speller& s);
void step_consume_input(Speller& s);
void step_queue_mutator_arcs(Speller& s, SymbolId input_symbol);

// Adds one suggestion of weight w to `corrections` (each string at its best
// weight) when it is within the working limit, keeping nbest_weights as the
// ascending n lowest of those best weights and tightening the limit.
void record_correction(Speller& s, std::map<std::string, float>& corrections,
                       const std::string& text, float w, int nbest, float beam);

// One flag evaluation: tests `op` against the `width` values and, when
// compatible, applies it to them.
bool flag_compatible(const FlagDiacriticOperation& op, short* values,
                     size_t width);

// Keeps `w` for `text` unless the map already holds text at a weight no
// greater; true when it stored w. `*previous` (when not null) receives the
// weight replaced, or NaN for a new string.
bool keep_lowest(std::map<std::string, float>& results, const std::string& text,
                 float w, float* previous);

}  // namespace search
}  // namespace velk_ol

#endif  // VELK_SEARCH_SEARCH_CORE_H
