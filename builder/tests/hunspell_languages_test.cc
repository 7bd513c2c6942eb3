// Acceptance of the spellers built from Debian's Hunspell dictionaries,
// against the hunspell program on the same dictionary, on words that no one
// here chose: the words of Debian's word list for the language, one-edit
// corruptions of them (fixed seed) and, for German, words of the list
// joined into compounds. To stay within a test's time the dictionary and
// the list are cut down to the words that begin with a few letters; the
// benchmark hunspell_agreement_bench compares the whole lists with the
// shipped spellers.
#include <gtest/gtest.h>

#include "hunspell-agreement.h"

namespace velk_build {
namespace {

using namespace testing_util;

constexpr uint32_t kSeed = 16;
constexpr size_t kCorruptions = 3000;
constexpr size_t kJoined = 3000;
// How many disagreements a failure shows.
constexpr size_t kShown = 20;

struct Language {
  const char* dictionary;          // in /usr/share/hunspell
  const char* word_list;           // in /usr/share/dict
  std::set<std::string> initials;  // lower-case first letters kept
  double min_agreement;            // percent
  bool compounds;
};

// True when the word's first letter, in lower case, is one of `initials`.
bool kept(const std::string& word, const std::set<std::string>& initials) {
  std::vector<std::string> chars = SymbolSplitter().split(word);
  if (chars.empty()) return false;
  std::string first = chars[0];
  if (is_upper_case(first)) first = other_case(first);
  return initials.count(first) != 0;
}

std::string shown(const std::vector<std::string>& words) {
  std::string s;
  for (size_t i = 0; i < words.size() && i < kShown; ++i) s += " " + words[i];
  return s;
}

void compare(const Language& l) {
  const std::string aff =
      std::string("/usr/share/hunspell/") + l.dictionary + ".aff";
  const std::string dic =
      std::string("/usr/share/hunspell/") + l.dictionary + ".dic";
  const std::string list = std::string("/usr/share/dict/") + l.word_list;
  ASSERT_TRUE(exists(aff) && exists(dic) && exists(list))
      << "scripts/install-deps.sh installs the dictionaries and word lists";

  // The excerpt: the stems with the chosen initials, the whole affix file.
  TempDir dir;
  const std::vector<std::string> stems = split_lines(slurp(dic));
  std::string excerpt;
  size_t kept_stems = 0;
  for (size_t i = 1; i < stems.size(); ++i)
    if (kept(stems[i], l.initials)) {
      excerpt += stems[i] + "\n";
      ++kept_stems;
    }
  dir.write("t.aff", slurp(aff));
  dir.write("t.dic", std::to_string(kept_stems) + "\n" + excerpt);
  std::istringstream in;
  std::ostringstream out, err;
  ASSERT_EQ(RunVelkBuild({"hunspell", dir.file("t.aff"), dir.file("t.dic"),
                          "-o", dir.file("t.zvelk")},
                         in, out, err),
            0)
      << err.str();

  std::vector<std::string> words;
  for (const std::string& w : read_lines(list))
    if (kept(w, l.initials)) words.push_back(w);
  ASSERT_GT(words.size(), 1000u);
  std::vector<std::string> all = words;
  for (const std::string& w : one_edit_corruptions(words, kCorruptions, kSeed))
    all.push_back(w);
  std::vector<std::string> joined;
  if (l.compounds) joined = joined_words(words, kJoined, kSeed);
  all.insert(all.end(), joined.begin(), joined.end());

  const std::set<std::string> ours =
      velk_speller_refuses(dir, VELK_SPELLER_EXE, dir.file("t.zvelk"), all);
  const std::set<std::string> reference =
      hunspell_refuses(dir, dir.file("t"), all);
  const Agreement a = agreement(all, ours, reference);
  EXPECT_GE(a.percent(), l.min_agreement)
      << a.agreed << " of " << a.total
      << "; accepted by velk-speller only:" << shown(a.ours_only)
      << "; by hunspell only:" << shown(a.hunspell_only);
  if (l.compounds) {
    // Compounds that hunspell accepts are accepted, and only those.
    const Agreement c = agreement(joined, ours, reference);
    size_t accepted = 0;
    for (const std::string& w : joined) accepted += reference.count(w) == 0;
    EXPECT_GT(accepted, 10u) << "the joined words hold compounds";
    EXPECT_EQ(c.hunspell_only, std::vector<std::string>{});
    EXPECT_EQ(c.ours_only, std::vector<std::string>{});
  }
}

TEST(HunspellLanguages, GermanAgreesWithHunspell) {
  compare({"de_DE", "ngerman", {"b", "s"}, 98.0, true});
}

TEST(HunspellLanguages, FrenchAgreesWithHunspell) {
  compare({"fr_FR", "french", {"b"}, 98.0, false});
}

TEST(HunspellLanguages, SpanishAgreesWithHunspell) {
  compare({"es_ES", "spanish", {"b", "c"}, 98.0, false});
}

TEST(HunspellLanguages, EnglishAgreesWithHunspell) {
  compare({"en_US", "american-english", {"b", "c"}, 99.5, false});
}

}  // namespace
}  // namespace velk_build
