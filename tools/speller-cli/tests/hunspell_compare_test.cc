// velk-speller -a against the real hunspell -a on the same mixed text, as an
// editor sends it: abbreviations, URLs, paths, e-mail addresses,
// typographic apostrophes, TeX commands, Latin-1 and bytes that are not
// UTF-8. Both must answer in the same blocks, and a word both flag must be
// at the same offset; every word only one of them flags is listed below
// with the reason. Skipped without hunspell, its en_US dictionary or the
// default English speller.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture-archive.h"

namespace {

using velk_speller_test::TempDir;
using velk_speller_test::WriteFile;

// The words flagged in each block of a pipe answer, as "word@offset".
std::vector<std::set<std::string>> FlaggedByBlock(const std::string& output) {
  std::vector<std::set<std::string>> blocks(1);
  std::istringstream in(output);
  std::string line;
  std::getline(in, line);  // the banner
  while (std::getline(in, line)) {
    if (line.empty()) {
      blocks.emplace_back();
      continue;
    }
    std::istringstream fields(line);
    std::string kind, word, count, offset;
    if (line[0] == '&') {
      fields >> kind >> word >> count >> offset;
      offset.pop_back();  // the colon
    } else if (line[0] == '#') {
      fields >> kind >> word >> offset;
    } else {
      continue;
    }
    blocks.back().insert(word + "@" + offset);
  }
  blocks.pop_back();  // after the last empty line
  return blocks;
}

std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

struct Difference {
  size_t block;
  std::string word;  // "word@offset"
  bool hunspell_only;
  const char* reason;
};

class HunspellCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v hunspell >/dev/null 2>&1") != 0 ||
        !std::ifstream("/usr/share/hunspell/en_US.dic"))
      GTEST_SKIP() << "hunspell with en_US is not installed";
    if (!std::ifstream(VELK_DEFAULT_ARCHIVE))
      GTEST_SKIP() << "the default speller is not built";
  }

  std::string Run(const std::string& command, const std::string& input) {
    const std::string in = dir_.File("in"), out = dir_.File("out");
    WriteFile(in, input);
    int status = std::system(
        (command + " <" + in + " >" + out + " 2>" + dir_.File("err")).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return Read(out);
  }

  void Compare(const std::string& input, const std::string& encoding,
               const std::vector<Difference>& expected) {
    const std::vector<std::set<std::string>> ours = FlaggedByBlock(
        Run("HOME='" + dir_.path() + "' " VELK_SPELLER_BINARY " -a '" +
                VELK_DEFAULT_ARCHIVE + "' -i " + encoding,
            input));
    const std::vector<std::set<std::string>> theirs =
        FlaggedByBlock(Run("LC_ALL=C.UTF-8 hunspell -a -d en_US -p '" +
                               dir_.File("p") + "' -i " + encoding,
                           input));
    ASSERT_EQ(ours.size(), theirs.size()) << "the same blocks";
    std::vector<Difference> found;
    for (size_t b = 0; b < ours.size(); ++b) {
      for (const std::string& w : theirs[b])
        if (!ours[b].count(w)) found.push_back({b, w, true, ""});
      for (const std::string& w : ours[b])
        if (!theirs[b].count(w)) found.push_back({b, w, false, ""});
    }
    std::set<std::string> want, got;
    for (const Difference& d : expected)
      want.insert(std::to_string(d.block) + " " + d.word +
                  (d.hunspell_only ? " hunspell" : " velk"));
    for (const Difference& d : found)
      got.insert(std::to_string(d.block) + " " + d.word +
                 (d.hunspell_only ? " hunspell" : " velk"));
    EXPECT_EQ(got, want);
  }

  TempDir dir_;
};

TEST_F(HunspellCompare, SameBlocksAndOffsetsOnMixedUtf8Text) {
  // Each text line is escaped with '^', as Emacs sends it.
  const std::string input =
      "^Abbreviations: e.g. this, i.e. that, the U.S.A. and Mr. Smith, "
      "etc.\n"
      "^See http://example.com/wrld or www.example.org and mail "
      "foo@example.com now.\n"
      "^Paths: /usr/local/bin and ~/src/wrld.c, set LC_ALL and "
      "--time-style=TIME_STYLE here.\n"
      "^Quotes: don\xE2\x80\x99t, won\xE2\x80\x99t, Google\xE2\x80\x99s, and "
      "don't.\n"
      "^Hyphens: well-known, wrld-class, e-mail, re-enter.\n"
      "^Digits: 3rd, 42, mp3, abc123.\n"
      "^A mispelled wrod, recieve and teh.\n"
      "+\n"
      "^\\emph{wrld} \\begin{itemize} \\item a wrod \\cite{knuth84} $x^2$ "
      "done\n"
      "-\n"
      "^bad \xFF\xFE bytes wrld\n";
  Compare(input, "UTF-8",
          {
              {1, "www@32", true,
               "a host name is no word: velk-speller skips www. names up to "
               "the next space"},
              {5, "mp3@18", true,
               "a token with a digit is a number, not looked up (mostly codes "
               "and units)"},
              {5, "abc123@23", true, "the same: a token with a digit"},
          });
}

TEST_F(HunspellCompare, AnswersLatin1InLatin1) {
  const std::string input = "^caf\xE9 na\xEFve wrld r\xE9sum\xE9\n";
  Compare(input, "ISO-8859-1",
          {
              {0, "caf\xE9@1", true,
               "the English word list has caf\xE9; hunspell's has only cafe"},
          });
  const std::string ours =
      Run("HOME='" + dir_.path() + "' " VELK_SPELLER_BINARY " -a '" +
              VELK_DEFAULT_ARCHIVE + "' -i ISO-8859-1",
          input);
  EXPECT_NE(ours.find("& r\xE9sum\xE9 "), std::string::npos)
      << "the word comes back in Latin-1";
}

}  // namespace
