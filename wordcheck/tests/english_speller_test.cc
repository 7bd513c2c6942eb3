// Tests of the English spellers as the build makes them, through the stack
// of layers every front end uses: what a user meets first.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "user-checker.h"
#include "zvelk-checker.h"

namespace velk_speller {
namespace {

using Words = std::vector<std::string>;

class EnglishSpeller : public testing::Test {
 protected:
  // Loads `name`.zvelk from the build tree; false when the data targets
  // were not built.
  bool Load(const std::string& name) {
    const std::string path =
        std::string(VELK_TEST_DATA_DIR) + "/" + name + ".zvelk";
    if (!std::ifstream(path).good()) return false;
    std::string error;
    speller_ = ZVelkChecker::Load(path, &error);
    if (!speller_) {
      ADD_FAILURE() << path << ": " << error;
      return false;
    }
    speller_->SetLimits(SearchLimits());
    user_ = std::make_unique<UserChecker>(speller_.get(), speller_->Locale(),
                                          kDefaultQueueLimit);
    return true;
  }
  Words Suggest(const std::string& word) {
    Words words;
    for (const Suggestion& s : user_->Suggest(word)) words.push_back(s.word);
    return words;
  }
  std::unique_ptr<ZVelkChecker> speller_;
  std::unique_ptr<UserChecker> user_;
};

// "café" with a combining acute accent.
const char kCafeNfd[] = "cafe\xCC\x81";

TEST_F(EnglishSpeller,
       AmericanAcceptsWhatUsersWriteAndFlagsListedMisspellings) {
  if (!Load("en-US")) GTEST_SKIP() << "en-US.zvelk is not built";
  struct Case {
    const char* word;
    bool correct;
  };
  const Case cases[] = {
      // Misspellings that the huge word list carries as words.
      {"recuring", false},
      {"survivers", false},
      {"afficionados", false},
      {"substraction", false},
      {"carrect", false},
      {"coerect", false},
      {"mispled", false},
      {"museful", false},
      {"dependance", false},
      // Words of edited text.
      {"cafe", true},
      {"cliche", true},
      {"theatre", true},
      {"the", true},
      // Case as hunspell users expect it.
      {"IPHONE", true},
      {"MCDONALD", true},
      {"McDonald", true},
      {"iPhone", true},
      {"Iphone", false},
      {"hELLO", false},
      // Form: NFD input, compounds part by part.
      {kCafeNfd, true},
      {"well-read", true},
      {"kitchen-sink", true},
      {"kitchen-snik", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(user_->Spell(c.word), c.correct) << c.word;
}

TEST_F(EnglishSpeller, AmericanSuggestionsHoldNoJunk) {
  if (!Load("en-US")) GTEST_SKIP() << "en-US.zvelk is not built";
  struct Case {
    const char* word;
    Words absent;   // none of these may appear
    Words present;  // all of these must
    const char* first = nullptr;
  };
  const Case cases[] = {
      {"teh", {"t", "T", "teh"}, {"the"}, "the"},
      {"Teh", {"T", "t", "Teh"}, {"The"}, "The"},
      {"corect", {"coerect", "carrect", "corect"}, {"correct"}, "correct"},
      {"mispelled", {"mispled", "mispelled"}, {"misspelled"}, "misspelled"},
      {"IPHOONE", {"IPHOONE"}, {"IPHONE"}},
      {"MCDONNALD", {"MCDONNALD"}, {"MCDONALD"}},
      {"hELLO", {"hELLO"}, {"hello"}, "hello"},
      {"alot", {"alot", "a", "at"}, {"a lot"}},
      {"eventhough", {"eventhough"}, {"even though"}, "even though"},
      {"kitchen-snik", {}, {"kitchen-sink"}, "kitchen-sink"},
      {"recieve", {"recieve"}, {"receive"}, "receive"},
  };
  for (const Case& c : cases) {
    const Words got = Suggest(c.word);
    for (const std::string& w : c.absent)
      EXPECT_EQ(std::count(got.begin(), got.end(), w), 0)
          << c.word << " -> " << w << " in " << testing::PrintToString(got);
    for (const std::string& w : c.present)
      EXPECT_EQ(std::count(got.begin(), got.end(), w), 1)
          << c.word << " -> " << w << " missing from "
          << testing::PrintToString(got);
    if (c.first != nullptr) {
      ASSERT_FALSE(got.empty()) << c.word;
      EXPECT_EQ(got.front(), c.first) << c.word;
    }
    // No letter alone, whatever the word.
    for (const std::string& w : got) EXPECT_GT(w.size(), 1u) << c.word;
  }
}

TEST_F(EnglishSpeller, CommonWordsComeBeforeRareOnesOfTheSameEdit) {
  if (!Load("en-US")) GTEST_SKIP() << "en-US.zvelk is not built";
  // Each pair is reached from the word by edits of the same weight (one
  // substitution of the same letter, "w" -> "e" or "q" -> "l" / "q" ->
  // "n", neither of them seen in training); the commoner word of the pair
  // must rank first.
  struct Case {
    const char* word;
    const char* common;
    const char* rare;
  };
  const Case cases[] = {
      {"thw", "the", "threw"},
      {"beqt", "belt", "bent"},
  };
  for (const Case& c : cases) {
    const Words got = Suggest(c.word);
    const auto common = std::find(got.begin(), got.end(), c.common);
    const auto rare = std::find(got.begin(), got.end(), c.rare);
    ASSERT_NE(common, got.end()) << c.word << " " << c.common;
    ASSERT_NE(rare, got.end()) << c.word << " " << c.rare;
    EXPECT_LT(common, rare) << c.word;
  }
}

TEST_F(EnglishSpeller, BritishSpellsTheBritishWay) {
  if (!Load("en-GB")) GTEST_SKIP() << "en-GB.zvelk is not built";
  EXPECT_EQ(speller_->Locale(), "en-GB");
  struct Case {
    const char* word;
    bool correct;
    const char* first;  // the first suggestion of a misspelt word
  };
  const Case cases[] = {
      {"colour", true, nullptr},        {"organise", true, nullptr},
      {"centre", true, nullptr},        {"theatre", true, nullptr},
      {"COLOUR", true, nullptr},        {kCafeNfd, true, nullptr},
      {"color", false, "colour"},       {"organize", false, "organise"},
      {"behavior", false, "behaviour"}, {"colur", false, "colour"},
      {"recieve", false, "receive"},    {"dependance", false, "dependence"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(user_->Spell(c.word), c.correct) << c.word;
    if (c.first == nullptr) continue;
    const Words got = Suggest(c.word);
    ASSERT_FALSE(got.empty()) << c.word;
    EXPECT_EQ(got.front(), c.first) << c.word;
  }
}

// Words that share their first letters, in sorted, reversed and shuffled
// order, ASCII (walked as they are tokenized) and not, get the answers of
// the analysis (which walks every accepting path without the check), and
// the user's layers give the same answers in any order.
TEST_F(EnglishSpeller, ChecksAgreeWithTheAnalysisInAnyOrder) {
  if (!Load("en-US")) GTEST_SKIP() << "en-US.zvelk is not built";
  Words words;
  for (const char* stem : {"walk", "talk", "check", "spell", "book", "caf",
                           "na\xC3\xAFve", "r\xC3\xA9sum"}) {
    for (const char* ending : {"", "s", "ed", "er", "ers", "ing", "ingly", "x",
                               "edd", "'s", "e", "\xC3\xA9", "\xC3\xA9s"}) {
      const std::string word = std::string(stem) + ending;
      words.push_back(word);
      words.push_back(std::string(1, char(word[0] - 'a' + 'A')) +
                      word.substr(1));
    }
  }
  std::sort(words.begin(), words.end());
  std::vector<bool> user_answers;
  size_t accepted = 0;
  for (const std::string& w : words) {
    const bool spelled = speller_->Spell(w);
    EXPECT_EQ(spelled, !speller_->Analyse(w).empty()) << w;
    accepted += spelled ? 1 : 0;
    user_answers.push_back(user_->Spell(w));
  }
  // Both answers occur (41 of the 208 words are accepted as written).
  EXPECT_GT(accepted, 20u);
  EXPECT_LT(accepted, words.size() - 20);
  std::vector<size_t> order(words.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
  for (int round = 0; round < 2; ++round) {
    for (size_t i : order) {
      EXPECT_EQ(speller_->Spell(words[i]), !speller_->Analyse(words[i]).empty())
          << words[i];
      EXPECT_EQ(user_->Spell(words[i]), user_answers[i]) << words[i];
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(20261221));
  }
}

}  // namespace
}  // namespace velk_speller
