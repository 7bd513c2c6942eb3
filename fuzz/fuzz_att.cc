// fuzz_att.cc: the AT&T text reader of velk-build, then what the att
// command does with its result (the writer) and what print does with that
// (the library's bounded reader and the walk back to an automaton).
//
// Checked besides "no crash": whatever the reader accepts, the writer either
// refuses with its documented std::invalid_argument or writes bytes that the
// library loads; and printing is stable: printing the parse of a printed
// automaton gives the same text.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "build-error.h"
#include "fst-bridge.h"
#include "fuzz-common.h"
#include "fuzz-fixtures.h"
#include "ol-writer.h"
#include "velk_ol/speller.h"

namespace {

// Largest AT&T text looked at: the writer packs the index table first-fit,
// whose cost grows faster than the automaton.
const size_t kMaxAttBytes = 1 << 12;
// How many of the automaton's symbols are looked up, alone and joined.
const size_t kLookupSymbols = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxAttBytes) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  velk_build::AttResult parsed;
  try {
    parsed = velk_build::parse_att(text, "fuzz.att");
  } catch (const velk_build::BuildError&) {
    return 0;
  }
  const velk_build::Automaton& a = parsed.automaton;

  // Printing is a fixed point after one round.
  const std::string printed = velk_build::print_att(a);
  velk_build::AttResult reparsed;
  try {
    reparsed = velk_build::parse_att(printed, "printed.att");
  } catch (const velk_build::BuildError&) {
    velk_fuzz::finding("printed AT&T text does not parse");
  }
  if (velk_build::print_att(reparsed.automaton) != printed) {
    velk_fuzz::finding("printing a reparsed automaton changes the text");
  }

  velk_build::WriteOptions options;
  options.weighted = parsed.has_weights;
  std::string bytes;
  try {
    bytes = velk_build::write_optimized_lookup(a, options);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  std::vector<char> copy(bytes.begin(), bytes.end());
  std::unique_ptr<velk_ol::Transducer> t = velk_fuzz::load_written(copy);
  std::string joined;
  const bool bounded = velk_fuzz::lookup_is_bounded(copy, *t);
  for (size_t s = 1; bounded && s < a.symbols.size() && s <= kLookupSymbols;
       ++s) {
    joined += a.symbols[s];
    velk_fuzz::bounded_lookup(*t, a.symbols[s]);
  }
  if (bounded) velk_fuzz::bounded_lookup(*t, joined);

  try {
    velk_build::automaton_from_optimized_lookup(bytes, "fuzz.velk");
  } catch (const velk_build::BuildError&) {
    velk_fuzz::finding("the builder cannot read back the writer's output");
  }
  return 0;
}
