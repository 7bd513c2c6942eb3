// run-targets.h: where the check goes from an index-table state, by index
// record, learnt as checks read the tables. A step from an index-table state
// reads the state's index record for the symbol (is it there, where does its
// run start) and then the run's transition record (its target): two reads,
// one after the other, in different tables. Once a run is known to hold one
// transition whose weight the check may pass over (CheckWalk::fast_step in
// search-core.cc), its target is kept here under the index record's number,
// which the step knows before either read. Each slot also holds the
// record's symbol and whether the target is final, so that a step through a
// kept slot reads nothing else, and a word that ends on one needs no read of
// its last state.
#ifndef VELK_SEARCH_RUN_TARGETS_H
#define VELK_SEARCH_RUN_TARGETS_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "velk_ol/speller.h"

namespace velk_ol {
namespace search {

class RunTargets {
 public:
  // Index tables of more records are not summarized (their checks read
  // every record as before): 4 bytes a record, and the memory comes from
  // the system as zero pages that take room only once a check writes to
  // them, so this bounds what a very large lexicon can make the checks
  // hold (64 MiB), far above the default English speller's 1.3 MiB.
  static constexpr size_t kMaxRecords = size_t(1) << 24;

  // A slot is 0 while unknown. A kept one holds, from the low bits up: the
  // target's record number within its table (position_bits_ bits), the
  // finality bit, the bit that says it is known (a check learns it when a
  // word ends there, so that keeping a target costs no read of it), the
  // kept bit, the record's symbol in symbol_bits_ bits
  // when they fit (otherwise none, and the step reads the index record
  // for it), and in the top bit the table: set for the transition table,
  // as in a state position, so that the target is the slot under one mask.
  //
  // Sets aside one slot per index record, all unknown, the first time it is
  // called; nothing when there are more than kMaxRecords, the record
  // numbers do not fit beside the other bits, or the memory is not there
  // (size() stays 0).
  void set_aside(size_t index_records, size_t transition_records,
                 SymbolId symbols) {
    if (set_aside_) return;
    set_aside_ = true;
    if (index_records == 0 || index_records > kMaxRecords) return;
    const size_t records = std::max(index_records, transition_records);
    uint32_t position_bits = 0;
    while (position_bits < 32 && (uint64_t(1) << position_bits) < records)
      ++position_bits;
    if (position_bits + 4 > 32) return;
    uint32_t symbol_bits = 0;
    while (symbol_bits < 16 && (uint32_t(1) << symbol_bits) < symbols)
      ++symbol_bits;
    slots_.reset(
        static_cast<uint32_t*>(std::calloc(index_records, sizeof(uint32_t))));
    if (!slots_) return;
    size_ = index_records;
    index_records_ = TableIndex(index_records);
    transition_records_ = TableIndex(transition_records);
    const uint32_t positions = uint32_t((uint64_t(1) << position_bits) - 1);
    target_mask_ = positions | kTransitionTable;
    final_bit_ = uint32_t(1) << position_bits;
    finality_known_bit_ = final_bit_ << 1;
    kept_bit_ = final_bit_ << 2;
    if (position_bits + 4 + symbol_bits <= 32) {
      symbol_shift_ = position_bits + 3;
      symbol_mask_ =
          uint32_t(((uint64_t(1) << symbol_bits) - 1) << symbol_shift_);
    }
  }

  // Whether set_aside has been called.
  bool set_aside_done() const { return set_aside_; }

  // The slot of index record i (below size()): 0 when nothing is kept.
  uint32_t slot(TableIndex i) const { return slots_.get()[i]; }
  // Whether kept slots hold their record's symbol.
  bool holds_symbols() const { return symbol_shift_ != 0; }
  // The parts of a kept slot.
  bool has_symbol(uint32_t slot, SymbolId s) const {
    return (slot & symbol_mask_) == uint32_t(s) << symbol_shift_;
  }
  TableIndex target(uint32_t slot) const { return slot & target_mask_; }
  bool finality_known(uint32_t slot) const {
    return (slot & finality_known_bit_) != 0;
  }
  bool final(uint32_t slot) const { return (slot & final_bit_) != 0; }

  // Keeps `target` for record i, whose symbol is `symbol` (below the
  // `symbols` of set_aside), and returns the slot; a target outside both
  // tables is not kept (0).
  uint32_t keep(TableIndex i, SymbolId symbol, TableIndex target) {
    const bool in_transitions = target >= kTransitionTable;
    const TableIndex r = in_transitions ? target - kTransitionTable : target;
    if (r >= (in_transitions ? transition_records_ : index_records_)) return 0;
    uint32_t v = target | kept_bit_;
    if (symbol_shift_ != 0) v |= uint32_t(symbol) << symbol_shift_;
    slots_.get()[i] = v;
    return v;
  }
  // Notes whether the target kept for record i is final.
  void learn_finality(TableIndex i, bool is_final) {
    slots_.get()[i] |= finality_known_bit_ | (is_final ? final_bit_ : 0);
  }
  // Records below this have a slot.
  TableIndex size() const { return TableIndex(size_); }

 private:
  struct Free {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint32_t, Free> slots_;
  size_t size_ = 0;
  // The top bit of a transition-table state position.
  static constexpr uint32_t kTransitionTable = TRANSITION_TARGET_TABLE_START;
  static_assert(kTransitionTable == uint32_t(1) << 31,
                "state positions mark the transition table in the top bit");

  TableIndex index_records_ = 0;
  TableIndex transition_records_ = 0;
  uint32_t target_mask_ = 0;
  uint32_t final_bit_ = 0;
  uint32_t finality_known_bit_ = 0;
  uint32_t kept_bit_ = 0;
  uint32_t symbol_shift_ = 0;
  uint32_t symbol_mask_ = 0;
  bool set_aside_ = false;
};

}  // namespace search
}  // namespace velk_ol

#endif  // VELK_SEARCH_RUN_TARGETS_H
