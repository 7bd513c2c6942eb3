#include "text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstring>
#include <memory>
#include <utility>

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

bool StartsWith(const icu::UnicodeString& text, int32_t at,
                const char* prefix) {
  return text.compare(at, static_cast<int32_t>(strlen(prefix)),
                      icu::UnicodeString(prefix, -1, US_INV)) == 0;
}

bool IsOpeningPunctuation(UChar32 c) {
  switch (u_charType(c)) {
    case U_START_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
      return true;
    default:
      return c == '<';
  }
}

// A white-space-delimited chunk that is a URL, a "www." host name or an
// e-mail address is not prose, so none of its parts is checked.
bool LooksLikeAddress(const icu::UnicodeString& chunk) {
  icu::UnicodeString lower(chunk);
  lower.toLower(icu::Locale::getRoot());
  if (lower.indexOf(icu::UnicodeString("://", -1, US_INV)) >= 0) return true;
  int32_t start = 0;
  while (start < lower.length() && IsOpeningPunctuation(lower.char32At(start)))
    start = lower.moveIndex32(start, 1);
  if (StartsWith(lower, start, "www.") || StartsWith(lower, start, "mailto:"))
    return true;
  int32_t at = lower.indexOf(static_cast<UChar>('@'));
  if (at <= start) return false;
  int32_t dot = lower.indexOf(static_cast<UChar>('.'), at + 1);
  return dot > at + 1 && dot + 1 < lower.length() &&
         u_isalnum(lower.char32At(at - 1)) &&
         u_isalpha(lower.char32At(dot + 1));
}

bool ContainsDigit(const icu::UnicodeString& text) {
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    if (u_charType(text.char32At(i)) == U_DECIMAL_DIGIT_NUMBER) return true;
  }
  return false;
}

// The word rules give some symbols (such as "@") a segment of their own with
// a word status; a word has at least one letter or digit.
bool ContainsAlphanumeric(const icu::UnicodeString& text) {
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    if (u_isalnum(text.char32At(i))) return true;
  }
  return false;
}

}  // namespace

struct Tokenizer::Impl {
  std::unique_ptr<icu::BreakIterator> words;
};

Tokenizer::Tokenizer(const std::string& locale) : impl_(new Impl) {
  UErrorCode status = U_ZERO_ERROR;
  impl_->words.reset(icu::BreakIterator::createWordInstance(
      icu::Locale(IcuLocaleName(locale).c_str()), status));
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    impl_->words.reset(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
  }
}

Tokenizer::~Tokenizer() { delete impl_; }

std::vector<Token> Tokenizer::Split(const std::string& line) {
  std::vector<Token> tokens;
  if (!impl_->words) return tokens;
  const icu::UnicodeString text = FromUtf8(line);

  // Address chunks, as [begin, end) ranges of UTF-16 units.
  std::vector<std::pair<int32_t, int32_t>> skipped;
  for (int32_t i = 0; i < text.length();) {
    while (i < text.length() && u_isUWhiteSpace(text.char32At(i)))
      i = text.moveIndex32(i, 1);
    int32_t begin = i;
    while (i < text.length() && !u_isUWhiteSpace(text.char32At(i)))
      i = text.moveIndex32(i, 1);
    if (i > begin &&
        LooksLikeAddress(icu::UnicodeString(text, begin, i - begin))) {
      skipped.emplace_back(begin, i);
    }
  }

  icu::BreakIterator& words = *impl_->words;
  words.setText(text);
  size_t skip_index = 0;
  int32_t counted_units = 0;  // characters are counted up to here
  size_t counted_chars = 0;
  int32_t begin = words.first();
  for (int32_t end = words.next(); end != icu::BreakIterator::DONE;
       begin = end, end = words.next()) {
    if (words.getRuleStatus() < UBRK_WORD_NONE_LIMIT) continue;
    while (skip_index < skipped.size() && skipped[skip_index].second <= begin)
      ++skip_index;
    if (skip_index < skipped.size() && skipped[skip_index].first <= begin)
      continue;
    counted_chars += text.countChar32(counted_units, begin - counted_units);
    counted_units = begin;
    icu::UnicodeString piece(text, begin, end - begin);
    if (!ContainsAlphanumeric(piece)) continue;
    Token token;
    token.text = ToUtf8(piece);
    token.offset = counted_chars;
    token.kind =
        words.getRuleStatus() < UBRK_WORD_NUMBER_LIMIT || ContainsDigit(piece)
            ? TokenKind::kNumber
            : TokenKind::kWord;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace velk_speller
