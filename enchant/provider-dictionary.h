// provider-dictionary.h: one dictionary that the Enchant provider hands out:
// a speller under the user-level checker that every front end shares, with
// the limits of a speller that answers while the user types, and the word
// conventions of velk-speller's running-text modes, which check the parts
// of a hyphenated word one by one and accept numbers. Enchant's hosts hand
// "well-known" or "B52" over whole, so the dictionary does that splitting.
#ifndef VELK_ENCHANT_PROVIDER_DICTIONARY_H
#define VELK_ENCHANT_PROVIDER_DICTIONARY_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search-limits.h"
#include "user-checker.h"
#include "word-checker.h"

namespace velk_enchant {

// Suggestions are asked for while the user waits (a context menu opening, a
// word underlined as it is typed). Most searches take a few milliseconds; a
// Title or UPPER word takes up to three searches, so a tenth of a second of
// processor time each keeps the worst case near a third of a second.
constexpr float kTypingTimeCutoffSeconds = 0.1f;

// velk-speller's interactive limits with the typing time budget.
velk_speller::SearchLimits TypingLimits();

class ProviderDictionary {
 public:
  // Loads the archive at `path` with TypingLimits(). On failure returns null
  // and stores the library's message in `error`.
  static std::unique_ptr<ProviderDictionary> Load(const std::string& path,
                                                  std::string* error);

  // Over any speller (tests give a fake one); `locale` sets the case rules,
  // `max_suggestions` caps the lists (0: no cap).
  ProviderDictionary(std::unique_ptr<velk_speller::WordChecker> speller,
                     const std::string& locale, uint64_t max_suggestions);
  ProviderDictionary(const ProviderDictionary&) = delete;
  ProviderDictionary& operator=(const ProviderDictionary&) = delete;

  // `word` is valid UTF-8, as Enchant hands it. Correct when the speller
  // accepts it, when it holds a digit, or when every part between its
  // hyphens is correct.
  bool Check(const std::string& word);
  // Best first, in the word's case pattern; the speller is asked whether or
  // not the word is correct. A hyphenated word with one wrong part gets that
  // part's suggestions in its place ("well-knwn": "well-known", ...); other
  // words are searched for whole.
  std::vector<std::string> Suggest(const std::string& word);
  // A word Enchant adds to the session or to the personal word list: accepted
  // by this dictionary until it is disposed of (Enchant itself keeps the
  // personal list and checks it before asking the provider in later
  // sessions).
  void AcceptWord(const std::string& word);

 private:
  bool CheckPart(const std::string& part);

  std::unique_ptr<velk_speller::WordChecker> speller_;
  velk_speller::UserChecker user_;
};

// True when `word` holds a decimal digit: velk-speller takes such a token for
// a number and accepts it without a look-up.
bool ContainsDecimalDigit(const std::string& word);

// A piece of a word: `length` bytes from byte `offset`.
struct WordPart {
  size_t offset;
  size_t length;
};

// The pieces of `word` between hyphens (U+002D and U+2010), empty pieces
// left out; the whole word when it has no hyphen.
std::vector<WordPart> HyphenatedParts(const std::string& word);

}  // namespace velk_enchant

#endif  // VELK_ENCHANT_PROVIDER_DICTIONARY_H
