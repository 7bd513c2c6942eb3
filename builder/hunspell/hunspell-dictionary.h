// hunspell-dictionary.h: a Hunspell dictionary file (.dic): the stems with
// their flags and morphological fields, in the affix file's encoding.
#ifndef VELK_BUILD_HUNSPELL_DICTIONARY_H
#define VELK_BUILD_HUNSPELL_DICTIONARY_H

#include <string>
#include <vector>

#include "hunspell/hunspell-affix.h"

namespace velk_build {
namespace hunspell {

struct DictionaryEntry {
  std::string word;  // UTF-8
  FlagSet flags;
  std::string morph;  // morphological fields, space separated
  size_t line = 0;
};

// Parses the dictionary's raw bytes: a first line with the (approximate)
// number of entries, then one "word[/flags][ morphological fields]" a line;
// lines that start with a tab are comments. Throws BuildError("file:line:
// reason").
std::vector<DictionaryEntry> parse_dictionary(const std::string& bytes,
                                              const std::string& name,
                                              const AffixFile& aff);

}  // namespace hunspell
}  // namespace velk_build

#endif  // VELK_BUILD_HUNSPELL_DICTIONARY_H
