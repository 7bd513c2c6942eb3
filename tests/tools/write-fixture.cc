// Writes a tiny weighted acceptor of the single word "a" (weight 0.5) for
// the script tests.
#include <cstdio>
#include <string>

#include "ol-writer.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  velk_build::Automaton automaton;
  unsigned start = automaton.add_state();
  unsigned end = automaton.add_state();
  automaton.add_arc(start, "a", "a", end, 0.25f);
  automaton.set_final(end, 0.25f);
  std::string bytes = velk_build::write_optimized_lookup(automaton);
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
