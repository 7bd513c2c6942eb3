// hunspell-affix.cc: reading Hunspell affix files.
#include "hunspell/hunspell-affix.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "build-error.h"
#include "text-input.h"

namespace velk_build {
namespace hunspell {

namespace {

// Hunspell's flag numbers (FLAG num) fit in 16 bits.
constexpr unsigned long kMaxNumberFlag = 65535;

// Turns an encoding name from an affix file into one iconv knows, for example "microsoft-cp1251"
// into "cp1251". Names that fit neither rule pass through unchanged.
std::string iconv_name(const std::string& set) {
  std::string name = set;
  // Hunspell spells Windows code pages "microsoft-cp1251".
  if (name.compare(0, 10, "microsoft-") == 0) name = name.substr(10);
  if (name == "ISCII-DEVANAGARI") name = "ISCII91";
  return name;
}

// Packs characters into one number, 16 bits each with the first one highest: "AB" becomes
// 0x00410042. The order matters, so "AB" and "BA" are different flags. The caller must make sure
// that `first` + `count` stays within `chars`.
Flag flag_value(const std::vector<std::string>& chars, size_t first,
                size_t count) {
  Flag f = 0;
  for (size_t i = first; i < first + count; ++i)
    f = (f << 16) | (utf8_code_point(chars[i]) & 0xFFFF);
  return f;
}

// The rest of a table: `count` lines starting with `keyword`.
class Lines {
 public:
  // Keeps references, not copies, so the line vector and the name must outlive this object.
  Lines(const std::vector<std::string>& lines, const std::string& name)
      : lines_(lines), name_(name) {}
  bool done() const { return next_ >= lines_.size(); }
  // next_ is the zero-based index of the next line, which equals the 1-based number of the line
  // last taken.
  size_t number() const { return next_; }  // 1-based number of current line
  // Callers check done() first; there is no bounds check here.
  const std::string& take() { return lines_[next_++]; }
  const std::string& name() const { return name_; }

 private:
  const std::vector<std::string>& lines_;
  const std::string& name_;
  size_t next_ = 0;
};

// Reads the entry count from field 1 of a table header. The limit of 1000000 also catches "-1",
// which strtoul turns into a huge value. Text without digits leaves `end` at its first character,
// so the *end test refuses it.
size_t parse_count(const std::vector<std::string>& f, const std::string& name,
                   size_t line) {
  if (f.size() < 2)
    throw BuildError(name, line, f[0] + " needs the number of its entries");
  char* end = nullptr;
  unsigned long n = std::strtoul(f[1].c_str(), &end, 10);
  if (*end != '\0' || f[1].empty() || n > 1000000)
    throw BuildError(name, line,
                     f[0] + ": '" + f[1] + "' is not a number of entries");
  return n;
}

// Reads the `count` entry lines of a table whose header was `keyword`; each
// is handed over split into fields.
template <typename Fn>
void read_table(Lines& in, const std::string& keyword, size_t count,
                size_t min_fields, Fn&& each) {
  // Entries are taken from the same Lines object as the main loop uses, so parsing goes on right
  // after the table. A blank or comment line inside the table is not skipped: it fails the keyword
  // test and is reported.
  for (size_t i = 0; i < count; ++i) {
    if (in.done())
      throw BuildError(in.name(), in.number(),
                       keyword + ": the file ends after " + std::to_string(i) +
                           " of " + std::to_string(count) + " entries");
    const std::string& line = in.take();
    std::vector<std::string> f = split_words(line);
    if (f.empty() || f[0] != keyword)
      throw BuildError(in.name(), in.number(),
                       "expected entry " + std::to_string(i + 1) + " of " +
                           std::to_string(count) + " of " + keyword);
    // min_fields counts the keyword itself, while the message counts just the fields after it,
    // hence the minus one. Extra fields are left to the callback.
    if (f.size() < min_fields)
      throw BuildError(in.name(), in.number(),
                       keyword + " entry needs " +
                           std::to_string(min_fields - 1) + " fields");
    each(f, in.number());
  }
}

// Affix files write "0" for an empty strip or affix string, since an empty field could not be seen
// between blanks.
std::string zero_is_empty(const std::string& s) { return s == "0" ? "" : s; }

}  // namespace

// Splits at runs of spaces and tabs, so no word is empty, and a blank line gives an empty vector.
// Code that looks at f[0][0] after testing f.empty() relies on this.
std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    size_t begin = line.find_first_not_of(" \t", at);
    if (begin == std::string::npos) break;
    size_t end = line.find_first_of(" \t", begin);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(begin, end - begin));
    at = end;
  }
  return words;
}

// The binary search needs a sorted set, which parse_flags delivers. kNoFlag stands for a flag that
// was not set, so it is in no set.
bool has_flag(const FlagSet& set, Flag flag) {
  return flag != kNoFlag && std::binary_search(set.begin(), set.end(), flag);
}

// Compares whole characters held as strings, so a multi-byte UTF-8 letter fills one position.
bool Condition::Position::matches(const std::string& c) const {
  if (any) return true;
  bool in = std::find(chars.begin(), chars.end(), c) != chars.end();
  return negated ? !in : in;
}

// Builds one Position for each character to be matched: "[^ab]c" gives two, a negated set of a and
// b, then a set holding just c. On failure the positions read so far remain, so the condition
// should not be used.
bool Condition::parse(const std::string& text, std::string* why) {
  positions_.clear();
  std::vector<std::string> chars = SymbolSplitter().split(text);
  for (size_t i = 0; i < chars.size(); ++i) {
    Position p;
    if (chars[i] == ".") {
      p.any = true;
    } else if (chars[i] == "[") {
      size_t j = i + 1;
      // A caret negates only directly after the bracket; later in the set it is an ordinary
      // character. So is a hyphen, as ranges are not expanded.
      if (j < chars.size() && chars[j] == "^") {
        p.negated = true;
        ++j;
      }
      for (; j < chars.size() && chars[j] != "]"; ++j)
        p.chars.push_back(chars[j]);
      if (j >= chars.size()) {
        *why = "condition '" + text + "' has an unclosed '['";
        return false;
      }
      // Leaves i on the closing bracket, and the loop's own increment steps past it.
      i = j;
    } else {
      p.chars.push_back(chars[i]);
    }
    positions_.push_back(std::move(p));
  }
  // "." alone, Hunspell's way of writing "no condition".
  if (positions_.size() == 1 && positions_[0].any) positions_.clear();
  return true;
}

// Compares the positions with the first characters of the word. Without positions the condition
// holds for every word, even an empty one; a word shorter than the condition fails.
bool Condition::matches_start(const std::vector<std::string>& chars) const {
  if (chars.size() < positions_.size()) return false;
  for (size_t i = 0; i < positions_.size(); ++i)
    if (!positions_[i].matches(chars[i])) return false;
  return true;
}

bool Condition::matches_end(const std::vector<std::string>& chars) const {
  if (chars.size() < positions_.size()) return false;
  // Lines the condition up with the end of the word: 5 characters and 2 positions give offset 3,
  // so characters 3 and 4 are tested. The size check above keeps the subtraction from wrapping.
  const size_t offset = chars.size() - positions_.size();
  for (size_t i = 0; i < positions_.size(); ++i)
    if (!positions_[i].matches(chars[offset + i])) return false;
  return true;
}

std::string to_utf8(const std::string& bytes, const std::string& encoding,
                    const std::string& name) {
  if (encoding == "UTF-8" || encoding == "utf-8" || encoding == "UTF8") {
    // Hunspell tolerates a byte-order mark.
    std::string text =
        bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    std::vector<std::string> lines = split_lines(text);
    // Checks line by line so that the error can name the line. UTF-8 input takes no trip through
    // iconv.
    for (size_t i = 0; i < lines.size(); ++i)
      if (!valid_utf8(lines[i]))
        throw BuildError(name, i + 1, "line is not valid UTF-8");
    return text;
  }
  iconv_t cd = iconv_open("UTF-8", iconv_name(encoding).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw BuildError(name + ": unknown encoding '" + encoding + "'");
  // Closes the descriptor on each way out, including the throw inside the loop.
  std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
  std::string out;
  std::vector<char> buffer(4096);
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  // Converts in pieces of up to 4096 output bytes. iconv moves `in` and lowers `in_left` itself,
  // so each turn carries on where the last one stopped.
  while (in_left > 0) {
    char* o = buffer.data();
    size_t o_left = buffer.size();
    size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    // Output is appended before the error test, because a call that stops with E2BIG has already
    // filled the buffer. E2BIG just means that another turn with an emptied buffer is needed.
    out.append(buffer.data(), buffer.size() - o_left);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // iconv stops at the start of the bad sequence, so counting the newlines before that offset
      // gives its line.
      const size_t at = bytes.size() - in_left;
      const size_t line =
          1 + std::count(bytes.begin(), bytes.begin() + at, '\n');
      throw BuildError(name, line, "bytes that are not valid " + encoding);
    }
  }
  return out;
}

// Works on the raw bytes, because the encoding has to be known before the file can be converted.
// The first SET line with a value wins; without one, the default of AffixFile applies.
std::string affix_encoding(const std::string& bytes) {
  for (const std::string& line : split_lines(bytes)) {
    std::vector<std::string> f = split_words(line);
    // A byte-order mark would be glued to the first keyword, so that spelling is accepted too.
    if (f.size() >= 2 && (f[0] == "SET" || f[0] == "\xEF\xBB\xBFSET"))
      return f[1];
  }
  return AffixFile().encoding;
}

// Fills `flags` with a sorted set without duplicates. `why` is written only on failure, and
// `flags` may then hold a part of the input, so callers must look at the result first.
bool parse_flags(const std::string& text, FlagType type, bool utf8_source,
                 FlagSet* flags, std::string* why) {
  flags->clear();
  switch (type) {
    case FlagType::kSingle:
      // In a UTF-8 file each byte is a flag of its own: "é" (C3 A9) gives the two flags 0xC3 and
      // 0xA9.
      if (utf8_source) {
        for (unsigned char c : text) flags->push_back(c);
      } else {
        // Text from another encoding has been converted, so one original byte may now take
        // several. Splitting by character brings back one flag each: Latin-1 "é" gives the single
        // flag 0xE9.
        for (const std::string& c : SymbolSplitter().split(text))
          flags->push_back(utf8_code_point(c));
      }
      break;
    case FlagType::kUtf8:
      for (const std::string& c : SymbolSplitter().split(text))
        flags->push_back(utf8_code_point(c));
      break;
    case FlagType::kLong: {
      std::vector<std::string> chars = SymbolSplitter().split(text);
      // "AaBb" is the two flags Aa and Bb; an odd number of characters cannot be paired.
      if (chars.size() % 2 != 0) {
        *why = "long flags '" + text + "' are not pairs of characters";
        return false;
      }
      for (size_t i = 0; i < chars.size(); i += 2)
        flags->push_back(flag_value(chars, i, 2));
      break;
    }
    case FlagType::kNumber:
      // Flag numbers are separated by commas. Zero is refused along with values beyond 16 bits,
      // and so is an empty item, as in "5,,7".
      for (const std::string& item : split_fields(text, ',')) {
        char* end = nullptr;
        unsigned long n = std::strtoul(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || n == 0 || n > kMaxNumberFlag) {
          *why = "'" + item + "' is not a flag number from 1 to " +
                 std::to_string(kMaxNumberFlag);
          return false;
        }
        flags->push_back(static_cast<Flag>(n));
      }
      break;
  }
  // has_flag searches by bisection, so the order is required. For example, "12,7,12" ends up as 7,
  // 12.
  std::sort(flags->begin(), flags->end());
  flags->erase(std::unique(flags->begin(), flags->end()), flags->end());
  return true;
}

// Once the file has an AF table, a flag field is read as a 1-based position in it and no longer as
// flags: "2" means flag_aliases[1]. An empty field is then an error, whereas without aliases it
// goes to parse_flags.
bool parse_flag_field(const AffixFile& aff, const std::string& text,
                      FlagSet* flags, std::string* why) {
  if (!aff.flag_aliases.empty()) {
    char* end = nullptr;
    unsigned long n = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n == 0 || n > aff.flag_aliases.size()) {
      *why = "'" + text + "' is not a flag alias from 1 to " +
             std::to_string(aff.flag_aliases.size());
      return false;
    }
    *flags = aff.flag_aliases[n - 1];
    return true;
  }
  return parse_flags(text, aff.flag_type, aff.encoding == "UTF-8", flags, why);
}

// Goes through the lines once, and each line is read with the settings known so far. FLAG
// therefore has to come before lines that hold flags, and the AF and AM tables before the affix
// entries that refer to them. Errors are thrown as BuildError.
AffixFile parse_affix_file(const std::string& bytes, const std::string& name) {
  AffixFile aff;
  aff.encoding = affix_encoding(bytes);
  const std::string text = to_utf8(bytes, aff.encoding, name);
  const bool utf8_source = aff.encoding == "UTF-8";
  const std::vector<std::string> lines = split_lines(text);
  // `lines` and `name` both live until the function returns, as the references inside Lines
  // require.
  Lines in(lines, name);
  bool breaks_seen = false;

  // For keywords that take exactly one flag. The size test refuses an empty set as well as several
  // flags, so set[0] exists.
  auto one_flag = [&](const std::vector<std::string>& f, size_t line) {
    if (f.size() < 2) throw BuildError(name, line, f[0] + " needs a flag");
    FlagSet set;
    std::string why;
    if (!parse_flags(f[1], aff.flag_type, utf8_source, &set, &why))
      throw BuildError(name, line, f[0] + ": " + why);
    if (set.size() != 1)
      throw BuildError(name, line, f[0] + ": '" + f[1] + "' is not one flag");
    return set[0];
  };
  // With no value, `end` stays null; testing the field count first keeps *end from being read
  // then.
  auto number = [&](const std::vector<std::string>& f, size_t line) {
    char* end = nullptr;
    long n = f.size() < 2 ? -1 : std::strtol(f[1].c_str(), &end, 10);
    if (f.size() < 2 || *end != '\0' || n < 0 || n > 1000)
      throw BuildError(name, line, f[0] + " needs a number from 0 to 1000");
    return static_cast<int>(n);
  };

  // Keywords mapped to the member they set. Two spellings may share a member, such as PSEUDOROOT
  // and NEEDAFFIX, and then the later line in the file wins.
  const std::map<std::string, Flag AffixFile::*> flag_keywords{
      {"NEEDAFFIX", &AffixFile::needaffix},
      {"PSEUDOROOT", &AffixFile::needaffix},
      {"FORBIDDENWORD", &AffixFile::forbiddenword},
      {"ONLYINCOMPOUND", &AffixFile::onlyincompound},
      {"KEEPCASE", &AffixFile::keepcase},
      {"CIRCUMFIX", &AffixFile::circumfix},
      {"NOSUGGEST", &AffixFile::nosuggest},
      {"COMPOUNDFLAG", &AffixFile::compoundflag},
      {"COMPOUNDBEGIN", &AffixFile::compoundbegin},
      {"COMPOUNDMIDDLE", &AffixFile::compoundmiddle},
      {"COMPOUNDLAST", &AffixFile::compoundlast},
      {"COMPOUNDEND", &AffixFile::compoundlast},
      {"COMPOUNDPERMITFLAG", &AffixFile::compoundpermit},
      {"COMPOUNDFORBIDFLAG", &AffixFile::compoundforbid},
  };
  // For these the keyword alone turns the switch on; no value is read.
  const std::map<std::string, bool AffixFile::*> switches{
      {"CHECKCOMPOUNDDUP", &AffixFile::checkcompounddup},
      {"CHECKCOMPOUNDCASE", &AffixFile::checkcompoundcase},
      {"CHECKCOMPOUNDTRIPLE", &AffixFile::checkcompoundtriple},
      {"SIMPLIFIEDTRIPLE", &AffixFile::simplifiedtriple},
      {"CHECKCOMPOUNDREP", &AffixFile::checkcompoundrep},
      {"FULLSTRIP", &AffixFile::fullstrip},
      {"COMPLEXPREFIXES", &AffixFile::complexprefixes},
      {"CHECKSHARPS", &AffixFile::checksharps},
  };
  // Read but not expressed by the speller.
  const std::vector<std::string> not_expressed{"CHECKCOMPOUNDPATTERN",
                                               "COMPOUNDSYLLABLE",
                                               "SYLLABLENUM",
                                               "COMPOUNDROOT",
                                               "FORCEUCASE",
                                               "CHECKCOMPOUNDREP",
                                               "CHECKCOMPOUNDDUP",
                                               "CHECKCOMPOUNDTRIPLE",
                                               "SIMPLIFIEDTRIPLE",
                                               "KEEPCASE",
                                               "CHECKSHARPS",
                                               "COMPLEXPREFIXES",
                                               "IGNORE",
                                               "OCONV",
                                               "COMPOUNDMORESUFFIXES",
                                               "COMPOUNDRULE"};

  while (!in.done()) {
    const std::string& raw = in.take();
    const size_t no = in.number();
    std::vector<std::string> f = split_words(raw);
    if (f.empty() || f[0][0] == '#') continue;
    if (no == 1 && f[0].compare(0, 3, "\xEF\xBB\xBF") == 0)
      f[0] = f[0].substr(3);
    const std::string& key = f[0];
    // Notes each such keyword once, in order of first appearance. This does not end the line's
    // handling: COMPOUNDRULE, for instance, is noted here and its table is still read below.
    if (std::find(not_expressed.begin(), not_expressed.end(), key) !=
            not_expressed.end() &&
        std::find(aff.unsupported.begin(), aff.unsupported.end(), key) ==
            aff.unsupported.end())
      aff.unsupported.push_back(key);

    if (key == "SET") {
      continue;  // read above
    } else if (key == "FLAG") {
      if (f.size() < 2) throw BuildError(name, no, "FLAG needs a type");
      if (f[1] == "long") {
        aff.flag_type = FlagType::kLong;
      } else if (f[1] == "num") {
        aff.flag_type = FlagType::kNumber;
      } else if (f[1] == "UTF-8") {
        aff.flag_type = FlagType::kUtf8;
      } else if (f[1] == "char") {
        aff.flag_type = FlagType::kSingle;
      } else {
        throw BuildError(name, no, "unknown flag type '" + f[1] + "'");
      }
    } else if (flag_keywords.count(key)) {
      aff.*(flag_keywords.at(key)) = one_flag(f, no);
    } else if (switches.count(key)) {
      aff.*(switches.at(key)) = true;
    } else if (key == "COMPOUNDMIN") {
      // Hunspell reads 0 as 1: a part has at least one character.
      aff.compoundmin = std::max(1, number(f, no));
    } else if (key == "COMPOUNDWORDMAX") {
      aff.compoundwordmax = number(f, no);
    } else if (key == "TRY") {
      if (f.size() >= 2) aff.try_chars = f[1];
    } else if (key == "KEY") {
      // "qwerty|asdf" gives two groups; empty pieces, as from a doubled bar, are dropped.
      if (f.size() >= 2)
        for (const std::string& g : split_fields(f[1], '|'))
          if (!g.empty()) aff.key_groups.push_back(g);
    } else if (key == "WORDCHARS") {
      if (f.size() >= 2) aff.wordchars = f[1];
    } else if (key == "IGNORE") {
      if (f.size() >= 2) aff.ignore = f[1];
    } else if (key == "REP" || key == "ICONV" || key == "OCONV") {
      // The three tables have the same layout, so one reader fills whichever the keyword selects.
      std::vector<Replacement>& table = key == "REP"     ? aff.rep
                                        : key == "ICONV" ? aff.iconv
                                                         : aff.oconv;
      read_table(in, key, parse_count(f, name, no), 3,
                 [&](const std::vector<std::string>& e, size_t) {
                   table.emplace_back(e[1], e[2]);
                 });
    } else if (key == "MAP") {
      read_table(
          in, key, parse_count(f, name, no), 2,
          [&](const std::vector<std::string>& e, size_t line) {
            std::vector<std::string> items;
            std::vector<std::string> chars = SymbolSplitter().split(e[1]);
            for (size_t i = 0; i < chars.size(); ++i) {
              // A character outside parentheses is an item by itself, and a parenthesised run is
              // one item: "a(ss)b" gives "a", "ss", "b".
              if (chars[i] != "(") {
                items.push_back(chars[i]);
                continue;
              }
              std::string group;
              // Starts after the opening parenthesis and stops on the closing one, which the outer
              // loop then steps over.
              for (++i; i < chars.size() && chars[i] != ")"; ++i)
                group += chars[i];
              if (i >= chars.size())
                throw BuildError(name, line, "MAP entry has an unclosed '('");
              items.push_back(group);
            }
            aff.map.push_back(items);
          });
    } else if (key == "BREAK") {
      // The first BREAK table replaces the default break points, and later ones add to it. Since
      // the clearing happens before any entry is read, "BREAK 0" leaves the list empty.
      if (!breaks_seen) aff.breaks.clear();
      breaks_seen = true;
      read_table(in, key, parse_count(f, name, no), 2,
                 [&](const std::vector<std::string>& e, size_t) {
                   aff.breaks.push_back(e[1]);
                 });
    } else if (key == "COMPOUNDRULE") {
      // Remembers the header's line, not that of an entry.
      aff.compoundrule_line = no;
      read_table(in, key, parse_count(f, name, no), 2,
                 [&](const std::vector<std::string>& e, size_t) {
                   aff.compoundrules.push_back({e[1]});
                 });
    } else if (key == "AF") {
      read_table(
          in, key, parse_count(f, name, no), 2,
          [&](const std::vector<std::string>& e, size_t line) {
            FlagSet set;
            std::string why;
            // Uses parse_flags and not parse_flag_field: after the first entry the alias list is
            // no longer empty, and the second entry would be taken for an alias number.
            if (!parse_flags(e[1], aff.flag_type, utf8_source, &set, &why))
              throw BuildError(name, line, "AF: " + why);
            // Entries are kept in file order without dropping repeats, because their position is
            // the number by which they are referred to.
            aff.flag_aliases.push_back(set);
          });
    } else if (key == "AM") {
      read_table(in, key, parse_count(f, name, no), 2,
                 [&](const std::vector<std::string>& e, size_t) {
                   // The line was split at blanks, so its fields are joined again with single
                   // spaces to form one alias.
                   std::string m;
                   for (size_t i = 1; i < e.size(); ++i)
                     m += (i > 1 ? " " : "") + e[i];
                   aff.morph_aliases.push_back(m);
                 });
    } else if (key == "PHONE" || key == "CHECKCOMPOUNDPATTERN") {
      // Tables the speller has no use for: skip their entries.
      read_table(in, key, parse_count(f, name, no), 1,
                 [](const std::vector<std::string>&, size_t) {});
    } else if (key == "PFX" || key == "SFX") {
      const bool prefix = key == "PFX";
      if (f.size() < 4)
        throw BuildError(name, no,
                         key + " header needs a flag, Y or N and a count");
      // The entries below take this flag value from the header, so it is parsed once for the whole
      // class.
      const Flag flag = one_flag(f, no);
      if (f[2] != "Y" && f[2] != "N")
        throw BuildError(name, no,
                         key + " " + f[1] + ": cross product must be Y or N");
      const bool cross = f[2] == "Y";
      // parse_count expects the count in field 1, but here it is in field 3, so a two-field line
      // is made up for it.
      std::vector<std::string> count_fields{key, f[3]};
      const size_t count = parse_count(count_fields, name, no);
      auto& entries = prefix ? aff.prefixes : aff.suffixes;
      auto& classes = prefix ? aff.prefix_classes : aff.suffix_classes;
      // Must come before classes[flag], which creates the class. A class with a count of 0 is thus
      // also known, and a second header for it is refused.
      if (classes.count(flag))
        throw BuildError(name, no, key + " " + f[1] + " is defined twice");
      auto& members = classes[flag];
      read_table(
          in, key, count, 4,
          [&](const std::vector<std::string>& e, size_t line) {
            // Compares the flag as written, so an entry must spell it just as the header does.
            if (e[1] != f[1])
              throw BuildError(name, line,
                               "expected an entry of " + key + " " + f[1] +
                                   ", found one of " + e[1]);
            AffixEntry a;
            a.flag = flag;
            a.prefix = prefix;
            a.cross = cross;
            a.line = line;
            a.strip = zero_is_empty(e[2]);
            std::string affix = e[3];
            // "affix/flags"; a slash escaped with a backslash is a letter.
            size_t slash = affix.find('/');
            // Removes the backslash of each escaped slash and searches on behind that slash. In
            // "a\/b/X" the first slash loses its backslash, giving "a/b/X", and the search from
            // index 2 finds the one at 3: the affix is "a/b" and the flags are "X".
            while (slash != std::string::npos && slash > 0 &&
                   affix[slash - 1] == '\\') {
              affix.erase(slash - 1, 1);
              slash = affix.find('/', slash);
            }
            if (slash != std::string::npos) {
              std::string why;
              if (!parse_flag_field(aff, affix.substr(slash + 1),
                                    &a.continuation, &why))
                throw BuildError(name, line, why);
              affix.resize(slash);
            }
            // Done after the flags are cut off, so that "0/X" also becomes an empty affix with a
            // continuation flag.
            a.affix = zero_is_empty(affix);
            std::string why;
            // An entry without a fifth field gets ".", which parses to a condition without
            // positions.
            if (!a.condition.parse(e.size() > 4 ? e[4] : ".", &why))
              throw BuildError(name, line, why);
            for (size_t i = 5; i < e.size(); ++i) {
              std::string field = e[i];
              // A morphological alias is considered only when it is the single field after the
              // condition. A number outside the AM table, or other text, is kept as written.
              if (!aff.morph_aliases.empty() && i == 5 && e.size() == 6) {
                char* end = nullptr;
                unsigned long n = std::strtoul(field.c_str(), &end, 10);
                if (*end == '\0' && n >= 1 && n <= aff.morph_aliases.size())
                  field = aff.morph_aliases[n - 1];
              }
              a.morph += (a.morph.empty() ? "" : " ") + field;
            }
            // The class stores indices into the shared entry list. The size is taken before the
            // push, so it is the index this entry is about to get; swapping the two lines would
            // make it one too high.
            members.push_back(entries.size());
            entries.push_back(std::move(a));
          });
    }
    // Anything else (LANG, NAME, suggestion settings ...) does not change
    // which words are correct.
  }
  return aff;
}

}  // namespace hunspell
}  // namespace velk_build
