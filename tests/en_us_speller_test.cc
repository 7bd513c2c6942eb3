// Tests of the default English speller as the build makes it, and of the
// script that weights its words by corpus counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "velk_ol/zvelk-treller.h"

namespace {

const char kArchive[] = VELK_BINARY_DIR "/data/en-US.zvelk";
const char kWeightScript[] = VELK_SOURCE_DIR "/data/english/word-weights.js";

bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

class EnUsSpeller : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!file_exists(kArchive)) return;
    speller_ = new velk_ol::ZVelkTreller;
    speller_->read_zvelk(kArchive);
    speller_->set_queue_limit(10);
  }
  static void TearDownTestSuite() {
    delete speller_;
    speller_ = nullptr;
  }
  void SetUp() override {
    if (speller_ == nullptr)
      GTEST_SKIP() << kArchive << " is built only with the tools";
  }
  static std::vector<std::pair<std::string, float>> suggestions(
      const std::string& word) {
    velk_ol::WeightedStringQueue queue = speller_->suggest(word);
    std::vector<std::pair<std::string, float>> out;
    for (; !queue.empty(); queue.pop()) out.push_back(queue.top());
    return out;
  }
  static velk_ol::ZVelkTreller* speller_;
};

velk_ol::ZVelkTreller* EnUsSpeller::speller_ = nullptr;

TEST_F(EnUsSpeller, AcceptsListedWordsAndRejectsMisspellings) {
  struct Case {
    const char* word;
    bool correct;
  };
  const Case cases[] = {
      {"the", true},        {"necessary", true}, {"Americans", true},
      {"don't", true},      {"receive", true},   {"teh", false},
      {"recieve", false},   {"necesary", false}, {"xqzvb", false},
      {"americans", false},  // proper nouns keep their capital
  };
  for (const Case& c : cases)
    EXPECT_EQ(speller_->spell(c.word), c.correct) << c.word;
}

TEST_F(EnUsSpeller, RanksTheIntendedWordFirst) {
  // Swapped letters, a wrong vowel, a missing doubled letter, a missing
  // letter, an extra doubled letter; and the frequent word must beat rarer
  // ones at the same distance ("teh": the, not Tet or ten).
  const std::pair<const char*, const char*> cases[] = {
      {"teh", "the"},
      {"definately", "definitely"},
      {"accomodate", "accommodate"},
      {"recieve", "receive"},
      {"beleive", "believe"},
      {"tommorrow", "tomorrow"},
      {"goverment", "government"},
  };
  for (const auto& [word, intended] : cases) {
    auto got = suggestions(word);
    ASSERT_FALSE(got.empty()) << word;
    EXPECT_EQ(got.front().first, intended) << word;
  }
}

TEST_F(EnUsSpeller, SuggestionsComeLightestFirstWithinTheQueueLimit) {
  auto got = suggestions("speling");
  ASSERT_GE(got.size(), 2u);
  EXPECT_LE(got.size(), 10u);
  for (size_t i = 1; i < got.size(); ++i)
    EXPECT_LE(got[i - 1].second, got[i].second) << got[i].first;
}

TEST_F(EnUsSpeller, DescribesItselfAsAmericanEnglish) {
  EXPECT_NE(speller_->metadata_dump().find("en-US"), std::string::npos);
}

// Runs the weighting script with `args` (shell words); returns its exit
// status and fills `weights` from `output`.
int run_weight_script(const std::string& args, const std::string& output,
                      std::map<std::string, double>* weights) {
  const std::string command = "node '" + std::string(kWeightScript) + "' " +
                              args + " --output '" + output + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  weights->clear();
  std::ifstream in(output);
  std::string word;
  double weight;
  while (std::getline(in, word, '\t') && in >> weight) {
    (*weights)[word] = weight;
    in.ignore(1, '\n');
  }
  return status;
}

// The weighting script on a corpus and a word list of its own.
class WordWeightScript : public testing::Test {
 protected:
  // Runs the script; returns its exit status and fills `weights`.
  int run(const std::string& extra) {
    return run_weight_script("--words '" + words_.path() + "' --counts '" +
                                 counts_.path() + "' " + extra,
                             output_.path(), &weights);
  }
  void SetUp() override {
    // Total count 1000.
    counts_.write(
        R"([{"word": "the", "count": 600}, {"word": "Paris", "count": 300},)"
        R"( {"word": "cat", "count": 100}])");
    words_.write("the\ncat\ncat's\nparis\nParis\nCAT\nzebra\nthe\nthe'cat\n");
  }
  velk_test::TempFile counts_{"index.json"};
  velk_test::TempFile words_{"words.txt"};
  velk_test::TempFile output_{"weights.tsv"};
  std::map<std::string, double> weights;
};

TEST_F(WordWeightScript, WeighsEachListedWordOnceByItsCount) {
  ASSERT_EQ(run("--case-factor 0.1 --possessive-factor 0.05 "
                "--contraction-factor 0.5 --missing-count 0.5 --scale 1"),
            0);
  const std::pair<const char*, double> cases[] = {
      {"the", 600},            // its own count
      {"cat", 100},            //
      {"Paris", 300},          //
      {"paris", 300 * 0.1},    // only another case form is counted
      {"CAT", 100 * 0.1},      //
      {"cat's", 100 * 0.05},   // a possessive of a counted word
      {"the'cat", 100 * 0.5},  // counted in pieces: the rarer one
      {"zebra", 0.5},          // never counted
  };
  EXPECT_EQ(weights.size(), std::size(cases));  // "the" only once
  for (const auto& [word, count] : cases) {
    ASSERT_TRUE(weights.count(word)) << word;
    EXPECT_NEAR(weights[word], -std::log(count / 1000.0), 1e-3) << word;
  }
}

TEST_F(WordWeightScript, ScalesWeightsAndReadsSettingsFiles) {
  velk_test::TempFile settings{"weights.conf"};
  settings.write("# halve\nscale = 0.5\nmissing-count=2 # pseudo-count\n");
  ASSERT_EQ(run("--settings '" + settings.path() + "'"), 0);
  EXPECT_NEAR(weights["the"], 0.5 * -std::log(0.6), 1e-3);
  EXPECT_NEAR(weights["zebra"], 0.5 * -std::log(2 / 1000.0), 1e-3);
  // A later option overrides the file.
  ASSERT_EQ(run("--settings '" + settings.path() + "' --scale 2"), 0);
  EXPECT_NEAR(weights["the"], 2 * -std::log(0.6), 1e-3);
}

TEST_F(WordWeightScript, RefusesBadSettings) {
  velk_test::TempFile settings{"weights.conf"};
  settings.write("scale 2\n");
  for (std::string extra :
       {std::string("--colour 2"), std::string("--scale -1"),
        std::string("--scale lots"), "--settings '" + settings.path() + "'"}) {
    EXPECT_NE(run(extra), 0) << extra;
  }
}

// The rules that choose the words, on SCOWL lists of their own: total count
// 1000; "receive", "church", "there" and "theme" counted.
class WordRuleScript : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velk-scowl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scowl_ = pattern;
    write_list("english-words.50", "receive\nchurch\nthere\nproblem\n");
    write_list("english-words.60", "nicety\n");
    write_list("english-words.80",
               "recieve\nchurh\nskywave\nteh\nvell\ntheme\n");
    write_list("english-words.20", "caf\xC3\xA9\n");
    write_list("variant_2-words.35", "altho\ntheatre\n");
    write_list("british-words.20", "theatre\n");
    counts_.write(
        R"([{"word": "receive", "count": 400}, {"word": "church", "count": 300},)"
        R"( {"word": "there", "count": 200}, {"word": "theme", "count": 100}])");
    words_.write(
        "receive\nchurch\nthere\nproblem\nnicety\nrecieve\nchurh\nskywave\n"
        "teh\nvell\ntheme\ncaf\xC3\xA9\naltho\ntheatre\nunlisted\n");
  }
  void TearDown() override {
    for (const std::string& name : files_)
      std::remove((scowl_ + "/" + name).c_str());
    rmdir(scowl_.c_str());
  }
  void write_list(const std::string& name, const std::string& text) {
    std::ofstream(scowl_ + "/" + name) << text;
    files_.push_back(name);
  }
  // Runs the script with the rules; returns its exit status and fills
  // `weights`.
  int run(const std::string& extra) {
    return run_weight_script("--words '" + words_.path() + "' --counts '" +
                                 counts_.path() + "' --scowl '" + scowl_ +
                                 "' " + extra,
                             output_.path(), &weights);
  }
  std::string scowl_;
  std::vector<std::string> files_;
  velk_test::TempFile counts_{"index.json"};
  velk_test::TempFile words_{"words.txt"};
  velk_test::TempFile output_{"weights.tsv"};
  std::map<std::string, double> weights;
};

TEST_F(WordRuleScript, ChoosesWordsByTierVariantAndShadow) {
  ASSERT_EQ(run("--missing-count 0.5 --missing-count-60 0.25 "
                "--missing-count-80 0.05 --shadow-margin-80 0 "
                "--variant-dialects british --fold-accents 1 "
                "--folded-extra 1"),
            0);
  struct Case {
    const char* word;
    double count;  // 0: left out
  };
  const Case cases[] = {
      {"receive", 400},   // counted
      {"problem", 0.5},   // tier 50: the plain pseudo-count
      {"nicety", 0.25},   // tier 60
      {"skywave", 0.05},  // tier 80, no word one edit away
      {"recieve", 0},     // shadowed by "receive" (a transposition)
      {"churh", 0},       // shadowed by "church" (an insertion)
      {"teh", 0.05},      // too short for the shadow rule
      {"vell", 0.05},     // one edit from no listed word
      {"theme", 100},     // tier 80; "there" is likelier, not by enough
      {"altho", 0},       // only a variant
      {"theatre", 0.5},   // a variant here, the standard in British
      {"unlisted", 0.5},  // not in SCOWL: kept, untiered
      {"caf\xC3\xA9", 0.5},
  };
  for (const Case& c : cases) {
    if (c.count == 0) {
      EXPECT_EQ(weights.count(c.word), 0u) << c.word;
      continue;
    }
    ASSERT_TRUE(weights.count(c.word)) << c.word;
    EXPECT_NEAR(weights[c.word], -std::log(c.count / 1000.0), 1e-3) << c.word;
  }
  // The accent-free form weighs one more than the accented one.
  ASSERT_TRUE(weights.count("cafe"));
  EXPECT_NEAR(weights["cafe"], -std::log(0.5 / 1000.0) + 1, 1e-3);
}

TEST_F(WordRuleScript, MarginsAndDialectsChangeTheChoice) {
  // A margin that the shadowing word cannot beat keeps "recieve"; without
  // dialects "theatre" is only a variant.
  ASSERT_EQ(run("--shadow-margin-80 20 --variant-dialects ''"), 0);
  EXPECT_EQ(weights.count("recieve"), 1u);
  EXPECT_EQ(weights.count("theatre"), 0u);
  EXPECT_EQ(weights.count("cafe"), 0u);  // accents are not folded by default
  // A negative margin leaves out even words that are more likely than their
  // neighbour; below the smallest sized margin no word is shadowed.
  ASSERT_EQ(run("--shadow-margin-80 -30"), 0);
  EXPECT_EQ(weights.count("skywave"), 1u);
  EXPECT_EQ(weights.count("theme"), 0u);
  EXPECT_EQ(weights.count("nicety"), 1u);
}

TEST_F(WordRuleScript, RefusesBadRuleSettings) {
  for (std::string extra :
       {std::string("--missing-count-70 -1"),
        std::string("--shadow-margin-x 1"),
        std::string("--shadow-margin-80 far"), std::string("--scowl-size 3")}) {
    EXPECT_NE(run(extra), 0) << extra;
  }
}

}  // namespace
