// table-reader.h: the navigation primitives of Transducer, inline, over one
// transducer's raw index and transition records, for the inner loops of the
// searches. Every read answers exactly what the corresponding primitive
// answers, out-of-range positions and records included, so a search built on
// it follows the same transitions as one built on the primitives.
//
// Positions are the primitives' state positions: below
// TRANSITION_TARGET_TABLE_START an index-table record, from there up a
// transition-table record plus that offset. A "run" is the sequence of
// transition records a state has for one input symbol: it starts at the
// record that first_on / first_epsilon_or_flag return and goes on while the
// records carry that symbol (or, for epsilons and flags, any such symbol).
#ifndef VELK_SEARCH_TABLE_READER_H
#define VELK_SEARCH_TABLE_READER_H

#include <vector>

#include "velk_ol/speller.h"

namespace velk_ol {
namespace search {

const TableIndex kTransitionBase = TRANSITION_TARGET_TABLE_START;

// For the few reads of the searches' innermost loops, which the compiler
// would otherwise leave as calls in the large functions that use them.
#define VELK_SEARCH_INLINE inline __attribute__((always_inline))

// No run: the state has no transitions on the symbol asked for.
const TableIndex kNoRun = NO_POSITION;

class TableReader {
 public:
  TableReader() = default;
  // Reads `t`'s tables in place: `t` must outlive the reader. With
  // `scan_for_epsilons`, calls of find_epsilons() may later find out
  // whether any record is an epsilon or flag transition.
  TableReader(Transducer& t, bool scan_for_epsilons);

  // Records of the transition table that one call of find_epsilons reads
  // at the most: some 0.07 ms of reading. The whole pass over a large
  // lexicon (7 MB, 0.8 ms) would land on the first correction of a process
  // in one piece; in stretches it is spread over the first few.
  static constexpr TableIndex kEpsilonScanStretch = TableIndex(1) << 16;

  // Goes on with the pass over the transition table that finds out whether
  // any record is an epsilon or flag transition: when none is, the epsilon
  // expansion is skipped everywhere from the end of the pass on. Until
  // then every state is asked, which answers the same. Each call reads at
  // most kEpsilonScanStretch records; the pass ends at the first such
  // record or at the end of the table.
  void find_epsilons() { find_epsilons(kEpsilonScanStretch); }
  // The same, reading at most `stretch` records.
  void find_epsilons(TableIndex stretch) {
    if (!scan_pending_) return;
    TableIndex end = transition_size_;
    if (end - scanned_ > stretch) {
      end = scanned_ + stretch;
    }
    for (TableIndex r = scanned_; r < end; ++r) {
      if (is_epsilon_or_flag(r)) {
        scan_pending_ = false;  // any_epsilons_ stays true
        return;
      }
    }
    scanned_ = end;
    if (end == transition_size_) {
      scan_pending_ = false;
      any_epsilons_ = false;
    }
  }

  // Takes over the finding of `other`, a reader of the same transducer,
  // when its pass has found that no record is an epsilon or flag
  // transition; otherwise changes nothing.
  void learn_no_epsilons(const TableReader& other) {
    if (other.scan_pending_ || other.any_epsilons_) return;
    scan_pending_ = false;
    any_epsilons_ = false;
  }

  // True once the pass of find_epsilons has found no epsilon or flag
  // transition: first_epsilon_or_flag then answers kNoRun for every state.
  bool free_of_epsilons() const { return !any_epsilons_; }

  SymbolId index_input(TableIndex i) const {
    if (i >= index_size_) return NO_SYMBOL;
    return velk_deref<unsigned short>(index_ + size_t(i) * INDEX_RECORD_SIZE);
  }
  TableIndex index_target(TableIndex i) const {
    if (i >= index_size_) return NO_POSITION;
    return velk_deref<unsigned int>(index_ + size_t(i) * INDEX_RECORD_SIZE + 2);
  }
  SymbolId input(TableIndex r) const {
    if (r >= transition_size_) return NO_SYMBOL;
    return velk_deref<unsigned short>(transitions_ +
                                      size_t(r) * TRANSITION_RECORD_SIZE);
  }
  SymbolId output(TableIndex r) const {
    if (r >= transition_size_) return NO_SYMBOL;
    return velk_deref<unsigned short>(transitions_ +
                                      size_t(r) * TRANSITION_RECORD_SIZE + 2);
  }
  TableIndex target(TableIndex r) const {
    if (r >= transition_size_) return NO_POSITION;
    return velk_deref<unsigned int>(transitions_ +
                                    size_t(r) * TRANSITION_RECORD_SIZE + 4);
  }
  float weight(TableIndex r) const {
    if (r >= transition_size_) return OUT_OF_RANGE_WEIGHT;
    return velk_deref<float>(transitions_ + size_t(r) * TRANSITION_RECORD_SIZE +
                             8);
  }

  // target(r) and weight(r) for a record r known to lie in the table (its
  // input() matched a symbol other than NO_SYMBOL): the inner loops over a
  // run test the bound once, with the input.
  TableIndex target_in_table(TableIndex r) const {
    return velk_deref<unsigned int>(transitions_ +
                                    size_t(r) * TRANSITION_RECORD_SIZE + 4);
  }
  float weight_in_table(TableIndex r) const {
    return velk_deref<float>(transitions_ + size_t(r) * TRANSITION_RECORD_SIZE +
                             8);
  }

  bool is_flag(SymbolId s) const {
    return s < operations_.size() && operations_[s].isFlag();
  }
  // The flag operation of symbol s; only for symbols where is_flag holds.
  const FlagDiacriticOperation& operation(SymbolId s) const {
    return operations_[s];
  }

  bool is_final(TableIndex p) const {
    if (p < kTransitionBase) {
      return index_input(p) == NO_SYMBOL && index_target(p) != NO_POSITION;
    }
    const TableIndex r = p - kTransitionBase;
    return input(r) == NO_SYMBOL && output(r) == NO_SYMBOL && target(r) == 1;
  }
  float final_weight(TableIndex p) const {
    if (p < kTransitionBase) {
      if (p >= index_size_) return OUT_OF_RANGE_WEIGHT;
      return velk_deref<float>(index_ + size_t(p) * INDEX_RECORD_SIZE + 2);
    }
    return weight(p - kTransitionBase);
  }

  // First record of the run of state p on input symbol s (not NO_SYMBOL):
  // has_transitions(p + 1, s) and next(p, s).
  VELK_SEARCH_INLINE TableIndex first_on(TableIndex p, SymbolId s) const {
    if (s == NO_SYMBOL) return kNoRun;
    const TableIndex x = p + 1;
    if (x >= kTransitionBase) {
      return input(x - kTransitionBase) == s ? next(p, s) : kNoRun;
    }
    // An index state's slot for s holds both s and where its run starts
    // (for p below the offset, next(p, s) reads the target of this slot).
    const TableIndex i = x + s;
    if (i >= index_size_) return kNoRun;
    const char* slot = index_ + size_t(i) * INDEX_RECORD_SIZE;
    if (velk_deref<unsigned short>(slot) != s) return kNoRun;
    if (p >= kTransitionBase) return next(p, s);
    return velk_deref<unsigned int>(slot + 2) - kTransitionBase;
  }
  // First record of state p's epsilon and flag transitions:
  // has_epsilons_or_flags(p + 1) and next(p, 0).
  VELK_SEARCH_INLINE TableIndex first_epsilon_or_flag(TableIndex p) const {
    if (!any_epsilons_) return kNoRun;
    const TableIndex x = p + 1;
    bool has;
    if (x < kTransitionBase) {
      has = index_input(x) == 0;
    } else {
      const SymbolId in = input(x - kTransitionBase);
      has = in == 0 || is_flag(in);
    }
    if (!has) return kNoRun;
    return next(p, 0);
  }
  // True when record r belongs to an epsilon-and-flag run.
  bool is_epsilon_or_flag(TableIndex r) const {
    const SymbolId in = input(r);
    return in == 0 || is_flag(in);
  }

  // Asks the processor to fetch what first_on(p, s) reads, or what is_final
  // reads with `final`: a search that knows its next reads ahead of time
  // lets them overlap instead of waiting for each in turn.
  void prefetch(TableIndex p, SymbolId s, bool final) const {
    const TableIndex x = final ? p : p + 1;
    if (x < kTransitionBase) {
      const TableIndex i = final ? x : x + s;
      if (i < index_size_) {
        __builtin_prefetch(index_ + size_t(i) * INDEX_RECORD_SIZE);
      }
    } else {
      prefetch_record(x - kTransitionBase);
    }
  }
  void prefetch_record(TableIndex r) const {
    if (r < transition_size_) {
      __builtin_prefetch(transitions_ + size_t(r) * TRANSITION_RECORD_SIZE);
    }
  }

  // next(p, s): where the primitives start reading p's run on s, whether
  // or not p has one.
  TableIndex run_start(TableIndex p, SymbolId s) const { return next(p, s); }

  // Transition record r as one read: its input and the next record's input
  // (NO_SYMBOL past the end), its target and weight. False past the end.
  struct Record {
    SymbolId input;
    SymbolId next_input;
    TableIndex target;
    float weight;
  };
  VELK_SEARCH_INLINE bool read_record(TableIndex r, Record* out) const {
    if (r >= transition_size_) return false;
    const char* p = transitions_ + size_t(r) * TRANSITION_RECORD_SIZE;
    out->input = velk_deref<unsigned short>(p);
    out->target = velk_deref<unsigned int>(p + 4);
    out->weight = velk_deref<float>(p + 8);
    out->next_input =
        r + 1 < transition_size_
            ? velk_deref<unsigned short>(p + TRANSITION_RECORD_SIZE)
            : NO_SYMBOL;
    return true;
  }

  // The `count` index records from record i on, or null when they do not
  // all lie in the table.
  const char* index_records(TableIndex i, size_t count) const {
    if (i >= index_size_ || index_size_ - i < count) return nullptr;
    return index_ + size_t(i) * INDEX_RECORD_SIZE;
  }

  // The single label of a state whose transitions start in the transition
  // table (every state position p with p + 1 at or above the offset): the
  // primitives see transitions there on this one input symbol only.
  // NO_SYMBOL for a state that keeps its transitions in the index table.
  SymbolId only_label(TableIndex p) const {
    const TableIndex x = p + 1;
    if (x < kTransitionBase) return NO_SYMBOL;
    return input(x - kTransitionBase);
  }

 private:
  TableIndex next(TableIndex p, SymbolId s) const {
    if (p < kTransitionBase) {
      // An empty slot's NO_POSITION wraps into the upper half, where nothing
      // matches.
      return index_target(p + 1 + s) - kTransitionBase;
    }
    return p - kTransitionBase + 1;
  }

  const char* index_ = nullptr;
  TableIndex index_size_ = 0;
  const char* transitions_ = nullptr;
  TableIndex transition_size_ = 0;
  std::vector<FlagDiacriticOperation> operations_;  // by symbol
  bool any_epsilons_ = true;
  bool scan_pending_ = false;
  TableIndex scanned_ = 0;  // records the pass has read
};

}  // namespace search
}  // namespace velk_ol

#endif  // VELK_SEARCH_TABLE_READER_H
