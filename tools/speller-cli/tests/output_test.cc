/*
 * Checks the text written for a word report in its readable, JSON and pipe forms, and the number
 * format used for weights. The reports are built by hand, so no speller is involved. Fixed layouts
 * are compared as whole strings; where escaping or nesting matters, the JSON is parsed back and
 * compared as data.
 */
#include "output.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace velk_speller {
namespace {

TEST(FormatWeight, WritesTheShortestTextThatReadsBack) {
  struct Case {
    float weight;
    const char* text;
  };
  // The text must be short yet give back the same float: 0.1f is "0.1", not the digits of its
  // widened double value. The exponent has at least two digits, as in "1e-05".
  const std::vector<Case> cases = {
      {0.0f, "0"},
      {1.5f, "1.5"},
      {0.1f, "0.1"},
      {-2.0f, "-2"},
      {1e-5f, "1e-05"},
      {123456.5f, "123456.5"},
      {3.4028235e38f, "3.4028235e+38"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatWeight(c.weight), c.text);
  }
  EXPECT_EQ(FormatWeight(std::numeric_limits<float>::infinity()), "inf");
  // The second argument replaces the text for values that are not finite, which lets a JSON writer
  // ask for null where "inf" or "nan" would be invalid.
  EXPECT_EQ(FormatWeight(std::numeric_limits<float>::quiet_NaN(), "null"),
            "null");
}

// The weights 1.5 and 2.25 are exact in binary, so comparing them with doubles after parsing
// cannot fail through rounding. The analysis flags stay at their defaults, and tests switch them
// on as needed.
WordReport Misspelled() {
  WordReport report;
  report.word = "wrld";
  report.correct = false;
  report.suggestions = {{"world", 1.5f}, {"weld", 2.25f}};
  return report;
}

TEST(ReadableReport, SaysWhetherCorrectAndListsRankedSuggestions) {
  WordReport correct;
  correct.word = "hello";
  correct.correct = true;
  EXPECT_EQ(ReadableReport(correct), "hello: correct\n");

  EXPECT_EQ(ReadableReport(Misspelled()),
            "wrld: incorrect: world (1.5), weld (2.25)\n");

  // Leaves the correct flag unset, so this also relies on a new report counting as incorrect.
  WordReport nothing;
  nothing.word = "xq";
  EXPECT_EQ(ReadableReport(nothing), "xq: incorrect, no suggestions\n");

  // The report prints what it is given: dropping the word itself from its suggestions is not done
  // at this level.
  correct.suggestions = {{"hello", 0.0f}};
  EXPECT_EQ(ReadableReport(correct), "hello: correct: hello (0)\n");
}

TEST(ReadableReport, AddsAnalysesOnIndentedLines) {
  WordReport report = Misspelled();
  // Asked for but empty, the word's own analyses add no line to the readable form.
  report.with_analyses = true;
  report.with_suggestion_analyses = true;
  report.suggestion_analyses = {{"world", "world+N", 0.5f}};
  EXPECT_EQ(ReadableReport(report),
            "wrld: incorrect: world (1.5), weld (2.25)\n"
            "  suggestion analysis: world: world+N (0.5)\n");
}

TEST(JsonReport, WritesTheDocumentedObjectOnOneLine) {
  EXPECT_EQ(JsonReport(Misspelled()),
            "{\"word\": \"wrld\", \"correct\": false, \"suggestions\": "
            "[{\"word\": \"world\", \"weight\": 1.5}, "
            "{\"word\": \"weld\", \"weight\": 2.25}]}\n");
  WordReport correct;
  correct.word = "ok";
  correct.correct = true;
  EXPECT_EQ(JsonReport(correct),
            "{\"word\": \"ok\", \"correct\": true, \"suggestions\": []}\n");
}

TEST(JsonReport, AddsAnalysisMembersOnlyWhenAskedFor) {
  WordReport report = Misspelled();
  report.with_analyses = true;
  report.analyses = {{"wrld+?", 3.0f}};
  report.with_suggestion_analyses = true;
  report.suggestion_analyses = {{"world", "world+N+Sg", 0.5f},
                                {"weld", "weld+V", 1.0f}};
  nlohmann::json parsed = nlohmann::json::parse(JsonReport(report));
  // Lists of pairs that start with a string become JSON objects here. Objects compare without
  // regard to member order, which is why the order is checked on the raw text further down.
  const nlohmann::json expected = {
      {"word", "wrld"},
      {"correct", false},
      {"suggestions",
       {{{"word", "world"}, {"weight", 1.5}},
        {{"word", "weld"}, {"weight", 2.25}}}},
      {"analyses", {{{"analysis", "wrld+?"}, {"weight", 3.0}}}},
      {"suggestion_analyses",
       {{{"word", "world"}, {"analysis", "world+N+Sg"}, {"weight", 0.5}},
        {{"word", "weld"}, {"analysis", "weld+V"}, {"weight", 1.0}}}},
  };
  EXPECT_EQ(parsed, expected);
  // The members keep their documented order.
  const std::string line = JsonReport(report);
  // The quotes belong to the search: without them "analyses" would also be found inside
  // "suggestion_analyses".
  EXPECT_LT(line.find("\"suggestions\""), line.find("\"analyses\""));
  EXPECT_LT(line.find("\"analyses\""), line.find("\"suggestion_analyses\""));
}

TEST(JsonReport, EscapesEveryStringAndStaysOnOneLine) {
  WordReport report;
  report.word = "a\"b\\c\nd\te\x01";
  report.suggestions = {{"caf\xC3\xA9", 0.1f}, {"bad\xFF", 1.0f}};
  const std::string line = JsonReport(report);
  // The line feed inside the word must be escaped, so the first one found has to be the
  // terminator; a reader can then take one line as one object.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  nlohmann::json parsed = nlohmann::json::parse(line);
  EXPECT_EQ(parsed["word"], report.word);
  EXPECT_EQ(parsed["suggestions"][0]["word"], "caf\xC3\xA9");
  // Dumping the parsed number shows which digits were written: a float widened to double before
  // printing would give 0.10000000149011612.
  EXPECT_EQ(parsed["suggestions"][0]["weight"].dump(), "0.1");
  // Invalid UTF-8 from a speller is replaced, not thrown.
  EXPECT_EQ(parsed["suggestions"][1]["word"], "bad\xEF\xBF\xBD");
}

TEST(JsonReport, WritesNullForAWeightJsonCannotHold) {
  WordReport report;
  report.word = "x";
  // JSON has no infinity, so writing "inf" would make the whole line unparsable.
  report.suggestions = {{"y", std::numeric_limits<float>::infinity()}};
  nlohmann::json parsed = nlohmann::json::parse(JsonReport(report));
  EXPECT_TRUE(parsed["suggestions"][0]["weight"].is_null());
}

TEST(PipeMisspelling, WritesTheTwoMisspellingLines) {
  // The "&" form carries the count and then the offset; with no suggestions the "#" form has the
  // offset alone. Neither result ends in a newline, so the caller has to add it.
  EXPECT_EQ(PipeMisspelling("wrld", 6, {{"world", 1.0f}, {"weld", 2.0f}}),
            "& wrld 2 6: world, weld");
  EXPECT_EQ(PipeMisspelling("xq", 0, {}), "# xq 0");
}

}  // namespace
}  // namespace velk_speller
