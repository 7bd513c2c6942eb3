// Tests of the Enchant provider's logic: which archive a tag means, the
// dictionary's word conventions over a fake speller, and the silencing of
// the standard streams while an archive loads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dictionary-tags.h"
#include "fake-checker.h"
#include "provider-dictionary.h"
#include "quiet-streams.h"

namespace velk_enchant {
namespace {

namespace fs = std::filesystem;
using velk_speller_test::FakeChecker;

// Directories of empty archive files, removed at the end of the test.
class ArchiveDirs {
 public:
  ArchiveDirs() {
    char name[] = "/tmp/velk-enchant-XXXXXX";
    root_ = mkdtemp(name);
  }
  ~ArchiveDirs() { fs::remove_all(root_); }
  // Creates root/dir/file and returns root/dir.
  std::string Add(const std::string& dir, const std::string& file) const {
    fs::create_directories(root_ / dir);
    std::ofstream(root_ / dir / file) << "x";
    return (root_ / dir).string();
  }
  std::string Path(const std::string& dir, const std::string& file) const {
    return (root_ / dir / file).string();
  }

 private:
  fs::path root_;
};

TEST(DictionaryTags, TagsListedForArchiveNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"en-US", "en_US"},
      {"en_US", "en_US"},
      {"fr", "fr"},
      {"de-DE-1901", "de_DE_1901"},
      {"my dictionary", ""},
      {"en-US.old", ""},
      {"", ""},
      {"caf\u00e9", ""},
  };
  for (const auto& [name, tag] : cases)
    EXPECT_EQ(TagForArchiveName(name), tag) << name;

  const std::vector<velk_speller::ArchiveEntry> archives = {
      {"en-US", "/a/en-US.zvelk"},
      {"en_US", "/b/en_US.zvelk"},
      {"my dict", "/a/my dict.zvelk"},
      {"fr", "/a/fr.zvelk"}};
  EXPECT_EQ(ListedTags(archives), (std::vector<std::string>{"en_US", "fr"}));
}

TEST(DictionaryTags, ArchiveForTagFollowsEnchantsConventions) {
  ArchiveDirs dirs;
  const std::string first = dirs.Add("first", "en-US.zvelk");
  dirs.Add("first", "fr-FR.zvelk");
  dirs.Add("first", "sv_SE.zvelk");
  const std::string second = dirs.Add("second", "en-AU.zvelk");
  dirs.Add("second", "de.zvelk");
  dirs.Add("second", "fr.zvelk");
  dirs.Add("second", "es-ES.zvelk");
  dirs.Add("second", "es-AR.zvelk");
  dirs.Add("", "outside.zvelk");  // beside the directories, not in them
  const std::vector<std::string> search = {first, second};

  const std::pair<std::string, std::string> cases[] = {
      {"en_US", dirs.Path("first", "en-US.zvelk")},
      {"en-US", dirs.Path("first", "en-US.zvelk")},
      {"en_AU", dirs.Path("second", "en-AU.zvelk")},
      // A language alone: the first archive of that language, directory by
      // directory and by name within one.
      {"en", dirs.Path("first", "en-US.zvelk")},
      {"es", dirs.Path("second", "es-AR.zvelk")},
      {"sv", dirs.Path("first", "sv_SE.zvelk")},
      // An archive named after the language itself comes first, wherever it
      // is.
      {"fr", dirs.Path("second", "fr.zvelk")},
      {"de", dirs.Path("second", "de.zvelk")},
      // A territory that is missing has no fallback here: Enchant itself
      // asks for the language next.
      {"en_GB", ""},
      {"de_DE", ""},
      // Prefixes of language names and tags that are not tags mean nothing.
      {"e", ""},
      {"", ""},
      {"../outside", ""},
      {dirs.Path("", "outside"), ""},
      {"en_US.zvelk", ""},
      {"en US", ""},
  };
  for (const auto& [tag, path] : cases)
    EXPECT_EQ(ArchiveForTag(tag, search), path) << "tag '" << tag << "'";
  EXPECT_EQ(ArchiveForTag("en", {}), "");
}

std::unique_ptr<ProviderDictionary> DictionaryOver(FakeChecker** speller,
                                                   uint64_t cap) {
  auto fake = std::make_unique<FakeChecker>();
  *speller = fake.get();
  return std::make_unique<ProviderDictionary>(std::move(fake), "en-US", cap);
}

TEST(ProviderDictionary, ChecksWordsAsVelkSpellerDoesInRunningText) {
  FakeChecker* speller;
  auto dictionary = DictionaryOver(&speller, 0);
  speller->words = {"hello", "well", "known", "Paris", "e-mail"};

  struct Case {
    const char* word;
    bool correct;
  };
  const Case cases[] = {
      {"hello", true},
      {"Hello", true},
      {"HELLO", true},
      {"helo", false},
      {"paris", false},
      // Tokens with a decimal digit (of any script) are numbers.
      {"1984", true},
      {"B52", true},
      {"\u0663\u0664", true},  // Arabic-Indic digits
      {"\u216b", false},       // a Roman numeral is a letter number
      // Hyphenated words are correct when the whole or every part is.
      {"e-mail", true},
      {"well-known", true},
      {"Well-Known", true},
      {"well\u2010known", true},  // U+2010 HYPHEN
      {"well-", true},
      {"-known", true},
      {"well--known", true},
      {"well-knwn", false},
      {"wel-known", false},
      {"well-2", true},
      {"-", true},  // no word at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(dictionary->Check(c.word), c.correct) << c.word;
}

TEST(ProviderDictionary, AcceptedWordsAreWordsOfTheSessionInEveryCase) {
  FakeChecker* speller;
  auto dictionary = DictionaryOver(&speller, 0);
  speller->words = {"known"};
  EXPECT_FALSE(dictionary->Check("frobnicate"));
  dictionary->AcceptWord("frobnicate");
  for (const char* word :
       {"frobnicate", "Frobnicate", "FROBNICATE", "frobnicate-known"})
    EXPECT_TRUE(dictionary->Check(word)) << word;
  EXPECT_FALSE(dictionary->Check("frobnicat"));
}

TEST(ProviderDictionary, SuggestsInTheWordsCaseUpToTheCap) {
  FakeChecker* speller;
  auto dictionary = DictionaryOver(&speller, 2);
  speller->suggestions["helo"] = {
      {"hello", 1.0f}, {"halo", 2.0f}, {"help", 3.0f}};
  EXPECT_EQ(dictionary->Suggest("helo"),
            (std::vector<std::string>{"hello", "halo"}));
  EXPECT_EQ(dictionary->Suggest("Helo"),
            (std::vector<std::string>{"Hello", "Halo"}));
  EXPECT_TRUE(dictionary->Suggest("xqzt").empty());
}

TEST(ProviderDictionary, AHyphenatedWordWithOneWrongPartGetsThatPartFixed) {
  FakeChecker* speller;
  auto dictionary = DictionaryOver(&speller, 0);
  speller->words = {"well", "known", "self"};
  speller->suggestions["knwn"] = {{"known", 1.0f}, {"knew", 2.0f}};
  speller->suggestions["slf"] = {{"self", 1.0f}};
  speller->suggestions["wel-knwn"] = {{"whole", 1.0f}};
  speller->suggestions["well-knwn"] = {{"not asked", 1.0f}};

  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"well-knwn", {"well-known", "well-knew"}},
      {"Well-Knwn", {"Well-Known", "Well-Knew"}},
      {"slf-well-knwn", {}},  // two wrong parts: the whole word
      {"wel-knwn", {"whole"}},
      {"knwn-", {"known-", "knew-"}},
      {"well\u2010knwn", {"well\u2010known", "well\u2010knew"}},
  };
  for (const auto& [word, expected] : cases)
    EXPECT_EQ(dictionary->Suggest(word), expected) << word;
}

TEST(ProviderDictionary, LoadReportsTheLibrarysMessage) {
  std::string error;
  EXPECT_EQ(ProviderDictionary::Load("/nonexistent/en-US.zvelk", &error),
            nullptr);
  EXPECT_EQ(error, "Archive not OK: No such file or directory");
}

// Points descriptor `fd` at a new temporary file while it lives and reads
// back what was written to it.
class CapturedDescriptor {
 public:
  explicit CapturedDescriptor(int fd) : fd_(fd) {
    std::fflush(nullptr);
    char name[] = "/tmp/velk-enchant-out-XXXXXX";
    file_ = mkstemp(name);
    unlink(name);
    saved_ = dup(fd_);
    dup2(file_, fd_);
  }
  ~CapturedDescriptor() { Release(); }
  std::string Release() {
    if (saved_ < 0) return text_;
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
    char buffer[256];
    ssize_t n;
    lseek(file_, 0, SEEK_SET);
    while ((n = read(file_, buffer, sizeof buffer)) > 0)
      text_.append(buffer, n);
    close(file_);
    return text_;
  }

 private:
  int fd_;
  int file_ = -1;
  int saved_ = -1;
  std::string text_;
};

TEST(QuietStandardStreams, NothingWrittenMeanwhileReachesEitherStream) {
  CapturedDescriptor out(STDOUT_FILENO), err(STDERR_FILENO);
  std::fputs("out before;", stdout);  // still in the buffer
  std::fputs("err before;", stderr);
  {
    QuietStandardStreams quiet;
    std::fputs("out hidden;", stdout);
    std::fprintf(stderr, "err hidden;");
    EXPECT_EQ(write(STDERR_FILENO, "raw hidden;", 11), 11);
  }
  std::fputs("out after", stdout);
  std::fputs("err after", stderr);
  EXPECT_EQ(out.Release(), "out before;out after");
  EXPECT_EQ(err.Release(), "err before;err after");
}

TEST(QuietStandardStreams, AClosedStreamStaysClosed) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  close(STDOUT_FILENO);
  bool open_inside;
  {
    QuietStandardStreams quiet;
    // Whatever the class opened did not take the closed stream's number.
    open_inside = fcntl(STDOUT_FILENO, F_GETFD) != -1;
  }
  const bool open_after = fcntl(STDOUT_FILENO, F_GETFD) != -1;
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_FALSE(open_inside);
  EXPECT_FALSE(open_after);
}

}  // namespace
}  // namespace velk_enchant
