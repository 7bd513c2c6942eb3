// zvelk-checker.h: the WordChecker over a loaded zvelk speller archive.
#ifndef VELK_WORDCHECK_ZVELK_CHECKER_H
#define VELK_WORDCHECK_ZVELK_CHECKER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search-limits.h"
#include "word-checker.h"

namespace velk_ol {
class ZVelkTreller;
class ZVelkTrellerXmlMetadata;
}  // namespace velk_ol

namespace velk_speller {

class ZVelkChecker : public WordChecker {
 public:
  // Loads the archive at `path`. On failure returns null and stores the
  // library's message, on one line, in `error`.
  static std::unique_ptr<ZVelkChecker> Load(const std::string& path,
                                            std::string* error);
  ~ZVelkChecker() override;

  void SetLimits(const SearchLimits& limits);
  // Only the bound on analyses (SearchLimits::analysis_limit).
  void SetAnalysisLimit(uint64_t limit);
  // True when an analysis stopped at limits.analysis_limit (Analyse, or
  // the analyses of a suggestion in SuggestAnalyses) since the last call;
  // clears the record. A layer above may analyse several forms of a word,
  // so the record covers every call, not only the last.
  bool TakeAnalysisLimitReached();
  std::string MetadataDump() const;
  // The archive's locale, as its metadata gives it ("und" when unknown).
  std::string Locale() const;
  // Everything the archive's index.xml said, for front ends that show it.
  const velk_ol::ZVelkTrellerXmlMetadata& Metadata() const;

  bool Spell(const std::string& word) override;
  std::vector<Suggestion> Suggest(const std::string& word) override;
  std::vector<Analysis> Analyse(const std::string& word) override;
  std::vector<SuggestionAnalysis> SuggestAnalyses(
      const std::string& word) override;

 private:
  ZVelkChecker();
  std::unique_ptr<velk_ol::ZVelkTreller> speller_;
  bool analysis_limit_reached_ = false;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_ZVELK_CHECKER_H
