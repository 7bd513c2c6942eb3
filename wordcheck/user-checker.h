// user-checker.h: the checker that every front end (velk-speller, the
// Enchant provider, the Python module) hands its users' words to: a loaded
// speller with the layers a user expects on top of it, in one place so that
// the front ends agree on what is a word and what is suggested.
//
// The layers, from the user's side down: normalization to NFC; the
// typographic apostrophe read as the plain one (apostrophe-checker.h); the
// clean-up of suggestion lists (no word itself, no stray letters or
// hyphens, capped); hyphenated compounds part by part; word splits; case
// folding (a Title or UPPER word also checked in lower case, suggestions
// recased); the words accepted for the session (and the personal
// dictionary's, which a front end accepts the same way); the speller.
#ifndef VELK_WORDCHECK_USER_CHECKER_H
#define VELK_WORDCHECK_USER_CHECKER_H

#include <cstdint>
#include <string>
#include <vector>

#include "apostrophe-checker.h"
#include "case-checker.h"
#include "compound-checker.h"
#include "nfc-checker.h"
#include "session-checker.h"
#include "suggestion-cleanup.h"
#include "unicode-text.h"
#include "word-checker.h"
#include "word-splits.h"

namespace velk_speller {

class UserChecker : public WordChecker {
 public:
  // `speller` is not owned and must outlive this object. `locale` (a BCP 47
  // tag, "" or "und" for the root rules) sets the case rules;
  // `max_suggestions` caps the lists (0: no cap).
  UserChecker(WordChecker* speller, const std::string& locale,
              uint64_t max_suggestions);
  UserChecker(const UserChecker&) = delete;
  UserChecker& operator=(const UserChecker&) = delete;

  // Accepts `word` (as written, and beneath case folding like any lexicon
  // word; with a typographic apostrophe also with the plain one) until this
  // object is destroyed.
  void AcceptForSession(const std::string& word) {
    session_.Accept(PlainApostrophes(word));
  }

  bool Spell(const std::string& word) override;
  // The answer of Spell, asked of every layer in turn as any word is: the
  // reference that Spell's shortcut for ASCII words must agree with.
  bool SpellThroughEveryLayer(const std::string& word) {
    return top_.Spell(word);
  }
  std::vector<Suggestion> Suggest(const std::string& word) override {
    return top_.Suggest(word);
  }
  std::vector<Analysis> Analyse(const std::string& word) override {
    return top_.Analyse(word);
  }
  std::vector<SuggestionAnalysis> SuggestAnalyses(
      const std::string& word) override {
    return top_.SuggestAnalyses(word);
  }

  const CaseMapper& mapper() const { return mapper_; }

 private:
  bool SpellCaseForms(const std::string& word, CasePattern pattern);

  CaseMapper mapper_;
  SessionChecker session_;
  CaseFoldingChecker case_;
  WordSplitChecker splits_;
  CompoundChecker compounds_;
  SuggestionCleanup cleanup_;
  ApostropheChecker apostrophes_;
  NfcChecker top_;
  // Whether the locale's case rules map ASCII letters one to one.
  bool ascii_case_plain_;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_USER_CHECKER_H
