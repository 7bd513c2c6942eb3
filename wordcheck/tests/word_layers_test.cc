// Tests of the layers between the user and the case folding: NFC, the
// clean-up of suggestion lists, hyphenated compounds and word splits, each
// over a fake speller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compound-checker.h"
#include "fake-checker.h"
#include "nfc-checker.h"
#include "suggestion-cleanup.h"
#include "unicode-text.h"
#include "word-splits.h"

namespace velk_speller {
namespace {

using velk_speller_test::FakeChecker;
using Words = std::vector<std::string>;

Words WordsOf(const std::vector<Suggestion>& suggestions) {
  Words words;
  for (const Suggestion& s : suggestions) words.push_back(s.word);
  return words;
}

// "café" with the precomposed letter and with a combining acute accent.
const char kCafeNfc[] = "caf\xC3\xA9";
const char kCafeNfd[] = "cafe\xCC\x81";

TEST(Nfc, ComposesAndLeavesOtherTextAlone) {
  const std::pair<std::string, std::string> cases[] = {
      {kCafeNfd, kCafeNfc},   {kCafeNfc, kCafeNfc},
      {"plain", "plain"},     {"", ""},
      {"bad\xFF", "bad\xFF"},  // not UTF-8: as it is
  };
  for (const auto& [text, nfc] : cases) EXPECT_EQ(ToNfc(text), nfc) << text;
}

TEST(Nfc, EveryQuestionReachesTheSpellerComposed) {
  FakeChecker speller;
  speller.words = {kCafeNfc};
  speller.suggestions[kCafeNfc] = {{"cafe", 1.0f}};
  speller.analyses[kCafeNfc] = {{"caf\xC3\xA9+N", 0.5f}};
  NfcChecker checker(&speller);
  EXPECT_TRUE(checker.Spell(kCafeNfd));
  EXPECT_EQ(WordsOf(checker.Suggest(kCafeNfd)), Words({"cafe"}));
  ASSERT_EQ(checker.Analyse(kCafeNfd).size(), 1u);
  EXPECT_EQ(speller.spelled, Words({kCafeNfc}));
}

// The suggestions SuggestionCleanup keeps for `word` when the speller
// gives `raw`, in that order.
Words Cleaned(const char* word, const Words& raw) {
  const CaseMapper mapper("en-US");
  FakeChecker speller;
  for (size_t i = 0; i < raw.size(); ++i)
    speller.suggestions[word].push_back({raw[i], float(i)});
  SuggestionCleanup cleanup(&speller, &mapper, 0);
  return WordsOf(cleanup.Suggest(word));
}

// A word, what the speller suggests for it, and what the clean-up keeps.
struct CleanupCase {
  const char* word;
  Words raw;
  Words kept;
};

void ExpectKept(const std::vector<CleanupCase>& cases) {
  for (const CleanupCase& c : cases)
    EXPECT_EQ(Cleaned(c.word, c.raw), c.kept) << c.word;
}

TEST(SuggestionCleanup, DropsTheWordItselfLettersAndFragments) {
  ExpectKept({
      {"teh", {"the", "t", "to", "teh"}, {"the", "to"}},
      {"Teh", {"The", "T", "Th", "Teh"}, {"The", "Th"}},
      {"alot", {"a lot", "lot", "at", "a"}, {"a lot", "lot"}},
      {"IPHONE", {"PHONE", "iPhone", "IPHONE"}, {"PHONE"}},
      {"hELLO", {"hello", "hELLO", "hell"}, {"hello", "hell"}},
      // A word that short may mean one that short.
      {"ot", {"to", "o", "t"}, {"to", "o", "t"}},
      {"iv", {"I", "ivy"}, {"I", "ivy"}},
      {"abc", {"ab", "a"}, {"ab"}},
  });
}

// A dictionary whose BREAK joins put hyphens at the ends of words accepts
// "-Dampfschiff", "Dampfschiff-" and "Tür--"; they are suggested only for
// a word with a hyphen in the same place.
TEST(SuggestionCleanup, DropsStrayHyphensTheWordDoesNotHave) {
  ExpectKept({
      {"Dampfschif",
       {"-Dampfschiff", "Dampfschiff", "Dampfschiff-", "-Dampfschiff-"},
       {"Dampfschiff"}},
      {"Tür-", {"Tür--", "Tür-", "Tür"}, {"Tür"}},
      {"Tuer", {"Tür--", "Tür-", "-Tür", "Tür"}, {"Tür"}},
      {"Dampfschif-",
       {"Dampfschiff-", "-Dampfschiff", "Dampfschiff--"},
       {"Dampfschiff-"}},
      {"-schif",
       {"-schiff", "schiff-", "schiff", "--schiff"},
       {"-schiff", "schiff"}},
      {"-schif-",
       {"-schiff-", "-schiff", "schiff-", "-schiff--"},
       {"-schiff-", "-schiff", "schiff-"}},
      {"Tür--Tor", {"Tür--Tor", "Tür-Tor", "Tür--"}, {"Tür-Tor"}},
      {"Tür--tor",
       {"Tür--Tor", "Tür---Tor", "Tür--"},
       {"Tür--Tor", "Tür---Tor"}},
      // Hyphens inside a word, one at a time, are no stray hyphens.
      {"wellknown",
       {"well-known", "well--known", "wellknown-"},
       {"well-known"}},
      {"a-b-c", {"a-b-cd", "a--b-c"}, {"a-b-cd"}},
      // A word that is only hyphens.
      {"--", {"-", "---", "-a-"}, {"-", "---", "-a-"}},
      // "-" begins and ends with one, but holds no two in a row.
      {"-", {"--", "a-", "-a", "a"}, {"a-", "-a", "a"}},
  });
}

TEST(SuggestionCleanup, AWordInLowerCaseGetsTheLowerCaseWordFirst) {
  ExpectKept({
      {"republi",
       {"Republic", "republic", "republics"},
       {"republic", "Republic", "republics"}},
      {"nto", {"No", "no", "to", "NO"}, {"no", "No", "to", "NO"}},
      // Only a lower-case form that is offered too.
      {"pariss", {"Paris", "parish"}, {"Paris", "parish"}},
      // Not for a word typed capitalized.
      {"Republi", {"Republic", "Republics"}, {"Republic", "Republics"}},
  });
}

TEST(SuggestionCleanup, CapsWhatItKeeps) {
  const CaseMapper mapper("en-US");
  FakeChecker speller;
  speller.suggestions["teh"] = {
      {"t", 0.5f}, {"the", 1.0f}, {"ten", 2.0f}, {"tea", 3.0f}};
  SuggestionCleanup cleanup(&speller, &mapper, 2);
  EXPECT_EQ(WordsOf(cleanup.Suggest("teh")), Words({"the", "ten"}));
}

TEST(LetterCount, CountsLettersOnly) {
  EXPECT_EQ(LetterCount("a lot"), 4u);
  EXPECT_EQ(LetterCount("don't"), 4u);
  EXPECT_EQ(LetterCount(kCafeNfc), 4u);
  EXPECT_EQ(LetterCount(""), 0u);
}

TEST(CompoundChecker, AcceptsCompoundsWhoseEveryPartIsAWord) {
  FakeChecker speller;
  speller.words = {"socio", "economic", "well", "known", "laissez-faire"};
  CompoundChecker checker(&speller);
  struct Case {
    const char* word;
    bool correct;
  };
  const Case cases[] = {
      {"socio-economic", true}, {"well-known", true},
      {"laissez-faire", true},  // as a whole
      {"well-knwon", false},    {"-well", false},
      {"well-", false},         {"well--known", false},
      {"wellknown", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checker.Spell(c.word), c.correct) << c.word;
  EXPECT_EQ(CompoundParts("a-b-c"), Words({"a", "b", "c"}));
  EXPECT_EQ(CompoundParts("abc"), Words());
}

TEST(CompoundChecker, CorrectsTheMisspeltPartsInPlace) {
  FakeChecker speller;
  speller.words = {"well", "foo"};
  speller.suggestions["knwon"] = {{"known", 1.0f}, {"knows", 2.0f}};
  speller.suggestions["barr"] = {{"bar", 0.5f}};
  speller.suggestions["well-knwon"] = {{"well-known", 1.5f}};
  CompoundChecker checker(&speller);
  // One part misspelt: each of its suggestions, merged with the whole
  // word's.
  const std::vector<Suggestion> got = checker.Suggest("well-knwon");
  EXPECT_EQ(WordsOf(got), Words({"well-known", "well-knows"}));
  EXPECT_FLOAT_EQ(got[0].weight, 1.0f);
  // Two: only the whole word's.
  speller.suggestions["barr-knwon"] = {{"barrow", 3.0f}};
  EXPECT_EQ(WordsOf(checker.Suggest("barr-knwon")), Words({"barrow"}));
  // A part without suggestions leaves the whole word's alone.
  EXPECT_EQ(WordsOf(checker.Suggest("xqz-knwon")), Words());
}

class WordSplits : public testing::Test {
 protected:
  void SetUp() override {
    speller_.words = {"a",        "lot",       "t",      "even",      "though",
                      "all-time", "all",       "time",   "Coca-Cola", "band",
                      "with",     "bandwidth", "didn't", "did"};
    for (const char* w : {"a", "lot", "t", "even", "though", "all", "time"})
      speller_.analyses[w] = {{w, 5.0f}};
    speller_.analyses["all-time"] = {{"all-time", 9.0f}};
    speller_.analyses["Coca-Cola"] = {{"Coca-Cola", 10.0f}};
    speller_.analyses["didn't"] = {{"didn't", 6.0f}};
  }
  FakeChecker speller_;
  CaseMapper mapper_{"en-US"};
  WordSplitChecker checker_{&speller_, &mapper_, "en-US"};
};

TEST_F(WordSplits, SplitsIntoTwoWordsAndJoinsWithAHyphen) {
  struct Case {
    const char* word;
    Words splits;
  };
  const Case cases[] = {
      {"alot", {"a lot"}},  // "alo t": a one-letter half must be a word
      {"eventhough", {"even though"}},
      {"alltime", {"all-time", "all time"}},
      {"Coca Cola", {"Coca-Cola"}},
      {"didnt", {"didn't"}},
      {"didn't", {}},  // an apostrophe already
      {"lot", {}},     // "lo t" and "l ot" are not words
      {"a b c", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WordsOf(checker_.Splits(c.word)), c.splits) << c.word;
  const std::vector<Suggestion> split = checker_.Splits("alot");
  EXPECT_FLOAT_EQ(split[0].weight, 5.0f + 5.0f + kSplitWeight);
  EXPECT_FLOAT_EQ(checker_.Splits("alltime")[0].weight, 9.0f + kJoinWeight);
  // Only English has one-letter words here.
  WordSplitChecker other(&speller_, &mapper_, "xx");
  EXPECT_EQ(WordsOf(other.Splits("alot")), Words());
}

TEST_F(WordSplits, RankBehindTheBestCorrectionAndWithinTheBeam) {
  // No correction: the split alone.
  EXPECT_EQ(WordsOf(checker_.Suggest("eventhough")), Words({"even though"}));
  // A heavier correction stays first, the split just behind it.
  speller_.suggestions["alot"] = {{"allot", 20.0f}, {"aloft", 22.0f}};
  EXPECT_EQ(WordsOf(checker_.Suggest("alot")),
            Words({"allot", "a lot", "aloft"}));
  // A join ranks by its weight, ahead of the speller's best correction.
  speller_.suggestions["didnt"] = {{"did", 12.0f}};
  EXPECT_EQ(WordsOf(checker_.Suggest("didnt")), Words({"didn't", "did"}));
  // A correction lighter by more than the beam keeps the split out.
  speller_.suggestions["alot"] = {{"allot", 15.0f - kSplitBeam - 0.5f}};
  EXPECT_EQ(WordsOf(checker_.Suggest("alot")), Words({"allot"}));
}

TEST_F(WordSplits, CompeteByWeightWithTheFallbackModelsCorrections) {
  // "even though" weighs 5 + 5 + kSplitWeight = 15.
  struct Case {
    const char* name;
    std::vector<Suggestion> corrections;
    Words ranked;
    float split_weight;
  };
  const Case cases[] = {
      {"lighter split ahead of the fallback's best",
       {{"enough", 16.0f, true}, {"though", 17.0f, true}},
       {"even though", "enough", "though"},
       15.0f},
      {"heavier split behind it",
       {{"enough", 14.0f, true}},
       {"enough", "even though"},
       15.0f},
      {"the main model's best still stays first",
       {{"eventide", 16.0f, false}, {"enough", 16.5f, true}},
       {"eventide", "even though", "enough"},
       16.0f},
      {"a fallback correction outside the main one's weight changes nothing",
       {{"enough", 12.5f, true}, {"eventide", 16.0f, false}},
       {"enough", "eventide", "even though"},
       16.0f},
  };
  for (const Case& c : cases) {
    speller_.suggestions["eventhough"] = c.corrections;
    const std::vector<Suggestion> got = checker_.Suggest("eventhough");
    EXPECT_EQ(WordsOf(got), c.ranked) << c.name;
    for (const Suggestion& s : got) {
      if (s.word == "even though") {
        EXPECT_FLOAT_EQ(s.weight, c.split_weight) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace velk_speller
