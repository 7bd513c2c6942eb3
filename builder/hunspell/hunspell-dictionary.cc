// hunspell-dictionary.cc: reading Hunspell dictionary files.
#include "hunspell/hunspell-dictionary.h"

#include <cctype>
#include <cstdlib>

#include "build-error.h"
#include "text-input.h"

namespace velk_build {
namespace hunspell {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the morphological fields start: at the first field "xx:" that
// follows a blank, or after the first tab, whichever comes first; npos when
// the line has none. The word and flags end at `*word_end`.
size_t morph_start(const std::string& line, size_t* word_end) {
  // `*word_end` is written only when fields are found, so the caller sets it to the line's length
  // beforehand.
  size_t start = std::string::npos;
  for (size_t colon = line.find(':'); colon != std::string::npos;
       colon = line.find(':', colon + 1)) {
    // A field name is two bytes, so the blank must sit three before the colon; the check for 3
    // also keeps the unsigned subtraction from wrapping. In "foo/AB po:noun" the colon is at 9 and
    // the blank at 6, so the word ends at 6 and the fields start at 7.
    if (colon >= 3 && is_blank(line[colon - 3])) {
      size_t end = colon - 3;
      while (end > 0 && is_blank(line[end - 1])) --end;
      // With nothing but blanks before the field there is no word to end, so this match is not
      // taken. The search stops here all the same, and only a tab can still set the start.
      if (end > 0) {
        start = colon - 2;
        *word_end = end;
      }
      break;
    }
  }
  size_t tab = line.find('\t');
  if (tab != std::string::npos && (start == std::string::npos || tab < start)) {
    start = tab + 1;
    *word_end = tab;
  }
  return start;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::vector<DictionaryEntry> parse_dictionary(const std::string& bytes,
                                              const std::string& name,
                                              const AffixFile& aff) {
  const std::string text = to_utf8(bytes, aff.encoding, name);
  const std::vector<std::string> lines = split_lines(text);
  std::vector<DictionaryEntry> entries;
  size_t first = 0;
  while (first < lines.size() && trim(lines[first]).empty()) ++first;
  if (first == lines.size())
    throw BuildError(name + ": the dictionary is empty");
  {
    std::string count = trim(lines[first]);
    // A UTF-8 byte order mark would hide the first digit from the check below.
    if (count.compare(0, 3, "\xEF\xBB\xBF") == 0) count = count.substr(3);
    size_t digits = 0;
    while (digits < count.size() &&
           std::isdigit(static_cast<unsigned char>(count[digits])))
      ++digits;
    if (digits == 0)
      throw BuildError(name, first + 1,
                       "expected the number of entries, found '" + count + "'");
    // Only the leading digits count, and the number merely reserves space: it is not compared with
    // the entries that follow.
    entries.reserve(std::strtoul(count.c_str(), nullptr, 10));
  }
  for (size_t i = first + 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] == '\t') continue;
    // The alias check below reads the fields as a C string, where a NUL inside them would pass for
    // the end of the text.
    if (line.find('\0') != std::string::npos)
      throw BuildError(name, i + 1, "line holds a NUL byte");
    DictionaryEntry e;
    e.line = i + 1;
    size_t word_end = line.size();
    const size_t m = morph_start(line, &word_end);
    std::string head = line.substr(0, word_end);
    if (m != std::string::npos) {
      std::string morph = trim(line.substr(m));
      if (!aff.morph_aliases.empty()) {
        char* end = nullptr;
        unsigned long n = std::strtoul(morph.c_str(), &end, 10);
        // Only fields that are a number from end to end name an alias: "12" takes element 11,
        // while "po:noun" stays as written. The empty test is needed because strtoul stops at the
        // terminator of an empty string too.
        if (!morph.empty() && *end == '\0') {
          if (n == 0 || n > aff.morph_aliases.size())
            throw BuildError(name, i + 1,
                             "'" + morph + "' is not a morphological alias");
          morph = aff.morph_aliases[n - 1];
        }
      }
      // Fields are separated by single spaces in the analyses.
      for (const std::string& field : split_words(morph))
        e.morph += (e.morph.empty() ? "" : " ") + field;
    }
    // "word/flags": a slash escaped with a backslash, or at the very start,
    // belongs to the word.
    size_t slash = head.find('/');
    // The loop ends at the slash that separates word and flags, or at npos. In "km\/h/A" the slash
    // at 3 is escaped; erasing the backslash moves it to 2, so searching on from 3 finds the
    // separator at 4, leaving "km/h" and "A".
    while (slash != std::string::npos) {
      if (slash == 0) {
        slash = head.find('/', 1);
      } else if (head[slash - 1] == '\\') {
        head.erase(slash - 1, 1);
        slash = head.find('/', slash);
      } else {
        break;
      }
    }
    if (slash != std::string::npos) {
      std::string why;
      const std::string flags = trim(head.substr(slash + 1));
      // A slash with nothing after it is accepted and gives an entry without flags.
      if (!flags.empty() && !parse_flag_field(aff, flags, &e.flags, &why))
        throw BuildError(name, i + 1, why);
      head.resize(slash);
    }
    e.word = trim(head);
    // Lines of spaces alone are not skipped above, so they end up here as an error, as does a line
    // whose flags follow only blanks.
    if (e.word.empty()) throw BuildError(name, i + 1, "empty word");
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace hunspell
}  // namespace velk_build
