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
// the greatest finite float (lookup, check, analysis, a correction without
// any limit) drop every such cycle whose weight stays below 2^103: adding
// weights below that to any finite weight never reaches infinity, so the
// unguarded search would run around the cycle forever. Every search is also
// bounded by kMaxSearchRecords.
#ifndef VELK_SEARCH_SEARCH_CORE_H
#define VELK_SEARCH_SEARCH_CORE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "table-reader.h"
#include "velk_ol/speller.h"

namespace velk_ol {
namespace search {

// Largest number of path records one search may create. A search that
// reaches it stops as if its time had run out and returns what it has
// found. It only guards against transducers whose searches have no useful
// end (exponentially many paths, or cycles that produce output under no
// limit); the default English speller creates at most a few ten thousand
// records per word. 2^22 records are 96 MiB.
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

// Flag states of one search, numbered from 0 (every feature unset).
class FlagStore {
 public:
  void reset(size_t width);
  uint32_t add(const short* values);
  const short* get(uint32_t id) const { return values_.data() + id * width_; }
  size_t width() const { return width_; }
  size_t bytes() const { return values_.capacity() * sizeof(short); }
  void shrink() { values_.shrink_to_fit(); }

 private:
  size_t width_ = 0;
  std::vector<short> values_;
};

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
  std::vector<uint32_t> seeds;       // first-step records, in the order the
                                     // filling search took them off its stack
  std::vector<CopySeed> copy_seeds;  // in the order it reached them
  std::vector<uint32_t> copy_seed_flags;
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

// Working memory of the searches; it keeps its capacity between searches.
struct Scratch {
  std::vector<PathRecord> records;
  std::vector<uint32_t> record_flags;
  FlagStore flags;
  std::vector<uint32_t> stack;
  std::vector<WalkEntry> walk;  // a queue: read from walk_head on
  size_t walk_head = 0;
  std::vector<WalkOrigin> walk_origins;
  std::vector<float> copy_weights;  // copy tables, one weight per position
  std::vector<std::pair<TableIndex, uint32_t>> copy_tables;  // state, start
  std::vector<uint16_t> seed_list;  // copy seeds worth walking
  // The filling search's own: a hash of each record's output, the copy
  // seeds found and a table that finds equal ones.
  std::vector<uint64_t> record_hash;
  std::vector<CopySeed> copy_seeds;
  std::vector<uint32_t> copy_seed_flags;
  std::vector<TableIndex> copy_states;
  std::vector<uint32_t> copy_seed_slots;
  std::vector<SymbolId> lexicon_input;  // the input in lexicon numbers
  std::vector<SymbolId> symbols;
  std::vector<SymbolId> other_symbols;
  std::vector<short> flag_work;    // a flag state being changed
  std::vector<short> flag_parent;  // the flag state of the node expanded
  std::string text;
  bool cut = false;  // the search reached kMaxSearchRecords
  // Releases what a search far larger than usual left behind.
  void trim();
};

// Error-model states that only copy their input to themselves: no
// epsilons, one transition per input symbol that writes the symbol it reads
// and stays, the identity symbol written for itself, no unknown symbol. An
// edit-distance model is in such a state once its edits are used up. The
// correction walks the lexicon from such states with the rest of the word,
// without creating path records. Classified lazily, one byte per table
// record; error models of more than kMaxClassifiedRecords records are not
// classified (every state is searched in full).
class CopyStates {
 public:
  static constexpr size_t kMaxClassifiedRecords = size_t(1) << 24;
  void reset(const TableReader* mutator, size_t index_records,
             size_t transition_records, SymbolId symbols, SymbolId identity,
             SymbolId unknown);
  bool is_copy_state(TableIndex p) {
    uint8_t* slot = slot_of(p);
    if (slot == nullptr) return false;
    if (*slot == kUnknown) *slot = classify(p);
    return *slot == kCopy;
  }
  size_t bytes() const { return index_.capacity() + transition_.capacity(); }

 private:
  enum : uint8_t { kUnknown, kCopy, kOther };
  uint8_t* slot_of(TableIndex p) {
    if (p < kTransitionBase) return p < index_.size() ? &index_[p] : nullptr;
    p -= kTransitionBase;
    return p < transition_.size() ? &transition_[p] : nullptr;
  }
  uint8_t classify(TableIndex p) const;
  bool copies_to_itself(TableIndex p, TableIndex r, SymbolId s) const;

  const TableReader* mutator_ = nullptr;
  std::vector<uint8_t> index_;
  std::vector<uint8_t> transition_;
  SymbolId symbols_ = 0;
  SymbolId identity_ = NO_SYMBOL;
  SymbolId unknown_ = NO_SYMBOL;
};

// An error-model run with many transitions, regrouped by the lexicon symbol
// each transition writes, so that an edit state can be expanded from the
// lexicon state's labels instead of trying every transition of the run.
struct RunGroups {
  uint32_t begin = 0;         // into RunIndex::records_
  uint16_t deletions = 0;     // transitions writing epsilon, first
  uint16_t direct = 0;        // then those fed one by one (see RunIndex)
  uint32_t labels_begin = 0;  // into RunIndex::label_offsets_
  // The state every transition grouped by label goes to, when they all go
  // to one (an edit model's edits go to the state of one more edit).
  TableIndex labelled_target = NO_POSITION;
};

// Lazily built groups of the error model's large runs, by first record.
class RunIndex {
 public:
  // Runs of fewer transitions are walked as they are.
  static constexpr uint32_t kMinGroupedRun = 8;
  // Lexicons of more input symbols are not grouped for (the table per run
  // has one entry per lexicon symbol).
  static constexpr SymbolId kMaxGroupedSymbols = 1024;
  // Bound on the memory the groups take; past it runs are walked as they
  // are.
  static constexpr size_t kMaxBytes = size_t(4) << 20;

  void reset(size_t transition_records, SymbolId lexicon_symbols);
  // Groups of the run that starts at record r0 (reading symbol `read`);
  // null when the run is walked as it is.
  const RunGroups* groups(const TableReader& mutator,
                          const SymbolNumberVector& translator,
                          SymbolId mutator_identity, TableIndex r0,
                          SymbolId read);
  const uint32_t* records(const RunGroups& g) const {
    return records_.data() + g.begin;
  }
  // Transitions of the run that write lexicon symbol y (1 <= y < symbols).
  void label_range(const RunGroups& g, SymbolId y, uint32_t* from,
                   uint32_t* to) const {
    const uint16_t* offsets = label_offsets_.data() + g.labels_begin;
    *from = g.begin + g.deletions + g.direct + offsets[y - 1];
    *to = g.begin + g.deletions + g.direct + offsets[y];
  }
  SymbolId symbols() const { return symbols_; }
  size_t bytes() const {
    return slot_.capacity() * sizeof(uint32_t) +
           groups_.capacity() * sizeof(RunGroups) +
           records_.capacity() * sizeof(uint32_t) +
           label_offsets_.capacity() * sizeof(uint16_t);
  }

 private:
  static constexpr uint32_t kNotBuilt = 0;
  static constexpr uint32_t kUngrouped = 0xFFFFFFFFu;
  std::vector<uint32_t> slot_;  // per record: group number + 1, or a mark
  std::vector<RunGroups> groups_;
  std::vector<uint32_t> records_;
  std::vector<uint16_t> label_offsets_;
  SymbolId symbols_ = 0;
};

// Summaries of lexicon states that the correction expands by their labels:
// each label with its run and what the states it leads to can read next, so
// that an edit whose next step the lexicon cannot take is dropped without
// reading the state it leads to. The correction expands the same few
// thousand states over and over (the default English speller: over 90% of
// its edit expansions find their state here with a few thousand kept), so
// the summaries are kept, up to kMaxBytes, and dropped all at once when
// full.
class StateSummaries {
 public:
  static constexpr size_t kMaxBytes = size_t(256) << 10;

  enum : uint8_t {
    kEpsilons = 1,  // some state reached has epsilon or flag transitions
    kFinal = 2,     // some state reached is final
  };
  struct Label {
    SymbolId label;
    uint8_t flags;
    uint8_t unused;
    TableIndex run;    // the first record of the run on `label`
    uint64_t mask[2];  // bit z % 128 for every label z of the states
                       // reached (below the lexicon's symbol count)
  };
  static_assert(sizeof(Label) == 24, "summaries are meant to be small");

  // `max_bytes` bounds the memory the summaries take (kMaxBytes unless a
  // test wants to see them dropped).
  void reset(const TableReader* lexicon, SymbolId symbols,
             size_t max_bytes = kMaxBytes);
  // The labels of lexicon state p; *count receives their number. Valid
  // until the next call.
  const Label* find(TableIndex p, uint32_t* count);
  size_t bytes() const {
    return slots_.capacity() * sizeof(Slot) +
           labels_.capacity() * sizeof(Label);
  }
  // Whether a state reached through `label` can take input symbol t
  // (lexicon number, below the symbol count) next, or be final when `end`.
  static bool may_go_on(const Label& label, SymbolId t, bool end) {
    if (label.flags & kEpsilons) return true;
    if (end) return (label.flags & kFinal) != 0;
    return (label.mask[(t >> 6) & 1] >> (t & 63)) & 1;
  }

 private:
  struct Slot {
    TableIndex state;
    uint32_t first;
    uint32_t count;
  };
  void build(TableIndex p, Slot* slot);
  void add_state(TableIndex q, Label* label) const;

  const TableReader* lexicon_ = nullptr;
  SymbolId symbols_ = 0;
  size_t max_bytes_ = kMaxBytes;
  std::vector<Slot> slots_;  // open addressing, state NO_POSITION: empty
  size_t used_ = 0;
  std::vector<Label> labels_;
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
  StateSummaries summaries;
  Scratch scratch;
  size_t cache_bytes = 0;  // memory the filled cache entries take
  // For a cache entry (first symbol, high half) and the lexicon number of a
  // word's second symbol (low half): the entry's copy seeds that such a word
  // needs (a copy seed whose lexicon state cannot read the second symbol
  // leads nowhere for it), for entries of at most 65536 copy seeds. The
  // lists are counted in cache_bytes.
  std::unordered_map<uint32_t, std::vector<uint16_t>> seeds_by_second;

  explicit SpellerSearch(Speller& s);
};

// The searches. Each follows the Speller's documented interface; the
// Speller methods of the same names call them.
bool run_check(Speller& s);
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
