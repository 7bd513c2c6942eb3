// text.h: splitting running text into the words to check, done with ICU,
// the same for the pipe protocol (-a) and for listing (-l).
//
// What is a word, and what is not checked at all:
// - Words are split at Unicode word boundaries. Apostrophes inside a word
//   stay in it ("don't", "don’t"); a leading or trailing one does not.
// - Hyphenated words ("well-known") are one token with their parts, as
//   hunspell's text mode hands them over: the whole is checked first, and
//   only when it fails are the parts reported one by one.
// - Letters joined by dots ("e.g", "U.S.A", "Makefile.in") are one token
//   with their parts; it is correct when the speller knows it with its
//   final dot ("e.g.") or without; else its parts are reported one by one.
//   A plain word followed by a dot ("etc.") is correct when the speller
//   knows it with or without that dot.
// - A token with a digit ("42", "3rd", "mp3", "x86") is a number and is not
//   looked up (hunspell flags "mp3" and "abc123": mostly codes, versions
//   and units in real text, and seldom a misspelling).
// - Not checked: URLs ("http://...", "www.", "mailto:"), e-mail addresses
//   and other words with an "@" inside, paths (starting with "/", "~/",
//   "./" or "../", or holding two slashes), and identifiers with an
//   underscore ("LC_ALL", "TIME_STYLE" in "--time-style=TIME_STYLE"), each
//   up to the next white space (an identifier only itself).
// - In TeX mode: comments, command names, their optional arguments, the
//   arguments of commands that take names rather than text (\begin, \cite,
//   \ref, \label, \usepackage ...), math ($...$, $$...$$, \(...\),
//   \[...\]) and the bodies of math and verbatim environments. The
//   arguments of other commands (\emph{...}) are text.
// - In HTML mode: tags with their attributes, comments, the bodies of
//   script and style elements, and character references (&amp;).
// Offsets count characters (code points) from the start of the line, so a
// skipped character still counts.
#ifndef VELK_SPELLER_CLI_TEXT_H
#define VELK_SPELLER_CLI_TEXT_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "unicode-text.h"

namespace velk_speller {

enum class TokenKind {
  kWord,
  kNumber,      // holds a digit: not looked up
  kDotted,      // letters joined by dots: e.g, U.S.A
  kHyphenated,  // words joined by hyphens: well-known
};

struct Token {
  std::string text;   // UTF-8
  size_t offset = 0;  // in characters (code points) from the line start
  TokenKind kind = TokenKind::kWord;
  bool dot_follows = false;  // a '.' right after the token
  std::vector<Token> parts;  // of a dotted or hyphenated token
};

enum class Markup {
  kNone,
  kTex,
  kHtml,
};

class Tokenizer {
 public:
  explicit Tokenizer(const std::string& locale = "");
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Switches the markup that is skipped; what was open (a math group, a
  // tag) is forgotten.
  void SetMarkup(Markup markup);
  Markup markup() const;

  // Splits one line of valid UTF-8. Markup open at the end of a line (a
  // TeX group, an HTML tag) goes on into the next.
  std::vector<Token> Split(const std::string& line);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velk_speller

#endif  // VELK_SPELLER_CLI_TEXT_H
