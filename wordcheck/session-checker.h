// session-checker.h: a word checker that also accepts the words added
// during one session.
#ifndef VELK_WORDCHECK_SESSION_CHECKER_H
#define VELK_WORDCHECK_SESSION_CHECKER_H

#include <set>
#include <string>
#include <vector>

#include "word-checker.h"

namespace velk_speller {

class SessionChecker : public WordChecker {
 public:
  explicit SessionChecker(WordChecker* base) : base_(base) {}

  void Accept(const std::string& word) { accepted_.insert(word); }

  bool Spell(const std::string& word) override {
    return accepted_.count(word) > 0 || base_->Spell(word);
  }
  std::vector<Suggestion> Suggest(const std::string& word) override {
    return base_->Suggest(word);
  }
  std::vector<Analysis> Analyse(const std::string& word) override {
    return base_->Analyse(word);
  }
  std::vector<SuggestionAnalysis> SuggestAnalyses(
      const std::string& word) override {
    return base_->SuggestAnalyses(word);
  }

 private:
  WordChecker* base_;
  std::set<std::string> accepted_;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_SESSION_CHECKER_H
