// run-targets.h: where the check goes from an index-table state, by index
// record, learnt as checks read the tables. A step from an index-table state
// reads the state's index record for the symbol (is it there, where does its
// run start) and then the run's transition record (its target): two reads,
// one after the other, in different tables. Once a run is known to hold one
// transition whose weight the check may pass over (CheckWalk::fast_step in
// search-core.cc), its target is kept here under the index record's number,
// which the step knows before either read; the two reads then go out
// together, and a check waits for about half as many reads (default English
// speller: 9.4 instead of 15.8 a word).
#ifndef VELK_SEARCH_RUN_TARGETS_H
#define VELK_SEARCH_RUN_TARGETS_H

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

  // Sets aside one slot per index record, all unknown, the first time it is
  // called; nothing when there are more than kMaxRecords or the memory is
  // not there (size() stays 0).
  void set_aside(size_t records) {
    if (set_aside_) return;
    set_aside_ = true;
    if (records == 0 || records > kMaxRecords) return;
    slots_.reset(
        static_cast<uint32_t*>(std::calloc(records, sizeof(uint32_t))));
    if (slots_) size_ = records;
  }

  // The target kept for index record i (below size()): false when none is.
  bool find(TableIndex i, TableIndex* target) const {
    const uint32_t v = slots_.get()[i];
    *target = v - 1;
    return v != 0;
  }
  // Keeps `target` for record i (a target of NO_POSITION is not kept).
  void keep(TableIndex i, TableIndex target) {
    if (target != NO_POSITION) slots_.get()[i] = target + 1;
  }
  // Records below this have a slot.
  TableIndex size() const { return TableIndex(size_); }

 private:
  struct Free {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint32_t, Free> slots_;
  size_t size_ = 0;
  bool set_aside_ = false;
};

}  // namespace search
}  // namespace velk_ol

#endif  // VELK_SEARCH_RUN_TARGETS_H
