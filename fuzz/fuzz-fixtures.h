// fuzz-fixtures.h: the fixed automata, texts and input encodings that the
// harnesses and the seed generator share, so that the seeds are exactly the
// kind of input each harness expects.
#ifndef VELK_FUZZ_FUZZ_FIXTURES_H
#define VELK_FUZZ_FUZZ_FIXTURES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ol-writer.h"

namespace velk_fuzz {

// Largest input any harness looks at; longer inputs are skipped. Large enough
// for every seed, small enough that one input runs in milliseconds.
const size_t kMaxInputBytes = 1 << 16;
// Longest word the speller harness feeds to a search.
const size_t kMaxWordBytes = 64;
// Time budget, in seconds, of every correction search a harness starts;
// libFuzzer's -timeout (several seconds) is far above it, so a timeout is a
// search that ignores its budget or a walk without one that never ends.
const float kSearchSeconds = 0.05f;
// Suggestion count limit of the archive harness.
const int kSuggestionCount = 5;

// A small weighted word list with multi-byte characters.
velk_build::Automaton word_lexicon();
// An edit-distance-2 error model over the alphabet of word_lexicon().
velk_build::Automaton word_error_model();

// A lexicon with analyses on its output side (multi-character tags),
// flag diacritics of every operator, an epsilon cycle and an identity arc.
velk_build::Automaton flag_lexicon();
// An error model with identity and unknown symbols, an epsilon cycle and a
// weighted deletion, so that the search meets every kind of arc.
velk_build::Automaton flag_error_model();

// Serialized forms, with the VELK3 header.
std::string serialize(const velk_build::Automaton& automaton,
                      bool velk3_header = true, bool weighted = true);

// A complete index.xml that describes the two pairs above.
std::string index_xml();

// The speller harness reads its input as: one byte choosing the speller
// (even: word lexicon, odd: flag lexicon), the four limits as little-endian
// 32-bit fields (n-best count as int, weight limit, beam, time cutoff as
// floats), then the word's bytes.
struct SpellerInput {
  uint8_t speller = 0;
  int32_t nbest = 0;
  float max_weight = -1.0f;
  float beam = -1.0f;
  float time_cutoff = 0.0f;
  std::string word;
};
const size_t kSpellerInputHeaderBytes = 17;

std::string encode_speller_input(const SpellerInput& input);
// False when `size` is below kSpellerInputHeaderBytes.
bool decode_speller_input(const uint8_t* data, size_t size,
                          SpellerInput* input);

}  // namespace velk_fuzz

#endif  // VELK_FUZZ_FUZZ_FIXTURES_H
