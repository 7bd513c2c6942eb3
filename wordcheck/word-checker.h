// word-checker.h: the questions the command-line speller asks about single
// words, behind an interface so that the protocol, tokenizing and case logic
// can run over a fake in tests and over a loaded archive in the program.
#ifndef VELK_WORDCHECK_WORD_CHECKER_H
#define VELK_WORDCHECK_WORD_CHECKER_H

#include <string>
#include <vector>

namespace velk_speller {

struct Suggestion {
  std::string word;
  float weight = 0.0f;
  // A correction of the archive's fallback error model: a wider guess,
  // asked only because the main model found nothing good enough. Layers
  // that change a suggestion keep the mark; a merge keeps the first seen.
  bool by_fallback = false;
};

struct Analysis {
  std::string analysis;
  float weight = 0.0f;
};

struct SuggestionAnalysis {
  std::string word;
  std::string analysis;
  float weight = 0.0f;
};

// Every list is in rank order, lowest weight first.
class WordChecker {
 public:
  virtual ~WordChecker() = default;
  virtual bool Spell(const std::string& word) = 0;
  virtual std::vector<Suggestion> Suggest(const std::string& word) = 0;
  virtual std::vector<Analysis> Analyse(const std::string& word) = 0;
  virtual std::vector<SuggestionAnalysis> SuggestAnalyses(
      const std::string& word) = 0;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_WORD_CHECKER_H
