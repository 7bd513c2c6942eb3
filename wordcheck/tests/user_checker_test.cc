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
