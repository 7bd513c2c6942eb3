// text.h: the Unicode work of the command-line speller, done with ICU:
// UTF-8 validation, case patterns and case mapping, and splitting running
// text into the words to check.
#ifndef VELK_SPELLER_CLI_TEXT_H
#define VELK_SPELLER_CLI_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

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

enum class TokenKind {
  kWord,
  kNumber,  // contains a digit; accepted without a look-up
};

struct Token {
  std::string text;   // UTF-8
  size_t offset = 0;  // in characters (code points) from the line start
  TokenKind kind = TokenKind::kWord;
};

// Splits one line of valid UTF-8 running text at Unicode word boundaries.
// Punctuation and spaces are dropped; apostrophes inside a word stay in it;
// a hyphen separates words; URLs, "www." names and e-mail addresses are
// dropped up to the next white space.
class Tokenizer {
 public:
  explicit Tokenizer(const std::string& locale = "");
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  std::vector<Token> Split(const std::string& line);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace velk_speller

#endif  // VELK_SPELLER_CLI_TEXT_H
