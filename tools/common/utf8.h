// utf8.h: the UTF-8 checks the tools make on their input, without ICU.
#ifndef VELK_TOOLS_UTF8_H
#define VELK_TOOLS_UTF8_H

#include <cstddef>
#include <string>

namespace velk_tools {

// The UTF-8 byte-order mark, which some editors put in front of a text file.
constexpr const char kByteOrderMark[] = "\xEF\xBB\xBF";

// Byte length of the UTF-8 character that starts with `lead`; 0 when `lead`
// cannot start one.
size_t Utf8SequenceLength(unsigned char lead);

// Length of the well-formed UTF-8 character at `text[at]`, 0 when the bytes
// there are not one (no overlong forms, no surrogates, nothing above
// U+10FFFF).
size_t Utf8CharacterLength(const std::string& text, size_t at);

// True when all of `text` is well-formed UTF-8.
bool IsValidUtf8(const std::string& text);

// Removes a leading byte-order mark; true when there was one.
bool StripByteOrderMark(std::string* text);

}  // namespace velk_tools

#endif  // VELK_TOOLS_UTF8_H
