#include "case-checker.h"

#include <algorithm>
#include <map>
#include <utility>

namespace velk_speller {

namespace {

// Keeps the lowest weight of every key, then ranks by weight; equal weights
// keep the order in which they were first seen.
template <class Entry, class Key>
std::vector<Entry> MergeRanked(std::vector<Entry> entries, Key key,
                               uint64_t cap) {
  std::vector<Entry> merged;
  std::map<decltype(key(entries[0])), size_t> seen;
  for (Entry& entry : entries) {
    auto found = seen.emplace(key(entry), merged.size());
    if (found.second) {
      merged.push_back(std::move(entry));
    } else if (entry.weight < merged[found.first->second].weight) {
      merged[found.first->second].weight = entry.weight;
    }
  }
  std::stable_sort(
      merged.begin(), merged.end(),
      [](const Entry& a, const Entry& b) { return a.weight < b.weight; });
  if (cap > 0 && merged.size() > cap) merged.resize(cap);
  return merged;
}

}  // namespace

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
  for (const std::string& form : Forms(word)) {
    for (Suggestion& s : base_->Suggest(form)) {
      s.word = mapper_->Apply(pattern, s.word);
      all.push_back(std::move(s));
    }
  }
  if (all.empty()) return all;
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
  if (all.empty()) return all;
  return MergeRanked(
      std::move(all),
      [](const SuggestionAnalysis& s) {
        return std::make_pair(s.word, s.analysis);
      },
      0);
}

}  // namespace velk_speller
