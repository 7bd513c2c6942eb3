// Tests of the quality benchmark's scoring: the misspellings reader, ranks,
// the tally of accuracy by rank, and percentiles; and of its flag counting:
// the edited-text reader, list-mode input and output, and the tally of
// detection and false alarms.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../bench/quality/flagging.h"
#include "../bench/quality/scoring.h"

namespace velk_bench {
namespace {

using Words = std::vector<std::string>;

// The comment and blank lines yield no pair, so five lines give three. The space before "during"
// and the carriage return after it are trimmed, while the space inside "a lot" belongs to the
// correction and must survive.
TEST(ReadMisspellings, ReadsPairsWithOneOrMoreCorrections) {
  std::istringstream in(
      "# comment\n"
      "teh\tthe\n"
      "\n"
      "buring\tburying,burning, during\r\n"
      "alot\ta lot\n");
  // The name serves only to label error messages; the text itself comes from the stream.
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
      // Reached only when the reader throws nothing; without it, accepted bad input would pass the
      // test silently.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), message) << text;
    }
  }
}

// Ranks count from 1 along the suggestions, and 0 means no correction was found. Any correction
// will do, whatever its place in the pair: "burning" is listed second there, yet as the first
// suggestion it gives rank 1.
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

// The order of the remaining suggestions must hold, since ranks are positions in this list.
TEST(ComparableSuggestions, DropsTheQueryAndRepeatsAndKeepsTen) {
  EXPECT_EQ(comparable_suggestions("form", {"form", "from", "farm", "from"}),
            Words({"from", "farm"}));
  Words many;
  // Makes w0 to w14; keeping the first ten leaves w9 last.
  for (int i = 0; i < 15; ++i) many.push_back("w" + std::to_string(i));
  Words kept = comparable_suggestions("x", many);
  ASSERT_EQ(kept.size(), kMaxRank);
  EXPECT_EQ(kept.back(), "w9");
}

// Words without a hit stay in the denominator: ranks 1 and 3 lie within 5, so accuracy there is 2
// of 5 words, or 0.4. A depth beyond the largest rank gives the full count of hits, and an empty
// tally gives 0 instead of dividing by zero.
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

// The result is an element of the input, never an interpolation: for 1 to 4, the 50th percentile
// is the 2nd smallest value, 2, not 2.5. For five values, 50 gives position 2.5, rounded up to the
// 3rd. Percentile 0 takes the smallest value, and no values give 0. The inputs are unsorted on
// purpose.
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

// The carriage return follows the kind, so it has to go before the kind is compared with "proper".
TEST(ReadEditedText, ReadsWordsCountsAndKinds) {
  std::istringstream in(
      "# word\tcount\tkind\n"
      "the\t32266\tcommon\n"
      "\n"
      "Shayne\t27\tproper\r\n"
      "else's\t4\tcommon\n");
  std::vector<EditedWord> words = read_edited_text(in, "edited.tsv");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].word, "the");
  EXPECT_EQ(words[0].count, 32266u);
  EXPECT_FALSE(words[0].proper);
  EXPECT_EQ(words[1].word, "Shayne");
  EXPECT_TRUE(words[1].proper);
  EXPECT_EQ(words[2].word, "else's");
}

// The "-1" case matters because standard unsigned parsing accepts a minus sign and wraps to a huge
// count.
TEST(ReadEditedText, RefusesMalformedLinesWithTheirNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"the\t12\n", "edited.tsv:1: expected word<TAB>count<TAB>kind"},
      {"a\t1\tcommon\n\t3\tcommon\n", "edited.tsv:2: empty word"},
      {"the\tmany\tcommon\n", "edited.tsv:1: count is not a number"},
      {"the\t-1\tcommon\n", "edited.tsv:1: count is not a number"},
      {"the\t\tcommon\n", "edited.tsv:1: count is not a number"},
      {"the\t3\tnoun\n", "edited.tsv:1: kind is neither common nor proper"},
  };
  for (const auto& [text, message] : cases) {
    std::istringstream in(text);
    try {
      read_edited_text(in, "edited.tsv");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), message) << text;
    }
  }
}

// The last entry gets a sentinel too, so the number of sentinels in the output can be checked
// against the number of entries. Hyphenated entries go in whole.
TEST(ListMode, InputFollowsEveryEntryWithTheSentinel) {
  const std::string s = kListSentinel;
  EXPECT_EQ(list_mode_input({"teh", "good-bye"}),
            "teh\n" + s + "\ngood-bye\n" + s + "\n");
  EXPECT_EQ(list_mode_input({}), "");
}

// Entries are told apart only by the sentinels: whatever is printed between two of them belongs to
// one entry, and nothing between them means it was not flagged.
TEST(ListMode, AnEntryIsFlaggedWhenAnyOfItsPartsIsPrinted) {
  const std::string s = kListSentinel;
  // Entries: "teh" (flagged), "hello" (not), "foo-barr" (one part
  // flagged), "Coca Cola" (both parts).
  const std::string words =
      "teh\n" + s + "\n" + s + "\nbarr\n" + s + "\nCoca\nCola\n" + s + "\n";
  EXPECT_EQ(flagged_entries(words, 4, ListOutput::kWordLines),
            std::vector<bool>({true, false, true, true}));
  // The sentinel is itself reported as a wrong word, here with and without the "No suggestions"
  // ending, and both forms must end an entry.
  const std::string nuspell =
      "* OK\n& Wrong: teh. How about: the, ten\n\n# Wrong: " + s +
      ". No suggestions.\n\n* OK\n\n# Wrong: " + s + ".\n";
  EXPECT_EQ(flagged_entries(nuspell, 2, ListOutput::kNuspellLines),
            std::vector<bool>({true, false}));
}

// A missing or extra sentinel would shift later flags onto the wrong entries, so a mismatch throws
// instead of giving a partial result.
TEST(ListMode, OutputThatDoesNotEndEveryEntryIsRefused) {
  const std::string s = kListSentinel;
  const std::pair<std::string, size_t> cases[] = {
      {"teh\n" + s + "\n", 2},        // stopped early
      {"teh\n" + s + "\nbarr\n", 1},  // a word after the last entry
      {s + "\n" + s + "\n", 1},       // more entry ends than entries
  };
  for (const auto& [output, entries] : cases) {
    EXPECT_THROW(flagged_entries(output, entries, ListOutput::kWordLines),
                 std::runtime_error)
        << output;
  }
}

// An empty result means the line flags no word. The word stops before the full stop, but an
// apostrophe inside it is kept.
TEST(ListMode, NuspellLinesGiveTheirWord) {
  const std::pair<const char*, const char*> cases[] = {
      {"& Wrong: teh. How about: the", "teh"},
      {"# Wrong: xqzt. No suggestions.", "xqzt"},
      {"# Wrong: else's.", "else's"},
      {"* OK", ""},
      {"INFO: Pointed dictionary en_US.aff", ""},
      {"", ""},
  };
  for (const auto& [line, word] : cases)
    EXPECT_EQ(flagged_word(line, ListOutput::kNuspellLines), word) << line;
  EXPECT_EQ(flagged_word("teh\r", ListOutput::kWordLines), "teh");
}

// Leading, trailing and doubled separators produce no empty parts.
TEST(EntryParts, SplitsAtHyphensAndSpaces) {
  EXPECT_EQ(entry_parts("good-bye"), Words({"good", "bye"}));
  EXPECT_EQ(entry_parts("Coca Cola"), Words({"Coca", "Cola"}));
  EXPECT_EQ(entry_parts("else's"), Words({"else's"}));
  EXPECT_EQ(entry_parts("-x--y "), Words({"x", "y"}));
}

// Misspellings count once each, giving 3 of 4, but edited words weigh by their count: "cafe" is
// one of two common words yet 10 of 100 tokens, so the rate is 0.1. Proper names are tallied
// apart, 3 of 4 tokens.
TEST(FlagTally, CountsDetectionAndFalseAlarmsByTokens) {
  FlagTally tally;
  tally.add_misspelling(true);
  tally.add_misspelling(true);
  tally.add_misspelling(false);
  tally.add_misspelling(true);
  tally.add_edited({"the", 90, false}, false);
  tally.add_edited({"cafe", 10, false}, true);
  tally.add_edited({"Shayne", 3, true}, true);
  tally.add_edited({"Paris", 1, true}, false);
  EXPECT_EQ(tally.detected(), 3u);
  EXPECT_DOUBLE_EQ(tally.detection(), 0.75);
  EXPECT_EQ(tally.common_tokens(), 100u);
  EXPECT_EQ(tally.common_flagged(), 10u);
  EXPECT_DOUBLE_EQ(tally.common_false_alarms(), 0.1);
  EXPECT_DOUBLE_EQ(tally.proper_false_alarms(), 0.75);
  // With nothing added the rates are 0, not the NaN of a division by zero.
  EXPECT_DOUBLE_EQ(FlagTally().detection(), 0.0);
  EXPECT_DOUBLE_EQ(FlagTally().common_false_alarms(), 0.0);
}

}  // namespace
}  // namespace velk_bench
