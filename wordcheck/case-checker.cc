/*
 * Asks the base checker about a word in up to three case forms and combines the answers. Forms()
 * sets the order that the other methods follow: Spell() and Analyse() stop at the first form that
 * succeeds, while Suggest() and SuggestAnalyses() gather from every form, recase the results to
 * the pattern of the typed word and leave duplicates to MergeRanked().
 */
#include "case-checker.h"

#include <algorithm>
#include <utility>

#include "ranked-merge.h"

namespace velk_speller {

CaseFoldingChecker::CaseFoldingChecker(WordChecker* base,
                                       const CaseMapper* mapper,
                                       uint64_t max_suggestions)
    : base_(base), mapper_(mapper), max_suggestions_(max_suggestions) {}

std::vector<std::string> CaseFoldingChecker::Forms(
    const std::string& word) const {
  std::vector<std::string> forms{word};
  const CasePattern pattern = mapper_->Pattern(word);
  if (pattern == CasePattern::kTitle || pattern == CasePattern::kUpper) {
    forms.push_back(mapper_->Lower(word));
  }
  // UPPER words passed the test above too, so forms.back() is the lower-case form: "PARIS" gives
  // "PARIS", "paris", "Paris".
  if (pattern == CasePattern::kUpper) {
    forms.push_back(mapper_->TitleFirst(forms.back()));
  }
  std::vector<std::string> distinct;
  for (std::string& form : forms) {
    if (std::find(distinct.begin(), distinct.end(), form) == distinct.end())
      distinct.push_back(std::move(form));
  }
  return distinct;
}

bool CaseFoldingChecker::Spell(const std::string& word) {
  for (const std::string& form : Forms(word)) {
    if (base_->Spell(form)) return true;
  }
  return false;
}

std::vector<Suggestion> CaseFoldingChecker::Suggest(const std::string& word) {
  const CasePattern pattern = mapper_->Pattern(word);
  std::vector<Suggestion> all;
  std::vector<std::string> forms = Forms(word);
  // A word in a case of no pattern ("hELLO", caps lock left on) is also
  // looked for in lower case; its suggestions keep their own case.
  if (pattern == CasePattern::kMixed) {
    const std::string lower = mapper_->Lower(word);
    if (lower != word) forms.push_back(lower);
  }
  for (size_t i = 0; i < forms.size(); ++i) {
    // Read before this form adds its own results, so only finds of earlier forms count. A
    // suggestion of weight 2 then becomes 2.5, but stays 2 when the earlier forms found nothing.
    const bool recased = i > 0 && !all.empty();
    for (Suggestion& s : base_->Suggest(forms[i])) {
      s.word = mapper_->Apply(pattern, s.word);
      if (recased) s.weight += kRecasedFormWeight;
      all.push_back(std::move(s));
    }
  }
  // Recasing can make suggestions of different forms equal; the cap applies after they are merged,
  // so duplicates use up no places.
  return MergeRanked(
      std::move(all), [](const Suggestion& s) { return s.word; },
      max_suggestions_);
}

std::vector<Analysis> CaseFoldingChecker::Analyse(const std::string& word) {
  for (const std::string& form : Forms(word)) {
    std::vector<Analysis> analyses = base_->Analyse(form);
    if (!analyses.empty()) return analyses;
  }
  return {};
}

std::vector<SuggestionAnalysis> CaseFoldingChecker::SuggestAnalyses(
    const std::string& word) {
  const CasePattern pattern = mapper_->Pattern(word);
  std::vector<SuggestionAnalysis> all;
  for (const std::string& form : Forms(word)) {
    for (SuggestionAnalysis& s : base_->SuggestAnalyses(form)) {
      s.word = mapper_->Apply(pattern, s.word);
      all.push_back(std::move(s));
    }
  }
  return MergeRanked(
      std::move(all),
      [](const SuggestionAnalysis& s) {
        // Keyed by word and analysis together, so that a word keeps each of its distinct analyses.
        return std::make_pair(s.word, s.analysis);
      },
      0);
}

}  // namespace velk_speller
