// Tests of the default English speller as the build makes it, and of the
// script that weights its words by corpus counts.
#include <gtest/gtest.h>

#include <cmath>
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
const char kWeightScript[] = VELK_SOURCE_DIR "/data/en-US/word-weights.js";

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

// The weighting script on a corpus and a word list of its own.
class WordWeightScript : public testing::Test {
 protected:
  // Runs the script; returns its exit status and fills `weights`.
  int run(const std::string& extra) {
    std::string command = "node '" + std::string(kWeightScript) +
                          "' --words '" + words_.path() + "' --counts '" +
                          counts_.path() + "' --output '" + output_.path() +
                          "' " + extra + " 2>/dev/null";
    int status = std::system(command.c_str());
    weights.clear();
    std::ifstream in(output_.path());
    std::string word;
    double weight;
    while (std::getline(in, word, '\t') && in >> weight) {
      weights[word] = weight;
      in.ignore(1, '\n');
    }
    return status;
  }
  void SetUp() override {
    // Total count 1000.
    counts_.write(
        R"([{"word": "the", "count": 600}, {"word": "Paris", "count": 300},)"
        R"( {"word": "cat", "count": 100}])");
    words_.write("the\ncat\ncat's\nparis\nParis\nCAT\nzebra\nthe\n");
  }
  velk_test::TempFile counts_{"index.json"};
  velk_test::TempFile words_{"words.txt"};
  velk_test::TempFile output_{"weights.tsv"};
  std::map<std::string, double> weights;
};

TEST_F(WordWeightScript, WeighsEachListedWordOnceByItsCount) {
  ASSERT_EQ(run("--case-factor 0.1 --possessive-factor 0.05 "
                "--missing-count 0.5 --scale 1"),
            0);
  const std::pair<const char*, double> cases[] = {
      {"the", 600},           // its own count
      {"cat", 100},           //
      {"Paris", 300},         //
      {"paris", 300 * 0.1},   // only another case form is counted
      {"CAT", 100 * 0.1},     //
      {"cat's", 100 * 0.05},  // a possessive of a counted word
      {"zebra", 0.5},         // never counted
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

}  // namespace
