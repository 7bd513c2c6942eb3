// search-caches.h: what the searches keep between calls besides the cache
// entries and the working memory: flag states, the error model's copy
// states, its large runs regrouped by label, and summaries of lexicon
// states (search-core.h tells how the correction uses them).
#ifndef VELK_SEARCH_SEARCH_CACHES_H
#define VELK_SEARCH_SEARCH_CACHES_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "table-reader.h"
#include "velk_ol/speller.h"

namespace velk_ol {
namespace search {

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
    uint8_t* byte;
    unsigned shift;
    if (!slot_of(p, &byte, &shift)) return false;
    uint8_t kind = (*byte >> shift) & kKindMask;
    if (kind == kUnknown) {
      kind = classify(p);
      *byte = uint8_t(*byte | (kind << shift));
    }
    return kind == kCopy;
  }
  size_t bytes() const { return index_.capacity() + transition_.capacity(); }

 private:
  enum : uint8_t { kUnknown, kCopy, kOther };
  // Each record's kind takes two bits, four records to a byte (a byte
  // each took 130 KiB for the two default English models).
  static constexpr unsigned kKindBits = 2;
  static constexpr unsigned kKindsPerByte = 8 / kKindBits;
  static constexpr uint8_t kKindMask = (1u << kKindBits) - 1;
  static size_t bytes_for(size_t records) {
    return (records + kKindsPerByte - 1) / kKindsPerByte;
  }
  // The byte that holds the kind of the record at p, and the kind's shift
  // within it; false for a position outside both tables.
  bool slot_of(TableIndex p, uint8_t** byte, unsigned* shift) {
    std::vector<uint8_t>* kinds = &index_;
    size_t records = index_records_;
    if (p >= kTransitionBase) {
      p -= kTransitionBase;
      kinds = &transition_;
      records = transition_records_;
    }
    if (p >= records) return false;
    *byte = &(*kinds)[p / kKindsPerByte];
    *shift = (p % kKindsPerByte) * kKindBits;
    return true;
  }
  uint8_t classify(TableIndex p) const;
  bool copies_to_itself(TableIndex p, TableIndex r, SymbolId s) const;

  const TableReader* mutator_ = nullptr;
  std::vector<uint8_t> index_;
  std::vector<uint8_t> transition_;
  size_t index_records_ = 0;  // records classified; 0 when none are
  size_t transition_records_ = 0;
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
  // Every transition fed by label goes into a copy state (the last edit
  // of an edit model): a label whose states cannot take a copy walk's
  // first step has nothing to expand.
  bool only_copies = false;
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
  // Groups numbered in the one-byte slot of their run's first record; the
  // numbers of further groups are kept beside (a look-up by record, of a
  // few steps). A byte per error-model transition, where four took a third
  // of the groups' memory; the two default English models group 120 and
  // 145 runs, all numbered in their slots.
  static constexpr uint32_t kSlotGroups = 0xFD;

  // `max_bytes` and `slot_groups` are kMaxBytes and kSlotGroups unless a
  // test wants to see runs walked as they are, or groups numbered beside
  // the slots.
  void reset(size_t transition_records, SymbolId lexicon_symbols,
             size_t max_bytes = kMaxBytes, uint32_t slot_groups = kSlotGroups);
  // Groups of the run that starts at record r0 (reading symbol `read`);
  // null when the run is walked as it is.
  const RunGroups* groups(const TableReader& mutator,
                          const SymbolNumberVector& translator,
                          SymbolId mutator_identity, CopyStates* copy_states,
                          TableIndex r0, SymbolId read) {
    // Inline for the run already grouped or refused, which is every run
    // after its first expansion.
    if (r0 >= slot_.size()) return nullptr;
    const uint8_t slot = slot_[r0];
    if (slot == kUngrouped) return nullptr;
    if (slot == kNotBuilt) {
      return build(mutator, translator, mutator_identity, copy_states, r0,
                   read);
    }
    if (slot != kBeside) return &groups_[slot - 1];
    return group_beside(r0);
  }
  const uint32_t* records(const RunGroups& g) const {
    return records_.data() + g.begin;
  }
  const uint32_t* records() const { return records_.data(); }
  // Where the transitions of a run's groups that write each lexicon symbol
  // lie. A value, so that a loop over many labels of one run holds it in
  // registers while it hands children on.
  struct LabelTable {
    const uint16_t* offsets;
    uint32_t base;  // the group's first record fed by label
    // Transitions of the run that write lexicon symbol y (1 <= y <
    // symbols): those into a copy state (see CopyStates) in [*copies,
    // *others), the others in [*others, *end), as positions in the records.
    void ranges(SymbolId y, uint32_t* copies, uint32_t* others,
                uint32_t* end) const {
      const uint16_t* at = offsets + 2 * (size_t(y) - 1);
      *copies = base + at[0];
      *others = base + at[1];
      *end = base + at[2];
    }
  };
  LabelTable label_table(const RunGroups& g) const {
    return LabelTable{label_offsets_.data() + g.labels_begin,
                      g.begin + g.deletions + g.direct};
  }
  SymbolId symbols() const { return symbols_; }
  size_t group_count() const { return groups_.size(); }
  size_t bytes() const {
    return slot_.capacity() * sizeof(uint8_t) +
           beside_.capacity() * sizeof(beside_[0]) +
           groups_.capacity() * sizeof(RunGroups) +
           records_.capacity() * sizeof(uint32_t) +
           label_offsets_.capacity() * sizeof(uint16_t);
  }

 private:
  static constexpr uint8_t kNotBuilt = 0;
  static constexpr uint8_t kUngrouped = 0xFF;
  static constexpr uint8_t kBeside = 0xFE;  // the number is in beside_
  static_assert(kSlotGroups < kBeside, "group numbers + 1 fit the slots");
  const RunGroups* build(const TableReader& mutator,
                         const SymbolNumberVector& translator,
                         SymbolId mutator_identity, CopyStates* copy_states,
                         TableIndex r0, SymbolId read);
  const RunGroups* group_beside(TableIndex r0) const;
  std::vector<uint8_t> slot_;  // per record: group number + 1, or a mark
  // (first record, group number) of the groups past slot_groups_, by record.
  std::vector<std::pair<TableIndex, uint32_t>> beside_;
  std::vector<RunGroups> groups_;
  std::vector<uint32_t> records_;
  std::vector<uint16_t> label_offsets_;
  SymbolId symbols_ = 0;
  size_t max_bytes_ = kMaxBytes;
  uint32_t slot_groups_ = kSlotGroups;
};

// Summaries of lexicon states that the correction expands by their labels:
// each label with its run and what the states it leads to can read next, so
// that an edit whose next step the lexicon cannot take is dropped without
// reading the state it leads to. The correction expands the same few
// thousand states over and over (the default English speller: over 90% of
// its edit expansions find their state here with a few thousand kept), so
// the summaries are kept, in two generations of half of kMaxBytes each:
// states are summarised into the young one; when it is full, the old one is
// dropped and the young one becomes old; a state found in the old one is
// copied into the young one. So the states in use stay summarised, where
// dropping everything at once had them all read again (building a summary
// reads every state its labels lead to, and those reads were a third of
// all the correction's reads that miss a core's cache).
class StateSummaries {
 public:
  // Both generations; each is allocated in full when first needed.
  static constexpr size_t kMaxBytes = size_t(640) << 10;

  enum : uint8_t {
    kEpsilons = 1,  // some state reached has epsilon or flag transitions
    kFinal = 2,     // some state reached is final
  };
  struct Label {
    SymbolId label;
    uint8_t flags;
    uint8_t unused;
    TableIndex run;  // the first record of the run on `label`
    uint64_t mask;   // bit z % 64 for every label z of the states reached
                     // (below the lexicon's symbol count)
  };
  static_assert(sizeof(Label) == 16, "summaries are meant to be small");

  // `max_bytes` bounds the memory the summaries take (kMaxBytes unless a
  // test wants to see them dropped); each generation holds at least one
  // state, whatever the bound.
  void reset(const TableReader* lexicon, SymbolId symbols,
             size_t max_bytes = kMaxBytes);
  // The labels of lexicon state p; *count receives their number. Valid
  // until the next call.
  const Label* find(TableIndex p, uint32_t* count) {
    // Inline for a state of the young generation, the common case.
    if (p != NO_POSITION && !young_.slots.empty()) {
      const Slot* slot = young_.probe(p);
      if (slot->state == p) {
        *count = slot->count;
        return young_.labels.data() + slot->first;
      }
    }
    return find_or_add(p, count);
  }
  // The labels of p when the young generation holds its summary, else
  // null; unlike find, it builds nothing.
  const Label* peek(TableIndex p, uint32_t* count) const {
    if (young_.slots.empty()) return nullptr;
    const Slot* slot = young_.probe(p);
    if (slot->state != p) return nullptr;
    *count = slot->count;
    return young_.labels.data() + slot->first;
  }
  size_t bytes() const { return young_.bytes() + old_.bytes(); }
  // Whether a state reached through `label` can take input symbol t
  // (lexicon number, below the symbol count) next, or be final when `end`.
  static bool may_go_on(const Label& label, SymbolId t, bool end) {
    return passes(label, next_step(t, end));
  }
  // The question may_go_on asks, worked out once for every label of a
  // state: a label passes when `always` is set, when it has one of
  // `flags`, or when its mask has one of the bits of `mask`.
  struct NextStep {
    bool always;
    uint8_t flags;
    uint64_t mask;
  };
  static NextStep next_step(SymbolId t, bool end) {
    if (end) return NextStep{false, uint8_t(kEpsilons | kFinal), 0};
    return NextStep{false, kEpsilons, uint64_t(1) << (t & 63)};
  }
  static NextStep any_step() { return NextStep{true, 0, 0}; }
  static NextStep no_step() { return NextStep{false, 0, 0}; }
  static bool passes(const Label& label, const NextStep& next) {
    return next.always || (label.flags & next.flags) != 0 ||
           (label.mask & next.mask) != 0;
  }

 private:
  struct Slot {
    TableIndex state;
    uint32_t first;
    uint32_t count;
  };
  // States and their labels, in room fixed when it is allocated.
  struct Generation {
    std::vector<Slot> slots;  // open addressing, state NO_POSITION: empty
    std::vector<Label> labels;
    size_t used = 0;
    void allocate(size_t slot_count, size_t label_room);
    void clear();
    // The slot of p, or the empty slot where p would go.
    Slot* probe(TableIndex p) {
      return const_cast<Slot*>(static_cast<const Generation*>(this)->probe(p));
    }
    const Slot* probe(TableIndex p) const {
      const size_t mask = slots.size() - 1;
      size_t at = (size_t(p) * 0x9E3779B1u) & mask;
      while (slots[at].state != NO_POSITION && slots[at].state != p) {
        at = (at + 1) & mask;
      }
      return &slots[at];
    }
    // Whether one more state of up to `labels_at_most` labels fits.
    bool room_for(size_t labels_at_most) const {
      return (used + 1) * 4 <= slots.size() * 3 &&
             labels.size() + labels_at_most <= labels.capacity();
    }
    size_t bytes() const {
      return slots.capacity() * sizeof(Slot) +
             labels.capacity() * sizeof(Label);
    }
  };
  // find() for a state that is not in the young generation.
  const Label* find_or_add(TableIndex p, uint32_t* count);
  void allocate(Generation* g) const;
  void build(TableIndex p, Slot* slot);
  void add_state(TableIndex q, Label* label) const;

  const TableReader* lexicon_ = nullptr;
  SymbolId symbols_ = 0;
  size_t max_bytes_ = kMaxBytes;
  Generation young_;
  Generation old_;
};

// What the correction keeps of a lexicon alone: the summaries of its states
// and the reader they read through. They depend on nothing but the
// lexicon's tables (labels below its file's symbol count), so spellers over
// one lexicon object share them (Speller::share_search_memory) whatever
// their error models and whatever symbols each adds to the lexicon at run
// time.
struct LexiconSummaries {
  TableReader reader;
  StateSummaries summaries;
  LexiconSummaries(Transducer& lexicon, SymbolId symbols);
  LexiconSummaries(const LexiconSummaries&) = delete;
  LexiconSummaries& operator=(const LexiconSummaries&) = delete;
};

// Bit z % 64 for every label z of lexicon state q below `symbols` (an
// index state), or for its one label (a state in the transition table): a
// state whose mask lacks bit t % 64 has no transition on t.
uint64_t label_mask(const TableReader& lex, TableIndex q, SymbolId symbols);

}  // namespace search
}  // namespace velk_ol

#endif  // VELK_SEARCH_SEARCH_CACHES_H
