// fst-bridge.h: conversions between the builder's three views of an
// automaton: OpenFst's StdVectorFst (where the algebra happens), the writer's
// Automaton, the optimized-lookup bytes (read back through the library), and
// AT&T text.
#ifndef VELK_BUILD_FST_BRIDGE_H
#define VELK_BUILD_FST_BRIDGE_H

#include <fst/vector-fst.h>

#include <string>
#include <vector>

#include "ol-writer.h"

namespace velk_build {

// Symbol names of an optimized-lookup file, read from its own symbol table
// (the library's key table leaves flag and reserved symbols empty).
struct FileSymbols {
  std::vector<std::string> names;  // names[0] is ""
  size_t input_count = 0;
  bool weighted = false;
};

// Reads the header and symbol table of `bytes`; throws BuildError naming
// `file` when the bytes are not an optimized-lookup transducer.
FileSymbols read_file_symbols(const std::string& bytes,
                              const std::string& file);

// An OpenFst automaton whose label l names symbols[l] (label 0 is epsilon)
// as an Automaton: the start state becomes state 0, the others keep their
// relative order; unreachable states are kept.
Automaton automaton_from_fst(const fst::StdVectorFst& f,
                             const std::vector<std::string>& symbols);

// The inverse: labels are the Automaton's symbol indices.
fst::StdVectorFst fst_from_automaton(const Automaton& a);

// Loads optimized-lookup bytes through the library's bounded reader and
// walks every state reachable from the start (states numbered in
// breadth-first order). Throws BuildError naming `file` when the library
// refuses the bytes.
Automaton automaton_from_optimized_lookup(const std::string& bytes,
                                          const std::string& file);

// AT&T text: "src\tdst\tin\tout[\tweight]" and "state[\tweight]" lines,
// or, for an acceptor as OpenFst prints one, "src\tdst\tlabel[\tweight]".
// A four-field arc is read as an acceptor arc with a weight when `acceptor`
// is set or the text has three-field arcs and no five-field ones, else as
// in and out labels. Epsilon is "@0@",
// "@_EPSILON_SYMBOL_@" or "<eps>". The first line's state is the start
// state. Throws BuildError("file:line: reason") on a malformed line.
struct AttResult {
  Automaton automaton;
  bool has_weights = false;  // some line carried a nonzero weight
};
AttResult parse_att(const std::string& text, const std::string& file,
                    bool acceptor = false);

// Writes AT&T text; epsilon as "@0@", weights (%.9g) only when nonzero.
// Each state's arcs are printed in the order of their labels' text and the
// states reachable from the start are numbered breadth-first in that order,
// so an automaton whose states have distinct arc labels prints the same
// text however its symbols and states are numbered.
std::string print_att(const Automaton& a);

}  // namespace velk_build

#endif  // VELK_BUILD_FST_BRIDGE_H
