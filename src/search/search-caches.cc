// search-caches.cc: what the searches keep between calls besides the
// cache entries: the table readers, flag states, the copy-state
// classification, the error model's run groups and the lexicon state
// summaries (search-caches.h); and the one flag evaluation of the library.

#include "search-caches.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "search-core.h"

namespace velk_ol {
namespace search {

// ---------------------------------------------------------------------------
// Readers and flag states.

TableReader::TableReader(Transducer& t, bool scan_for_epsilons) {
  const IndexTable& index = t.get_index_table();
  const TransitionTable& transitions = t.get_transition_table();
  index_ = index.raw_bytes();
  index_size_ = index.record_count();
  transitions_ = transitions.raw_bytes();
  transition_size_ = transitions.record_count();
  const OperationMap* ops = t.get_operations();
  if (!ops->empty()) {
    operations_.resize(size_t(ops->rbegin()->first) + 1);
    for (const auto& entry : *ops) operations_[entry.first] = entry.second;
  }
  scan_pending_ = scan_for_epsilons;
}

void FlagStore::reset(size_t width) {
  width_ = width;
  values_.assign(width, 0);
}

uint32_t FlagStore::add(const short* values) {
  const uint32_t id = uint32_t(values_.size() / (width_ ? width_ : 1));
  values_.insert(values_.end(), values, values + width_);
  return id;
}

// ---------------------------------------------------------------------------
// Copy states.

void CopyStates::reset(const TableReader* mutator, size_t index_records,
                       size_t transition_records, SymbolId symbols,
                       SymbolId identity, SymbolId unknown) {
  mutator_ = mutator;
  index_.clear();
  transition_.clear();
  index_records_ = 0;
  transition_records_ = 0;
  symbols_ = symbols;
  identity_ = identity;
  unknown_ = unknown;
  if (mutator == nullptr ||
      index_records + transition_records > kMaxClassifiedRecords) {
    return;
  }
  static_assert(kUnknown == 0, "a byte of zeros holds unknown kinds");
  index_.assign(bytes_for(index_records), 0);
  transition_.assign(bytes_for(transition_records), 0);
  index_records_ = index_records;
  transition_records_ = transition_records;
}

// True when the run at r, on symbol s, is the one transition s:s back to p
// (identity:identity for the identity symbol).
bool CopyStates::copies_to_itself(TableIndex p, TableIndex r,
                                  SymbolId s) const {
  const TableReader& m = *mutator_;
  return m.input(r) == s && m.output(r) == s && m.target(r) == p &&
         m.input(r + 1) != s;
}

uint8_t CopyStates::classify(TableIndex p) const {
  const TableReader& m = *mutator_;
  const SymbolId only = m.only_label(p);
  if (p + 1 >= kTransitionBase) {
    // The transitions start in the transition table: one label at most.
    if (only == NO_SYMBOL) return kCopy;  // no transitions at all
    if (only == 0 || only == unknown_) return kOther;
    return copies_to_itself(p, m.first_on(p, only), only) ? kCopy : kOther;
  }
  if (m.first_on(p, 0) != kNoRun) return kOther;
  if (unknown_ != NO_SYMBOL && m.first_on(p, unknown_) != kNoRun) {
    return kOther;
  }
  for (SymbolId s = 1; s < symbols_; ++s) {
    const TableIndex r = m.first_on(p, s);
    if (r != kNoRun && !copies_to_itself(p, r, s)) return kOther;
  }
  return kCopy;
}

// ---------------------------------------------------------------------------
// Run groups.

void RunIndex::reset(size_t transition_records, SymbolId lexicon_symbols,
                     size_t max_bytes, uint32_t slot_groups) {
  slot_.assign(transition_records, kNotBuilt);
  beside_.clear();
  max_bytes_ = max_bytes;
  slot_groups_ = slot_groups < kSlotGroups ? slot_groups : kSlotGroups;
  groups_.clear();
  records_.clear();
  label_offsets_.clear();
  symbols_ = lexicon_symbols;
}

const RunGroups* RunIndex::build(const TableReader& mutator,
                                 const SymbolNumberVector& translator,
                                 SymbolId mutator_identity,
                                 CopyStates* copy_states, TableIndex r0,
                                 SymbolId read) {
  uint8_t& slot = slot_[r0];
  slot = kUngrouped;
  if (symbols_ < 2 || symbols_ > kMaxGroupedSymbols) return nullptr;
  TableIndex end = r0;
  while (mutator.input(end) == read) ++end;
  const uint32_t count = end - r0;
  if (count < kMinGroupedRun || count > 0xFFFF) return nullptr;
  if (bytes() + count * sizeof(uint32_t) + 2 * symbols_ * sizeof(uint16_t) >
      max_bytes_) {
    return nullptr;
  }
  // Outputs beyond the translation table may gain a translation later, when
  // the alphabets grow: such a run is always walked as it is.
  const bool echo = read == mutator_identity && read != NO_SYMBOL;
  std::vector<uint32_t> deletions, direct;
  std::vector<std::vector<uint32_t>> by_label(symbols_);
  for (TableIndex r = r0; r < end; ++r) {
    const SymbolId o = mutator.output(r);
    if (o == 0) {
      deletions.push_back(r);
      continue;
    }
    if (o >= translator.size()) return nullptr;
    const SymbolId y = translator[o];
    if ((echo && o == mutator_identity) || y == 0 || y >= symbols_) {
      direct.push_back(r);  // NO_SYMBOL is at or above symbols_ too
    } else {
      by_label[y].push_back(r);
    }
  }
  RunGroups g;
  g.begin = uint32_t(records_.size());
  g.deletions = uint16_t(deletions.size());
  g.direct = uint16_t(direct.size());
  g.labels_begin = uint32_t(label_offsets_.size());
  records_.insert(records_.end(), deletions.begin(), deletions.end());
  records_.insert(records_.end(), direct.begin(), direct.end());
  // Per label: first the transitions into a copy state, then the others.
  uint16_t offset = 0;
  label_offsets_.push_back(0);
  g.only_copies = true;
  for (SymbolId y = 1; y < symbols_; ++y) {
    for (int copies = 1; copies >= 0; --copies) {
      for (uint32_t r : by_label[y]) {
        const bool into_copy = copy_states != nullptr &&
                               copy_states->is_copy_state(mutator.target(r));
        if (into_copy == bool(copies)) {
          records_.push_back(r);
          ++offset;
          if (!into_copy) g.only_copies = false;
        }
      }
      label_offsets_.push_back(offset);
    }
  }
  groups_.push_back(g);
  if (groups_.size() <= slot_groups_) {
    slot = uint8_t(groups_.size());
  } else {
    const std::pair<TableIndex, uint32_t> kept(r0,
                                               uint32_t(groups_.size() - 1));
    beside_.insert(std::lower_bound(beside_.begin(), beside_.end(), kept),
                   kept);
    slot = kBeside;
  }
  return &groups_.back();
}

const RunGroups* RunIndex::group_beside(TableIndex r0) const {
  const auto it =
      std::lower_bound(beside_.begin(), beside_.end(), r0,
                       [](const std::pair<TableIndex, uint32_t>& kept,
                          TableIndex r) { return kept.first < r; });
  return &groups_[it->second];
}

// ---------------------------------------------------------------------------
// State summaries.

void StateSummaries::reset(const TableReader* lexicon, SymbolId symbols,
                           size_t max_bytes) {
  lexicon_ = lexicon;
  symbols_ = symbols;
  max_bytes_ = max_bytes;
  young_ = Generation();
  old_ = Generation();
}

void StateSummaries::Generation::allocate(size_t slot_count,
                                          size_t label_room) {
  slots.assign(slot_count, Slot{NO_POSITION, 0, 0});
  labels.clear();
  labels.reserve(label_room);
  used = 0;
}

void StateSummaries::Generation::clear() {
  std::fill(slots.begin(), slots.end(), Slot{NO_POSITION, 0, 0});
  labels.clear();
  used = 0;
}

// Splits a generation's half of the bound between its slots (at most a
// quarter: the default English speller's states have some five labels each,
// and the slots are at most three quarters used) and its labels, with room
// for at least one state of every label.
void StateSummaries::allocate(Generation* g) const {
  const size_t half = max_bytes_ / 2;
  size_t slot_count = 2;
  while (slot_count * 2 * sizeof(Slot) <= half / 4) slot_count *= 2;
  const size_t slot_bytes = slot_count * sizeof(Slot);
  const size_t label_room = std::max<size_t>(
      half > slot_bytes ? (half - slot_bytes) / sizeof(Label) : 0, symbols_);
  g->allocate(slot_count, label_room);
}

const StateSummaries::Label* StateSummaries::find_or_add(TableIndex p,
                                                         uint32_t* count) {
  // The old generation is allocated when the young one first turns old,
  // so that a process that corrects a few words never holds it.
  if (young_.slots.empty()) allocate(&young_);
  Slot* slot = young_.probe(p);
  if (slot->state == NO_POSITION) {
    // A state has fewer labels than the lexicon has symbols.
    if (!young_.room_for(symbols_)) {
      if (old_.slots.empty()) allocate(&old_);
      std::swap(young_, old_);
      young_.clear();
      slot = young_.probe(p);
    }
    const Slot* kept = old_.slots.empty() ? nullptr : old_.probe(p);
    if (kept != nullptr && kept->state == p) {
      slot->state = p;
      slot->first = uint32_t(young_.labels.size());
      slot->count = kept->count;
      young_.labels.insert(young_.labels.end(),
                           old_.labels.begin() + kept->first,
                           old_.labels.begin() + kept->first + kept->count);
    } else {
      build(p, slot);
    }
    ++young_.used;
  }
  *count = slot->count;
  return young_.labels.data() + slot->first;
}

void StateSummaries::build(TableIndex p, Slot* slot) {
  const TableReader& lex = *lexicon_;
  std::vector<Label>& labels = young_.labels;
  slot->state = p;
  slot->first = uint32_t(labels.size());
  auto add_label = [&](SymbolId y) {
    Label label{y, 0, 0, lex.first_on(p, y), 0};
    for (TableIndex r = label.run; lex.input(r) == y; ++r) {
      add_state(lex.target(r), &label);
    }
    labels.push_back(label);
  };
  if (p + 1 >= kTransitionBase) {
    const SymbolId only = lex.only_label(p);
    if (only > 0 && only < symbols_) add_label(only);
  } else {
    const char* slots = lex.index_records(p + 1, symbols_);
    for (SymbolId y = 1; y < symbols_; ++y) {
      const SymbolId in = slots != nullptr
                              ? velk_deref<unsigned short>(
                                    slots + size_t(y) * INDEX_RECORD_SIZE)
                              : lex.index_input(p + 1 + y);
      if (in == y) add_label(y);
    }
  }
  slot->count = uint32_t(labels.size() - slot->first);
}

// Adds what state q can do next to the summary of a label leading to it.
void StateSummaries::add_state(TableIndex q, Label* label) const {
  const TableReader& lex = *lexicon_;
  if (lex.first_epsilon_or_flag(q) != kNoRun) label->flags |= kEpsilons;
  if (lex.is_final(q)) label->flags |= kFinal;
  label->mask |= label_mask(lex, q, symbols_);
}

uint64_t label_mask(const TableReader& lex, TableIndex q, SymbolId symbols) {
  uint64_t mask = 0;
  auto set = [&](SymbolId z) { mask |= uint64_t(1) << (z & 63); };
  if (q + 1 >= kTransitionBase) {
    const SymbolId only = lex.only_label(q);
    if (only != NO_SYMBOL) set(only);
    return mask;
  }
  // The records q + 1 .. q + symbols - 1 at once: one bound test, and no
  // branch per symbol.
  const char* slots = lex.index_records(q + 1, symbols);
  if (slots != nullptr) {
    for (SymbolId z = 1; z < symbols; ++z) {
      const SymbolId in =
          velk_deref<unsigned short>(slots + size_t(z) * INDEX_RECORD_SIZE);
      mask |= uint64_t(in == z) << (z & 63);
    }
    return mask;
  }
  for (SymbolId z = 1; z < symbols; ++z) {
    if (lex.index_input(q + 1 + z) == z) set(z);
  }
  return mask;
}

SpellerSearch::SpellerSearch(Speller& s)
    : lexicon(*s.lexicon, true),
      lexicon_symbols(s.lexicon->get_alphabet()->get_orig_symbol_count()) {
  if (s.mutator != nullptr) {
    mutator = TableReader(*s.mutator, true);
    mutator_symbols = s.mutator->get_alphabet()->get_orig_symbol_count();
    copy_states.reset(&mutator, s.mutator->get_index_table().record_count(),
                      s.mutator->get_transition_table().record_count(),
                      mutator_symbols, s.mutator->get_identity(),
                      s.mutator->get_unknown());
    runs.reset(s.mutator->get_transition_table().record_count(),
               lexicon_symbols);
    summaries = std::make_shared<LexiconSummaries>(*s.lexicon, lexicon_symbols);
  }
}

LexiconSummaries::LexiconSummaries(Transducer& lexicon, SymbolId symbols)
    : reader(lexicon, false) {
  summaries.reset(&reader, symbols);
}

// ---------------------------------------------------------------------------
// Flag diacritics.

bool flag_compatible(const FlagDiacriticOperation& op, short* values,
                     size_t width) {
  const SymbolId feature = op.Feature();
  if (feature >= width) return false;  // covers NO_SYMBOL, a non-flag
  const short value = op.Value();
  short& current = values[feature];
  switch (op.Operation()) {
    case PositiveSet:
      current = value;
      return true;
    case NegativeSet:
      current = short(-value);
      return true;
    case Require:
      return value == 0 ? current != 0 : current == value;
    case Disallow:
      return value == 0 ? current == 0 : current != value;
    case Clear:
      current = 0;
      return true;
    case Unify:
      if (current == 0 || current == value ||
          (current < 0 && -current != value)) {
        current = value;
        return true;
      }
      return false;
  }
  return false;  // an operator number outside the enumeration
}

}  // namespace search
}  // namespace velk_ol
