// fuzz-common.h: what every harness does with the library's answers: tell
// expected failures (the library's own exceptions) from findings, and use
// every result so that nothing is optimized away.
#ifndef VELK_FUZZ_FUZZ_COMMON_H
#define VELK_FUZZ_FUZZ_COMMON_H

#include <sanitizer/common_interface_defs.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "velk_ol/speller.h"

namespace velk_fuzz {

// Stops the run with a message: a finding that no sanitizer would report.
// The message goes to the sanitizers' report stream, which stays open when
// libFuzzer closes the target's stderr (-close_fd_mask=2, which silences
// the library's diagnostic lines).
[[noreturn]] inline void finding(const char* what) {
  std::string summary = std::string("FINDING: ") + what;
  __sanitizer_report_error_summary(summary.c_str());
  std::abort();
}

// Loads a file the writer made through the bounded reader: the library must
// accept every file the writer makes.
inline std::unique_ptr<velk_ol::Transducer> load_written(
    std::vector<char>& bytes) {
  try {
    return std::unique_ptr<velk_ol::Transducer>(
        new velk_ol::Transducer(bytes.data(), bytes.size()));
  } catch (const velk_ol::TrellException&) {
    finding("the library refuses the writer's output");
  } catch (const std::out_of_range&) {
    finding("the library refuses the writer's output");
  }
}

// A writable NUL-terminated copy of `text` for the Speller and lookup
// operations, which take char*.
inline std::vector<char> c_string(const std::string& text) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  return copy;
}

// Pops `queue` empty, returning its weights in the order they came, and
// checks that it yields its lowest weight first. A
// hostile transducer can carry NaN weights, which have no order; a queue that
// holds one is only drained.
inline std::vector<float> consume(velk_ol::WeightedStringQueue queue) {
  std::vector<float> weights;
  while (!queue.empty()) {
    weights.push_back(queue.top().second);
    queue.pop();
  }
  bool has_nan = false;
  for (float w : weights) has_nan = has_nan || std::isnan(w);
  for (size_t i = 1; !has_nan && i < weights.size(); ++i) {
    if (weights[i] < weights[i - 1]) finding("queue not lowest weight first");
  }
  return weights;
}

// Direct lookup returns every output of every path and has no limits: a
// transducer with k outputs per input symbol gives k^n results for n
// symbols, and paths that consume no input multiply them again (a path may
// take every such transition that leads to a state it has not stood on
// since the last symbol). So that a legitimately exponential answer is not
// taken for a hang, harnesses look up at most kMaxLookupBytes bytes, and
// only in transducers with at most kMaxEpsilonRecords transitions that
// consume no input.
const size_t kMaxLookupBytes = 2;
const size_t kMaxEpsilonRecords = 12;

// True when `t`, read from `bytes`, is small enough in transitions that
// consume no input (epsilons and flag diacritics) for bounded_lookup.
inline bool lookup_is_bounded(const std::vector<char>& bytes,
                              velk_ol::Transducer& t) {
  std::vector<char> copy(bytes);
  char* cursor = copy.data();
  velk_ol::TableIndex records = 0;
  try {
    velk_ol::TransducerHeader header(&cursor, copy.data() + copy.size());
    records = header.target_table_size();
  } catch (const velk_ol::TrellException&) {
    return false;
  }
  size_t epsilons = 0;
  for (velk_ol::TableIndex r = 0; r < records; ++r) {
    const velk_ol::SymbolId in = t.transition_input_symbol(r);
    if (in == 0 || t.is_flag(in)) ++epsilons;
  }
  return epsilons <= kMaxEpsilonRecords;
}

// Looks up the first kMaxLookupBytes bytes of `word` and drains the result,
// returning its weights in order.
inline std::vector<float> bounded_lookup(velk_ol::Transducer& t,
                                         const std::string& word) {
  std::vector<char> copy = c_string(word.substr(0, kMaxLookupBytes));
  return consume(t.lookup(copy.data()));
}

}  // namespace velk_fuzz

#endif  // VELK_FUZZ_FUZZ_COMMON_H
