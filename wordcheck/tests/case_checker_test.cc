/*
 * Lays CaseFoldingChecker over a FakeChecker with scripted answers and checks which case forms of
 * a word reach the base and how the answers are put together again. Acceptance and analysis stop
 * at the first form that succeeds, while suggestions are gathered from several forms, recased,
 * merged by lowest weight and then capped. The last test puts a SessionChecker between the two, to
 * show that session words get the same folding. The layers are joined by plain pointers, so the
 * tests declare the base and the mapper ahead of the checker that uses them.
 */
#include <gtest/gtest.h>

#include "case-checker.h"
#include "fake-checker.h"
#include "session-checker.h"

namespace velk_speller {
namespace {

using velk_speller_test::FakeChecker;

// Drops the weights but keeps the order, so a comparison also checks the ranking.
std::vector<std::string> Words(const std::vector<Suggestion>& suggestions) {
  std::vector<std::string> out;
  for (const Suggestion& s : suggestions) out.push_back(s.word);
  return out;
}

TEST(CaseFoldingChecker, TriesLowerAndTitleFormsOnlyForTitleAndUpperWords) {
  struct Case {
    const char* word;
    std::vector<std::string> forms;
  };
  // The word as written comes first, then lower case, then Title case. A form already in the list
  // is not repeated: "I" is its own Title form and gives two entries, not three.
  const std::vector<Case> cases = {
      {"hello", {"hello"}},
      {"Hello", {"Hello", "hello"}},
      {"HELLO", {"HELLO", "hello", "Hello"}},
      {"I", {"I", "i"}},
      {"iPhone", {"iPhone"}},
      {"McDonald", {"McDonald"}},
  };
  FakeChecker base;
  CaseMapper mapper("en-US");
  CaseFoldingChecker checker(&base, &mapper, 0);
  for (const Case& c : cases) {
    EXPECT_EQ(checker.Forms(c.word), c.forms) << c.word;
  }
}

TEST(CaseFoldingChecker, AcceptsWordsThroughTheirFolds) {
  struct Case {
    const char* word;
    bool correct;
  };
  FakeChecker base;
  base.words = {"hello", "Paris", "NASA", "iPhone"};
  CaseMapper mapper("en-US");
  CaseFoldingChecker checker(&base, &mapper, 0);
  // Folding goes down from capitals, not up: "PARIS" passes through its Title form "Paris", but
  // "paris" has no other form to try. "IPHONE" yields "iphone" and "Iphone", neither of which is
  // the listed "iPhone".
  const std::vector<Case> cases = {
      {"hello", true},  {"Hello", true},  {"HELLO", true},   {"Paris", true},
      {"PARIS", true},  {"paris", false}, {"NASA", true},    {"nasa", false},
      {"Nasa", false},  {"iPhone", true}, {"IPHONE", false}, {"hELLO", false},
      {"HeLLo", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checker.Spell(c.word), c.correct) << c.word;
  }
}

TEST(CaseFoldingChecker, StopsAtTheFirstAcceptedForm) {
  FakeChecker base;
  base.words = {"HELLO", "hello"};
  CaseMapper mapper("");
  CaseFoldingChecker checker(&base, &mapper, 0);
  EXPECT_TRUE(checker.Spell("HELLO"));
  // Both forms are listed, so the result alone could not show where the search stopped; the
  // recorded calls do.
  EXPECT_EQ(base.spelled, std::vector<std::string>{"HELLO"});
}

TEST(CaseFoldingChecker, GivesSuggestionsBackInTheWordsCasePattern) {
  FakeChecker base;
  // The keys are in lower case, so "Helo" and "HELO" find nothing as written and get their answers
  // through the lower form, recased to "Hello" or "HELLO".
  base.suggestions["helo"] = {{"hello", 1.0f}, {"help", 2.0f}};
  base.suggestions["wrld"] = {{"world", 1.0f}};
  CaseMapper mapper("en-US");
  CaseFoldingChecker checker(&base, &mapper, 0);
  struct Case {
    const char* word;
    std::vector<std::string> suggestions;
  };
  const std::vector<Case> cases = {
      {"helo", {"hello", "help"}},
      {"Helo", {"Hello", "Help"}},
      {"HELO", {"HELLO", "HELP"}},
      {"WRLD", {"WORLD"}},
      // No case pattern: asked as written and in lower case, and the
      // suggestions keep their own case.
      {"hELO", {"hello", "help"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Words(checker.Suggest(c.word)), c.suggestions) << c.word;
  }
}

TEST(CaseFoldingChecker, MergesFormsKeepingTheLowestWeightInRankOrder) {
  FakeChecker base;
  // As written, in lower case and in Title case the search finds
  // overlapping suggestions with different weights.
  base.suggestions["PARSI"] = {{"PARIS", 3.0f}};
  base.suggestions["parsi"] = {{"parse", 1.0f}, {"parish", 2.5f}};
  base.suggestions["Parsi"] = {{"Paris", 0.5f}, {"Parse", 4.0f}};
  CaseMapper mapper("en-US");
  // A cap of 0 means no cap.
  CaseFoldingChecker checker(&base, &mapper, 0);
  std::vector<Suggestion> got = checker.Suggest("PARSI");
  // The recased forms' suggestions weigh kRecasedFormWeight more.
  ASSERT_EQ(Words(got), (std::vector<std::string>{"PARIS", "PARSE", "PARISH"}));
  // "PARIS" weighs 3.0 as written and 0.5 plus the surcharge by way of "Paris". The lower one
  // wins, which holds while kRecasedFormWeight is below 2.5.
  EXPECT_FLOAT_EQ(got[0].weight, 0.5f + kRecasedFormWeight);
  // "parse" at 1.0 and "Parse" at 4.0 become the same word in capitals, and the cheaper one is
  // kept.
  EXPECT_FLOAT_EQ(got[1].weight, 1.0f + kRecasedFormWeight);
  EXPECT_FLOAT_EQ(got[2].weight, 2.5f + kRecasedFormWeight);
}

TEST(CaseFoldingChecker, CapsTheMergedList) {
  FakeChecker base;
  base.suggestions["Helo"] = {{"Hero", 0.5f}, {"Halo", 3.0f}};
  base.suggestions["helo"] = {{"hello", 1.0f}, {"help", 2.0f}};
  CaseMapper mapper("en-US");
  CaseFoldingChecker checker(&base, &mapper, 2);
  // The cut has to come after the merge: capping the list for "Helo" first would fill both places
  // with "Hero" and "Halo" and lose "Hello".
  EXPECT_EQ(Words(checker.Suggest("Helo")),
            (std::vector<std::string>{"Hero", "Hello"}));
}

TEST(CaseFoldingChecker, AnalysesTheFirstFormThatHasAnalyses) {
  FakeChecker base;
  base.analyses["cats"] = {{"cat+N+Pl", 0.0f}};
  // An empty list counts as no analysis, so the search goes on to "cats".
  base.analyses["CATS"] = {};
  CaseMapper mapper("en-US");
  CaseFoldingChecker checker(&base, &mapper, 0);
  ASSERT_EQ(checker.Analyse("CATS").size(), 1u);
  EXPECT_EQ(checker.Analyse("CATS")[0].analysis, "cat+N+Pl");
  EXPECT_TRUE(checker.Analyse("dogs").empty());
}

TEST(CaseFoldingChecker, RecasesAndMergesSuggestionAnalyses) {
  FakeChecker base;
  base.suggestion_analyses["Cst"] = {{"Cat", "Cat+Prop", 2.0f}};
  // Entries are the same when word and analysis both match. "cat" with "Cat+Prop" becomes "Cat"
  // and merges with the entry above, 0.5 beating 2.0, while "cat+N" stays apart.
  base.suggestion_analyses["cst"] = {{"cat", "cat+N", 1.0f},
                                     {"cast", "cast+V", 3.0f},
                                     {"cat", "Cat+Prop", 0.5f}};
  CaseMapper mapper("en-US");
  CaseFoldingChecker checker(&base, &mapper, 0);
  std::vector<SuggestionAnalysis> got = checker.SuggestAnalyses("Cst");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].word, "Cat");
  EXPECT_EQ(got[0].analysis, "Cat+Prop");
  // No surcharge for a recased form is added here, unlike in Suggest.
  EXPECT_FLOAT_EQ(got[0].weight, 0.5f);
  EXPECT_EQ(got[1].analysis, "cat+N");
  EXPECT_EQ(got[2].word, "Cast");
}

TEST(SessionChecker, AcceptsSessionWordsBeneathCaseFolding) {
  FakeChecker base;
  base.words = {"hello"};
  SessionChecker session(&base);
  CaseMapper mapper("en-US");
  CaseFoldingChecker checker(&session, &mapper, 0);
  EXPECT_FALSE(checker.Spell("Zork"));
  // Acceptance takes effect at once, even for a word just refused. "ZORK" then passes through its
  // Title form, while "zork" has no form that matches.
  session.Accept("Zork");
  EXPECT_TRUE(checker.Spell("Zork"));
  EXPECT_TRUE(checker.Spell("ZORK"));
  EXPECT_FALSE(checker.Spell("zork"));
  EXPECT_TRUE(checker.Spell("Hello"));
}

}  // namespace
}  // namespace velk_speller
