// ol-writer.h: writes an automaton held in memory in the optimized-lookup
// binary format that the library reads.
//
// The writer numbers the symbols itself (epsilon first, then every symbol
// that occurs on an input side, then output-only symbols), places every state
// with more than one input group in the index table (packed first-fit), and
// every other state in the transition table, the states in depth-first order
// from the start state.
#ifndef VELK_BUILD_OL_WRITER_H
#define VELK_BUILD_OL_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace velk_build {

struct Arc {
  uint32_t input;   // index into Automaton::symbols; 0 is epsilon
  uint32_t output;  // index into Automaton::symbols; 0 is epsilon
  uint32_t target;  // index into Automaton::states
  float weight;
};

struct State {
  std::vector<Arc> arcs;
  bool final = false;
  float final_weight = 0.0f;
};

struct Automaton {
  // symbols[0] is epsilon and must be the empty string. Flag diacritics
  // ("@P.F.V@" ...) and reserved symbols ("@_IDENTITY_SYMBOL_@",
  // "@_UNKNOWN_SYMBOL_@") are ordinary entries here.
  std::vector<std::string> symbols{""};
  std::vector<State> states;  // states[0] is the start state

  // Returns the index of `symbol`, adding it when it is new.
  uint32_t symbol(const std::string& symbol);
  uint32_t add_state();
  void add_arc(uint32_t from, const std::string& input,
               const std::string& output, uint32_t to, float weight = 0.0f);
  void set_final(uint32_t state, float weight = 0.0f);

  // Lookup cache for symbol(). Entries appended to `symbols` directly are
  // picked up lazily; an entry replaced in place is noticed when its old
  // string is looked up.
  std::unordered_map<std::string, uint32_t> symbol_index_;
  size_t indexed_symbols_ = 0;
};

struct WriteOptions {
  bool velk3_header = true;  // wrap in the VELK3 header
  bool weighted = true;      // header property and VELK3 type VELK_OLW/VELK_OL
};

struct WriteStats {
  size_t symbols = 0;
  size_t input_symbols = 0;
  size_t states = 0;
  size_t arcs = 0;
  size_t index_states = 0;        // states placed in the index table
  size_t index_records = 0;       // size of the index table
  size_t index_records_used = 0;  // records holding a state or an entry
  size_t transition_records = 0;
  size_t bytes = 0;
  double index_fill() const {
    return index_records ? double(index_records_used) / index_records : 1.0;
  }
};

// Serializes `automaton`. Throws std::invalid_argument for an automaton the
// format cannot hold (no states, more than 65534 symbols, a symbol 0 that is
// not empty, another symbol that is empty or holds a NUL byte, an arc naming
// a missing symbol or state, a NaN final weight, a table of 2^31 records or
// more). The same automaton always gives the same
// bytes.
std::string write_optimized_lookup(const Automaton& automaton,
                                   const WriteOptions& options = {},
                                   WriteStats* stats = nullptr);

}  // namespace velk_build

#endif  // VELK_BUILD_OL_WRITER_H
