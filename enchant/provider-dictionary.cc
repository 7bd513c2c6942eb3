/*
 * Checks and suggests for whole words and, when those fail, for the pieces between hyphens.
 * HyphenatedParts cuts a word into byte ranges, CheckPart judges one range by its digits or
 * through user_, and Check and Suggest combine the verdicts. Accepted words go into user_ too, so
 * they count in later checks of whole words and of pieces alike.
 */
#include "provider-dictionary.h"

#include <glib.h>

#include <utility>

#include "zvelk-checker.h"

namespace velk_enchant {

velk_speller::SearchLimits TypingLimits() {
  velk_speller::SearchLimits limits;
  limits.time_cutoff = kTypingTimeCutoffSeconds;
  return limits;
}

std::unique_ptr<ProviderDictionary> ProviderDictionary::Load(
    const std::string& path, std::string* error) {
  std::unique_ptr<velk_speller::ZVelkChecker> speller =
      velk_speller::ZVelkChecker::Load(path, error);
  if (!speller) return nullptr;
  const velk_speller::SearchLimits limits = TypingLimits();
  // Limits and locale are handled while the pointer still has its concrete type; the constructor
  // takes it as a plain WordChecker.
  speller->SetLimits(limits);
  const std::string locale = speller->Locale();
  return std::make_unique<ProviderDictionary>(std::move(speller), locale,
                                              limits.queue_limit);
}

// user_ keeps the raw pointer held by speller_, so speller_ must stay declared before it: built
// first, destroyed last.
ProviderDictionary::ProviderDictionary(
    std::unique_ptr<velk_speller::WordChecker> speller,
    const std::string& locale, uint64_t max_suggestions)
    : speller_(std::move(speller)),
      user_(speller_.get(), locale, max_suggestions) {}

namespace {

// True when HyphenatedParts found a hyphen in `word`.
bool HasHyphen(const std::vector<WordPart>& parts, const std::string& word) {
  // A lone piece shorter than the word still means a hyphen: "well-" gives one piece of 4 bytes
  // out of 5, and "-" gives none.
  return !(parts.size() == 1 && parts[0].length == word.size());
}

}  // namespace

bool ProviderDictionary::CheckPart(const std::string& part) {
  return ContainsDecimalDigit(part) || user_.Spell(part);
}

bool ProviderDictionary::Check(const std::string& word) {
  // The whole word goes first, so "e-mail" passes even when "e" is no word.
  if (CheckPart(word)) return true;
  const std::vector<WordPart> parts = HyphenatedParts(word);
  if (!HasHyphen(parts, word)) return false;
  for (const WordPart& part : parts) {
    if (!CheckPart(word.substr(part.offset, part.length))) return false;
  }
  return true;
}

std::vector<std::string> ProviderDictionary::Suggest(const std::string& word) {
  std::vector<std::string> words;
  const std::vector<WordPart> parts = HyphenatedParts(word);
  const WordPart* wrong = nullptr;
  size_t wrong_parts = 0;
  if (HasHyphen(parts, word)) {
    for (const WordPart& part : parts) {
      if (!CheckPart(word.substr(part.offset, part.length))) {
        wrong = &part;
        ++wrong_parts;
      }
    }
  }
  // `wrong` points into `parts` and is the one to replace only when the count is exactly 1. For
  // "well-knwn" it is offset 5, length 4, so `before` is "well-" and `after` is empty.
  if (wrong_parts == 1) {
    const std::string before = word.substr(0, wrong->offset);
    const std::string after = word.substr(wrong->offset + wrong->length);
    for (velk_speller::Suggestion& suggestion :
         user_.Suggest(word.substr(wrong->offset, wrong->length)))
      words.push_back(before + suggestion.word + after);
    return words;
  }
  for (velk_speller::Suggestion& suggestion : user_.Suggest(word))
    words.push_back(std::move(suggestion.word));
  return words;
}

void ProviderDictionary::AcceptWord(const std::string& word) {
  user_.AcceptForSession(word);
}

bool ContainsDecimalDigit(const std::string& word) {
  const char* p = word.data();
  const char* end = p + word.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    // Malformed or truncated UTF-8 ends the scan, since stepping over it could pass `end`.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
      return false;
    if (g_unichar_type(c) == G_UNICODE_DECIMAL_NUMBER) return true;
    p = g_utf8_next_char(p);
  }
  return false;
}

std::vector<WordPart> HyphenatedParts(const std::string& word) {
  static const std::string kHyphens[] = {"-", "\u2010"};
  std::vector<WordPart> parts;
  size_t begin = 0;
  while (begin <= word.size()) {
    size_t end = std::string::npos;
    size_t hyphen_length = 0;
    for (const std::string& hyphen : kHyphens) {
      const size_t at = word.find(hyphen, begin);
      // npos is the largest size_t, so a hyphen that is not found never wins and the nearest one
      // does.
      if (at < end) {
        end = at;
        hyphen_length = hyphen.size();
      }
    }
    if (end == std::string::npos) end = word.size();
    if (end > begin) parts.push_back({begin, end - begin});
    begin = end + (hyphen_length > 0 ? hyphen_length : 1);
  }
  return parts;
}

}  // namespace velk_enchant
