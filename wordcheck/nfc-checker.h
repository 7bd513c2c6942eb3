// nfc-checker.h: hands every word down in Unicode normalization form C, the
// form the lexicons are written in, so that "café" typed with a combining
// accent (NFD, as some systems and input methods give it) is the same word
// as "café" with the precomposed letter.
#ifndef VELK_WORDCHECK_NFC_CHECKER_H
#define VELK_WORDCHECK_NFC_CHECKER_H

#include <string>

#include "layered-checker.h"

namespace velk_speller {

// `text` in normalization form C; text that is not valid UTF-8 comes back
// as it is, and so does text whose only departure from NFC is a canonical
// singleton (nfc-checker.cc says why).
std::string ToNfc(const std::string& text);

class NfcChecker : public LayeredChecker {
 public:
  using LayeredChecker::LayeredChecker;

  bool Spell(const std::string& word) override {
    return base()->Spell(ToNfc(word));
  }
  std::vector<Suggestion> Suggest(const std::string& word) override {
    return base()->Suggest(ToNfc(word));
  }
  std::vector<Analysis> Analyse(const std::string& word) override {
    return base()->Analyse(ToNfc(word));
  }
  std::vector<SuggestionAnalysis> SuggestAnalyses(
      const std::string& word) override {
    return base()->SuggestAnalyses(ToNfc(word));
  }
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_NFC_CHECKER_H
