// Tests of the quality benchmark's scoring: the misspellings reader, ranks,
// the tally of accuracy by rank, and percentiles.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../bench/quality/scoring.h"

namespace velk_bench {
namespace {

using Words = std::vector<std::string>;

TEST(ReadMisspellings, ReadsPairsWithOneOrMoreCorrections) {
  std::istringstream in(
      "# comment\n"
      "teh\tthe\n"
      "\n"
      "buring\tburying,burning, during\r\n"
      "alot\ta lot\n");
  std::vector<Misspelling> pairs = read_misspellings(in, "dev.tsv");
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].word, "teh");
  EXPECT_EQ(pairs[0].corrections, Words({"the"}));
  EXPECT_EQ(pairs[1].word, "buring");
  EXPECT_EQ(pairs[1].corrections, Words({"burying", "burning", "during"}));
  EXPECT_EQ(pairs[2].corrections, Words({"a lot"}));
}

TEST(ReadMisspellings, RefusesMalformedLinesWithTheirNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"teh the\n", "dev.tsv:1: no tab between misspelling and correction"},
      {"ok\tfine\n\tthe\n", "dev.tsv:2: empty misspelling"},
      {"teh\t\n", "dev.tsv:1: empty correction"},
      {"teh\tthe,,then\n", "dev.tsv:1: empty correction"},
      {"teh\tthe,\n", "dev.tsv:1: empty correction"},
  };
  for (const auto& [text, message] : cases) {
    std::istringstream in(text);
    try {
      read_misspellings(in, "dev.tsv");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), message) << text;
    }
  }
}

TEST(CorrectionRank, IsThePositionOfTheFirstListedCorrection) {
  const Misspelling pair{"buring", {"burying", "burning"}};
  struct Case {
    Words suggestions;
    size_t rank;
  };
  const Case cases[] = {
      {{}, 0},
      {{"boring", "during"}, 0},
      {{"burning", "burying"}, 1},
      {{"boring", "during", "burying"}, 3},
      {{"Burning"}, 0},  // case counts
  };
  for (const Case& c : cases)
    EXPECT_EQ(correction_rank(pair, c.suggestions), c.rank)
        << testing::PrintToString(c.suggestions);
}

TEST(ComparableSuggestions, DropsTheQueryAndRepeatsAndKeepsTen) {
  EXPECT_EQ(comparable_suggestions("form", {"form", "from", "farm", "from"}),
            Words({"from", "farm"}));
  Words many;
  for (int i = 0; i < 15; ++i) many.push_back("w" + std::to_string(i));
  Words kept = comparable_suggestions("x", many);
  ASSERT_EQ(kept.size(), kMaxRank);
  EXPECT_EQ(kept.back(), "w9");
}

TEST(RankTally, CountsCorrectionsWithinEachDepth) {
  RankTally tally;
  tally.add(1, false);
  tally.add(3, false);
  tally.add(10, false);
  tally.add(0, false);  // not found
  tally.add(0, true);   // nothing suggested
  EXPECT_EQ(tally.words(), 5u);
  EXPECT_EQ(tally.empty(), 1u);
  EXPECT_EQ(tally.within(1), 1u);
  EXPECT_EQ(tally.within(2), 1u);
  EXPECT_EQ(tally.within(5), 2u);
  EXPECT_EQ(tally.within(10), 3u);
  EXPECT_EQ(tally.within(50), 3u);
  EXPECT_DOUBLE_EQ(tally.accuracy(5), 0.4);
  EXPECT_DOUBLE_EQ(RankTally().accuracy(1), 0.0);
}

TEST(Percentile, NearestRank) {
  const std::vector<double> odd = {5, 1, 4, 2, 3};
  const std::vector<double> even = {4, 1, 3, 2};
  struct Case {
    const std::vector<double>* values;
    double p;
    double expected;
  };
  const std::vector<double> none;
  const Case cases[] = {
      {&odd, 50, 3},  {&odd, 99, 5},  {&odd, 0, 1},   {&odd, 100, 5},
      {&even, 50, 2}, {&even, 75, 3}, {&none, 50, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(percentile(*c.values, c.p), c.expected) << c.p;
}

}  // namespace
}  // namespace velk_bench
