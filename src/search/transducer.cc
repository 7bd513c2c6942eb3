// transducer.cc: a loaded optimized-lookup transducer, its navigation
// primitives over the index and transition tables, and direct lookup (run
// by the search core).

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "search-core.h"
#include "velk_ol/speller.h"

namespace velk_ol {

// Members are built in declaration order, each reading where the previous
// one stopped; a member that throws takes the ones before it down with it.
Transducer::Transducer(FILE* f)
    : header(f),
      alphabet(f, header.symbol_count()),
      key_table(alphabet.get_key_table()),
      encoder(key_table, header.input_symbol_count()),
      index_table(f, header.index_table_size()),
      transition_table(f, header.target_table_size()) {}

// `data` is our own copy of the caller's pointer, so it serves as the cursor.
Transducer::Transducer(char* data)
    : header(&data),
      alphabet(&data, header.symbol_count()),
      key_table(alphabet.get_key_table()),
      encoder(key_table, header.input_symbol_count()),
      index_table(&data, header.index_table_size()),
      transition_table(&data, header.target_table_size()) {}

// Both arguments are worked out before the delegated constructor runs, so data + length is still
// the end of the buffer although the members then move data forward through the cursor.
Transducer::Transducer(char* data, size_t length)
    : Transducer(&data, data + length, TablesCopied) {}

// The readers only read through the cursor; it is char** for their sake.
Transducer::Transducer(const char* data, size_t length, TableStorage storage)
    : Transducer(&const_cast<char*&>(data), data + length, storage) {}

// Each reader starts where the previous one left *cursor and is given end as its bound. Only the
// two tables take storage; the header and the alphabet are read the same way whatever it is.
Transducer::Transducer(char** cursor, const char* end, TableStorage storage)
    : header(cursor, end),
      alphabet(cursor, end, header.symbol_count()),
      key_table(alphabet.get_key_table()),
      encoder(key_table, header.input_symbol_count()),
      index_table(cursor, end, header.index_table_size(), storage),
      transition_table(cursor, end, header.target_table_size(), storage) {}

TransducerAlphabet* Transducer::get_alphabet() { return &alphabet; }
OperationMap* Transducer::get_operations() {
  return alphabet.get_operation_map();
}
KeyTable* Transducer::get_key_table() { return key_table; }
SymbolId Transducer::get_state_size() { return alphabet.get_state_size(); }
SymbolId Transducer::get_unknown() const { return alphabet.get_unknown(); }
SymbolId Transducer::get_identity() const { return alphabet.get_identity(); }
Encoder* Transducer::get_encoder() { return &encoder; }
SymbolId Transducer::find_next_key(char** p) { return encoder.find_key(p); }
bool Transducer::is_weighted() { return header.probe_flag(Weighted); }
bool Transducer::is_flag(SymbolId s) { return alphabet.is_flag(s); }
bool Transducer::final_index(TableIndex i) { return index_table.final(i); }
// Takes a bare transition record number, not a position: is_final is the one that subtracts the
// offset.
bool Transducer::final_transition(TableIndex r) {
  return transition_table.final(r);
}

// ---------------------------------------------------------------------------
// Navigation. Positions below TRANSITION_TARGET_TABLE_START are index-table
// records; from there up, transition-table records plus that offset.

bool Transducer::is_final(TableIndex x) {
  if (x < TRANSITION_TARGET_TABLE_START) {
    return index_table.final(x);
  }
  // Position TRANSITION_TARGET_TABLE_START + 5 is record 5 of the transition table.
  return transition_table.final(x - TRANSITION_TARGET_TABLE_START);
}

float Transducer::final_weight(TableIndex x) const {
  if (x < TRANSITION_TARGET_TABLE_START) {
    return index_table.final_weight(x);
  }
  // A final record in the transition table keeps its final weight in the field where an arc keeps
  // its own weight.
  return transition_table.weight(x - TRANSITION_TARGET_TABLE_START);
}

// Here x is the state's position plus one. For an index state at 10 and symbol 3, x is 11 and slot
// 14 is tested, the same slot whose target next(10, 3) reads.
bool Transducer::has_transitions(TableIndex x, SymbolId s) const {
  // Empty slots and records carry NO_SYMBOL themselves, so without this test they would pass for
  // transitions.
  if (s == NO_SYMBOL) {
    return false;
  }
  if (x < TRANSITION_TARGET_TABLE_START) {
    return index_table.input_symbol(x + s) == s;
  }
  // Looks at one record, the first after the state's own, so a state kept here shows transitions
  // on the symbol of its first arc.
  return transition_table.input_symbol(x - TRANSITION_TARGET_TABLE_START) == s;
}

bool Transducer::has_epsilons_or_flags(TableIndex x) {
  if (x < TRANSITION_TARGET_TABLE_START) {
    // Slot 0 answers for epsilons and flags alike, which is why a search then calls next with
    // symbol 0 for both.
    return index_table.input_symbol(x) == 0;
  }
  SymbolId input =
      transition_table.input_symbol(x - TRANSITION_TARGET_TABLE_START);
  // A transition record names its real input symbol, so a flag shows up as itself and needs its
  // own test.
  return input == 0 || is_flag(input);
}

bool Transducer::has_non_epsilons_or_flags(TableIndex x) {
  if (x < TRANSITION_TARGET_TABLE_START) {
    // Scans one slot per symbol; nothing on a hot path calls this.
    for (size_t s = 1; s < key_table->size(); ++s) {
      // A slot counts when it holds its own symbol number; s starts at 1 because slot 0 belongs to
      // epsilons and flags.
      if (index_table.input_symbol(TableIndex(x + s)) == s) {
        return true;
      }
    }
    return false;
  }
  SymbolId input =
      transition_table.input_symbol(x - TRANSITION_TARGET_TABLE_START);
  // NO_SYMBOL marks a record that is no arc, such as a final one.
  return input != 0 && input != NO_SYMBOL && !is_flag(input);
}

// Takes a state position and gives a record number without the offset, ready for the take_
// methods; the targets they return are positions again.
TableIndex Transducer::next(TableIndex x, SymbolId s) const {
  if (x < TRANSITION_TARGET_TABLE_START) {
    // Unsigned wrap-around is intended: an empty slot's NO_POSITION lands
    // in the upper half, where nothing matches.
    return index_table.target(x + 1 + s) - TRANSITION_TARGET_TABLE_START;
  }
  // The state's own record comes first and its arcs follow: position offset + 7 gives record 8.
  return x - TRANSITION_TARGET_TABLE_START + 1;
}

STransition Transducer::take_epsilons(TableIndex r) const {
  if (transition_table.input_symbol(r) != 0) {
    // Target 0 with NO_SYMBOL means that the record does not match, so a caller stepping through a
    // run knows that it has ended.
    return STransition(0, NO_SYMBOL);
  }
  return STransition(transition_table.target(r),
                     transition_table.output_symbol(r),
                     transition_table.weight(r));
}

// The result does not say which input matched, so a caller that must apply a flag has to read the
// record's input symbol itself.
STransition Transducer::take_epsilons_and_flags(TableIndex r) {
  SymbolId input = transition_table.input_symbol(r);
  if (input != 0 && !is_flag(input)) {
    return STransition(0, NO_SYMBOL);
  }
  return STransition(transition_table.target(r),
                     transition_table.output_symbol(r),
                     transition_table.weight(r));
}

STransition Transducer::take_non_epsilons(TableIndex r, SymbolId s) const {
  if (transition_table.input_symbol(r) != s) {
    return STransition(0, NO_SYMBOL);
  }
  return STransition(transition_table.target(r),
                     transition_table.output_symbol(r),
                     transition_table.weight(r));
}

std::string stringify(KeyTable* key_table, SymbolNumberVector& symbols) {
  std::string result;
  for (SymbolId s : symbols) {
    // Numbers beyond the key table add nothing to the string instead of reading past its end.
    if (s < key_table->size()) {
      result += (*key_table)[s];
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Direct lookup.

bool Transducer::initialize_input_vector(SymbolNumberVector& input_vector,
                                         Encoder* input_encoder, char* input) {
  input_vector.clear();
  char* cursor = input;
  while (*cursor != '\0') {
    // find_key moves the cursor past what it matched, which is what brings the loop to the
    // terminator. Empty input gives an empty vector and true.
    SymbolId k = input_encoder->find_key(&cursor);
    if (k == NO_SYMBOL) {
      // The symbols found so far stay in the vector, so a caller must drop it when the answer is
      // false.
      return false;
    }
    input_vector.push_back(k);
  }
  return true;
}

WeightedStringQueue Transducer::lookup(char* input) {
  return lookup(input, 0, nullptr);
}

WeightedStringQueue Transducer::lookup(char* input, size_t max_results,
                                       bool* stopped) {
  // Written before the early return, so the caller's flag has a value even when the input cannot
  // be turned into symbols.
  if (stopped != nullptr) *stopped = false;
  WeightedStringQueue results(StringWeightComparison(false));
  SymbolNumberVector symbols;
  if (!initialize_input_vector(symbols, &encoder, input)) {
    // A word with a character that the encoder does not know gives an empty queue, just like a
    // word without any output.
    return results;
  }
  // Keyed by output string, so several paths that write the same string end as one entry with one
  // weight.
  std::map<std::string, float> outputs;
  search::run_lookup(*this, symbols, max_results, stopped, outputs);
  for (auto& entry : outputs) {
    results.push(entry);
  }
  return results;
}

}  // namespace velk_ol
