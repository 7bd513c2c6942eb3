// text.h: splitting running text into the words to check, done with ICU.
#ifndef VELK_SPELLER_CLI_TEXT_H
#define VELK_SPELLER_CLI_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

#include "unicode-text.h"

namespace velk_speller {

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
