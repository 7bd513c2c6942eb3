// text-input.h: line-oriented UTF-8 input for the builder: reading files by
// line, validating UTF-8, splitting fields and words into symbols, and
// parsing numbers with a reason for every refusal.
#ifndef VELK_BUILD_TEXT_INPUT_H
#define VELK_BUILD_TEXT_INPUT_H

#include <string>
#include <vector>

namespace velk_build {

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool valid_utf8(const std::string& s);

// Byte length of the UTF-8 character starting with `lead`, 0 when `lead`
// cannot start one.
size_t utf8_length(unsigned char lead);

// The code point of a string holding exactly one UTF-8 character, 0 for
// anything else.
char32_t utf8_code_point(const std::string& s);

// The UTF-8 bytes of a code point.
std::string utf8_encode(char32_t c);

// Case of one-character strings (C.UTF-8 rules): the other-case form, or ""
// when the character has none; and whether it is an upper-case letter.
std::string other_case(const std::string& s);
bool is_upper_case(const std::string& s);

// Reads a whole file; throws BuildError("FILE: cannot read: REASON") when it
// cannot be read, also for a directory and any other file that is neither a
// regular file, a pipe nor a character device.
std::string read_file(const std::string& path);

// `text` without the blanks (space, CR, FF, VT) around it; tabs stay, since
// they separate fields.
std::string trim_white_space(const std::string& text);

// Splits text into lines; a final line without a newline counts, a trailing
// "\r" is dropped from every line, and so is a byte-order mark in front of
// the first.
std::vector<std::string> split_lines(const std::string& text);

// Splits on tab characters; "a\t\tb" gives three fields.
std::vector<std::string> split_fields(const std::string& line, char sep = '\t');

// Parses a finite decimal number (as strtod does, whole field); false when
// the field is not one.
bool parse_number(const std::string& field, double* value);

// Splits words into symbols: every declared multi-character symbol is one
// symbol (longest match first), everything else one UTF-8 character each.
class SymbolSplitter {
 public:
  SymbolSplitter() = default;
  explicit SymbolSplitter(std::vector<std::string> multichar);

  // `text` must be valid UTF-8.
  std::vector<std::string> split(const std::string& text) const;

 private:
  std::vector<std::string> multichar_;  // longest first
};

// Splits "A,B,C" into its non-empty items.
std::vector<std::string> split_list(const std::string& list);

}  // namespace velk_build

#endif  // VELK_BUILD_TEXT_INPUT_H
