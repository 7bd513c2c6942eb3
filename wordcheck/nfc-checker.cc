#include "nfc-checker.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "unicode-text.h"

namespace velk_speller {

std::string ToNfc(const std::string& text) {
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
