// search-core.cc: the search core (see search-core.h): the expansion
// steps, the one search loop with its task policies, the copy walk, the
// first-symbol cache fill, the entry points and the one-step operations.
//
// Weights are summed in path order: an error-model transition's weight is
// added before the lexicon transition it feeds, ((w + mutator) + lexicon),
// and a complete path adds the lexicon's final weight, then the error
// model's. The value that a limit is tested against is the value stored, so
// a path exactly at a limit is never lost to a rounding step.

#include "search-core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>

namespace velk_ol {
namespace search {

// ---------------------------------------------------------------------------
// Cache entries, working memory and results.

size_t CachedFirstStep::bytes() const {
  return sizeof(*this) + records.capacity() * sizeof(PathRecord) +
         record_flags.capacity() * sizeof(uint32_t) + flags.bytes() +
         seeds.capacity() * sizeof(uint32_t) +
         copy_seeds.capacity() * sizeof(CopySeed) +
         copy_seed_flags.capacity() * sizeof(uint32_t) +
         copy_seed_next.capacity() * sizeof(uint64_t) +
         copy_states.capacity() * sizeof(TableIndex);
}

namespace {

// Releases a working vector that a search far larger than usual left large.
template <class T>
void release_if_above(std::vector<T>& v, size_t kept_elements) {
  if (v.capacity() > kept_elements) std::vector<T>().swap(v);
}

}  // namespace

void Scratch::trim() {
  // A search far larger than usual (a hostile file, a search without
  // limits) should not keep its memory for the rest of the speller's life;
  // an ordinary correction of the default English speller stays far below
  // (some two thousand records, six thousand walks).
  const size_t kKept = size_t(1) << 16;
  release_if_above(records, kKept);
  release_if_above(record_flags, kKept);
  release_if_above(stack, kKept);
  release_if_above(walk, kKept);
  release_if_above(walk_origins, kKept);
  release_if_above(record_hash, kKept);
  release_if_above(copy_seeds, kKept);
  release_if_above(copy_seed_flags, kKept);
  release_if_above(copy_seed_labels, kKept);
  release_if_above(copy_seed_slots, 2 * kKept);
  if (flags.bytes() > kKept * sizeof(short)) {
    flags.reset(flags.width());
    flags.shrink();
  }
}

void Scratch::release_fill_memory() {
  std::vector<uint64_t>().swap(record_hash);
  std::vector<CopySeed>().swap(copy_seeds);
  std::vector<uint32_t>().swap(copy_seed_flags);
  std::vector<uint64_t>().swap(copy_seed_labels);
  std::vector<TableIndex>().swap(copy_states);
  std::vector<uint32_t>().swap(copy_seed_slots);
}

bool keep_lowest(std::map<std::string, float>& results, const std::string& text,
                 float w, float* previous) {
  std::map<std::string, float>::iterator it = results.lower_bound(text);
  if (it != results.end() && it->first == text) {
    if (previous != nullptr) *previous = it->second;
    if (it->second <= w) return false;
    it->second = w;
    return true;
  }
  if (previous != nullptr) *previous = std::numeric_limits<float>::quiet_NaN();
  results.emplace_hint(it, text, w);
  return true;
}

void record_correction(Speller& s, std::map<std::string, float>& corrections,
                       const std::string& text, float w, int nbest,
                       float beam) {
  if (!(w <= s.current_limit)) return;
  float previous;
  if (!keep_lowest(corrections, text, w, &previous)) return;
  if (nbest > 0) {
    // nbest_weights holds the n lowest best weights. A string's old best
    // weight is in it exactly when it is not above the list's highest (or
    // the list is not full yet): replace it, so one string fills one slot.
    std::list<float>& kept = s.nbest_weights.weights;
    if (!std::isnan(previous)) {
      std::list<float>::iterator old =
          std::find(kept.begin(), kept.end(), previous);
      if (old != kept.end()) kept.erase(old);
    }
    s.nbest_weights.push(w);
    if (s.nbest_weights.size() > size_t(nbest)) s.nbest_weights.pop();
  }
  if (w < s.best_weight) s.best_weight = w;
  s.adjust_weight_limits(nbest, beam);
}

// ---------------------------------------------------------------------------
// The expansion steps, shared by every search and by the Speller's one-step
// operations. A step reads a configuration and hands each child that is
// under the limit to `emit`.

namespace {

// Which symbols a path collects.
enum class Collect {
  kNothing,     // spell check
  kInputSide,   // correction: what the lexicon read, the surface form
  kOutputSide,  // analysis: the lexicon's outputs, identity = the input
  kRawOutput,   // direct lookup: the outputs as they are
};

struct From {
  TableIndex mutator;
  TableIndex lexicon;
  uint32_t input_index;
  float weight;
  const short* flags;  // the flag state; unused when the width is 0
};

// No label_mask known for a child's lexicon state.
const uint64_t kAnyLabels = ~uint64_t(0);

struct Child {
  TableIndex mutator;
  TableIndex lexicon;
  uint32_t input_index;
  float weight;
  SymbolId symbol;
  const short* flags;  // a changed flag state, or null for the parent's
  // A superset of label_mask(lexicon), when the step knew one.
  uint64_t labels = kAnyLabels;
};

class Expander {
 public:
  const TableReader* lex = nullptr;
  const TableReader* mut = nullptr;
  const SymbolNumberVector* input = nullptr;
  // Error-model to lexicon numbers; null: the input is in lexicon numbers.
  const SymbolNumberVector* translator = nullptr;
  // Symbols the lexicon lacks go through its unknown and identity symbols.
  bool fallback = false;
  Collect collect = Collect::kNothing;
  const float* limit = nullptr;  // null: nothing is pruned
  SymbolId lex_symbols = 0;      // original alphabet sizes
  SymbolId mut_symbols = 0;
  SymbolId lex_identity = NO_SYMBOL;
  SymbolId lex_unknown = NO_SYMBOL;
  SymbolId mut_identity = NO_SYMBOL;
  SymbolId mut_unknown = NO_SYMBOL;
  size_t flag_width = 0;
  short* flag_work = nullptr;           // flag_width values
  RunIndex* runs = nullptr;             // null: runs are never grouped
  StateSummaries* summaries = nullptr;  // the lexicon's, for grouped runs
  CopyStates* copy_states = nullptr;    // the error model's, for grouped runs

  bool under(float w) const { return limit == nullptr || w <= *limit; }

  SymbolId translate(SymbolId m) const {
    if (translator == nullptr) return m;
    return m < translator->size() ? (*translator)[m] : NO_SYMBOL;
  }

  // The lexicon's epsilon and flag transitions.
  template <class Emit>
  VELK_SEARCH_INLINE void lexicon_epsilons(const From& f, Emit& emit) const {
    TableIndex r = lex->first_epsilon_or_flag(f.lexicon);
    if (r == kNoRun) return;
    for (; lex->is_epsilon_or_flag(r); ++r) {
      const float w = f.weight + lex->weight_in_table(r);
      if (!under(w)) continue;
      const SymbolId in = lex->input(r);
      if (in == 0) {
        SymbolId collected = 0;
        if (collect == Collect::kOutputSide || collect == Collect::kRawOutput) {
          collected = lex->output(r);
        }
        emit(Child{f.mutator, lex->target_in_table(r), f.input_index, w,
                   collected, nullptr});
        continue;
      }
      // A flag: evaluated on a copy, so that the next flag of this state
      // sees the flag state as it was.
      if (flag_width > 0) {
        std::memcpy(flag_work, f.flags, flag_width * sizeof(short));
      }
      if (flag_compatible(lex->operation(in), flag_work, flag_width)) {
        emit(Child{f.mutator, lex->target_in_table(r), f.input_index, w, 0,
                   flag_work});
      }
    }
  }

  // The lexicon's transitions of the run at r (on symbol `on`), fed symbol
  // `fed` by an error-model step to `mutator` (or by the input directly):
  // children at input index `next_input`, weight w1 plus each transition's.
  // `on` is never NO_SYMBOL, so the records of the run lie in the table
  // (and so do those of every run below: the runs of the searches are on
  // symbols that first_on found, and a run of the epsilon and flag
  // transitions ends at the first record that is neither).
  template <class Emit>
  VELK_SEARCH_INLINE void lexicon_run(const From& f, TableIndex r, SymbolId on,
                                      SymbolId fed, TableIndex mutator,
                                      uint32_t next_input, float w1, Emit& emit,
                                      uint64_t labels = kAnyLabels) const {
    for (; lex->input(r) == on; ++r) {
      const float w = w1 + lex->weight_in_table(r);
      if (!under(w)) continue;
      SymbolId collected = 0;
      switch (collect) {
        case Collect::kNothing:
          break;
        case Collect::kInputSide:
          collected = fed;
          break;
        case Collect::kOutputSide:
          collected = lex->output(r);
          if (collected == lex_identity && f.input_index < input->size()) {
            collected = translate((*input)[f.input_index]);
          }
          break;
        case Collect::kRawOutput:
          collected = lex->output(r);
          break;
      }
      emit(Child{mutator, lex->target_in_table(r), next_input, w, collected,
                 nullptr, labels});
    }
  }

  // Lexicon symbol y, written by an error-model step: directly when the
  // lexicon has transitions on it here, otherwise, for a symbol added at
  // run time, through the unknown and then the identity symbol.
  template <class Emit>
  VELK_SEARCH_INLINE void feed(const From& f, SymbolId y, TableIndex mutator,
                               uint32_t next_input, float w1,
                               Emit& emit) const {
    if (y == NO_SYMBOL) return;
    const TableIndex r = lex->first_on(f.lexicon, y);
    if (r != kNoRun) {
      lexicon_run(f, r, y, y, mutator, next_input, w1, emit);
      return;
    }
    fall_back(f, y, mutator, next_input, w1, emit);
  }

  template <class Emit>
  void fall_back(const From& f, SymbolId y, TableIndex mutator,
                 uint32_t next_input, float w1, Emit& emit) const {
    if (!fallback || y < lex_symbols) return;
    const TableIndex u = lex->first_on(f.lexicon, lex_unknown);
    if (u != kNoRun) {
      lexicon_run(f, u, lex_unknown, y, mutator, next_input, w1, emit);
    }
    const TableIndex i = lex->first_on(f.lexicon, lex_identity);
    if (i != kNoRun) {
      lexicon_run(f, i, lex_identity, y, mutator, next_input, w1, emit);
    }
  }

  // The next input symbol read by the lexicon alone (no error model).
  template <class Emit>
  void lexicon_consume(const From& f, Emit& emit) const {
    if (f.input_index >= input->size()) return;
    const SymbolId t = translate((*input)[f.input_index]);
    if (t == NO_SYMBOL) return;
    const TableIndex r = lex->first_on(f.lexicon, t);
    if (r != kNoRun) {
      lexicon_run(f, r, t, t, f.mutator, f.input_index + 1, f.weight, emit);
      return;
    }
    fall_back(f, t, f.mutator, f.input_index + 1, f.weight, emit);
  }

  // The error model's epsilon transitions: moves of its own and insertions.
  template <class Emit>
  VELK_SEARCH_INLINE void mutator_epsilons(const From& f, bool grouped,
                                           Emit& emit) {
    const TableIndex r0 = mut->first_on(f.mutator, 0);
    if (r0 != kNoRun) mutator_run(f, r0, 0, false, grouped, emit);
  }

  // The next input symbol read by the error model; a symbol added at run
  // time through its identity and then its unknown symbol.
  template <class Emit>
  VELK_SEARCH_INLINE void consume_input(const From& f, bool grouped,
                                        Emit& emit) {
    if (f.input_index >= input->size()) return;
    const SymbolId s = (*input)[f.input_index];
    const TableIndex r0 = mut->first_on(f.mutator, s);
    if (r0 != kNoRun) {
      mutator_run(f, r0, s, true, grouped, emit);
      return;
    }
    if (s < mut_symbols) return;
    const TableIndex i = mut->first_on(f.mutator, mut_identity);
    if (i != kNoRun) mutator_run(f, i, mut_identity, true, grouped, emit);
    const TableIndex u = mut->first_on(f.mutator, mut_unknown);
    if (u != kNoRun) mutator_run(f, u, mut_unknown, true, grouped, emit);
  }

  // The error model's run at r0 on `read`. An identity transition that
  // writes the identity symbol writes the input symbol it read. With
  // `grouped`, a large run is expanded from the lexicon state's labels.
  template <class Emit>
  void mutator_run(const From& f, TableIndex r0, SymbolId read, bool consumes,
                   bool grouped, Emit& emit) {
    const uint32_t next_input = f.input_index + (consumes ? 1 : 0);
    const bool echo = consumes && read == mut_identity;
    const SymbolId echoed = echo ? translate((*input)[f.input_index]) : 0;
    if (grouped && runs != nullptr && translator != nullptr) {
      const RunGroups* g =
          runs->groups(*mut, *translator, mut_identity, copy_states, r0, read);
      if (g != nullptr) {
        grouped_run(f, *g, next_input, echo, echoed, emit);
        return;
      }
    }
    for (TableIndex r = r0; mut->input(r) == read; ++r) {
      mutator_transition(f, r, next_input, echo, echoed, emit);
    }
  }

  // `labels`: a superset of label_mask(f.lexicon) when f.lexicon has no
  // epsilon or flag transitions, for the children that stay there.
  template <class Emit>
  VELK_SEARCH_INLINE void mutator_transition(
      const From& f, TableIndex r, uint32_t next_input, bool echo,
      SymbolId echoed, Emit& emit, uint64_t labels = kAnyLabels) const {
    const SymbolId o = mut->output(r);
    const float w1 = f.weight + mut->weight_in_table(r);
    if (o == 0) {
      if (under(w1)) {
        emit(Child{mut->target_in_table(r), f.lexicon, next_input, w1, 0,
                   nullptr, labels});
      }
      return;
    }
    const SymbolId y = echo && o == mut_identity ? echoed : translate(o);
    feed(f, y, mut->target_in_table(r), next_input, w1, emit);
  }

  template <class Emit>
  VELK_SEARCH_INLINE void grouped_run(const From& f, const RunGroups& g,
                                      uint32_t next_input, bool echo,
                                      SymbolId echoed, Emit& emit) const {
    const uint32_t* records = runs->records(g);
    const uint32_t singles = uint32_t(g.deletions) + g.direct;
    if (summaries != nullptr) {
      uint32_t count;
      const StateSummaries::Label* labels = summaries->find(f.lexicon, &count);
      // The deletions stay at f.lexicon, whose labels the summary lists.
      uint64_t own = kAnyLabels;
      if (g.deletions > 0 && lex->first_epsilon_or_flag(f.lexicon) == kNoRun) {
        own = 0;
        for (uint32_t k = 0; k < count; ++k) {
          own |= uint64_t(1) << (labels[k].label & 63);
        }
      }
      for (uint32_t k = 0; k < singles; ++k) {
        mutator_transition(f, records[k], next_input, echo, echoed, emit,
                           k < g.deletions ? own : kAnyLabels);
      }
      // Edits into a copy state whose lexicon states cannot take the next
      // step are dropped unread.
      const StateSummaries::NextStep walk_next =
          emit.copy_walk_next(next_input);
      // Read once: the compiler cannot tell that the children leave the
      // groups alone.
      const bool only_copies = g.only_copies;
      const RunIndex::LabelTable table = runs->label_table(g);
      for (uint32_t k = 0; k < count; ++k) {
        const StateSummaries::Label& label = labels[k];
        const bool walk_goes_on = StateSummaries::passes(label, walk_next);
        if (only_copies && !walk_goes_on) continue;
        uint32_t copies, others, end;
        table.ranges(label.label, &copies, &others, &end);
        if (copies != others && !walk_goes_on) copies = others;
        if (copies == end) continue;
        label_edits(
            f, label.label, label.run, next_input, copies, others, end, emit,
            label.flags & StateSummaries::kEpsilons ? kAnyLabels : label.mask);
      }
      return;
    }
    for (uint32_t k = 0; k < singles; ++k) {
      mutator_transition(f, records[k], next_input, echo, echoed, emit);
    }
    const SymbolId only = lex->only_label(f.lexicon);
    if (f.lexicon + 1 >= kTransitionBase) {
      if (only > 0 && only < lex_symbols) {
        labelled(f, g, only, lex->first_on(f.lexicon, only), next_input, emit);
      }
      return;
    }
    // An index state: its labels are the slots that hold their own symbol.
    const char* slots = lex->index_records(f.lexicon + 1, lex_symbols);
    for (SymbolId y = 1; y < lex_symbols; ++y) {
      const SymbolId in = slots != nullptr
                              ? velk_deref<unsigned short>(
                                    slots + size_t(y) * INDEX_RECORD_SIZE)
                              : lex->index_input(f.lexicon + 1 + y);
      if (in == y) {
        labelled(f, g, y, lex->first_on(f.lexicon, y), next_input, emit);
      }
    }
  }

  // The run's transitions that write lexicon symbol y, at positions [from,
  // to) of its records, those into a copy state before `others`, each with
  // the lexicon run on y at rl.
  template <class Emit>
  VELK_SEARCH_INLINE void label_edits(const From& f, SymbolId y, TableIndex rl,
                                      uint32_t next_input, uint32_t from,
                                      uint32_t others, uint32_t to, Emit& emit,
                                      uint64_t labels = kAnyLabels) const {
    const uint32_t* all = runs->records();
    for (uint32_t k = from; k < to; ++k) {
      const TableIndex r = all[k];
      const TableIndex m = mut->target_in_table(r);
      const float w1 = f.weight + mut->weight_in_table(r);
      if (k >= others || !emit.copy_walks(m, next_input)) {
        lexicon_run(f, rl, y, y, m, next_input, w1, emit, labels);
        continue;
      }
      // Straight into a copy walk: the correction's common case of an edit
      // that uses up the error model's last one.
      for (TableIndex q = rl; lex->input(q) == y; ++q) {
        const float w = w1 + lex->weight_in_table(q);
        if (under(w))
          emit.copy_child(lex->target_in_table(q), next_input, w, y, m);
      }
    }
  }

  // The run's transitions that write lexicon symbol y, fed to the lexicon
  // run at rl.
  template <class Emit>
  void labelled(const From& f, const RunGroups& g, SymbolId y, TableIndex rl,
                uint32_t next_input, Emit& emit) const {
    uint32_t copies, others, end;
    runs->label_table(g).ranges(y, &copies, &others, &end);
    label_edits(f, y, rl, next_input, copies, others, end, emit);
  }
};

// ---------------------------------------------------------------------------
// The search loop.

enum class Task { kLookup, kCheck, kAnalyse, kCorrect, kFill };

// What the loop does with a configuration it returns to (search-core.h).
enum class Revisit { kKeep, kDrop, kProductive };

// The clock is read once per this many steps of a timed search (a step:
// a path taken off the stack, or one configuration of a copy walk), so a
// search shorter than this is never cut and a long one overruns its budget
// by at most one such stretch. On a hostile file one step can cost half a
// microsecond (long runs of transitions walked, a node stored in the
// cache): a million of them overran a 0.05 s budget by 0.6 s, so the
// stretch is kept short. Reading the clock this often costs well under 1%.
const uint32_t kTimeCheckInterval = 10000;

// One step can create a long run of paths in a hostile file, so the clock is
// also read once this many paths have been created since it was last read.
// An ordinary search creates a few paths per step and meets the step count
// first.
const unsigned long long kTimeCheckPushes = 16000000ull;

// The revisit test walks back along a path to its last input symbol; in a
// hostile file whose epsilon cycles collect output, those stretches grow
// thousands of records long, and one step can cost millions of record
// reads (a 0.05 s budget was overrun fourfold). So the clock is also read
// once the tests have read this many records since it was last read; an
// ordinary search reads a few records a step and meets the step count
// first.
const unsigned long long kTimeCheckScans = 1000000ull;

template <Task T>
class Search {
 public:
  static constexpr bool kProduct = T == Task::kCorrect || T == Task::kFill;

  Search(Scratch& scratch, Expander& ex, const KeyTable* keys)
      : sc_(scratch), ex_(ex), keys_(keys), n_(ex.input->size()) {
    sc_.records.clear();
    sc_.record_flags.clear();
    sc_.flags.reset(ex.flag_width);
    sc_.stack.clear();
    sc_.cut = false;
    if constexpr (T == Task::kFill) {
      sc_.record_hash.clear();
      sc_.copy_seeds.clear();
      sc_.copy_seed_flags.clear();
      sc_.copy_seed_labels.clear();
      sc_.copy_states.clear();
      // Grown as the fill finds seeds; a fill's memory is released when it
      // ends (Scratch::release_fill_memory).
      sc_.copy_seed_slots.assign(
          std::max<size_t>(1024, sc_.copy_seed_slots.size()), kNoParent);
    }
  }

  // Optional parts, set before run().
  Speller* speller = nullptr;              // correction and fill
  SpellerSearch* space = nullptr;          // correction: copy states
  const CachedFirstStep* entry = nullptr;  // correction from the cache
  std::map<std::string, float>* results = nullptr;
  std::map<std::string, float>* one_consumed = nullptr;  // fill
  std::vector<uint32_t>* seeds_out = nullptr;            // fill
  bool empty_word_results = false;  // fill: record into `results`
  bool one_symbol_results = false;  // fill: record into `one_consumed`
  size_t max_results = 0;           // 0: no bound
  bool* stopped = nullptr;
  int nbest = 0;
  float beam = -1.0f;
  bool timed = false;
  // Searches that can never prune below the greatest finite float.
  bool limit_never_falls = false;

  bool found = false;       // check: an accepting path
  bool productive = false;  // fill: a cycle that produces output
  bool halted = false;      // stopped early: result bound, budget, cut

  // A start node at the given configuration (flag state all unset).
  void start(TableIndex mutator, TableIndex lexicon, uint32_t input_index,
             float weight) {
    PathRecord r{mutator, lexicon, weight, kNoParent, input_index, 0, 0};
    const uint32_t id = add_record(r, 0);
    if (id != kNoParent) sc_.stack.push_back(id);
  }

  void run() {
    seeds_ = entry != nullptr ? &entry->seeds : nullptr;
    // A budget spent before the search (by the cache fill of the same
    // correction) stops it at its first step.
    countdown_ = timed && speller->out_of_time ? 1 : kTimeCheckInterval;
    countdown_from_ = countdown_;
    sc_.walk.clear();
    sc_.walk_head = 0;
    sc_.walk_origins.clear();
    sc_.copy_weights.clear();
    sc_.copy_tables.clear();
    if constexpr (T == Task::kCorrect) start_labels_written();
    sc_.lexicon_input.clear();
    for (SymbolId m : *ex_.input) sc_.lexicon_input.push_back(ex_.translate(m));
    if constexpr (T == Task::kCorrect) {
      seeds_left_ = seeds_ != nullptr ? uint32_t(seeds_->size()) : 0;
      copy_left_ = entry != nullptr ? uint32_t(entry->copy_seeds.size()) : 0;
      run_windowed();
    } else {
      seeds_left_ = seeds_ != nullptr ? uint32_t(seeds_->size()) : 0;
      uint32_t ref;
      bool seed;
      while (!halted && next_node(&ref, &seed)) {
        if (step_budget_spent()) break;
        // A copy: the arena may move while the node's children are added.
        const PathRecord node = record(ref);
        expand(ref, node, seed);
      }
    }
    sc_.walk.clear();
    sc_.walk_head = 0;
    if (timed) speller->expansions += countdown_from_ - countdown_;
  }

 private:
  // The next node to expand: the top of the stack, else the next cached
  // first-step node.
  bool next_node(uint32_t* ref, bool* seed) {
    if (!sc_.stack.empty()) {
      *ref = sc_.stack.back();
      sc_.stack.pop_back();
      *seed = false;
      return true;
    }
    if (seeds_left_ > 0) {
      *ref = (*seeds_)[--seeds_left_] | kCachedBit;
      *seed = true;
      return true;
    }
    return false;
  }

  // Starts the walk of copy seed k of the entry.
  void start_copy_seed(uint32_t k) {
    const CopySeed& cs = entry->copy_seeds[k];
    if (!(cs.weight <= speller->current_limit)) return;
    const TableIndex m = entry->copy_states[cs.copy_state];
    const uint32_t fid =
        ex_.flag_width > 0 ? entry->copy_seed_flags[k] | kCachedBit : 0;
    const uint32_t prefix =
        cs.prefix != kNoParent ? cs.prefix | kCachedBit : kNoParent;
    if (walkable(m, 1)) {
      // The walk's first step reads the second symbol at the seed's state
      // (which has no epsilon or flag transitions): without a transition
      // on it the walk ends there.
      if (n_ > 1) {
        const SymbolId t = sc_.lexicon_input[1];
        if (t == NO_SYMBOL) return;
        if (t < ex_.lex_symbols &&
            !((entry->copy_seed_next[k] >> (t & 63)) & 1)) {
          return;
        }
      }
      start_walk(prefix, cs.symbol, m, cs.lexicon, 1, cs.weight, fid, true);
      return;
    }
    const uint32_t id = add_record(
        PathRecord{m, cs.lexicon, cs.weight, prefix, 1, cs.symbol, 0}, fid);
    if (id != kNoParent) sc_.stack.push_back(id);
  }

  // Nodes taken off the stack wait in a window of this many before they
  // are expanded, their lexicon records fetched meanwhile.
  static constexpr uint32_t kNodeWindow = 8;

  // The correction's loop: depth first, but every node taken off the stack
  // waits in a short window while its lexicon state is fetched, and copy
  // walks go on in the walk queue beside the nodes, so that the table reads
  // of several paths are under way at once. First-step nodes in a copy
  // state start their walks at once.
  void run_windowed() {
    uint32_t window[kNodeWindow];
    bool seeds[kNodeWindow];
    uint32_t first = 0, count = 0;
    while (!halted) {
      while (count < kNodeWindow) {
        uint32_t ref;
        bool seed;
        if (!next_node(&ref, &seed)) break;
        const PathRecord& r = record(ref);
        const uint32_t i = r.input_index;
        ex_.lex->prefetch(r.lexicon, i < n_ ? sc_.lexicon_input[i] : 0,
                          i == n_);
        const uint32_t slot = (first + count) % kNodeWindow;
        window[slot] = ref;
        seeds[slot] = seed;
        ++count;
      }
      if (count == 0) {
        if (copy_left_ > 0) {
          // The copy seeds come last: by then the other first-step nodes
          // have found the best results and set the limit.
          for (size_t started = 0;
               started < kWalkAhead && copy_left_ > 0 && !halted; ++started) {
            if (step_budget_spent()) break;
            start_copy_seed(--copy_left_);
          }
          walk_queue(kWalkAhead);
          continue;
        }
        if (sc_.walk.size() == sc_.walk_head) break;
        walk_queue(0);
        continue;
      }
      const uint32_t ref = window[first];
      const bool seed = seeds[first];
      first = (first + 1) % kNodeWindow;
      --count;
      if (step_budget_spent()) break;
      const PathRecord node = record(ref);
      if (node.weight <= speller->current_limit) expand(ref, node, seed);
      walk_queue(kWalkAhead);
    }
  }

 private:
  // ---- records, flag states, output -------------------------------------

  const PathRecord& record(uint32_t ref) const {
    return ref & kCachedBit ? entry->records[ref & ~kCachedBit]
                            : sc_.records[ref];
  }
  // The record `ref` extends. Records of the cache entry link within it.
  uint32_t parent_of(uint32_t ref) const {
    const uint32_t p = record(ref).parent;
    return p != kNoParent && (ref & kCachedBit) ? p | kCachedBit : p;
  }
  uint32_t flag_id(uint32_t ref) const {
    if (ex_.flag_width == 0) return 0;
    return ref & kCachedBit
               ? entry->record_flags[ref & ~kCachedBit] | kCachedBit
               : sc_.record_flags[ref];
  }
  const short* flag_values(uint32_t id) const {
    if (ex_.flag_width == 0) return nullptr;
    return id & kCachedBit ? entry->flags.get(id & ~kCachedBit)
                           : sc_.flags.get(id);
  }

  // Appends a record; kNoParent when the search has reached its bound.
  uint32_t add_record(const PathRecord& r, uint32_t flags) {
    if (sc_.records.size() >= kMaxSearchRecords) {
      sc_.cut = true;
      halted = true;
      return kNoParent;
    }
    count_push();
    sc_.records.push_back(r);
    if (ex_.flag_width > 0) sc_.record_flags.push_back(flags);
    if constexpr (T == Task::kFill) {
      sc_.record_hash.push_back(output_hash(r.parent, r.symbol));
    }
    return uint32_t(sc_.records.size() - 1);
  }

  // The text of the symbols collected up to `ref`, then `extra`, then (for a
  // copy walk) the input symbols from `suffix_from` on.
  const std::string& text_of(uint32_t ref, SymbolId extra,
                             uint32_t suffix_from) {
    std::vector<SymbolId>& symbols = sc_.symbols;
    symbols.clear();
    for (; ref != kNoParent; ref = parent_of(ref)) {
      const SymbolId s = record(ref).symbol;
      if (s != 0) symbols.push_back(s);
    }
    std::reverse(symbols.begin(), symbols.end());
    if (extra != 0) symbols.push_back(extra);
    for (uint32_t j = suffix_from; j < n_; ++j) {
      symbols.push_back(sc_.lexicon_input[j]);
    }
    std::string& text = sc_.text;
    text.clear();
    const size_t known = keys_->size();
    for (SymbolId s : symbols) {
      if (s < known) text += (*keys_)[s];
    }
    return text;
  }

  // ---- budget -------------------------------------------------------------

  // Called once per step. The steps are counted down in countdown_ and
  // added to Speller::expansions only when the clock is read and when the
  // search ends, so that the common step costs one decrement and one test.
  VELK_SEARCH_INLINE bool step_budget_spent() {
    if (--countdown_ != 0) return false;
    return read_clock();
  }

  // Called once per path or walk configuration created: after
  // kTimeCheckPushes of them the next step reads the clock.
  VELK_SEARCH_INLINE void count_push() {
    if (--pushes_left_ == 0) clock_due();
  }

  // Makes the next step read the clock.
  void clock_due() {
    if (timed) speller->expansions += countdown_from_ - countdown_;
    countdown_ = 1;
    countdown_from_ = 1;
  }

  bool read_clock() {
    pushes_left_ = kTimeCheckPushes;
    scans_left_ = kTimeCheckScans;
    if (!timed) {
      countdown_ = kTimeCheckInterval;
      countdown_from_ = countdown_;
      return false;
    }
    Speller& s = *speller;
    s.expansions += countdown_from_ - countdown_;
    countdown_ = kTimeCheckInterval;
    countdown_from_ = countdown_;
    if (s.out_of_time) {
      halted = true;
      return true;
    }
    const double elapsed =
        double(static_cast<unsigned long long>(clock() - s.started_at)) /
        double(CLOCKS_PER_SEC);
    if (elapsed > s.time_budget) {
      s.out_of_time = true;
      halted = true;
    }
    return halted;
  }

  // ---- one node -------------------------------------------------------------

  void expand(uint32_t ref, const PathRecord& node, bool seed) {
    const uint32_t fid = flag_id(ref);
    // The flag store grows while children are made: the node's flag state
    // is read from a copy.
    const short* flags = nullptr;
    if (ex_.flag_width > 0) {
      const short* stored = flag_values(fid);
      sc_.flag_parent.assign(stored, stored + ex_.flag_width);
      flags = sc_.flag_parent.data();
    }
    const From f{node.mutator, node.lexicon, node.input_index, node.weight,
                 flags};
    Emitter emit{this, ref, fid};
    if constexpr (kProduct) {
      if (!seed) {
        ex_.lexicon_epsilons(f, emit);
        if (halted) return;
        ex_.mutator_epsilons(f, true, emit);
        if (halted) return;
      }
      if (T == Task::kFill) {
        fill_result(ref, 0, node.mutator, node.lexicon, node.input_index,
                    node.weight);
        if (node.input_index == 1) {
          seeds_out->push_back(ref);
        } else if (n_ > 0 && node.input_index == 0) {
          ex_.consume_input(f, true, emit);
        }
        return;
      }
      if (node.input_index == n_) {
        if (ex_.mut->is_final(node.mutator) &&
            ex_.lex->is_final(node.lexicon)) {
          record_correction(
              text_of(ref, 0, n_),
              (node.weight + ex_.lex->final_weight(node.lexicon)) +
                  ex_.mut->final_weight(node.mutator));
        }
        return;
      }
      ex_.consume_input(f, true, emit);
    } else {
      if (node.input_index == n_ && ex_.lex->is_final(node.lexicon)) {
        if constexpr (T == Task::kCheck) {
          found = true;
          halted = true;
          return;
        } else {
          record_output(text_of(ref, 0, n_),
                        node.weight + ex_.lex->final_weight(node.lexicon));
          if (halted) return;
        }
      }
      ex_.lexicon_epsilons(f, emit);
      if (halted) return;
      ex_.lexicon_consume(f, emit);
    }
  }

  // Hands the children of record `ref` to on_child; in a correction, an
  // edit into a copy state can start its walk directly.
  struct Emitter {
    Search* search;
    uint32_t ref;
    uint32_t flags;
    // The last answer of copy_walks: a run's edits mostly share a target.
    TableIndex asked = NO_POSITION;
    uint32_t asked_input = 0;
    bool answer = false;
    void operator()(const Child& c) { search->on_child(ref, flags, c); }
    bool copy_walks(TableIndex m, uint32_t input_index) {
      if (m != asked || input_index != asked_input) {
        asked = m;
        asked_input = input_index;
        answer = search->direct_copy_walk(ref, m, input_index);
      }
      return answer;
    }
    void copy_child(TableIndex l, uint32_t input_index, float w, SymbolId y,
                    TableIndex m) {
      search->start_walk(ref, y, m, l, input_index, w, flags, false);
    }
    StateSummaries::NextStep copy_walk_next(uint32_t input_index) const {
      return search->walk_next(input_index);
    }
  };

  // What a state reached through a label must be able to do for a copy
  // walk from it, at input_index, to take its first step (the same for
  // every label of the state expanded).
  StateSummaries::NextStep walk_next(uint32_t input_index) const {
    // Only a correction walks: any other search keeps every child.
    if constexpr (T != Task::kCorrect) return StateSummaries::any_step();
    if (input_index == n_) return StateSummaries::next_step(0, true);
    const SymbolId t = sc_.lexicon_input[input_index];
    if (t == NO_SYMBOL) return StateSummaries::no_step();
    if (t >= ex_.lex_symbols) return StateSummaries::any_step();
    return StateSummaries::next_step(t, false);
  }

  // Whether a child of `ref` in error-model state m at `input_index`, with
  // the flag state of `ref`, may go straight into a copy walk: what on_child
  // would do with it, as long as no record of ref's stretch (the records
  // since its path last consumed input) is in state m, so that the child can
  // revisit none of them.
  bool direct_copy_walk(uint32_t ref, TableIndex m, uint32_t input_index) {
    if constexpr (T != Task::kCorrect) {
      return false;
    } else {
      if (halted || input_has_runtime_symbols_ ||
          !space->copy_states.is_copy_state(m)) {
        return false;
      }
      for (uint32_t r = ref; r != kNoParent; r = parent_of(r)) {
        const PathRecord& rec = record(r);
        if (rec.input_index != input_index) break;
        if (rec.mutator == m) return false;
      }
      return true;
    }
  }

  // A child of the record `parent` (whose flag state is `parent_flags`).
  void on_child(uint32_t parent, uint32_t parent_flags, const Child& c) {
    if (halted) return;
    if (c.input_index == record(parent).input_index) {
      const Revisit v = revisit(parent, c);
      if (v == Revisit::kDrop) return;
      if (v == Revisit::kProductive && T == Task::kFill) {
        // The states after the first symbol are endless: the entry cannot
        // hold them all.
        productive = true;
        halted = true;
        return;
      }
    }
    uint32_t fid = parent_flags;
    if (c.flags != nullptr) fid = sc_.flags.add(c.flags);
    if constexpr (T == Task::kFill) {
      if (c.input_index == 1 &&
          speller->search_->copy_states.is_copy_state(c.mutator) &&
          ex_.lex->first_epsilon_or_flag(c.lexicon) == kNoRun) {
        fill_result(parent, c.symbol, c.mutator, c.lexicon, 1, c.weight);
        add_copy_seed(parent, fid, c);
        return;
      }
    }
    if constexpr (T == Task::kCorrect) {
      if (space->copy_states.is_copy_state(c.mutator) &&
          walkable(c.mutator, c.input_index)) {
        // The walk's first step reads the next symbol at c.lexicon (which,
        // when its labels are known, has no epsilon or flag transitions):
        // without a transition on it the walk ends there.
        if (c.labels != kAnyLabels && c.input_index < n_) {
          const SymbolId t = sc_.lexicon_input[c.input_index];
          if (t == NO_SYMBOL ||
              (t < ex_.lex_symbols && !((c.labels >> (t & 63)) & 1))) {
            return;
          }
        }
        start_walk(parent, c.symbol, c.mutator, c.lexicon, c.input_index,
                   c.weight, fid, false);
        return;
      }
    }
    if constexpr (T == Task::kCorrect) {
      if (is_dead_end(parent, c)) return;
    }
    PathRecord r{c.mutator,     c.lexicon, c.weight, parent,
                 c.input_index, c.symbol,  0};
    const uint32_t id = add_record(r, fid);
    if (id != kNoParent) sc_.stack.push_back(id);
  }

  // Runs of the error model longer than this are not read ahead by
  // is_dead_end (they mostly hold a deletion, which always goes on).
  static constexpr uint32_t kDeadEndArcs = 8;
  // Slots of the table of labels_written, and the last input position it
  // keeps (positions beyond are worked out every time).
  static constexpr size_t kWrittenSlots = Scratch::kLabelsWrittenSlots;
  static constexpr uint32_t kMaxWrittenInput = 0xFFFF;

  // A correction's entries of the labels_written table carry its mark;
  // the table is cleared when the marks wrap.
  void start_labels_written() {
    if (sc_.labels_written.size() != kWrittenSlots ||
        ++sc_.labels_written_mark == 0) {
      sc_.labels_written.assign(kWrittenSlots, DeadEndEntry{});
      sc_.labels_written_mark = 1;
    }
  }

  // Whether the correction's child c of record `parent`, which is not
  // walked, would be expanded into nothing at all: before the end of the
  // word, at a lexicon state without epsilon or flag transitions whose
  // labels are known, none of the transitions of its error-model state that
  // consume no input or the next input symbol moves without writing or
  // writes a symbol the lexicon state can read. Most such children are the
  // middle of an edit that reads one symbol and writes another (a
  // transposition, a doubling) at a lexicon state that cannot take it:
  // dropped here, they cost neither a record nor a read of the lexicon
  // state.
  bool is_dead_end(uint32_t parent, const Child& c) {
    if (c.input_index >= n_) return false;
    const uint64_t written = labels_written(c.mutator, c.input_index);
    if (written == kAnyLabels) return false;
    const uint64_t labels =
        c.labels != kAnyLabels ? c.labels : labels_reached(parent, c);
    return labels != kAnyLabels && (written & labels) == 0;
  }

  // What the summary of the parent's lexicon state, when it has one, knows
  // of the labels of the child's: a superset of label_mask(c.lexicon) when
  // no state the parent reaches through the label the child read has epsilon
  // or flag transitions; kAnyLabels otherwise.
  uint64_t labels_reached(uint32_t parent, const Child& c) const {
    // Only a step through lexicon label c.symbol collects it.
    if (c.symbol == 0 || c.symbol >= ex_.lex_symbols) return kAnyLabels;
    uint32_t count;
    const StateSummaries::Label* labels =
        ex_.summaries->peek(record(parent).lexicon, &count);
    if (labels == nullptr) return kAnyLabels;
    for (uint32_t k = 0; k < count; ++k) {
      if (labels[k].label != c.symbol) continue;
      if (labels[k].flags & StateSummaries::kEpsilons) return kAnyLabels;
      return labels[k].mask;
    }
    return kAnyLabels;
  }

  // The lexicon labels (bit y % 64 for label y) that error-model state m
  // writes at input position j (j < the word's length), through its
  // transitions that consume no input or the symbol there; kAnyLabels when
  // one of them moves without writing or writes a symbol added at run
  // time, when the symbol there is one (or the identity symbol itself,
  // read through other transitions), or when a run is longer than
  // kDeadEndArcs. Kept for the rest of the correction in a small table:
  // the middle states of the edits are asked the same over and over.
  uint64_t labels_written(TableIndex m, uint32_t j) {
    if (j > kMaxWrittenInput) return kAnyLabels;
    DeadEndEntry& slot =
        sc_.labels_written[size_t((uint64_t(m) * 0x9E3779B1u + j) >> 7) &
                           (kWrittenSlots - 1)];
    const uint32_t key = j << 16 | sc_.labels_written_mark;
    if (slot.mutator == m && slot.key == key) return slot.written;
    slot.mutator = m;
    slot.key = key;
    slot.written = labels_written_by(m, (*ex_.input)[j]);
    return slot.written;
  }

  uint64_t labels_written_by(TableIndex m, SymbolId s) const {
    if (s >= ex_.mut_symbols || s == ex_.mut_identity) return kAnyLabels;
    const TableReader& mut = *ex_.mut;
    const TableIndex epsilons = mut.first_on(m, 0);
    const TableIndex reads = mut.first_on(m, s);
    if (is_long_run(epsilons, 0) || is_long_run(reads, s)) return kAnyLabels;
    const uint64_t written = run_labels(epsilons, 0);
    return written == kAnyLabels ? written : written | run_labels(reads, s);
  }

  bool is_long_run(TableIndex r, SymbolId read) const {
    return r != kNoRun && ex_.mut->input(r + kDeadEndArcs) == read;
  }

  // The labels the error-model run at r (on `read`; kNoRun: none) writes,
  // or kAnyLabels (see labels_written).
  uint64_t run_labels(TableIndex r, SymbolId read) const {
    uint64_t written = 0;
    if (r == kNoRun) return written;
    const TableReader& mut = *ex_.mut;
    for (; mut.input(r) == read; ++r) {
      const SymbolId o = mut.output(r);
      if (o == 0) return kAnyLabels;  // stays at the lexicon state
      const SymbolId y = ex_.translate(o);
      if (y == NO_SYMBOL) continue;  // nothing in the lexicon carries it
      if (y >= ex_.lex_symbols) return kAnyLabels;  // read through fall_back
      written |= uint64_t(1) << (y & 63);
    }
    return written;
  }

  // Whether the step to `c` returns to a configuration of the path since it
  // last consumed input, and what to do then (search-core.h).
  Revisit revisit(uint32_t parent, const Child& c) {
    bool collected = c.symbol != 0;
    for (uint32_t ref = parent; ref != kNoParent;) {
      const PathRecord& r = record(ref);
      if (r.input_index != c.input_index) break;
      if (--scans_left_ == 0) clock_due();
      if (!r.link_only && r.mutator == c.mutator && r.lexicon == c.lexicon &&
          same_flags(ref, parent, c.flags)) {
        if (!collected) return Revisit::kDrop;
        if (T == Task::kLookup) return Revisit::kDrop;
        if (!(c.weight > r.weight)) return Revisit::kDrop;
        if (limit_never_falls && !(c.weight >= kWeightThatCanOverflow)) {
          return Revisit::kDrop;
        }
        return Revisit::kProductive;
      }
      if (r.symbol != 0) collected = true;
      ref = parent_of(ref);
    }
    return Revisit::kKeep;
  }

  // Whether record `ref` has the child's flag state: `changed` when the
  // step changed it, else the parent's.
  bool same_flags(uint32_t ref, uint32_t parent, const short* changed) const {
    if (ex_.flag_width == 0) return true;
    const short* mine = flag_values(flag_id(ref));
    const short* theirs =
        changed != nullptr ? changed : flag_values(flag_id(parent));
    return mine == theirs ||
           std::memcmp(mine, theirs, ex_.flag_width * sizeof(short)) == 0;
  }

  // ---- the filling search -------------------------------------------------

  static uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
  }

  // A hash of the symbols collected up to `parent`, then `symbol`.
  uint64_t output_hash(uint32_t parent, SymbolId symbol) const {
    const uint64_t base =
        parent == kNoParent ? 0x51ED270B2708C3ull : sc_.record_hash[parent];
    return symbol != 0 ? mix(base, symbol) : base;
  }

  // A complete path found by the filling search, into the result list of
  // its input index when that list is asked for.
  void fill_result(uint32_t ref, SymbolId extra, TableIndex m, TableIndex l,
                   uint32_t input_index, float weight) {
    const bool wanted =
        input_index == 0 ? empty_word_results : one_symbol_results;
    if (!wanted || !ex_.mut->is_final(m) || !ex_.lex->is_final(l)) return;
    const float w =
        (weight + ex_.lex->final_weight(l)) + ex_.mut->final_weight(m);
    keep_lowest(input_index == 0 ? *results : *one_consumed,
                text_of(ref, extra, n_), w, nullptr);
  }

  // Whether the symbols up to record `a`, then `a_extra`, are those up to
  // `b`, then `b_extra`: compared from the end, and equal as soon as both
  // paths reach the same record.
  bool same_output(uint32_t a, SymbolId a_extra, uint32_t b,
                   SymbolId b_extra) const {
    if (output_hash(a, a_extra) != output_hash(b, b_extra)) return false;
    auto next = [this](uint32_t* ref, SymbolId* extra) -> SymbolId {
      if (*extra != 0) {
        const SymbolId s = *extra;
        *extra = 0;
        return s;
      }
      while (*ref != kNoParent) {
        const PathRecord& r = record(*ref);
        *ref = r.parent;
        if (r.symbol != 0) return r.symbol;
      }
      return 0;
    };
    for (;;) {
      if (a == b && a_extra == b_extra) return true;
      const SymbolId x = next(&a, &a_extra);
      if (x != next(&b, &b_extra)) return false;
      if (x == 0) return true;
    }
  }

  // A first-step state in a copy state without lexicon epsilons: kept as a
  // copy seed, once per states, flag state and output, at its lowest
  // weight.
  void add_copy_seed(uint32_t parent, uint32_t fid, const Child& c) {
    uint16_t state = 0;
    while (state < sc_.copy_states.size() &&
           sc_.copy_states[state] != c.mutator) {
      ++state;
    }
    if (state == sc_.copy_states.size()) sc_.copy_states.push_back(c.mutator);
    uint64_t h = mix(mix(output_hash(parent, c.symbol), c.lexicon), state);
    const short* flags = ex_.flag_width > 0 ? sc_.flags.get(fid) : nullptr;
    for (size_t i = 0; i < ex_.flag_width; ++i) h = mix(h, uint16_t(flags[i]));
    std::vector<uint32_t>& slots = sc_.copy_seed_slots;
    if (sc_.copy_seeds.size() * 2 >= slots.size()) grow_copy_seed_slots();
    const size_t mask = slots.size() - 1;
    for (size_t at = h & mask;; at = (at + 1) & mask) {
      const uint32_t k = slots[at];
      if (k == kNoParent) {
        slots[at] = uint32_t(sc_.copy_seeds.size());
        sc_.copy_seeds.push_back(
            CopySeed{c.lexicon, c.weight, parent, c.symbol, state});
        sc_.copy_seed_labels.push_back(c.labels);
        if (ex_.flag_width > 0) sc_.copy_seed_flags.push_back(fid);
        return;
      }
      CopySeed& other = sc_.copy_seeds[k];
      if (other.lexicon != c.lexicon || other.copy_state != state) continue;
      if (ex_.flag_width > 0 &&
          std::memcmp(sc_.flags.get(sc_.copy_seed_flags[k]), flags,
                      ex_.flag_width * sizeof(short)) != 0) {
        continue;
      }
      if (!same_output(parent, c.symbol, other.prefix, other.symbol)) continue;
      // Both are supersets of the same state's labels.
      sc_.copy_seed_labels[k] &= c.labels;
      if (c.weight < other.weight) {
        other.weight = c.weight;
        other.prefix = parent;
        other.symbol = c.symbol;
        if (ex_.flag_width > 0) sc_.copy_seed_flags[k] = fid;
      }
      return;
    }
  }

  void grow_copy_seed_slots() {
    std::vector<uint32_t>& slots = sc_.copy_seed_slots;
    slots.assign(slots.size() * 2, kNoParent);
    const size_t mask = slots.size() - 1;
    for (uint32_t k = 0; k < sc_.copy_seeds.size(); ++k) {
      const CopySeed& cs = sc_.copy_seeds[k];
      uint64_t h = mix(mix(output_hash(cs.prefix, cs.symbol), cs.lexicon),
                       cs.copy_state);
      if (ex_.flag_width > 0) {
        const short* flags = sc_.flags.get(sc_.copy_seed_flags[k]);
        for (size_t i = 0; i < ex_.flag_width; ++i) {
          h = mix(h, uint16_t(flags[i]));
        }
      }
      size_t at = h & mask;
      while (slots[at] != kNoParent) at = (at + 1) & mask;
      slots[at] = k;
    }
  }

  // ---- results ------------------------------------------------------------

  void record_output(const std::string& text, float w) {
    std::map<std::string, float>& out = *results;
    if (max_results > 0 && out.size() >= max_results &&
        out.find(text) == out.end()) {
      // One more distinct result than allowed: stop here.
      if (stopped != nullptr) *stopped = true;
      halted = true;
      return;
    }
    keep_lowest(out, text, w, nullptr);
  }

  void record_correction(const std::string& text, float w) {
    search::record_correction(*speller, *results, text, w, nbest, beam);
  }

  // ---- copy walk ------------------------------------------------------------
  //
  // Once the error model is in a copy state, the rest of the word is read
  // by the lexicon alone, each symbol adding the weight of the copy
  // transition and of the lexicon's: the walk needs no path records, since
  // the output is the prefix so far followed by the rest of the word. Its
  // configurations go through a queue: each is enqueued with a request to
  // fetch the table record it will read, and is read kWalkAhead
  // configurations later, so that reads of many walks overlap instead of
  // each waiting for memory in turn. A lexicon state with epsilon or flag
  // transitions becomes a path record of its own and is searched in full.

  // Configurations in flight in the walk queue.
  static constexpr size_t kWalkAhead = 24;

  // WalkEntry::code: the input position times 8, plus one of these.
  enum : uint32_t {
    kAtState,        // at a lexicon state
    kAtCachedState,  // at the lexicon state of a cached first-step node,
                     // whose epsilon successors the cache holds
    kRunOnInput,     // at a run on the lexicon number of the symbol read
    kRunOnUnknown,   // ... on the lexicon's unknown symbol
    kRunOnIdentity,  // ... on its identity symbol
  };
  static constexpr uint32_t kKindBits = 3;

  // A copy state can be walked from input position i unless a symbol added
  // at run time has transitions of its own there (only a hostile table has
  // those; they are searched in full).
  bool walkable(TableIndex m, uint32_t i) const {
    if (!input_has_runtime_symbols_) return true;
    for (uint32_t j = i; j < n_; ++j) {
      const SymbolId s = (*ex_.input)[j];
      if (s >= ex_.mut_symbols && ex_.mut->first_on(m, s) != kNoRun) {
        return false;
      }
    }
    return true;
  }

 public:
  // Set by the caller when the word holds symbols added at run time.
  bool input_has_runtime_symbols_ = false;

 private:
  // The weights of copy state m's copy transitions at each input position
  // of the word, NaN where it has none (a NaN weight is never under a
  // limit, so the walk ends there).
  // Inline for the table of the last copy state asked for, nearly every
  // walk's (an edit model has one copy state).
  VELK_SEARCH_INLINE uint32_t copy_table(TableIndex m) {
    if (!sc_.copy_tables.empty() && sc_.copy_tables.back().first == m) {
      return sc_.copy_tables.back().second;
    }
    return other_copy_table(m);
  }
  __attribute__((noinline)) uint32_t other_copy_table(TableIndex m) {
    for (const auto& t : sc_.copy_tables) {
      if (t.first == m) return t.second;
    }
    const TableReader& mut = *ex_.mut;
    const uint32_t at = uint32_t(sc_.copy_weights.size());
    for (uint32_t j = 0; j < n_; ++j) {
      const SymbolId sym = (*ex_.input)[j];
      const TableIndex r = sym < ex_.mut_symbols
                               ? mut.first_on(m, sym)
                               : mut.first_on(m, ex_.mut_identity);
      sc_.copy_weights.push_back(r == kNoRun
                                     ? std::numeric_limits<float>::quiet_NaN()
                                     : mut.weight(r));
    }
    sc_.copy_tables.emplace_back(m, at);
    return at;
  }

  // Starts a walk from copy state m at the configuration given, whose
  // output is the symbols up to record `prefix`, then `extra`.
  void start_walk(uint32_t prefix, SymbolId extra, TableIndex m, TableIndex l,
                  uint32_t i, float w, uint32_t fid, bool from_cache) {
    const uint32_t origin = uint32_t(sc_.walk_origins.size());
    sc_.walk_origins.push_back(
        WalkOrigin{prefix, fid, m, i, copy_table(m), extra});
    enqueue(WalkEntry{l,
                      i << kKindBits | (from_cache ? kAtCachedState : kAtState),
                      w, origin});
  }

  void enqueue(const WalkEntry& e) {
    const uint32_t j = e.code >> kKindBits;
    if ((e.code & 7) >= kRunOnInput) {
      ex_.lex->prefetch_record(e.at);
    } else {
      ex_.lex->prefetch(e.at, j < n_ ? sc_.lexicon_input[j] : 0, j == n_);
    }
    sc_.walk.push_back(e);
    count_push();
  }

  // Reads queued configurations until at most `keep` are left. Inline for
  // the common call that finds no more than `keep` (the node loop calls it
  // after every node, and most nodes start no walk): the loop is large
  // and its frame costs more than the test.
  VELK_SEARCH_INLINE void walk_queue(size_t keep) {
    std::vector<WalkEntry>& queue = sc_.walk;
    if (queue.size() - sc_.walk_head > keep && !halted) {
      read_walk_queue(keep);
    } else if (sc_.walk_head == queue.size()) {
      queue.clear();
      sc_.walk_head = 0;
    }
  }

  __attribute__((noinline)) void read_walk_queue(size_t keep) {
    std::vector<WalkEntry>& queue = sc_.walk;
    while (queue.size() - sc_.walk_head > keep && !halted) {
      const WalkEntry e = queue[sc_.walk_head++];
      if (step_budget_spent()) break;
      walk_step(e);
    }
    if (sc_.walk_head == queue.size()) {
      queue.clear();
      sc_.walk_head = 0;
    } else if (sc_.walk_head > 4096 && sc_.walk_head * 2 > queue.size()) {
      queue.erase(queue.begin(), queue.begin() + long(sc_.walk_head));
      sc_.walk_head = 0;
    }
  }

  // One configuration of the queue. Inlined into walk_queue with the run it
  // may follow: the steps are many and short, and a call costs as much as
  // the step's own work.
  VELK_SEARCH_INLINE void walk_step(const WalkEntry& e) {
    if ((e.code & 7) >= kRunOnInput) {
      walk_run(e);
      return;
    }
    const TableReader& lex = *ex_.lex;
    if (!(e.weight <= speller->current_limit)) return;
    const uint32_t kind = e.code & 7;
    const uint32_t j = e.code >> kKindBits;
    if (kind == kAtState && lex.first_epsilon_or_flag(e.at) != kNoRun) {
      spawn(e);
      return;
    }
    if (j == n_) {
      walk_end(e);
      return;
    }
    const float w1 =
        e.weight + sc_.copy_weights[sc_.walk_origins[e.origin].copy_table + j];
    const SymbolId t = sc_.lexicon_input[j];
    if (t == NO_SYMBOL) return;
    TableIndex r = lex.first_on(e.at, t);
    if (r != kNoRun) {
      follow(e, r, kRunOnInput, w1);
    } else if (t >= ex_.lex_symbols) {
      r = lex.first_on(e.at, ex_.lex_unknown);
      if (r != kNoRun) follow(e, r, kRunOnUnknown, w1);
      r = lex.first_on(e.at, ex_.lex_identity);
      if (r != kNoRun) follow(e, r, kRunOnIdentity, w1);
    }
  }

  // A configuration about to follow a lexicon run: each transition under
  // the limit is queued at its target.
  VELK_SEARCH_INLINE void walk_run(const WalkEntry& e) {
    const TableReader& lex = *ex_.lex;
    const float limit = speller->current_limit;
    const uint32_t kind = e.code & 7;
    const uint32_t j = e.code >> kKindBits;
    const SymbolId on = kind == kRunOnInput     ? sc_.lexicon_input[j - 1]
                        : kind == kRunOnUnknown ? ex_.lex_unknown
                                                : ex_.lex_identity;
    // `on` is never NO_SYMBOL (the step that queued the run found it), so
    // a record whose input matches lies in the table.
    for (TableIndex r = e.at; lex.input(r) == on; ++r) {
      const float w = e.weight + lex.weight_in_table(r);
      if (w <= limit) {
        enqueue(WalkEntry{lex.target_in_table(r), j << kKindBits | kAtState, w,
                          e.origin});
      }
    }
  }

  // A configuration at the end of the word: a result when both states are
  // final.
  void walk_end(const WalkEntry& e) {
    const TableReader& lex = *ex_.lex;
    const float limit = speller->current_limit;
    const WalkOrigin& o = sc_.walk_origins[e.origin];
    const TableReader& mut = *ex_.mut;
    if (mut.is_final(o.mutator) && lex.is_final(e.at)) {
      const float w =
          (e.weight + lex.final_weight(e.at)) + mut.final_weight(o.mutator);
      if (w <= limit) {
        record_correction(text_of(o.prefix, o.extra, o.start), w);
      }
    }
  }

  // The lexicon run at record r from the configuration e: a state whose
  // transitions are in the transition table has just had its first record
  // read, so its run is followed at once; an index state's run lies
  // elsewhere and is queued.
  VELK_SEARCH_INLINE void follow(const WalkEntry& e, TableIndex r,
                                 uint32_t kind, float w1) {
    const WalkEntry next{r, ((e.code >> kKindBits) + 1) << kKindBits | kind, w1,
                         e.origin};
    if (e.at + 1 >= kTransitionBase) {
      walk_run(next);
    } else {
      enqueue(next);
    }
  }

  // Turns the walk's configuration e (at a lexicon state) into a path
  // record on the stack: the symbols the walk read since its start become
  // link records.
  void spawn(const WalkEntry& e) {
    const WalkOrigin o = sc_.walk_origins[e.origin];
    const uint32_t j = e.code >> kKindBits;
    uint32_t parent = o.prefix;
    SymbolId extra = o.extra;
    if (j > o.start && extra != 0) {
      parent = add_record(PathRecord{o.mutator, NO_POSITION, e.weight, parent,
                                     o.start, extra, 1},
                          o.flags);
      if (parent == kNoParent) return;
      extra = 0;
    }
    for (uint32_t k = o.start; k + 1 < j; ++k) {
      parent = add_record(PathRecord{o.mutator, NO_POSITION, e.weight, parent,
                                     k + 1, sc_.lexicon_input[k], 1},
                          o.flags);
      if (parent == kNoParent) return;
    }
    const SymbolId last = j > o.start ? sc_.lexicon_input[j - 1] : extra;
    const uint32_t id = add_record(
        PathRecord{o.mutator, e.at, e.weight, parent, j, last, 0}, o.flags);
    if (id != kNoParent) sc_.stack.push_back(id);
  }

  Scratch& sc_;
  Expander& ex_;
  const KeyTable* keys_;
  const size_t n_;
  // Steps left before the clock is read, and where that count started.
  uint32_t countdown_ = kTimeCheckInterval;
  uint32_t countdown_from_ = kTimeCheckInterval;
  // Paths and walk configurations still to be created before the clock is
  // read (counted down past 0 when a step creates more).
  unsigned long long pushes_left_ = kTimeCheckPushes;
  // Records the revisit tests may still read before the clock is read.
  unsigned long long scans_left_ = kTimeCheckScans;
  const std::vector<uint32_t>* seeds_ = nullptr;
  uint32_t seeds_left_ = 0;
  uint32_t copy_left_ = 0;
};

// An expander for one of the speller's tasks.
Expander speller_expander(Speller& s, SpellerSearch& ss, Collect collect) {
  // Corrections and cache fills visit many states; a check or an analysis
  // visits few, and a process that only checks need not pay the pass.
  // Each correction reads one stretch of it.
  if (collect == Collect::kInputSide) {
    ss.lexicon.find_epsilons();
    ss.mutator.find_epsilons();
    // The summaries' reader skips the epsilon test too once it is known
    // to answer nothing.
    if (ss.summaries) ss.summaries->reader.learn_no_epsilons(ss.lexicon);
  }
  Expander ex;
  ex.lex = &ss.lexicon;
  ex.mut = s.mutator != nullptr ? &ss.mutator : nullptr;
  ex.input = &s.input;
  ex.translator = s.mutator != nullptr ? &s.alphabet_translator : nullptr;
  ex.fallback = true;
  ex.collect = collect;
  ex.limit = &s.current_limit;
  ex.lex_symbols = ss.lexicon_symbols;
  ex.mut_symbols = ss.mutator_symbols;
  ex.lex_identity = s.lexicon->get_identity();
  ex.lex_unknown = s.lexicon->get_unknown();
  if (s.mutator != nullptr) {
    ex.mut_identity = s.mutator->get_identity();
    ex.mut_unknown = s.mutator->get_unknown();
    ex.runs = &ss.runs;
    ex.summaries = &ss.summaries->summaries;
    ex.copy_states = &ss.copy_states;
  }
  ex.flag_width = s.get_state_size();
  ss.scratch->flag_work.assign(ex.flag_width + 1, 0);
  ex.flag_work = ss.scratch->flag_work.data();
  return ex;
}

bool has_runtime_symbols(const SymbolNumberVector& input, SymbolId count) {
  for (SymbolId s : input) {
    if (s >= count) return true;
  }
  return false;
}

// The deterministic part of a check: the lexicon read symbol by symbol
// while every state on the way has exactly one transition to follow and no
// epsilon or flag transitions. at_position() answers what the walk's state
// means before the next symbol (or at the end of the word), step() follows
// one symbol.
class CheckWalk {
 public:
  // Answers of the walk: kGoOn while it can go on deterministically;
  // kChoice when it met a choice, leaving the configuration there; kExact
  // (fast_step only) when the word needs the walk that adds its weights.
  static constexpr int kRejected = 0;
  static constexpr int kAccepted = 1;
  static constexpr int kChoice = 2;
  static constexpr int kExact = 3;
  static constexpr int kGoOn = -1;

  // Weights fast_step passes over without adding them, and the steps it
  // takes at most: a sum of that many such weights stays below 2^121, far
  // from INFINITE_WEIGHT (about 2^128), so a check's limit never rejects
  // the word, and its weight is needed only where the general search takes
  // over, which the exact walk then gives.
  static constexpr float kMaxPassedWeight = 1.2676506e30f;  // 2^100
  static constexpr uint32_t kMaxPassedSteps = uint32_t(1) << 20;

  CheckWalk(const Speller& s, SpellerSearch& ss, float limit)
      : CheckWalk(ss, s.lexicon->get_unknown(), s.lexicon->get_identity(),
                  limit) {}
  // With the lexicon's unknown and identity symbols known.
  CheckWalk(SpellerSearch& ss, SymbolId unknown, SymbolId identity, float limit)
      : lex_(ss.lexicon),
        targets_(ss.run_targets),
        lexicon_symbols_(ss.lexicon_symbols),
        unknown_(unknown),
        identity_(identity),
        limit_(limit) {}

  VELK_SEARCH_INLINE int at_position(bool end) {
    if (end && is_final()) return kAccepted;
    if (lex_.first_epsilon_or_flag(state_) != kNoRun) return kChoice;
    return end ? kRejected : kGoOn;
  }

  // Follows lexicon symbol t (NO_SYMBOL: a symbol the lexicon lacks),
  // adding the transition's weight.
  VELK_SEARCH_INLINE int step(SymbolId t) {
    TableIndex r;
    const int found = find_run(t, &r);
    if (found != kGoOn) return found;
    TableReader::Record record;
    if (!lex_.read_record(r, &record)) return kRejected;
    if (record.next_input == record.input) return kChoice;  // more than one
    weight_ = weight_ + record.weight;
    if (!(weight_ <= limit_)) return kRejected;
    state_ = record.target;
    return kGoOn;
  }

  // The same for a check (whose limit is INFINITE_WEIGHT), without the
  // weights: kExact at a transition whose weight is not between 0 and
  // kMaxPassedWeight, or past kMaxPassedSteps steps. From an index-table
  // state it reads only the slot kept for the state's index record for t
  // once a check has read that record's run (with the record too, both at
  // once, when the slots cannot hold the symbols).
  VELK_SEARCH_INLINE int fast_step(SymbolId t) {
    if (t == NO_SYMBOL) return kRejected;
    if (++steps_ > kMaxPassedSteps) return kExact;
    // first_on reads index record p + 1 + t for such a state and symbol.
    const TableIndex slot = state_ + 1 + t;
    TableIndex r;
    const bool via_slot = state_ < kTransitionBase - 1 &&
                          t < lexicon_symbols_ && slot < targets_.size();
    last_kept_ = 0;
    if (via_slot) {
      const uint32_t kept = targets_.slot(slot);
      // A kept slot that holds its record's symbol answers the step alone.
      if (kept != 0 && targets_.holds_symbols()) {
        if (!targets_.has_symbol(kept, t)) return kRejected;
        return follow(slot, kept);
      }
      if (lex_.index_input(slot) != t) return kRejected;
      if (kept != 0) return follow(slot, kept);
      r = lex_.index_target(slot) - kTransitionBase;
    } else {
      const int found = find_run(t, &r);
      if (found != kGoOn) return found;
    }
    TableReader::Record record;
    if (!lex_.read_record(r, &record)) return kRejected;
    if (record.next_input == record.input) return kChoice;
    if (!(record.weight >= 0.0f && record.weight <= kMaxPassedWeight)) {
      return kExact;
    }
    if (via_slot) {
      last_kept_ = targets_.keep(slot, t, record.target);
      last_slot_ = slot;
    }
    state_ = record.target;
    return kGoOn;
  }

  // Whether run_steps can take steps in this lexicon: one without epsilon
  // or flag transitions (nothing happens at a state but the next step),
  // whose kept slots hold their records' symbols.
  bool can_run_steps() const {
    return lex_.free_of_epsilons() && targets_.holds_symbols();
  }

  // The steps of fast_step, with at_position before each, over the bytes
  // from k on, as long as each step is one that fast_step takes without
  // learning anything: through a kept slot that holds its symbol, or along
  // the one transition of a state in the transition table. A word whose
  // path earlier checks have walked goes through here in one tight loop.
  // Writes the byte's symbol to input[k] for every byte it follows, and
  // stops at the first byte it does not follow (the NUL, a byte that is not
  // plain, a step that fast_step has to look into), which it returns for
  // the step by step walk. Only where can_run_steps().
  VELK_SEARCH_INLINE size_t run_steps(const unsigned char* word, size_t k,
                                      const CheckSymbols& cs, SymbolId* input) {
    TableIndex state = state_;
    uint32_t steps = steps_;
    uint32_t kept_last = last_kept_;
    TableIndex slot_last = last_slot_;
    for (;; ++k) {
      const unsigned char c = word[k];
      if (c >= CheckSymbols::kBytes) break;
      const CheckSymbols::Entry e = cs.by_byte[c];
      // NO_SYMBOL (the NUL, a byte that is not plain, a symbol without a
      // lexicon number) is above every lexicon symbol.
      const SymbolId t = e.lexicon;
      if (t >= lexicon_symbols_ || steps >= kMaxPassedSteps) break;
      if (state < kTransitionBase - 1) {
        const TableIndex slot = state + 1 + t;
        if (slot >= targets_.size()) break;
        const uint32_t kept = targets_.slot(slot);
        if (kept == 0 || !targets_.has_symbol(kept, t)) break;
        state = targets_.target(kept);
        kept_last = kept;
        slot_last = slot;
      } else {
        // A state in the transition table: its run on t, when it has one,
        // is the record after it.
        if (state < kTransitionBase) break;
        const TableIndex r = state + 1 - kTransitionBase;
        TableReader::Record record;
        if (!lex_.read_record(r, &record) || record.input != t ||
            record.next_input == t ||
            !(record.weight >= 0.0f && record.weight <= kMaxPassedWeight)) {
          break;
        }
        state = record.target;
        kept_last = 0;
      }
      ++steps;
      input[k] = e.input;
    }
    state_ = state;
    steps_ = steps;
    last_kept_ = kept_last;
    last_slot_ = slot_last;
    return k;
  }

  TableIndex state() const { return state_; }
  float weight() const { return weight_; }

 private:
  // The first record of the run a step on t follows (first_on, and for a
  // symbol added at run time the unknown or the identity symbol).
  VELK_SEARCH_INLINE int find_run(SymbolId t, TableIndex* run) const {
    if (t == NO_SYMBOL) return kRejected;
    TableIndex r = lex_.first_on(state_, t);
    if (r == kNoRun) {
      if (t < lexicon_symbols_) return kRejected;
      // A symbol added at run time: the unknown or the identity symbol.
      const TableIndex u = lex_.first_on(state_, unknown_);
      const TableIndex i = lex_.first_on(state_, identity_);
      if (u != kNoRun && i != kNoRun) return kChoice;
      r = u != kNoRun ? u : i;
      if (r == kNoRun) return kRejected;
    }
    *run = r;
    return kGoOn;
  }

  // The step through `kept`, the slot of index record `slot`.
  VELK_SEARCH_INLINE int follow(TableIndex slot, uint32_t kept) {
    state_ = targets_.target(kept);
    last_kept_ = kept;
    last_slot_ = slot;
    return kGoOn;
  }

  // Whether state_ is final: known to the slot the last step went through,
  // or read, and then taught to that slot.
  VELK_SEARCH_INLINE bool is_final() {
    if (last_kept_ == 0) return lex_.is_final(state_);
    if (targets_.finality_known(last_kept_)) return targets_.final(last_kept_);
    const bool final = lex_.is_final(state_);
    targets_.learn_finality(last_slot_, final);
    return final;
  }

  const TableReader& lex_;
  RunTargets& targets_;
  const SymbolId lexicon_symbols_;
  const SymbolId unknown_;
  const SymbolId identity_;
  const float limit_;
  TableIndex state_ = 0;
  float weight_ = 0.0f;
  uint32_t steps_ = 0;
  // The slot the last step went through (or kept), which may know
  // whether state_ is final, and its record; 0 after any other step.
  uint32_t last_kept_ = 0;
  TableIndex last_slot_ = 0;
};

// The deterministic walk over s.input. Answers kRejected or kAccepted, or
// kChoice, leaving the configuration there in *l, *j, *w.
int deterministic_check(const Speller& s, SpellerSearch& ss, TableIndex* l,
                        uint32_t* j, float* w) {
  const size_t n = s.input.size();
  CheckWalk walk(s, ss, s.current_limit);
  uint32_t k = 0;
  for (;; ++k) {
    int answer = walk.at_position(k == n);
    if (answer != CheckWalk::kGoOn) {
      if (answer != CheckWalk::kChoice) return answer;
      break;
    }
    answer = walk.step(lexicon_number_of(s, s.input[k]));
    if (answer != CheckWalk::kGoOn) {
      if (answer != CheckWalk::kChoice) return answer;
      break;
    }
  }
  *l = walk.state();
  *j = k;
  *w = walk.weight();
  return CheckWalk::kChoice;
}

// Fills `cs` from the tokenizer and the translation as they are now.
void fill_check_symbols(const Speller& s, CheckSymbols* cs) {
  Transducer* tokenizer = tokenizer_of(s);
  Encoder* encoder = tokenizer->get_encoder();
  for (size_t b = 0; b < CheckSymbols::kBytes; ++b) {
    CheckSymbols::Entry& e = cs->by_byte[b];
    e = CheckSymbols::Entry();
    if (b == 0) continue;
    // The encoder answers a one-byte text with the symbol of exactly that
    // byte, which is what it answers at that byte in any text.
    char text[2] = {char(b), '\0'};
    char* cursor = text;
    const SymbolId m = encoder->find_key(&cursor);
    if (m == NO_SYMBOL || cursor != text + 1) continue;
    e.input = m;
    e.lexicon = lexicon_number_of(s, m);
  }
  cs->tokenizer = tokenizer;
  cs->tokenizer_keys = tokenizer->get_key_table();
  cs->tokenizer_symbols = cs->tokenizer_keys->size();
  cs->unknown = s.lexicon->get_unknown();
  cs->identity = s.lexicon->get_identity();
  cs->filled = true;
}

// The general search of a check from the configuration where the
// deterministic walk met a choice.
bool search_check_from(Speller& s, SpellerSearch& ss, TableIndex l, uint32_t j,
                       float w) {
  Expander ex = speller_expander(s, ss, Collect::kNothing);
  Search<Task::kCheck> search(*ss.scratch, ex, s.lexicon->get_key_table());
  search.limit_never_falls = true;
  search.start(0, l, j, w);
  search.run();
  ss.scratch->trim();
  return search.found;
}

// Records of the lexicon's epsilon pass that one check reads: a few
// microseconds, so that a process that only checks finds out within its
// first hundred or so checks of a large lexicon whether it can skip the
// epsilon test of every state, without a one-word check paying much.
constexpr TableIndex kCheckEpsilonScanStretch = TableIndex(1) << 12;

// The first-step states of a complete fill in the compact form a correction
// starts from, with the records they need, renumbered into an entry of its
// own.
std::shared_ptr<const CachedFirstStep> compact_first_step(
    const Scratch& sc, const std::vector<uint32_t>& seeds,
    const TableReader& lexicon, SymbolId lexicon_symbols) {
  const size_t width = sc.flags.width();
  const std::vector<PathRecord>& records = sc.records;
  std::shared_ptr<CachedFirstStep> out = std::make_shared<CachedFirstStep>();
  out->flags.reset(width);
  std::vector<uint32_t> remap(records.size(), kNoParent);
  std::vector<uint32_t> flag_remap;
  auto keep_flags = [&](uint32_t id) {
    if (id >= flag_remap.size()) flag_remap.resize(id + 1, kNoParent);
    if (flag_remap[id] == kNoParent) {
      flag_remap[id] = out->flags.add(sc.flags.get(id));
    }
    return flag_remap[id];
  };
  std::vector<uint32_t> chain;
  // Copies `ref` and the records before it on its path; its new number.
  auto keep = [&](uint32_t ref) {
    chain.clear();
    for (uint32_t r = ref; r != kNoParent && remap[r] == kNoParent;
         r = records[r].parent) {
      chain.push_back(r);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      PathRecord copy = records[*it];
      if (copy.parent != kNoParent) copy.parent = remap[copy.parent];
      remap[*it] = uint32_t(out->records.size());
      out->records.push_back(copy);
      if (width > 0)
        out->record_flags.push_back(keep_flags(sc.record_flags[*it]));
    }
    return remap[ref];
  };
  // By falling weight: a correction takes them from the back, the lightest
  // first, so that its best results, and with them its limit, come early.
  std::vector<uint32_t> by_weight(seeds);
  std::stable_sort(by_weight.begin(), by_weight.end(),
                   [&](uint32_t a, uint32_t b) {
                     return records[a].weight > records[b].weight;
                   });
  for (uint32_t seed : by_weight) out->seeds.push_back(keep(seed));
  out->copy_seeds.reserve(sc.copy_seeds.size());
  out->copy_seed_next.reserve(sc.copy_seeds.size());
  for (size_t k = 0; k < sc.copy_seeds.size(); ++k) {
    CopySeed cs = sc.copy_seeds[k];
    if (cs.prefix != kNoParent) cs.prefix = keep(cs.prefix);
    out->copy_seeds.push_back(cs);
    // Most seeds come with their state's labels from the lexicon state
    // summaries; the others have their state read here.
    const uint64_t labels = sc.copy_seed_labels[k];
    out->copy_seed_next.push_back(
        labels != kAnyLabels
            ? labels
            : label_mask(lexicon, cs.lexicon, lexicon_symbols));
    if (width > 0)
      out->copy_seed_flags.push_back(keep_flags(sc.copy_seed_flags[k]));
  }
  out->copy_states = sc.copy_states;
  out->records.shrink_to_fit();
  out->record_flags.shrink_to_fit();
  out->seeds.shrink_to_fit();
  out->copy_seed_flags.shrink_to_fit();
  out->flags.shrink();
  return out;
}

// The outputs of every accepting path from the start state (analysis and
// lookup), at most max_results of them (0: no bound).
template <Task T>
void every_output(Scratch& scratch, Expander& ex, const KeyTable* keys,
                  size_t max_results, bool* stopped,
                  std::map<std::string, float>& outputs) {
  Search<T> search(scratch, ex, keys);
  search.results = &outputs;
  search.max_results = max_results;
  search.stopped = stopped;
  search.limit_never_falls = true;
  search.start(0, 0, 0, 0.0f);
  search.run();
  if (scratch.cut && stopped != nullptr) *stopped = true;
}

// What every check does first.
inline void prepare_check(const Speller& s, SpellerSearch& ss) {
  ss.lexicon.find_epsilons(kCheckEpsilonScanStretch);
  if (!ss.run_targets.set_aside_done()) {
    ss.run_targets.set_aside(s.lexicon->get_index_table().record_count(),
                             s.lexicon->get_transition_table().record_count(),
                             ss.lexicon_symbols);
  }
}

// The check of s.input with the weights added: the deterministic walk, and
// the general search from where it meets a choice.
bool run_check_of_input(Speller& s, SpellerSearch& ss) {
  TableIndex l;
  uint32_t j;
  float w;
  const int answer = deterministic_check(s, ss, &l, &j, &w);
  if (answer != CheckWalk::kChoice) return answer == CheckWalk::kAccepted;
  return search_check_from(s, ss, l, j, w);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points.

bool run_check(Speller& s) {
  SpellerSearch& ss = *s.search_;
  prepare_check(s, ss);
  return run_check_of_input(s, ss);
}

int run_plain_check(Speller& s, const char* word) {
  SpellerSearch& ss = *s.search_;
  CheckSymbols& cs = ss.check_symbols;
  const Transducer* tokenizer = tokenizer_of(s);
  // The translation grows with the error model's alphabet, which is then
  // the tokenizer: the tokenizer's size tells both.
  if (!cs.filled || cs.tokenizer != tokenizer ||
      cs.tokenizer_symbols != cs.tokenizer_keys->size()) {
    // Symbols another speller added to a shared error model: init_input
    // extends the translation first.
    if (s.mutator != nullptr &&
        s.alphabet_translator.size() < s.mutator->get_key_table()->size()) {
      return -1;
    }
    fill_check_symbols(s, &cs);
  }
  prepare_check(s, ss);
  // The walk runs along with the tokenizing; once it has its answer the
  // rest of the word is only tokenized, so that s.input and the decision
  // to leave the word to init_input are what they would be without it.
  CheckWalk walk(ss, cs.unknown, cs.identity, INFINITE_WEIGHT);
  const bool run_steps = walk.can_run_steps();
  const unsigned char* const bytes =
      reinterpret_cast<const unsigned char*>(word);
  s.input.resize(std::strlen(word));
  SymbolId* const input = s.input.data();
  int answer = CheckWalk::kGoOn;
  for (size_t k = 0;; ++k) {
    if (run_steps && answer == CheckWalk::kGoOn) {
      k = walk.run_steps(bytes, k, cs, input);
    }
    const unsigned char c = bytes[k];
    if (answer == CheckWalk::kGoOn) answer = walk.at_position(c == 0);
    if (c == 0) break;
    if (c >= CheckSymbols::kBytes) return -1;
    const CheckSymbols::Entry e = cs.by_byte[c];
    if (e.input == NO_SYMBOL) return -1;
    input[k] = e.input;
    if (answer == CheckWalk::kGoOn) answer = walk.fast_step(e.lexicon);
  }
  s.current_limit = INFINITE_WEIGHT;
  if (answer == CheckWalk::kAccepted || answer == CheckWalk::kRejected) {
    return answer;
  }
  // A choice, or a weight the fast walk does not pass over: the walk that
  // adds the weights, and the general search from where it stops.
  return run_check_of_input(s, ss) ? CheckWalk::kAccepted
                                   : CheckWalk::kRejected;
}

void run_analyse(Speller& s, size_t max_results, bool* stopped,
                 std::map<std::string, float>& analyses) {
  SpellerSearch& ss = *s.search_;
  Expander ex = speller_expander(s, ss, Collect::kOutputSide);
  every_output<Task::kAnalyse>(*ss.scratch, ex, s.lexicon->get_key_table(),
                               max_results, stopped, analyses);
  ss.scratch->trim();
}

void run_correct(Speller& s, int nbest, float beam,
                 std::map<std::string, float>& corrections,
                 const CacheContainer* entry) {
  SpellerSearch& ss = *s.search_;
  Expander ex = speller_expander(s, ss, Collect::kInputSide);
  Search<Task::kCorrect> search(*ss.scratch, ex, s.lexicon->get_key_table());
  search.speller = &s;
  search.space = &ss;
  search.results = &corrections;
  search.nbest = nbest;
  search.beam = beam;
  search.timed = s.time_budget > 0.0;
  search.limit_never_falls = s.limiting == NoLimit;
  search.input_has_runtime_symbols_ =
      has_runtime_symbols(s.input, ss.mutator_symbols);
  if (entry != nullptr && entry->first_step != nullptr) {
    search.entry = entry->first_step.get();
  } else {
    search.start(0, 0, 0, 0.0f);
  }
  search.run();
  ss.scratch->trim();
}

// The filling search of a first symbol's cache entry, into `out`. Returns false
// when it did not complete: the time budget ran out (`out` is then left
// unfilled), or the entry cannot hold the states (`out.uncached` is set).
bool run_fill(Speller& s, SymbolId first_symbol, bool timed,
              bool empty_word_results, bool one_symbol_results,
              CacheContainer& out) {
  SpellerSearch& ss = *s.search_;
  const float saved_limit = s.current_limit;
  const SearchTask saved_task = s.task;
  s.current_limit = INFINITE_WEIGHT;
  s.task = TaskCorrect;
  // The filling search consumes exactly the first symbol, whatever word
  // `input` holds now.
  SymbolNumberVector saved_input;
  saved_input.swap(s.input);
  if (first_symbol != 0) s.input.push_back(first_symbol);

  std::map<std::string, float> none_consumed, one_consumed;
  std::vector<uint32_t> seeds;
  Expander ex = speller_expander(s, ss, Collect::kInputSide);
  Search<Task::kFill> search(*ss.scratch, ex, s.lexicon->get_key_table());
  search.speller = &s;
  search.results = &none_consumed;
  search.one_consumed = &one_consumed;
  search.empty_word_results = empty_word_results;
  search.one_symbol_results = one_symbol_results && first_symbol != 0;
  search.seeds_out = &seeds;
  search.timed = timed;
  search.start(0, 0, 0, 0.0f);
  search.run();

  bool complete = !search.halted;
  if (search.productive || ss.scratch->cut) {
    out.uncached = true;
  } else if (complete) {
    if (empty_word_results || one_symbol_results) {
      out.empty_input_results.assign(none_consumed.begin(),
                                     none_consumed.end());
      out.single_symbol_results.assign(one_consumed.begin(),
                                       one_consumed.end());
      out.has_results = true;
    }
    if (out.unfilled) {
      out.first_step = compact_first_step(*ss.scratch, seeds, ss.lexicon,
                                          ss.lexicon_symbols);
      out.unfilled = false;
    }
  }
  ss.scratch->release_fill_memory();
  ss.scratch->trim();
  s.input.swap(saved_input);
  s.current_limit = saved_limit;
  s.task = saved_task;
  return complete && !out.uncached;
}

void run_lookup(Transducer& t, const SymbolNumberVector& symbols,
                size_t max_results, bool* stopped,
                std::map<std::string, float>& outputs) {
  TableReader reader(t, false);
  Scratch scratch;
  Expander ex;
  ex.lex = &reader;
  ex.input = &symbols;
  ex.collect = Collect::kRawOutput;
  ex.flag_width = t.get_state_size();
  scratch.flag_work.assign(ex.flag_width + 1, 0);
  ex.flag_work = scratch.flag_work.data();
  every_output<Task::kLookup>(scratch, ex, t.get_key_table(), max_results,
                              stopped, outputs);
}

std::vector<TreeNode> first_step_nodes(const CachedFirstStep& entry) {
  std::vector<TreeNode> nodes;
  nodes.reserve(entry.seeds.size() + entry.copy_seeds.size());
  const size_t width = entry.flags.width();
  auto add = [&](uint32_t prefix, SymbolId symbol, TableIndex mutator,
                 TableIndex lexicon, uint32_t input_index, float weight,
                 uint32_t flag_id) {
    SymbolNumberVector symbols;
    if (symbol != 0) symbols.push_back(symbol);
    for (uint32_t ref = prefix; ref != kNoParent;
         ref = entry.records[ref].parent) {
      if (entry.records[ref].symbol != 0) {
        symbols.push_back(entry.records[ref].symbol);
      }
    }
    std::reverse(symbols.begin(), symbols.end());
    FlagState flags;
    if (width > 0) {
      const short* f = entry.flags.get(flag_id);
      flags.assign(f, f + width);
    }
    nodes.emplace_back(std::move(symbols), input_index, mutator, lexicon,
                       std::move(flags), weight);
  };
  for (uint32_t seed : entry.seeds) {
    const PathRecord& r = entry.records[seed];
    add(seed, 0, r.mutator, r.lexicon, r.input_index, r.weight,
        width > 0 ? entry.record_flags[seed] : 0);
  }
  for (size_t k = 0; k < entry.copy_seeds.size(); ++k) {
    const CopySeed& cs = entry.copy_seeds[k];
    add(cs.prefix, cs.symbol, entry.copy_states[cs.copy_state], cs.lexicon, 1,
        cs.weight, width > 0 ? entry.copy_seed_flags[k] : 0);
  }
  return nodes;
}

// ---------------------------------------------------------------------------
// The Speller's one-step operations: `current` expanded onto `pending` as
// TreeNodes, with the expansion steps of every search, in the order the
// steps push their children.

namespace {

struct NodeStep {
  Speller& s;
  Expander ex;
  std::vector<short> flags;
  From from;

  explicit NodeStep(Speller& speller)
      : s(speller),
        ex(speller_expander(speller, *speller.search_,
                            speller.task == TaskCorrect
                                ? Collect::kInputSide
                                : Collect::kOutputSide)) {
    const TreeNode& c = s.current;
    flags = c.flag_values;
    flags.resize(ex.flag_width, 0);
    from = From{c.mutator_position, c.lexicon_position, c.input_index,
                c.path_weight, flags.data()};
  }

  // The one-step operations push every child as a node.
  bool copy_walks(TableIndex, uint32_t) { return false; }
  void copy_child(TableIndex, uint32_t, float, SymbolId, TableIndex) {}
  StateSummaries::NextStep copy_walk_next(uint32_t) const {
    return StateSummaries::any_step();
  }

  void operator()(const Child& c) {
    const TreeNode& p = s.current;
    FlagState child_flags = p.flag_values;
    if (c.flags != nullptr)
      child_flags.assign(c.flags, c.flags + ex.flag_width);
    TreeNode node(p.symbols, c.input_index, c.mutator, c.lexicon,
                  std::move(child_flags), c.weight);
    if (c.symbol != 0) node.symbols.push_back(c.symbol);
    s.pending.push_back(std::move(node));
  }
};

}  // namespace

void step_lexicon_epsilons(Speller& s) {
  NodeStep step(s);
  step.ex.lexicon_epsilons(step.from, step);
}

void step_lexicon_consume(Speller& s) {
  NodeStep step(s);
  step.ex.lexicon_consume(step.from, step);
}

void step_queue_lexicon_arcs(Speller& s, SymbolId input_symbol,
                             unsigned int mutator_state, float mutator_weight,
                             int input_increment) {
  if (input_symbol == NO_SYMBOL) return;  // no transition carries it
  NodeStep step(s);
  const TableIndex r = step.ex.lex->run_start(step.from.lexicon, input_symbol);
  step.ex.lexicon_run(step.from, r, input_symbol, input_symbol, mutator_state,
                      step.from.input_index + unsigned(input_increment),
                      step.from.weight + mutator_weight, step);
}

void step_mutator_epsilons(Speller& s) {
  if (s.mutator == nullptr) return;
  NodeStep step(s);
  step.ex.mutator_epsilons(step.from, false, step);
}

void step_consume_input(Speller& s) {
  if (s.mutator == nullptr) return;
  NodeStep step(s);
  step.ex.consume_input(step.from, false, step);
}

void step_queue_mutator_arcs(Speller& s, SymbolId input_symbol) {
  if (s.mutator == nullptr || input_symbol == NO_SYMBOL) return;
  NodeStep step(s);
  if (input_symbol == step.ex.mut_identity &&
      step.from.input_index >= s.input.size()) {
    return;  // nothing to read
  }
  const TableIndex r = step.ex.mut->run_start(step.from.mutator, input_symbol);
  step.ex.mutator_run(step.from, r, input_symbol, true, false, step);
}

}  // namespace search
}  // namespace velk_ol
