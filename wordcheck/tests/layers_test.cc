// Tests of the word layers every front end gets through UserChecker: the
// typographic apostrophe, session words among suggestions, and personal
// dictionaries kept in files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apostrophe-checker.h"
#include "fake-checker.h"
#include "personal-dictionary.h"
#include "session-checker.h"
#include "user-checker.h"

namespace velk_speller {
namespace {

using velk_speller_test::FakeChecker;

// A std::string, so that it can be joined to literals on both sides with +.
const std::string kRsquo = "\xE2\x80\x99";  // U+2019

std::vector<std::string> Words(const std::vector<Suggestion>& suggestions) {
  std::vector<std::string> words;
  for (const Suggestion& s : suggestions) words.push_back(s.word);
  return words;
}

TEST(ApostropheChecker, ReadsTheTypographicApostropheAsThePlainOne) {
  FakeChecker speller;
  speller.words = {"don't", "Google's", "rock"};
  // The key has the plain apostrophe, so the typographic spelling gets these answers only if it is
  // converted before the speller is asked. On the way back "don't" is given the typographic one
  // again.
  speller.suggestions["dont't"] = {{"don't", 1.0f}, {"dolt", 2.0f}};
  speller.suggestions["rok"] = {{"rock", 1.0f}};
  ApostropheChecker checker(&speller);
  struct Case {
    std::string word;
    bool correct;
  };
  const Case cases[] = {
      {"don't", true},
      {"don" + kRsquo + "t", true},
      {"Google" + kRsquo + "s", true},
      {kRsquo + "rock", false},  // a quote, not an apostrophe in the list
      {"dont" + kRsquo + "t", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checker.Spell(c.word), c.correct) << c.word;
  // The suggestions keep the user's typography.
  EXPECT_EQ(Words(checker.Suggest("dont" + kRsquo + "t")),
            (std::vector<std::string>{"don" + kRsquo + "t", "dolt"}));
  // A word typed with the plain apostrophe gets plain ones back.
  EXPECT_EQ(Words(checker.Suggest("dont't")),
            (std::vector<std::string>{"don't", "dolt"}));
  EXPECT_EQ(Words(checker.Suggest("rok")), (std::vector<std::string>{"rock"}));
}

TEST(ApostropheChecker, WorksUnderEveryFrontEndThroughUserChecker) {
  FakeChecker speller;
  speller.words = {"don't"};
  UserChecker user(&speller, "en-US", 10);
  EXPECT_TRUE(user.Spell("don" + kRsquo + "t"));
  // Needs two layers at once: the apostrophe made plain and the capitals folded to reach "don't".
  EXPECT_TRUE(user.Spell("DON" + kRsquo + "T"));
  // Accepted with the typographic apostrophe, the word must count under both spellings.
  user.AcceptForSession("Velk" + kRsquo + "s");
  EXPECT_TRUE(user.Spell("Velk's"));
  EXPECT_TRUE(user.Spell("Velk" + kRsquo + "s"));
}

TEST(EditDistance, CountsCharactersAndNeighbourSwaps) {
  struct Case {
    std::string a, b;
    size_t distance;
  };
  // "velk" to "klev" takes two substitutions and a swap of the middle letters. The accented letter
  // is two bytes but one character, hence 1 and not 2.
  const Case cases[] = {
      {"", "", 0},         {"abc", "abc", 0},
      {"abc", "abd", 1},   {"abc", "acb", 1},
      {"abc", "ab", 1},    {"abc", "xabc", 1},
      {"velk", "klev", 3}, {"caf\xC3\xA9", "cafe", 1},
      {"a", "abcdef", 3},  // past the limit of 2
  };
  // The last argument is the limit; a distance past it is reported as limit + 1, so "a" and
  // "abcdef", really 5 apart, give 3.
  for (const Case& c : cases)
    EXPECT_EQ(EditDistance(c.a, c.b, 2), std::min<size_t>(c.distance, 3))
        << c.a << " " << c.b;
}

TEST(SessionChecker, OffersTheSessionsWordsNearAWord) {
  FakeChecker speller;
  speller.suggestions["Velktrel"] = {{"Vektor", 3.0f}};
  SessionChecker session(&speller);
  // One letter away from "Velktrel", so it weighs 1.0 and ranks ahead of the speller's "Vektor" at
  // 3.0.
  session.Accept("Velktrell");
  session.Accept("Zork");
  EXPECT_TRUE(session.Spell("Velktrell"));
  const std::vector<Suggestion> got = session.Suggest("Velktrel");
  EXPECT_EQ(Words(got), (std::vector<std::string>{"Velktrell", "Vektor"}));
  EXPECT_EQ(got[0].weight, 1.0f) << "weighs its edit distance";
  // "Zork" is four insertions away, too far to be offered, and the speller has nothing listed for
  // this word.
  EXPECT_EQ(Words(session.Suggest("Zorkzork")), (std::vector<std::string>{}));
}

class PersonalDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/velk-personal-XXXXXX";
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // dir_.
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  // Returns the whole file byte for byte, or an empty string if it cannot be opened.
  std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
};

TEST_F(PersonalDictionaryTest, KeepsWordsBetweenSessions) {
  // Neither parent directory exists yet, so the first Save has to create them.
  const std::string path = dir_ + "/velktrell/personal/en-US.dic";
  PersonalDictionary first(path);
  std::string error;
  ASSERT_TRUE(first.Load(&error)) << error;  // no file yet: empty
  EXPECT_TRUE(first.words().empty());
  first.Add("Velktrell");
  first.Add("zvelk");
  EXPECT_TRUE(first.HasUnsavedWords());
  // Another session saves in between; neither loses its words.
  PersonalDictionary other(path);
  other.Add("Enchant");
  ASSERT_TRUE(other.Save(&error)) << error;
  // `first` loaded before "Enchant" was written, so saving must merge with what the file holds now
  // instead of overwriting it.
  ASSERT_TRUE(first.Save(&error)) << error;
  EXPECT_FALSE(first.HasUnsavedWords());
  // One word a line in byte order, which puts capitals before lower case.
  EXPECT_EQ(Read(path), "Enchant\nVelktrell\nzvelk\n");
  PersonalDictionary next(path);
  ASSERT_TRUE(next.Load(&error));
  EXPECT_EQ(next.words().count("Velktrell"), 1u);
}

TEST_F(PersonalDictionaryTest, ReadsHunspellsPersonalDictionaries) {
  const std::string path = dir_ + "/hunspell_en_US";
  // What follows the slash is dropped, the blank line skipped and the spaces around "bar" trimmed.
  std::ofstream(path) << "foo/S\n\n  bar  \nbaz\n";
  PersonalDictionary d(path);
  std::string error;
  ASSERT_TRUE(d.Load(&error));
  EXPECT_EQ(d.words(), (std::set<std::string>{"bar", "baz", "foo"}));
  // A path that exists but cannot be read is an error, whereas a missing file loads as an empty
  // dictionary.
  PersonalDictionary unreadable(dir_);
  EXPECT_FALSE(unreadable.Load(&error));
  EXPECT_EQ(error, dir_ + ": cannot read: Is a directory");
}

TEST(PersonalDictionaryPath, FollowsTheXdgDataDirectory) {
  EXPECT_EQ(DefaultPersonalDictionaryPath("/data", "/home/u", "en-US"),
            "/data/velktrell/personal/en-US.dic");
  EXPECT_EQ(DefaultPersonalDictionaryPath(nullptr, "/home/u", "en-US"),
            "/home/u/.local/share/velktrell/personal/en-US.dic");
  // A relative data directory is ignored as if it were unset, as the XDG rules ask.
  EXPECT_EQ(DefaultPersonalDictionaryPath("relative", "/home/u", "fi"),
            "/home/u/.local/share/velktrell/personal/fi.dic");
  // With neither directory known there is no place for the file, and the empty path says so.
  EXPECT_EQ(DefaultPersonalDictionaryPath(nullptr, nullptr, "en-US"), "");
}

}  // namespace
}  // namespace velk_speller
