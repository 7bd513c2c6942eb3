// fuzz_speller.cc: the correction search over fixed small spellers, with the
// fuzzer's bytes as the word (any bytes, invalid UTF-8 included) and as the
// four limits. See fuzz-fixtures.h for the input layout.
//
// The transducers are loaded afresh for every input from bytes serialized
// once, because every search may add symbols to them; so each input runs on
// the same spellers and a finding replays from its input alone.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz-common.h"
#include "fuzz-fixtures.h"
#include "velk_ol/speller.h"

namespace {

struct SerializedSpeller {
  std::string error_model;
  std::string lexicon;
};

std::vector<SerializedSpeller>* spellers;

std::unique_ptr<velk_ol::Transducer> load(const std::string& bytes) {
  std::vector<char> copy(bytes.begin(), bytes.end());
  return std::unique_ptr<velk_ol::Transducer>(
      new velk_ol::Transducer(copy.data(), copy.size()));
}

// What the limits promise whatever the word: no suggestions without an error
// model or with a negative count, at most `nbest` of them, none heavier than
// a weight limit. A NaN weight limit or beam matches none of the limit kinds
// and switches every weight limit off (the count still caps the result).
void check_suggestions(const velk_fuzz::SpellerInput& in, bool lexicon_only,
                       const std::vector<float>& weights) {
  if ((lexicon_only || in.nbest < 0) && !weights.empty()) {
    velk_fuzz::finding("suggestions where none may be");
  }
  if (in.nbest > 0 && weights.size() > size_t(in.nbest)) {
    velk_fuzz::finding("more suggestions than the count limit");
  }
  const bool weight_limited = in.max_weight >= 0.0f && !std::isnan(in.beam);
  for (float w : weights) {
    if (weight_limited && !(w <= in.max_weight)) {
      velk_fuzz::finding("suggestion above the weight limit");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  spellers = new std::vector<SerializedSpeller>{
      {velk_fuzz::serialize(velk_fuzz::word_error_model()),
       velk_fuzz::serialize(velk_fuzz::word_lexicon())},
      {velk_fuzz::serialize(velk_fuzz::flag_error_model()),
       velk_fuzz::serialize(velk_fuzz::flag_lexicon())},
  };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velk_fuzz::SpellerInput in;
  if (!velk_fuzz::decode_speller_input(data, size, &in)) return 0;
  if (in.word.size() > velk_fuzz::kMaxWordBytes) return 0;
  const SerializedSpeller& chosen = (*spellers)[in.speller % spellers->size()];
  std::unique_ptr<velk_ol::Transducer> mutator = load(chosen.error_model);
  std::unique_ptr<velk_ol::Transducer> lexicon = load(chosen.lexicon);
  // Bit 1 of the selector drops the error model: a speller that can only
  // check and analyse.
  const bool lexicon_only = (in.speller & 2) != 0;
  std::unique_ptr<velk_ol::Speller> speller(new velk_ol::Speller(
      lexicon_only ? nullptr : mutator.get(), lexicon.get()));

  std::vector<char> word = velk_fuzz::c_string(in.word);
  speller->check(word.data());
  word = velk_fuzz::c_string(in.word);
  check_suggestions(
      in, lexicon_only,
      velk_fuzz::consume(speller->correct(word.data(), in.nbest, in.max_weight,
                                          in.beam, in.time_cutoff)));
  // Once more on the same speller: the first-symbol cache is filled now.
  word = velk_fuzz::c_string(in.word);
  check_suggestions(
      in, lexicon_only,
      velk_fuzz::consume(speller->correct(word.data(), in.nbest, in.max_weight,
                                          in.beam, in.time_cutoff)));
  word = velk_fuzz::c_string(in.word);
  velk_fuzz::consume(speller->analyse(word.data(), in.nbest));
  // The speller refers to the transducers: it goes first.
  speller.reset();
  return 0;
}
