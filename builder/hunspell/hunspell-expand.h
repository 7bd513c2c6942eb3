// hunspell-expand.h: affix expansion. Every stem of a Hunspell dictionary
// becomes the word forms that its prefixes and suffixes make (one prefix
// and up to two suffixes: cross products and two-level suffixes through
// continuation classes), each with the roles Hunspell lets it play: a word
// of its own, or the first, a middle or the last part of a compound. The
// roles follow Hunspell's checks: NEEDAFFIX, ONLYINCOMPOUND, CIRCUMFIX,
// COMPOUNDPERMITFLAG, COMPOUNDFORBIDFLAG, the compound flags and
// COMPOUNDMIN, on the stem and on the affixes' continuation flags.
#ifndef VELK_BUILD_HUNSPELL_EXPAND_H
#define VELK_BUILD_HUNSPELL_EXPAND_H

#include <cstdint>
#include <string>
#include <vector>

#include "hunspell/hunspell-affix.h"
#include "hunspell/hunspell-dictionary.h"

namespace velk_build {
namespace hunspell {

enum Role : uint8_t {
  kStandalone = 1,  // a correct word by itself
  kBegin = 2,       // first part of a compound
  kMiddle = 4,      // part between the first and the last
  kLast = 8,        // last part of a compound
};

struct Form {
  std::string surface;
  std::string morph;  // the stem's and the affixes' fields
  uint8_t roles = 0;
  uint8_t affixes = 0;     // prefixes and suffixes applied
  bool forbidden = false;  // a form of a FORBIDDENWORD stem: never correct
  bool nosuggest = false;
};

class Expander {
 public:
  explicit Expander(const AffixFile& aff) : aff_(aff) {}

  // Appends the forms of `entry` to `out`: forms that play no role and are
  // not forbidden are left out.
  void expand(const DictionaryEntry& entry, std::vector<Form>* out) const;

 private:
  struct Word {
    std::string text;
    std::vector<std::string> chars;
  };
  bool apply(const AffixEntry& a, const Word& in, Word* out) const;
  void emit(const DictionaryEntry& entry, const Word& w, const AffixEntry* p,
            const AffixEntry* s1, const AffixEntry* s2,
            std::vector<Form>* out) const;
  uint8_t roles(const FlagSet& stem, const Word& w, const AffixEntry* p,
                const AffixEntry* s1, const AffixEntry* s2) const;

  const AffixFile& aff_;
};

}  // namespace hunspell
}  // namespace velk_build

#endif  // VELK_BUILD_HUNSPELL_EXPAND_H
