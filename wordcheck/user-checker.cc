#include "user-checker.h"

namespace velk_speller {

namespace {

bool IsAsciiLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What UserChecker::Spell needs to know of a word: whether it is all ASCII,
// whether it has a hyphen (a compound), and its case pattern as
// CaseMapper::Pattern gives it (in ASCII only A to Z are upper case and a
// to z lower case).
struct AsciiWord {
  bool ascii = true;
  bool hyphen = false;
  CasePattern pattern = CasePattern::kLower;
};

// ScanAscii counts four kinds of byte at once, in four 16-bit fields of
// one sum: each byte adds its kind's unit from this table.
constexpr int kCountBits = 16;
constexpr uint64_t kUpperUnit = 1;
constexpr uint64_t kLowerUnit = uint64_t(1) << kCountBits;
constexpr uint64_t kHyphenUnit = uint64_t(1) << (2 * kCountBits);
constexpr uint64_t kHighUnit = uint64_t(1) << (3 * kCountBits);
constexpr uint64_t kCountMask = (uint64_t(1) << kCountBits) - 1;
// Words of more bytes could overflow a field; they take the same count
// byte by byte.
constexpr size_t kMaxCountedBytes = kCountMask;

struct ByteKinds {
  uint64_t unit[256];
};

constexpr ByteKinds MakeByteKinds() {
  ByteKinds kinds{};
  for (int c = 0; c < 256; ++c) {
    uint64_t unit = 0;
    if (c >= 'A' && c <= 'Z') unit = kUpperUnit;
    if (c >= 'a' && c <= 'z') unit = kLowerUnit;
    if (c == '-') unit = kHyphenUnit;
    if (c >= 0x80) unit = kHighUnit;
    kinds.unit[c] = unit;
  }
  return kinds;
}

constexpr ByteKinds kByteKinds = MakeByteKinds();

AsciiWord ScanAscii(const std::string& word) {
  size_t upper = 0;
  size_t lower = 0;
  bool high = false;
  bool hyphen = false;
  if (word.size() <= kMaxCountedBytes) {
    uint64_t sum = 0;
    for (const char c : word)
      sum += kByteKinds.unit[static_cast<unsigned char>(c)];
    upper = sum & kCountMask;
    lower = (sum >> kCountBits) & kCountMask;
    hyphen = ((sum >> (2 * kCountBits)) & kCountMask) != 0;
    high = (sum >> (3 * kCountBits)) != 0;
  } else {
    for (const char c : word) {
      const uint64_t unit = kByteKinds.unit[static_cast<unsigned char>(c)];
      upper += unit == kUpperUnit;
      lower += unit == kLowerUnit;
      hyphen |= unit == kHyphenUnit;
      high |= unit == kHighUnit;
    }
  }
  AsciiWord out;
  if (high) {
    out.ascii = false;
    return out;
  }
  out.hyphen = hyphen;
  if (upper == 0) {
    out.pattern = CasePattern::kLower;
  } else if (lower == 0 && upper >= 2) {
    out.pattern = CasePattern::kUpper;
  } else if (upper == 1) {
    // Title when the one upper-case letter is the first letter.
    size_t first = 0;
    while (!IsAsciiLetter(static_cast<unsigned char>(word[first]))) ++first;
    const unsigned char c = static_cast<unsigned char>(word[first]);
    out.pattern =
        c >= 'A' && c <= 'Z' ? CasePattern::kTitle : CasePattern::kMixed;
  } else {
    out.pattern = CasePattern::kMixed;
  }
  return out;
}

// Whether the case rules of `locale` (a BCP 47 tag) map ASCII letters as
// the root rules do, one to one between A-Z and a-z. The languages whose
// rules ICU special-cases for some ASCII letter are Turkish and
// Azerbaijani (dotted and dotless i), Lithuanian (i before accents) and
// Dutch (IJ at the start of a title-cased word).
bool MapsAsciiPlainly(const std::string& locale) {
  const std::string name = IcuLocaleName(locale);
  const std::string language = name.substr(0, name.find('_'));
  return language != "tr" && language != "az" && language != "lt" &&
         language != "nl";
}

}  // namespace

UserChecker::UserChecker(WordChecker* speller, const std::string& locale,
                         uint64_t max_suggestions)
    : mapper_(locale),
      session_(speller),
      case_(&session_, &mapper_, 0),
      splits_(&case_, &mapper_, locale),
      compounds_(&splits_),
      cleanup_(&compounds_, &mapper_, max_suggestions),
      apostrophes_(&cleanup_),
      top_(&apostrophes_),
      ascii_case_plain_(MapsAsciiPlainly(locale)) {}

// A word of ASCII text is its own NFC form and has no typographic
// apostrophe, and the suggestion clean-up and the word splits leave checks
// alone: what the layers ask of it is the compound layer's check over the
// case layer's forms, which this asks directly.
bool UserChecker::Spell(const std::string& word) {
  const AsciiWord scan = ScanAscii(word);
  if (!scan.ascii) return top_.Spell(word);
  if (SpellCaseForms(word, scan.pattern)) return true;
  if (!scan.hyphen) return false;
  const std::vector<std::string> parts = CompoundParts(word);
  if (parts.empty()) return false;
  for (const std::string& part : parts) {
    if (!SpellCaseForms(part, ScanAscii(part).pattern)) return false;
  }
  return true;
}

// CaseFoldingChecker::Spell of an ASCII word of case pattern `pattern`.
bool UserChecker::SpellCaseForms(const std::string& word, CasePattern pattern) {
  if (pattern == CasePattern::kLower || pattern == CasePattern::kMixed) {
    return session_.Spell(word);
  }
  // The title-cased form of an UPPER word that starts with a digit or a
  // sign depends on what ICU reads as the word's start.
  if (!ascii_case_plain_ ||
      (pattern == CasePattern::kUpper &&
       !IsAsciiLetter(static_cast<unsigned char>(word[0])))) {
    return case_.Spell(word);
  }
  if (session_.Spell(word)) return true;
  // The forms differ from the word and from each other: a Title word has
  // one upper-case letter, an UPPER one at least two.
  std::string form = word;
  for (char& c : form) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (session_.Spell(form)) return true;
  if (pattern == CasePattern::kTitle) return false;
  form[0] = static_cast<char>(form[0] - 'a' + 'A');
  return session_.Spell(form);
}

}  // namespace velk_speller
