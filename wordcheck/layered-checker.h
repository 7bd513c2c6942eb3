// layered-checker.h: the base of a word checker that changes some of the
// answers of the checker beneath it and hands the other questions down
// unchanged.
#ifndef VELK_WORDCHECK_LAYERED_CHECKER_H
#define VELK_WORDCHECK_LAYERED_CHECKER_H

#include <string>
#include <vector>

#include "word-checker.h"

namespace velk_speller {

class LayeredChecker : public WordChecker {
 public:
  // `base` is not owned and must outlive this object.
  explicit LayeredChecker(WordChecker* base) : base_(base) {}

  bool Spell(const std::string& word) override { return base_->Spell(word); }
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

 protected:
  WordChecker* base() const { return base_; }

 private:
  WordChecker* base_;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_LAYERED_CHECKER_H
