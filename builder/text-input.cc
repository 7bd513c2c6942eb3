// text-input.cc: UTF-8 checks, line and field splitting, symbol splitting.
#include "text-input.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>

#include "build-error.h"
#include "files.h"
#include "utf8.h"

namespace velk_build {

// Turns raw input text into the pieces the builder works with. Text is read whole, cut into lines
// and then into fields, and words are cut into symbols; the UTF-8 helpers below serve the symbol
// splitting and the case lookups. Failures to read become BuildError, while the parsing helpers
// report bad input through their return value. The only state kept between calls is a locale that
// is set up once.
size_t utf8_length(unsigned char lead) {
  return velk_tools::Utf8SequenceLength(lead);
}

bool valid_utf8(const std::string& s) { return velk_tools::IsValidUtf8(s); }

char32_t utf8_code_point(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.empty() ? 0 : utf8_length(p[0]);
  // Rejects an empty string, a byte that cannot start a character, and anything shorter or longer
  // than one character.
  if (n == 0 || n != s.size()) return 0;
  if (n == 1) return p[0];
  // The lead byte keeps its low bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For é (C3
  // A9) that is 3, and 3 << 6 | 0x29 gives 0xE9.
  char32_t c = p[0] & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) c = c << 6 | (p[i] & 0x3F);
  return c;
}

// Puts six bits in each continuation byte and the rest in the lead byte: 0xE9 gives C3 (0xC0 | 3)
// and A9 (0x80 | 0x29).
std::string utf8_encode(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

namespace {

const std::ctype<wchar_t>& wide_ctype() {
  // Static because the returned facet belongs to the locale and must not outlive it. A system
  // without C.UTF-8 gets the classic locale instead of an error.
  static const std::locale loc = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::exception&) {
      return std::locale::classic();
    }
  }();
  return std::use_facet<std::ctype<wchar_t>>(loc);
}

}  // namespace

std::string other_case(const std::string& s) {
  char32_t c = utf8_code_point(s);
  // Characters above U+FFFF count as having no case, which also keeps the cast right where wchar_t
  // has 16 bits.
  if (c == 0 || c > 0xFFFF) return "";
  wchar_t w = static_cast<wchar_t>(c);
  const auto& ct = wide_ctype();
  wchar_t o = ct.is(std::ctype_base::upper, w) ? ct.tolower(w) : ct.toupper(w);
  // A character that maps to itself, such as a digit, has no other case.
  if (o == w) return "";
  return utf8_encode(static_cast<char32_t>(o));
}

bool is_upper_case(const std::string& s) {
  char32_t c = utf8_code_point(s);
  if (c == 0 || c > 0xFFFF) return false;
  return wide_ctype().is(std::ctype_base::upper, static_cast<wchar_t>(c));
}

std::string read_file(const std::string& path) {
  try {
    return velk_tools::ReadWholeFile(path);
  } catch (const velk_tools::FileError& e) {
    throw BuildError(e.what());
  }
}

std::string trim_white_space(const std::string& text) {
  // Not the tab, which separates fields.
  const char* blanks = " \r\f\v";
  size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  if (text.compare(0, 3, velk_tools::kByteOrderMark) == 0) at = 3;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    // The check against `at` matters for an empty line: at the start of the text, stop - 1 would
    // wrap around.
    if (stop > at && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text, at, stop - at);
    // After a final newline this equals the text size, so the loop ends without adding an empty
    // line.
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> split_fields(const std::string& line, char sep) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    size_t end = line.find(sep, at);
    if (end == std::string::npos) {
      // What follows the last separator is always a field, so an empty line gives one empty field.
      fields.emplace_back(line, at);
      return fields;
    }
    fields.emplace_back(line, at, end - at);
    at = end + 1;
  }
}

bool parse_number(const std::string& field, double* value) {
  // strtod would skip leading white space, so it has to be refused here.
  if (field.empty() || std::isspace(static_cast<unsigned char>(field[0])))
    return false;
  const char* begin = field.c_str();
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(begin, &end);
  // Stopping short of the end refuses "1x", ERANGE refuses numbers such as 1e999, and isfinite
  // refuses "inf" and "nan", which strtod accepts. *value is left alone on failure.
  if (end != begin + field.size() || errno == ERANGE || !std::isfinite(v))
    return false;
  *value = v;
  return true;
}

SymbolSplitter::SymbolSplitter(std::vector<std::string> multichar)
    : multichar_(std::move(multichar)) {
  // An empty symbol would match at every position without moving on, and split() would never end.
  multichar_.erase(
      std::remove_if(multichar_.begin(), multichar_.end(),
                     [](const std::string& s) { return s.empty(); }),
      multichar_.end());
  // split() takes the first match, so "+PlX" must come before "+Pl".
  std::stable_sort(multichar_.begin(), multichar_.end(),
                   [](const std::string& a, const std::string& b) {
                     return a.size() > b.size();
                   });
}

std::vector<std::string> SymbolSplitter::split(const std::string& text) const {
  std::vector<std::string> symbols;
  for (size_t i = 0; i < text.size();) {
    bool matched = false;
    for (const auto& m : multichar_)
      if (text.compare(i, m.size(), m) == 0) {
        symbols.push_back(m);
        i += m.size();
        matched = true;
        break;
      }
    if (matched) continue;
    size_t len = utf8_length(static_cast<unsigned char>(text[i]));
    // Moves on by one byte where no character can start, so that the loop still ends.
    if (len == 0) len = 1;
    symbols.emplace_back(text, i, len);
    i += len;
  }
  return symbols;
}

std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> items;
  for (auto& item : split_fields(list, ','))
    if (!item.empty()) items.push_back(item);
  return items;
}

}  // namespace velk_build
