// fake-checker.h: a WordChecker whose answers a test lists in advance, and
// which records the words it was asked about.
#ifndef VELK_WORDCHECK_TESTS_FAKE_CHECKER_H
#define VELK_WORDCHECK_TESTS_FAKE_CHECKER_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "word-checker.h"

namespace velk_speller_test {

// Looks words up by their exact bytes, with no folding of case or apostrophes, so a test sees
// precisely which forms the layer above asks for. A word that is not listed is misspelt and has no
// suggestions or analyses.
class FakeChecker : public velk_speller::WordChecker {
 public:
  std::set<std::string> words;
  std::map<std::string, std::vector<velk_speller::Suggestion>> suggestions;
  std::map<std::string, std::vector<velk_speller::Analysis>> analyses;
  std::map<std::string, std::vector<velk_speller::SuggestionAnalysis>>
      suggestion_analyses;

  // Calls to Spell and Suggest in order, repeats included; the analysis methods record nothing.
  // Nothing here empties these lists, so a test that checks several words in turn must clear them
  // itself.
  std::vector<std::string> spelled;
  std::vector<std::string> suggested;

  bool Spell(const std::string& word) override {
    spelled.push_back(word);
    return words.count(word) > 0;
  }
  std::vector<velk_speller::Suggestion> Suggest(
      const std::string& word) override {
    suggested.push_back(word);
    // Unlike operator[], find adds no empty entry to the test's table for a word that was merely
    // asked about.
    auto found = suggestions.find(word);
    return found == suggestions.end() ? std::vector<velk_speller::Suggestion>{}
                                      : found->second;
  }
  std::vector<velk_speller::Analysis> Analyse(
      const std::string& word) override {
    auto found = analyses.find(word);
    return found == analyses.end() ? std::vector<velk_speller::Analysis>{}
                                   : found->second;
  }
  std::vector<velk_speller::SuggestionAnalysis> SuggestAnalyses(
      const std::string& word) override {
    auto found = suggestion_analyses.find(word);
    return found == suggestion_analyses.end()
               ? std::vector<velk_speller::SuggestionAnalysis>{}
               : found->second;
  }
};

}  // namespace velk_speller_test

#endif  // VELK_WORDCHECK_TESTS_FAKE_CHECKER_H
