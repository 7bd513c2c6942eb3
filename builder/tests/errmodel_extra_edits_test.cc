// Tests of the error model's optional edits and weights beyond the plain
// edit distance (first letter, doubling and undoubling, light edits),
// through the library's correction search.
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

// A speller over a small lexicon and an error model with `options`.
class Corrector {
 public:
  Corrector(const std::string& words, const ErrorModelOptions& options) {
    LexiconOptions lo;
    lexicon_.reset(new testing_util::Loaded(write_optimized_lookup(
        build_lexicon(parse_word_list(words, "w", lo), lo, nullptr))));
    model_.reset(new testing_util::Loaded(
        write_optimized_lookup(build_error_model(options))));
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

 private:
  std::unique_ptr<testing_util::Loaded> lexicon_, model_;
  std::unique_ptr<velk_ol::Speller> speller_;
};

ErrorModelOptions lower_case_and(const std::string& more) {
  ErrorModelOptions o;
  o.alphabet = alphabet_of_string("abcdefghijklmnopqrstuvwxyz" + more);
  return o;
}

class FirstLetter : public testing::Test {
 protected:
  void SetUp() override {
    options_ = lower_case_and("C");
    options_.weights.first_letter = kFirst;
    corrector_.reset(new Corrector("cat\nact\n", options_));
  }
  float weight(const std::string& word, const std::string& suggestion) {
    return corrector_->weight(word, suggestion);
  }
  static constexpr double kFirst = 5.0;
  ErrorModelOptions options_;
  std::unique_ptr<Corrector> corrector_;
};

TEST_F(FirstLetter, EditsBeforeTheFirstCopiedLetterWeighMore) {
  const EditWeights w;
  struct Case {
    const char* word;
    const char* suggestion;
    double weight;
  };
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
  plain.weights.first_letter = 0;
  write_optimized_lookup(build_error_model(plain), {}, &without);
  EXPECT_EQ(with.states, without.states + 1);
  EXPECT_GT(with.arcs, without.arcs);
}

TEST(Doubling, DoubledAndUndoubledLettersAtTheirOwnWeights) {
  ErrorModelOptions o = lower_case_and("");
  o.weights.doubling = 1.0;
  o.weights.undoubling = 1.5;
  o.weights.insertion = 3.0;
  o.weights.deletion = 3.5;
  Corrector c("tomorrow\nbook\n", o);
  const EditWeights& w = o.weights;
  struct Case {
    const char* word;
    const char* suggestion;
    double weight;
  };
  const Case cases[] = {
      {"tomorow", "tomorrow", w.doubling},
      {"tommorrow", "tomorrow", w.undoubling},
      {"tommorow", "tomorrow", w.undoubling + w.doubling},
      {"bok", "book", w.doubling},
      {"boook", "book", w.undoubling},
      {"tomoorrow", "tomorrow", w.undoubling},
      {"tmorrow", "tomorrow", w.insertion},   // no o before the gap
      {"tomorrowz", "tomorrow", w.deletion},  // z is not doubled
  };
  for (const Case& k : cases)
    EXPECT_FLOAT_EQ(c.weight(k.word, k.suggestion), float(k.weight))
        << k.word << " -> " << k.suggestion;
}

TEST(Doubling, OffByDefaultAndSavedOnlyWhenOn) {
  ErrorModelOptions plain = lower_case_and("");
  ErrorModelOptions both = plain;
  both.weights.doubling = 2;
  both.weights.undoubling = 2;
  WriteStats a, b;
  write_optimized_lookup(build_error_model(plain), {}, &a);
  write_optimized_lookup(build_error_model(both), {}, &b);
  const size_t n = plain.alphabet.size(), k = plain.edits;
  EXPECT_EQ(b.states, a.states + 2 * k * n);
  EXPECT_EQ(b.arcs, a.arcs + 4 * k * n);
  EXPECT_EQ(settings_file_text(plain).find("doubling"), std::string::npos);

  ErrorModelOptions reread;
  reread.alphabet = both.alphabet;
  apply_settings_file(settings_file_text(both), "saved.conf", &reread);
  EXPECT_EQ(reread.weights.doubling, 2);
  EXPECT_EQ(reread.weights.undoubling, 2);
}

// Doubling edits come on top of the edit bound, but only before its last
// edit, so that the state after the last edit stays a plain copy.
TEST(DoublingEdits, BeyondTheBoundBeforeItsLastEdit) {
  ErrorModelOptions o = lower_case_and("");
  o.edits = 1;
  o.weights.doubling = 1.0;
  o.weights.undoubling = 1.5;
  o.weights.substitution = 3.0;
  const EditWeights& w = o.weights;
  Corrector none("accommodate\ntomorrow\n", o);
  o.doubling_edits = 1;
  Corrector one("accommodate\ntomorrow\n", o);
  o.doubling_edits = 2;
  Corrector two("accommodate\ntomorrow\n", o);
  struct Case {
    const char* word;
    const char* suggestion;
    double without, with_one, with_two;  // -1: not found
  };
  const Case cases[] = {
      {"acomodate", "accommodate", -1, 2 * w.doubling, 2 * w.doubling},
      {"acommodate", "accommodate", w.doubling, w.doubling, w.doubling},
      {"tommorow", "tomorrow", -1, w.undoubling + w.doubling,
       w.undoubling + w.doubling},
      {"tomorow", "tomorrow", w.doubling, w.doubling, w.doubling},
      // A substitution after the doubling is the edit the bound allows ...
      {"acomodute", "accommodate", -1, -1, 2 * w.doubling + w.substitution},
      {"acommodute", "accommodate", -1, w.doubling + w.substitution,
       w.doubling + w.substitution},
      // ... but no doubling comes after the last counted edit.
      {"eccommodate", "accommodate", w.substitution, w.substitution,
       w.substitution},
      {"ecommodate", "accommodate", -1, -1, -1},
      {"tomorrrow", "tomorrow", w.undoubling, w.undoubling, w.undoubling},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " -> " + c.suggestion);
    EXPECT_FLOAT_EQ(none.weight(c.word, c.suggestion), float(c.without));
    EXPECT_FLOAT_EQ(one.weight(c.word, c.suggestion), float(c.with_one));
    EXPECT_FLOAT_EQ(two.weight(c.word, c.suggestion), float(c.with_two));
  }
}

TEST(DoublingEdits, SavedAndReadBackOnlyWhenSet) {
  ErrorModelOptions o = lower_case_and("");
  o.weights.doubling = 2;
  EXPECT_EQ(settings_file_text(o).find("doubling-edits"), std::string::npos);
  o.doubling_edits = 2;
  ErrorModelOptions reread;
  apply_settings_file(settings_file_text(o), "saved.conf", &reread);
  EXPECT_EQ(reread.doubling_edits, 2);
  std::string why;
  EXPECT_FALSE(set_error_model_setting(
      "doubling-edits", std::to_string(kMaxDoublingEdits + 1), &reread, &why));
  EXPECT_FALSE(set_error_model_setting("doubling-edits", "-1", &reread, &why));
  EXPECT_FALSE(set_error_model_setting("doubling-edits", "1.5", &reread, &why));
  EXPECT_EQ(reread.doubling_edits, 2);
}

// Light edits: trained substitutions and deletions no heavier than the
// light-edit weight come on top of the bound, before its last edit, like
// doublings; insertions and heavier edits never do.
TEST(LightEdits, BeyondTheBoundBeforeItsLastEdit) {
  ErrorModelOptions o = lower_case_and("");
  o.edits = 1;
  o.doubling_edits = 1;
  o.trained = true;
  TrainedWeights& t = o.trained_weights;
  t.unseen = 4;
  t.substitution[{"e", "a"}] = 1;  // "seperate"
  t.deletion["e"] = 1.5;           // "separatee"
  t.insertion["e"] = 1;            // "sparate"
  const std::string words = "separate\n";
  Corrector none(words, o);
  o.light_edit_weight = 2;
  Corrector light(words, o);
  struct Case {
    const char* word;
    double without, with_light;  // weight of "separate"; -1: not found
  };
  const Case cases[] = {
      {"seperate", 1, 1},       // one light substitution
      {"seperete", -1, 2},      // two
      {"seperatee", -1, 2.5},   // a light substitution and deletion
      {"seperatf", -1, 1 + 4},  // light, then the counted edit
      {"sfparate", 4, 4},       // a heavy substitution is counted ...
      {"sfparatf", -1, -1},     // ... so two of them are not found
      {"seperat", -1, 1 + 1},   // light, then a counted insertion
      {"sparat", -1, -1},       // an insertion is never light
      {"sperate", -1, -1},      // nor is an edit after the counted one
      {"sparate", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_FLOAT_EQ(none.weight(c.word, "separate"), float(c.without));
    EXPECT_FLOAT_EQ(light.weight(c.word, "separate"), float(c.with_light));
  }
}

// Light edits only change where arcs lead: the model has the states of its
// doubling edits even without doubling weights, and the size estimate
// counts them.
TEST(LightEdits, SizeEstimatedAndSavedSettings) {
  ErrorModelOptions o = lower_case_and("");
  o.edits = 2;
  o.doubling_edits = 1;
  o.trained = true;
  o.trained_weights.unseen = 4;
  o.trained_weights.substitution[{"e", "a"}] = 1;
  const ErrorModelSize without = estimate_error_model_size(o);
  o.light_edit_weight = 2;
  WriteStats st;
  write_optimized_lookup(build_error_model(o), {}, &st);
  const ErrorModelSize size = estimate_error_model_size(o);
  EXPECT_EQ(size.states, st.states);
  EXPECT_EQ(size.arcs, st.arcs);
  EXPECT_GT(size.states, without.states) << "a level of doubling edits";

  ErrorModelOptions reread;
  apply_settings_file(settings_file_text(o), "saved.conf", &reread);
  EXPECT_EQ(reread.light_edit_weight, 2);
  EXPECT_EQ(reread.doubling_edits, 1);
  o.light_edit_weight = 0;
  EXPECT_EQ(settings_file_text(o).find("light-edit-weight"), std::string::npos);
}

}  // namespace
}  // namespace velk_build
