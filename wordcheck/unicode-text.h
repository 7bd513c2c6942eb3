// unicode-text.h: the Unicode work on single words, done with ICU: UTF-8
// validation, case patterns and case mapping.
#ifndef VELK_WORDCHECK_UNICODE_TEXT_H
#define VELK_WORDCHECK_UNICODE_TEXT_H

#include <string>

namespace velk_speller {

// True when `text` is well-formed UTF-8 (no surrogates, no overlong forms).
bool IsValidUtf8(const std::string& text);

enum class CasePattern {
  kLower,  // no uppercase letter (also words without letters)
  kTitle,  // first letter upper (or title) case, every other letter lower
  kUpper,  // at least two letters, all of them upper case
  kMixed,  // anything else, e.g. "iPhone", "McDonald"
};

// Case mapping in one locale; an empty or unknown locale name maps with the
// root rules.
class CaseMapper {
 public:
  explicit CaseMapper(const std::string& locale = "");
  CasePattern Pattern(const std::string& word) const;
  std::string Lower(const std::string& word) const;
  std::string Upper(const std::string& word) const;
  // Title-cases the first letter and leaves the rest as it is.
  std::string TitleFirst(const std::string& word) const;
  // Gives `word` the case pattern `pattern`; kLower and kMixed leave it as it
  // is (a suggestion such as "Paris" for "parsi" keeps its own case).
  std::string Apply(CasePattern pattern, const std::string& word) const;

 private:
  std::string locale_;
};

// The ICU locale name of a BCP 47 tag ("en-US" -> "en_US"); "" (the root
// rules) for an empty, undetermined or malformed tag.
std::string IcuLocaleName(const std::string& tag);

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_UNICODE_TEXT_H
