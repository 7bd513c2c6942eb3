// Tests of the training alignment, the rewrites read off it, and trained
// rewrites in settings files and in the model.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "build-error.h"
#include "errmodel-builder.h"
#include "lexicon-builder.h"
#include "ol-writer.h"
#include "rewrite-training.h"
#include "test-util.h"
#include "text-input.h"

namespace velk_build {
namespace {

// An alignment written out: "=x" a match, "x>y" a substitution, "ab~ba" a
// transposition, "-x" a deletion, "+y" an insertion.
std::string written(const std::vector<AlignedStep>& steps) {
  std::string out;
  for (const AlignedStep& s : steps) {
    // The space goes in front of every step but the first, so an empty alignment gives an empty
    // string.
    if (!out.empty()) out += ' ';
    // A side can hold more than one symbol: a transposition has two on each side, which join to
    // "eh" and "he" for teh.
    std::string from, to;
    for (const std::string& c : s.from) from += c;
    for (const std::string& c : s.to) to += c;
    switch (s.kind) {
      case AlignedStep::kMatch:
        out += "=" + from;
        break;
      case AlignedStep::kSubstitution:
        out += from + ">" + to;
        break;
      case AlignedStep::kTransposition:
        out += from + "~" + to;
        break;
      case AlignedStep::kDeletion:
        out += "-" + from;
        break;
      case AlignedStep::kInsertion:
        out += "+" + to;
        break;
    }
  }
  return out;
}

// One word pair can have several alignments with equally few edits, and the written form pins down
// which is taken. For acomodate the second c could be inserted on either side of the one already
// there; the expected "+c =c" puts the insertion first.
TEST(TrainingAlignment, MinimalEditsInAFixedPreference) {
  struct Case {
    const char* word;
    const char* correction;
    const char* steps;
  };
  // In teh the swap counts as one step, where substitutions would take two. The empty strings
  // check each side running out at once, and é is two bytes but one step, because the splitter
  // hands over whole characters.
  const Case cases[] = {
      {"the", "the", "=t =h =e"},
      {"teh", "the", "=t eh~he"},
      {"porshan", "portion", "=p =o =r s>t h>i a>o =n"},
      {"acomodate", "accommodate", "=a +c =c =o +m =m =o =d =a =t =e"},
      {"deriviated", "derived", "=d =e =r =i =v -i -a -t =e =d"},
      {"a", "", "-a"},
      {"", "ab", "+a +b"},
      {"café", "cafe", "=c =a =f é>e"},
  };
  SymbolSplitter split;
  for (const Case& c : cases)
    EXPECT_EQ(written(align_for_training(split.split(c.word),
                                         split.split(c.correction))),
              c.steps)
        << c.word << " -> " << c.correction;
}

// A rewrite comes from edits with no match between them. In porshan the steps s>t h>i a>o touch,
// so they join to sha>tio, while the insertions in acomodate have matches between them and stay
// single edits.
TEST(TrainingAlignment, RewritesAreRunsOfAdjacentEdits) {
  struct Case {
    const char* word;
    const char* correction;
    std::map<std::pair<std::string, std::string>, double> rewrites;
  };
  const Case cases[] = {
      {"porshan", "portion", {{{"sha", "tio"}, 1}}},
      {"catapiller", "caterpillar", {{{"a", "er"}, 1}}},  // e>a is single
      {"teh", "the", {}},                                 // one transposition
      {"recieve", "receive", {}},                         // one transposition
      {"acomodate", "accommodate", {}},  // single insertions apart
      {"teached", "taught", {}},         // ched>ught: sides too long
      {"deriviated", "derived", {}},     // nothing written for iat
      {"copywrite", "copyrite", {}},     // one deletion
  };
  SymbolSplitter split;
  for (const Case& c : cases) {
    // count_rewrites adds to the map it is given, so each case starts with an empty one.
    std::map<std::pair<std::string, std::string>, double> counts;
    count_rewrites(
        align_for_training(split.split(c.word), split.split(c.correction)),
        &counts);
    // The whole map is compared, so a rewrite too many fails the case just as a missing one does.
    EXPECT_EQ(counts, c.rewrites) << c.word << " -> " << c.correction;
  }
  // Counts add up over pairs.
  std::map<std::pair<std::string, std::string>, double> counts;
  // The first two pairs each give a>er, which makes 2. The third has only the single substitution
  // a>e, so it adds no entry.
  for (const auto& [word, correction] :
       std::vector<std::pair<const char*, const char*>>{
           {"catapiller", "caterpillar"},
           {"pattan", "pattern"},
           {"calandar", "calendar"}})
    count_rewrites(
        align_for_training(split.split(word), split.split(correction)),
        &counts);
  EXPECT_EQ(counts, (std::map<std::pair<std::string, std::string>, double>{
                        {{"a", "er"}, 2}}));
}

// Trained rewrites weigh what a single edit seen as often weighs.
TEST(TrainedRewrites, WeighLikeSingleEditsOfTheSameCount) {
  // The k of benk and bank is not in this alphabet, but it is only matched there; the edit of that
  // pair is e>a.
  const std::vector<std::string> alphabet = alphabet_of_string("abcdehinoprst");
  TrainedWeights t =
      train_edit_weights("porshan\tportion\nporshon\tportion\nbenk\tbank\n",
                         "pairs.tsv", alphabet);
  // In porshan the a is part of the run, giving sha>tio. In porshon the o matches and ends the run
  // early, giving sh>ti. The asserts stop the test before at() would throw on a missing key.
  ASSERT_TRUE(t.rewrite.count({"sha", "tio"}));
  ASSERT_TRUE(t.rewrite.count({"sh", "ti"}));
  EXPECT_EQ(t.rewrite.at({"sha", "tio"}).count, 1);
  EXPECT_EQ(t.rewrite.at({"sh", "ti"}).count, 1);
  // Both sides were seen once, sh>ti in porshon and e>a in benk, so the weights must be exactly
  // equal.
  EXPECT_EQ(t.rewrite.at({"sh", "ti"}).weight, t.substitution.at({"e", "a"}));
  // Both pairs substitute s>t: seen twice, it weighs less.
  EXPECT_LT(t.substitution.at({"s", "t"}), t.substitution.at({"e", "a"}));
}

// Options trained on pairs that give sha>tio twice, sh>ti once and shx>tiy once, so that
// thresholds of 1 and 2 select different sets. With edits at 1, a correction may use a single edit
// or a single rewrite, not both.
ErrorModelOptions rewrite_options(double min_count) {
  ErrorModelOptions o;
  o.alphabet = alphabet_of_string("abcdehinoprst");
  o.edits = 1;
  o.trained = true;
  o.trained_weights = train_edit_weights(
      "porshan\tportion\ndorshan\tdortion\nporshon\tportion\n"
      // x and y are outside the alphabet: no rewrite holds them.
      "ashx\tatiy\n",
      "pairs.tsv", o.alphabet);
  // The threshold is no argument of the training: the trained table holds all three rewrites
  // whatever it is, and it takes effect when settings are written or a model is built.
  o.rewrite_min_count = min_count;
  return o;
}

// The rewrites a settings file lists, read back.
std::set<std::pair<std::string, std::string>> saved_rewrites(
    const ErrorModelOptions& o) {
  // Only the alphabet is copied, so the rewrites found below can have come from nowhere but the
  // settings text.
  ErrorModelOptions reread;
  reread.alphabet = o.alphabet;
  apply_settings_file(settings_file_text(o), "saved.conf", &reread);
  std::set<std::pair<std::string, std::string>> sides;
  for (const auto& [k, r] : reread.trained_weights.rewrite) {
    EXPECT_EQ(r.count, 0) << "read back as listed";
    // Exact equality requires the text to carry enough digits to restore the weight. at() throws
    // if the file lists a rewrite that training did not produce.
    EXPECT_EQ(r.weight, o.trained_weights.rewrite.at(k).weight);
    sides.insert(k);
  }
  return sides;
}

// Uses one set of training pairs at three thresholds. Zero switches trained rewrites off; it does
// not mean that every count is enough.
TEST(TrainedRewrites, TheModelHoldsThoseSeenOftenEnough) {
  const ErrorModelOptions none = rewrite_options(0);
  const ErrorModelOptions twice = rewrite_options(2);
  const ErrorModelOptions all = rewrite_options(1);
  const TrainedWeights& t = all.trained_weights;
  // These counts are what the expectations below rest on, so the test stops here if the training
  // data no longer gives them.
  ASSERT_EQ(t.rewrite.at({"sha", "tio"}).count, 2);
  ASSERT_EQ(t.rewrite.at({"sh", "ti"}).count, 1);
  ASSERT_EQ(t.rewrite.at({"shx", "tiy"}).count, 1);
  using Sides = std::set<std::pair<std::string, std::string>>;
  EXPECT_EQ(saved_rewrites(none), Sides{});
  EXPECT_EQ(saved_rewrites(twice), (Sides{{"sha", "tio"}}));
  // shx>tiy also reaches the threshold of 1, but is left out because x and y are not in the
  // alphabet.
  EXPECT_EQ(saved_rewrites(all), (Sides{{"sh", "ti"}, {"sha", "tio"}}));

  // Read back, the listed rewrites make the same model, whatever the count.
  ErrorModelOptions reread;
  reread.alphabet = all.alphabet;
  apply_settings_file(settings_file_text(all), "saved.conf", &reread);
  EXPECT_EQ(reread.rewrite_min_count, 1);
  const std::string model = write_optimized_lookup(build_error_model(all));
  EXPECT_EQ(write_optimized_lookup(build_error_model(reread)), model);
  // A threshold of 0 drops rewrites that carry a training count, but those read from a file have
  // count 0 and were listed on purpose, so they must stay.
  reread.rewrite_min_count = 0;
  EXPECT_EQ(write_optimized_lookup(build_error_model(reread)), model);
  // Without these two checks, the equalities above would also hold if rewrites never reached the
  // model at all.
  EXPECT_NE(write_optimized_lookup(build_error_model(twice)), model);
  EXPECT_NE(write_optimized_lookup(build_error_model(none)),
            write_optimized_lookup(build_error_model(twice)));
}

// The lexicon holds the single word portion, so whether it is found depends on the error model
// alone. From porshan it is three substitutions away, out of reach for one edit unless sha>tio
// counts as one.
TEST(TrainedRewrites, ARewriteIsOneEditAtItsWeight) {
  LexiconOptions lo;
  testing_util::Loaded lexicon(write_optimized_lookup(
      build_lexicon(parse_word_list("portion\n", "w", lo), lo, nullptr)));
  struct Case {
    double min_count;
    const char* word;
    const char* rewrite_from;  // the rewrite that finds it; "" none
    bool found;
  };
  // sh>ti was seen once, so porshon is corrected at a threshold of 1 but not of 2, while sha>tio,
  // seen twice, passes both.
  const Case cases[] = {
      {0, "porshan", "", false},
      {0, "porshon", "", false},
      {2, "porshan", "sha", true},
      {2, "porshon", "", false},
      {1, "porshon", "sh", true},
      {1, "porshen", "", false},  // sh>ti and e>o: two edits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " at min count " +
                 std::to_string(c.min_count));
    ErrorModelOptions o = rewrite_options(c.min_count);
    testing_util::Loaded model(write_optimized_lookup(build_error_model(o)));
    velk_ol::Speller speller(&model.transducer(), &lexicon.transducer());
    // The range runs one past the last letter, so that the buffer ends with the terminating NUL.
    std::vector<char> w(c.word, c.word + std::string(c.word).size() + 1);
    auto queue = speller.correct(w.data());
    // The value stays -1 when portion is not among the corrections, which is what the cases
    // without a result expect.
    float weight = -1;
    for (; !queue.empty(); queue.pop())
      if (queue.top().first == "portion") weight = queue.top().second;
    if (!c.found) {
      EXPECT_EQ(weight, -1);
      continue;
    }
    const std::string from = c.rewrite_from;
    const std::string to = from == "sh" ? "ti" : "tio";
    // The total is the weight of the rewrite alone, so the lexicon must add nothing for its word.
    // The speller reports floats, hence the cast.
    EXPECT_FLOAT_EQ(weight,
                    float(o.trained_weights.rewrite.at({from, to}).weight));
  }
}

// Compares the estimate with what the writer really counts, state for state and arc for arc. The
// options combine two edits, a doubling, a trained rewrite (sha>tio) and a listed one (ph>f), so
// that an error in how their states add up shows, both without and with a first-letter weight.
TEST(TrainedRewrites, SizeEstimateCountsTheirStates) {
  for (double first_letter : {0.0, 4.0}) {
    ErrorModelOptions o = rewrite_options(2);
    o.edits = 2;
    o.weights.first_letter = first_letter;
    o.weights.doubling = 2;
    o.doubling_edits = 1;
    o.rewrites.push_back(Rewrite{{"p", "h"}, {"f"}, 3.0});
    WriteStats st;
    write_optimized_lookup(build_error_model(o), {}, &st);
    const ErrorModelSize size = estimate_error_model_size(o);
    EXPECT_EQ(size.states, st.states) << first_letter;
    EXPECT_EQ(size.arcs, st.arcs) << first_letter;
  }
}

// Covers a rewrite with only one side, one with three fields, one with a negative weight, and a
// negative threshold.
TEST(TrainedRewrites, RefusedLines) {
  for (const char* text :
       {"unseen = 9\nrewrite ab = 1\n", "unseen = 9\nrewrite a b c = 1\n",
        "unseen = 9\nrewrite a b = -1\n", "rewrite-min-count = -1\n"}) {
    ErrorModelOptions o;
    EXPECT_THROW(apply_settings_file(text, "weights.conf", &o), BuildError)
        << text;
  }
}

}  // namespace
}  // namespace velk_build
