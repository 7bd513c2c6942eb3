// fallback-checker.h: suggestions from a second speller when the first has
// none, or when its best weighs more than a given weight. The benchmark uses it
// to measure a speller whose archive would hold a wider error model (three
// edits, or light edits) that the library tries only after the default one
// found nothing; the library holds one error model a speller today, so the
// wider one comes from an archive of its own here.
#ifndef VELK_BENCH_QUALITY_FALLBACK_CHECKER_H
#define VELK_BENCH_QUALITY_FALLBACK_CHECKER_H

#include <limits>
#include <string>
#include <vector>

#include "word-checker.h"

namespace velk_bench {

class FallbackChecker : public velk_speller::WordChecker {
 public:
  // Neither checker is owned; both must outlive this object. They are
  // meant to hold the same lexicon. The fallback is asked when the first
  // finds nothing or its best suggestion weighs more than `above`; its
  // answer replaces the first's unless it is empty.
  FallbackChecker(velk_speller::WordChecker* first,
                  velk_speller::WordChecker* fallback,
                  float above = std::numeric_limits<float>::infinity())
      : first_(first), fallback_(fallback), above_(above) {}

  bool Spell(const std::string& word) override { return first_->Spell(word); }
  std::vector<velk_speller::Suggestion> Suggest(
      const std::string& word) override {
    std::vector<velk_speller::Suggestion> found = first_->Suggest(word);
    if (!found.empty() && !(found.front().weight > above_)) return found;
    std::vector<velk_speller::Suggestion> wider = fallback_->Suggest(word);
    return wider.empty() ? found : wider;
  }
  std::vector<velk_speller::Analysis> Analyse(
      const std::string& word) override {
    return first_->Analyse(word);
  }
  std::vector<velk_speller::SuggestionAnalysis> SuggestAnalyses(
      const std::string& word) override {
    auto found = first_->SuggestAnalyses(word);
    if (!found.empty() && !(found.front().weight > above_)) return found;
    auto wider = fallback_->SuggestAnalyses(word);
    return wider.empty() ? found : wider;
  }

 private:
  velk_speller::WordChecker* first_;
  velk_speller::WordChecker* fallback_;
  float above_;
};

}  // namespace velk_bench

#endif  // VELK_BENCH_QUALITY_FALLBACK_CHECKER_H
