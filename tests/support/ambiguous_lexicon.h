// ambiguous_lexicon.h: the transducer whose results grow exponentially with
// the input, for the tests of the bounds on lookup and analysis results.
#ifndef VELK_TESTS_SUPPORT_AMBIGUOUS_LEXICON_H
#define VELK_TESTS_SUPPORT_AMBIGUOUS_LEXICON_H

#include <cstdint>

#include "ol-writer.h"

namespace velk_test {

// `length` states in a row, each reading "a" and writing "a" (weight 0) or
// "b" (weight 1): a^length has 2^length outputs, each on a path of its own,
// weighing its number of b.
inline velk_build::Automaton ambiguous_lexicon(int length) {
  velk_build::Automaton a;
  for (int i = 0; i <= length; ++i) a.add_state();
  for (int i = 0; i < length; ++i) {
    a.add_arc(uint32_t(i), "a", "a", uint32_t(i + 1), 0.0f);
    a.add_arc(uint32_t(i), "a", "b", uint32_t(i + 1), 1.0f);
  }
  a.set_final(uint32_t(length));
  return a;
}

}  // namespace velk_test

#endif  // VELK_TESTS_SUPPORT_AMBIGUOUS_LEXICON_H
