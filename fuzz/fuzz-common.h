// fuzz-common.h: what every harness does with the library's answers: tell
// expected failures (the library's own exceptions) from findings, and use
// every result so that nothing is optimized away.
#ifndef VELK_FUZZ_FUZZ_COMMON_H
#define VELK_FUZZ_FUZZ_COMMON_H

#include <sanitizer/common_interface_defs.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
// symbols, all of which must be built. So that such an input is not taken
// for a hang, harnesses look up at most this many bytes (which is at most as
// many symbols).
const size_t kMaxLookupBytes = 3;

// Looks up the first kMaxLookupBytes bytes of `word` and drains the result.
inline void bounded_lookup(velk_ol::Transducer& t, const std::string& word) {
  std::vector<char> copy = c_string(word.substr(0, kMaxLookupBytes));
  consume(t.lookup(copy.data()));
}

}  // namespace velk_fuzz

#endif  // VELK_FUZZ_FUZZ_COMMON_H
