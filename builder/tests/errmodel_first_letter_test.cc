// Tests of the first-letter weight of the error model, through the library's
// correction search.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "errmodel-builder.h"
#include "lexicon-builder.h"
#include "ol-writer.h"
#include "test-util.h"

namespace velk_build {
namespace {

// Looks up misspellings in a two-word lexicon through an error model that adds a fixed extra
// weight to edits made before the first copied letter. SetUp builds the lexicon and the model
// first, because the speller is given the addresses of their transducers; both are also declared
// before speller_, so they are destroyed after it. The tests then compare single suggestion
// weights, and the size of the model with and without the extra weight.
class FirstLetter : public testing::Test {
 protected:
  void SetUp() override {
    LexiconOptions lo;
    lexicon_.reset(new testing_util::Loaded(write_optimized_lookup(
        build_lexicon(parse_word_list("cat\nact\n", "w", lo), lo, nullptr))));
    // C is the one capital in the alphabet, there for the Cat and Cxt cases.
    options_.alphabet = alphabet_of_string("abcdefghijklmnopqrstuvwxyzC");
    options_.weights.first_letter = kFirst;
    model_.reset(new testing_util::Loaded(
        write_optimized_lookup(build_error_model(options_))));
    speller_.reset(
        new velk_ol::Speller(&model_->transducer(), &lexicon_->transducer()));
  }
  // Weight of `suggestion` among the corrections of `word`; -1 if absent.
  float weight(const std::string& word, const std::string& suggestion) {
    std::vector<char> w(word.begin(), word.end());
    w.push_back('\0');
    auto queue = speller_->correct(w.data());
    for (; !queue.empty(); queue.pop())
      if (queue.top().first == suggestion) return queue.top().second;
    return -1;
  }
  static constexpr double kFirst = 5.0;
  ErrorModelOptions options_;
  std::unique_ptr<testing_util::Loaded> lexicon_, model_;
  std::unique_ptr<velk_ol::Speller> speller_;
};

TEST_F(FirstLetter, EditsBeforeTheFirstCopiedLetterWeighMore) {
  const EditWeights w;
  struct Case {
    const char* word;
    const char* suggestion;
    double weight;
  };
  // "at" gains its c before anything is copied and costs insertion + 5, while "ct" copies c first
  // and costs insertion alone. A case change counts like a copied first letter, so the later edit
  // in "Cxt" pays no extra.
  const Case cases[] = {
      {"cat", "cat", 0.0},
      {"xat", "cat", w.substitution + kFirst},
      {"cxt", "cat", w.substitution},
      {"at", "cat", w.insertion + kFirst},
      {"ct", "cat", w.insertion},
      {"xcat", "cat", w.deletion + kFirst},
      {"ccat", "cat", w.deletion},  // the second c may go instead
      {"act", "cat", w.transposition + kFirst},
      {"cta", "cat", w.transposition},
      {"Cat", "cat", w.case_substitution},  // case is no misspelling
      {"Cxt", "cat", w.case_substitution + w.substitution},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(weight(c.word, c.suggestion), float(c.weight))
        << c.word << " -> " << c.suggestion;
}

TEST_F(FirstLetter, AddsOneStartStateAndOnlyWhenSet) {
  WriteStats with, without;
  write_optimized_lookup(build_error_model(options_), {}, &with);
  ErrorModelOptions plain = options_;
  // Only this weight differs between the two models, so it alone accounts for the extra state and
  // arcs.
  plain.weights.first_letter = 0;
  write_optimized_lookup(build_error_model(plain), {}, &without);
  EXPECT_EQ(with.states, without.states + 1);
  EXPECT_GT(with.arcs, without.arcs);
}

}  // namespace
}  // namespace velk_build
