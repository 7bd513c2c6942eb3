/*
 * Reduces one UTF-8 word to its case pattern and maps words between cases through ICU. Pattern
 * decodes the bytes in place, while the mappings convert to UTF-16 and back. The locale tag is
 * turned into an ICU name once, at construction, and each mapping builds its locale from that
 * name.
 */
#include "unicode-text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace velk_speller {

namespace {

icu::UnicodeString FromUtf8(const std::string& text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text));
}

std::string ToUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string IcuLocaleName(const std::string& tag) {
  if (tag.empty() || tag == "und") return "";
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
  if (U_FAILURE(status) || locale.isBogus()) return "";
  return locale.getName();
}

bool IsValidUtf8(const std::string& text) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  // A size too large for int32_t changes in the cast, so it is rejected before the loop trusts
  // length.
  if (static_cast<size_t>(length) != text.size()) return false;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

CaseMapper::CaseMapper(const std::string& locale)
    : locale_(IcuLocaleName(locale)) {}

CasePattern CaseMapper::Pattern(const std::string& word) const {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(word.data());
  const int32_t length = static_cast<int32_t>(word.size());
  size_t upper = 0;
  size_t lower = 0;
  bool first_cased_is_upper = false;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // Ill-formed bytes count as neither case, so they cannot change the pattern.
    if (c < 0) continue;
    const bool is_upper = u_isUUppercase(c) || u_istitle(c);
    const bool is_lower = u_isULowercase(c);
    // This must run before the counters move: their sum is zero only until the first cased letter,
    // so the apostrophe in "'Tis" is passed over.
    if (is_upper && upper + lower == 0) first_cased_is_upper = true;
    if (is_upper) ++upper;
    if (is_lower) ++lower;
  }
  if (upper == 0) return CasePattern::kLower;
  // "A" has one capital and falls through to kTitle; "McDonald" has two capitals beside lower-case
  // letters and ends as kMixed.
  if (lower == 0 && upper >= 2) return CasePattern::kUpper;
  if (upper == 1 && first_cased_is_upper) return CasePattern::kTitle;
  return CasePattern::kMixed;
}

std::string CaseMapper::Lower(const std::string& word) const {
  icu::UnicodeString text = FromUtf8(word);
  text.toLower(icu::Locale(locale_.c_str()));
  return ToUtf8(text);
}

std::string CaseMapper::Upper(const std::string& word) const {
  icu::UnicodeString text = FromUtf8(word);
  text.toUpper(icu::Locale(locale_.c_str()));
  return ToUtf8(text);
}

std::string CaseMapper::TitleFirst(const std::string& word) const {
  icu::UnicodeString text = FromUtf8(word);
  // The whole string is one title-casing unit, so "well-known" becomes "Well-known", not
  // "Well-Known", and "mcDonald" keeps its inner capital.
  text.toTitle(nullptr, icu::Locale(locale_.c_str()),
               U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_LOWERCASE);
  return ToUtf8(text);
}

std::string CaseMapper::Apply(CasePattern pattern,
                              const std::string& word) const {
  switch (pattern) {
    case CasePattern::kTitle:
      return TitleFirst(word);
    case CasePattern::kUpper:
      return Upper(word);
    default:
      return word;
  }
}

}  // namespace velk_speller
