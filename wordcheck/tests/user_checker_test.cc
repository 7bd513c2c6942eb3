#include <gtest/gtest.h>

#include "fake-checker.h"
#include "user-checker.h"

namespace velk_speller {
namespace {

using velk_speller_test::FakeChecker;

TEST(UserChecker, FoldsCaseOverSessionWordsAndTheSpeller) {
  FakeChecker speller;
  speller.words = {"hello", "Paris"};
  speller.suggestions["helo"] = {{"hello", 1.0f}, {"halo", 2.0f}};
  speller.suggestions["wrld"] = {
      {"world", 1.0f}, {"weld", 2.0f}, {"wild", 3.0f}};
  UserChecker user(&speller, "en-US", 2);
  user.AcceptForSession("Zork");

  struct Case {
    const char* word;
    bool correct;
  };
  const Case cases[] = {
      {"hello", true}, {"Hello", true},  {"HELLO", true}, {"hElLo", false},
      {"Paris", true}, {"paris", false}, {"Zork", true},  {"ZORK", true},
      {"zork", false}, {"helo", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(user.Spell(c.word), c.correct) << c.word;

  // Suggestions come back in the word's case pattern, capped.
  const std::vector<Suggestion> got = user.Suggest("Helo");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].word, "Hello");
  EXPECT_EQ(got[1].word, "Halo");
  EXPECT_EQ(user.Suggest("wrld").size(), 2u);
}

TEST(UserChecker, SessionWordsLastAsLongAsTheChecker) {
  FakeChecker speller;
  {
    UserChecker first(&speller, "", 0);
    first.AcceptForSession("velk");
    EXPECT_TRUE(first.Spell("velk"));
  }
  UserChecker second(&speller, "", 0);
  EXPECT_FALSE(second.Spell("velk"));
}

}  // namespace
}  // namespace velk_speller

namespace velk_speller {
namespace {

using velk_speller_test::FakeChecker;

// Plain ASCII words ask the speller for just their case forms; the session
// words still count for them, and every other word takes the whole stack.
TEST(UserChecker, PlainWordsAskTheSpellerForTheirCaseFormsOnly) {
  FakeChecker speller;
  speller.words = {"hello", "don't", "well", "known"};
  UserChecker user(&speller, "en-US", 10);
  user.AcceptForSession("zork");
  struct Case {
    const char* word;
    bool correct;
    std::vector<std::string> asked;  // what the speller was asked, in order
  };
  const Case cases[] = {
      {"hello", true, {"hello"}},
      {"don't", true, {"don't"}},
      {"helo", false, {"helo"}},
      {"zork", true, {}},
      {"Hello", true, {"Hello", "hello"}},
      {"Helo", false, {"Helo", "helo"}},
      {"I", false, {"I", "i"}},
      {"well-known", true, {"well-known", "well", "known"}},
      {"don\u2019t", true, {"don\u2019t", "don't"}},
  };
  for (const Case& c : cases) {
    speller.spelled.clear();
    EXPECT_EQ(user.Spell(c.word), c.correct) << c.word;
    EXPECT_EQ(speller.spelled, c.asked) << c.word;
  }
}

}  // namespace
}  // namespace velk_speller

namespace velk_speller {
namespace {

using velk_speller_test::FakeChecker;

// Spell's shortcut for ASCII words asks the speller what every layer in
// turn asks, in the same order, with the same answer: in locales whose
// case rules map ASCII letters one to one and in those that do not
// (Turkish dotless i, Dutch IJ).
TEST(UserChecker, AsciiShortcutAsksWhatEveryLayerAsks) {
  const std::set<std::string> words = {"hello",
                                       "don't",
                                       "well",
                                       "known",
                                       "nasa",
                                       "Ijssel",
                                       "IJssel",
                                       "istanbul",
                                       "\xC4\xB1stanbul",
                                       "'Tis",
                                       "4wd",
                                       "3d",
                                       "a",
                                       "b",
                                       "c",
                                       "i",
                                       "ab",
                                       "arger",
                                       "\xC3\xA4rger",
                                       "na\xC3\xAFve"};
  const std::string long_word(1000, 'x');
  const std::vector<std::string> cases = {
      "", "hello", "Hello", "HELLO", "hElLo", "McDonald", "don't", "DON'T",
      "Don't", "'tis", "'TIS", "4WD", "3D", "I", "A", "AB", "NASA", "Nasa",
      "well-known", "Well-Known", "WELL-KNOWN", "well-knwn", "-well", "well-",
      "well--known", "a-b-c", "A-B-C", "a-b-", "zork", "Zork", "ZORK",
      "Istanbul", "ISTANBUL", "ijssel", "IJSSEL", "Ijssel", "don\xE2\x80\x99t",
      "\xC3\x84rger", "\xC3\x84RGER", "NA\xC3\x8FVE", "arger\xC3", "abc\x01",
      "abc123", "ABC123", "well-\xC3\xA4rger", long_word,
      std::string(1000, 'X'), "X" + long_word,
      // More bytes than ScanAscii counts in one sum.
      "X" + std::string(70000, 'x'), std::string(70000, 'X'),
      "x" + std::string(70000, '-') + "X"};
  for (const char* locale : {"en-US", "", "de", "tr", "az", "nl", "lt"}) {
    FakeChecker shortcut_speller, layered_speller;
    shortcut_speller.words = layered_speller.words = words;
    UserChecker shortcut(&shortcut_speller, locale, 10);
    UserChecker layered(&layered_speller, locale, 10);
    shortcut.AcceptForSession("zork");
    layered.AcceptForSession("zork");
    for (const std::string& word : cases) {
      const std::string label = std::string(locale) + ": " + word.substr(0, 20);
      shortcut_speller.spelled.clear();
      layered_speller.spelled.clear();
      EXPECT_EQ(shortcut.Spell(word), layered.SpellThroughEveryLayer(word))
          << label;
      EXPECT_EQ(shortcut_speller.spelled, layered_speller.spelled) << label;
    }
  }
}

// Where the locale's rules differ from the root rules, the case forms are
// the locale's: Turkish lowers I to dotless i, Dutch titles ij as IJ.
TEST(UserChecker, LocaleCaseRulesReachAsciiWords) {
  struct Case {
    const char* locale;
    const char* word;
    bool correct;
  };
  const Case cases[] = {
      {"tr", "Istanbul", true},     {"en-US", "Istanbul", false},
      {"nl", "IJSSEL", true},       {"en-US", "IJSSEL", false},
      {"en-US", "ISTANBUL", false},
  };
  for (const Case& c : cases) {
    FakeChecker speller;
    speller.words = {"\xC4\xB1stanbul", "IJssel"};
    UserChecker user(&speller, c.locale, 10);
    EXPECT_EQ(user.Spell(c.word), c.correct) << c.locale << ": " << c.word;
  }
}

}  // namespace
}  // namespace velk_speller
