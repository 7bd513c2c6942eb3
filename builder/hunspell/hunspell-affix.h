// hunspell-affix.h: a Hunspell affix file (.aff) read into plain data: the
// encoding and flag type, the prefix and suffix classes with their
// conditions, the flags that give words their roles (compounding, forbidden,
// only in compounds ...), and the tables that describe likely misspellings
// (TRY, KEY, REP, MAP, ICONV/OCONV). Reading refuses what it cannot
// understand with "file:line: reason"; keywords it has no use for are
// skipped, as Hunspell itself skips unknown lines.
#ifndef VELK_BUILD_HUNSPELL_AFFIX_H
#define VELK_BUILD_HUNSPELL_AFFIX_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velk_build {
namespace hunspell {

// One flag: a byte or character (FLAG single or UTF-8), two characters
// packed into one number (FLAG long) or a decimal number (FLAG num). 0 is
// no flag.
using Flag = uint32_t;
constexpr Flag kNoFlag = 0;

// A sorted set of flags.
using FlagSet = std::vector<Flag>;
bool has_flag(const FlagSet& set, Flag flag);

enum class FlagType { kSingle, kLong, kNumber, kUtf8 };

// An affix condition: a sequence of character positions ('.', a character,
// [abc] or [^abc]) that the start (prefix) or end (suffix) of a word must
// match.
class Condition {
 public:
  Condition() = default;
  // Parses `text`; false (with `why`) when a bracket is not closed.
  bool parse(const std::string& text, std::string* why);
  // `chars` is a word split into UTF-8 characters.
  bool matches_start(const std::vector<std::string>& chars) const;
  bool matches_end(const std::vector<std::string>& chars) const;
  size_t length() const { return positions_.size(); }

 private:
  struct Position {
    bool any = false;
    bool negated = false;
    std::vector<std::string> chars;
    bool matches(const std::string& c) const;
  };
  std::vector<Position> positions_;
};

struct AffixEntry {
  Flag flag = kNoFlag;
  bool prefix = false;
  bool cross = false;  // combines with affixes of the other kind
  std::string strip;   // taken off the word before `affix` is added
  std::string affix;
  Condition condition;
  FlagSet continuation;  // flags the affixed word gets (two-level affixes)
  std::string morph;     // morphological fields, space separated
  size_t line = 0;
};

// A replacement of one string by another: REP, multi-character MAP items,
// ICONV and OCONV.
using Replacement = std::pair<std::string, std::string>;

struct AffixFile {
  std::string encoding = "ISO8859-1";  // Hunspell's default
  FlagType flag_type = FlagType::kSingle;

  std::vector<AffixEntry> prefixes, suffixes;
  // Entries of each class, by flag, in file order.
  std::map<Flag, std::vector<size_t>> prefix_classes, suffix_classes;

  Flag needaffix = kNoFlag;
  Flag forbiddenword = kNoFlag;
  Flag onlyincompound = kNoFlag;
  Flag keepcase = kNoFlag;
  Flag circumfix = kNoFlag;
  Flag nosuggest = kNoFlag;
  Flag compoundflag = kNoFlag;
  Flag compoundbegin = kNoFlag;
  Flag compoundmiddle = kNoFlag;
  Flag compoundlast = kNoFlag;
  Flag compoundpermit = kNoFlag;
  Flag compoundforbid = kNoFlag;
  int compoundmin = 3;      // characters in each part of a compound
  int compoundwordmax = 0;  // parts of a compound, 0 for no limit
  bool checkcompounddup = false;
  bool checkcompoundcase = false;
  bool checkcompoundtriple = false;
  bool simplifiedtriple = false;
  bool checkcompoundrep = false;
  bool fullstrip = false;
  bool complexprefixes = false;
  bool checksharps = false;
  std::vector<std::vector<std::string>> compoundrules;  // raw flag patterns
  size_t compoundrule_line = 0;

  std::string try_chars;
  std::vector<std::string> key_groups;  // "qwertz", "asdf", ...
  std::vector<Replacement> rep;
  std::vector<std::vector<std::string>> map;  // related characters/strings
  std::vector<Replacement> iconv, oconv;
  std::vector<std::string> breaks{"-", "^-", "-$"};
  std::string wordchars;
  std::string ignore;

  // AF and AM aliases: flag sets and morphological fields by number - 1.
  std::vector<FlagSet> flag_aliases;
  std::vector<std::string> morph_aliases;

  // Keywords that were read but that the speller cannot express; reported
  // in the builder's summary.
  std::vector<std::string> unsupported;

  bool compounds() const {
    return compoundflag || compoundbegin || compoundmiddle || compoundlast;
  }
};

// Converts bytes of `encoding` (a SET name: UTF-8, ISO8859-1, KOI8-R,
// microsoft-cp1251 ...) to UTF-8. Throws BuildError("name:line: ...") for an
// unknown encoding or bytes that are not valid in it.
std::string to_utf8(const std::string& bytes, const std::string& encoding,
                    const std::string& name);

// The SET of an affix file's raw bytes, or Hunspell's default.
std::string affix_encoding(const std::string& bytes);

// Parses flags written as `text` (no aliases resolved). False with `why`
// when the text is not a flag list of that type. `utf8_source` tells
// whether the file was UTF-8 before conversion: single flags are bytes
// there and characters in 8-bit files.
bool parse_flags(const std::string& text, FlagType type, bool utf8_source,
                 FlagSet* flags, std::string* why);

// Flags as written: an alias number when the file has AF aliases.
bool parse_flag_field(const AffixFile& aff, const std::string& text,
                      FlagSet* flags, std::string* why);

// Splits a line at runs of spaces and tabs.
std::vector<std::string> split_words(const std::string& line);

// Parses the affix file's raw bytes; `name` names it in messages.
AffixFile parse_affix_file(const std::string& bytes, const std::string& name);

}  // namespace hunspell
}  // namespace velk_build

#endif  // VELK_BUILD_HUNSPELL_AFFIX_H
