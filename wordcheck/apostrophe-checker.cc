/*
 * Wraps another checker and translates between the two apostrophes on the way in and out. Spell
 * and Analyse pass the word on as written and ask again with the plain form if that finds nothing.
 * Suggest and SuggestAnalyses ask once, in the plain form when the word has a U+2019, and convert
 * the words they get back.
 */
#include "apostrophe-checker.h"

namespace velk_speller {

namespace {

const std::string kTypographic = "\xE2\x80\x99";  // U+2019

std::string ReplaceAll(std::string text, const std::string& from,
                       const std::string& to) {
  // The search resumes behind the inserted text, so a replacement is not scanned again. In "don't"
  // the quote at byte 3 becomes three bytes, and the search goes on at byte 6.
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string PlainApostrophes(const std::string& word) {
  return ReplaceAll(word, kTypographic, "'");
}

std::string TypographicApostrophes(const std::string& word) {
  return ReplaceAll(word, "'", kTypographic);
}

bool HasTypographicApostrophe(const std::string& word) {
  return word.find(kTypographic) != std::string::npos;
}

bool ApostropheChecker::Spell(const std::string& word) {
  if (base_->Spell(word)) return true;
  return HasTypographicApostrophe(word) && base_->Spell(PlainApostrophes(word));
}

std::vector<Suggestion> ApostropheChecker::Suggest(const std::string& word) {
  if (!HasTypographicApostrophe(word)) return base_->Suggest(word);
  std::vector<Suggestion> suggestions = base_->Suggest(PlainApostrophes(word));
  for (Suggestion& s : suggestions) s.word = TypographicApostrophes(s.word);
  return suggestions;
}

std::vector<Analysis> ApostropheChecker::Analyse(const std::string& word) {
  std::vector<Analysis> analyses = base_->Analyse(word);
  if (analyses.empty() && HasTypographicApostrophe(word))
    analyses = base_->Analyse(PlainApostrophes(word));
  return analyses;
}

std::vector<SuggestionAnalysis> ApostropheChecker::SuggestAnalyses(
    const std::string& word) {
  if (!HasTypographicApostrophe(word)) return base_->SuggestAnalyses(word);
  std::vector<SuggestionAnalysis> all =
      base_->SuggestAnalyses(PlainApostrophes(word));
  for (SuggestionAnalysis& s : all) s.word = TypographicApostrophes(s.word);
  return all;
}

}  // namespace velk_speller
