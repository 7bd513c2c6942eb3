/*
 * Checks UTF-8 one character at a time: the lead byte gives the length, then the following bytes
 * are tested. IsValidUtf8 steps through the text by these lengths and stops at the first zero.
 */
#include "utf8.h"

#include <cstring>

namespace velk_tools {

size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they are left out.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

size_t Utf8CharacterLength(const std::string& text, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
  // `at` must not exceed the text's size, or this subtraction wraps around.
  const size_t left = text.size() - at;
  const size_t len = Utf8SequenceLength(p[0]);
  if (len == 0 || len > left) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((p[k] & 0xC0) != 0x80) return 0;
  if (len == 3) {
    if (p[0] == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    // ED A0 80 would decode to U+D800, the first surrogate.
    if (p[0] == 0xED && p[1] >= 0xA0) return 0;  // surrogate
  } else if (len == 4) {
    if (p[0] == 0xF0 && p[1] < 0x90) return 0;   // overlong
    if (p[0] == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
  }
  return len;
}

bool IsValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t len = Utf8CharacterLength(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

bool StripByteOrderMark(std::string* text) {
  const size_t n = std::strlen(kByteOrderMark);
  if (text->compare(0, n, kByteOrderMark) != 0) return false;
  text->erase(0, n);
  return true;
}

}  // namespace velk_tools
