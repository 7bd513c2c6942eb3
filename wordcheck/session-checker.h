// session-checker.h: a word checker that also accepts the words added
// during one session (and the words of a personal dictionary, which a front
// end adds the same way), and offers them among the suggestions.
#ifndef VELK_WORDCHECK_SESSION_CHECKER_H
#define VELK_WORDCHECK_SESSION_CHECKER_H

#include <set>
#include <string>
#include <vector>

#include "word-checker.h"

namespace velk_speller {

// Accepted words this many edits (insertions, deletions, substitutions,
// swaps of neighbours, counted in characters) or fewer from a word are
// suggested for it. Two edits find most slips of the user's own words
// without offering unrelated ones.
constexpr size_t kMaxSessionSuggestionEdits = 2;

// The edit distance of `a` and `b` in characters, neighbours' swaps
// counting one; stops counting past `limit` (and returns limit + 1).
size_t EditDistance(const std::string& a, const std::string& b, size_t limit);

class SessionChecker : public WordChecker {
 public:
  explicit SessionChecker(WordChecker* base) : base_(base) {}

  void Accept(const std::string& word) { accepted_.insert(word); }

  bool Spell(const std::string& word) override {
    return (!accepted_.empty() && accepted_.count(word) > 0) ||
           base_->Spell(word);
  }
  // The speller's suggestions and the accepted words near `word`, each of
  // those weighing its edit distance, lightest first.
  std::vector<Suggestion> Suggest(const std::string& word) override;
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
