// output.h: the text the command-line speller answers with: readable lines,
// JSON lines and the lines of the ispell pipe protocol.
#ifndef VELK_SPELLER_CLI_OUTPUT_H
#define VELK_SPELLER_CLI_OUTPUT_H

#include <cstddef>
#include <string>
#include <vector>

#include "word-checker.h"

namespace velk_speller {

// Everything said about one word in word mode.
struct WordReport {
  std::string word;
  bool correct = false;
  std::vector<Suggestion> suggestions;
  bool with_analyses = false;
  std::vector<Analysis> analyses;
  bool with_suggestion_analyses = false;
  std::vector<SuggestionAnalysis> suggestion_analyses;
};

// The shortest decimal text that reads back as the same float ("1.5",
// "0.1"); `non_finite` stands for infinities and NaN.
std::string FormatWeight(float weight, const char* non_finite = "inf");

// "word: correct", "word: incorrect: s1 (w1), s2 (w2)" or
// "word: incorrect, no suggestions"; analyses follow on indented lines.
// Ends with a line feed.
std::string ReadableReport(const WordReport& report);

// One JSON object on one line, ending with a line feed:
// {"word": W, "correct": B, "suggestions": [{"word": S, "weight": X}, ...]}
// plus "analyses" and "suggestion_analyses" when asked for.
std::string JsonReport(const WordReport& report);

// The pipe-protocol line of a misspelled word at character `offset`:
// "& WORD COUNT OFFSET: S1, S2" or, without suggestions, "# WORD OFFSET".
std::string PipeMisspelling(const std::string& word, size_t offset,
                            const std::vector<Suggestion>& suggestions);

}  // namespace velk_speller

#endif  // VELK_SPELLER_CLI_OUTPUT_H
