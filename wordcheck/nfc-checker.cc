#include "nfc-checker.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "unicode-text.h"

namespace velk_speller {

namespace {

// True when `text` holds a character that composition can join with the
// one before it: a combining mark, or a Hangul vowel or final consonant.
// Text without one is left as it is, without ICU's normalizer: its data is
// a process-wide object that ICU frees only in u_cleanup(), which a module
// that a host loads and unloads (the Enchant provider) never gets to call.
// (Text with a canonical singleton, such as U+212B ANGSTROM SIGN, is left
// as it is too; spellers seldom meet one.)
bool MayCompose(const std::string& text) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) continue;
    const int8_t type = u_charType(c);
    if (type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
        type == U_ENCLOSING_MARK || (c >= 0x1160 && c <= 0x11FF) ||
        (c >= 0xD7B0 && c <= 0xD7FF))
      return true;
  }
  return false;
}

}  // namespace

std::string ToNfc(const std::string& text) {
  if (!MayCompose(text)) return text;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || !IsValidUtf8(text)) return text;
  const icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text));
  // Most words are already in NFC: answer them without a copy.
  if (nfc->isNormalized(source, status) && U_SUCCESS(status)) return text;
  status = U_ZERO_ERROR;
  const icu::UnicodeString normalized = nfc->normalize(source, status);
  if (U_FAILURE(status)) return text;
  std::string out;
  normalized.toUTF8String(out);
  return out;
}

}  // namespace velk_speller
