#include "text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk_speller {
namespace {

TEST(Utf8Validation, AcceptsWellFormedAndRejectsMalformedText) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"ascii", "hello world", true},
      {"two-byte", "na\xC3\xAFve", true},
      {"four-byte", "\xF0\x9F\x98\x80", true},
      {"lone continuation",
       "a\x80"
       "b",
       false},
      {"truncated sequence", "caf\xC3", false},
      {"overlong slash", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"latin-1 byte", "caf\xE9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.name;
  }
}

TEST(CaseMapper, ClassifiesCasePatterns) {
  struct Case {
    const char* word;
    CasePattern pattern;
  };
  const std::vector<Case> cases = {
      {"hello", CasePattern::kLower},
      {"don't", CasePattern::kLower},
      {"", CasePattern::kLower},
      {"123", CasePattern::kLower},
      {"Hello", CasePattern::kTitle},
      {"I", CasePattern::kTitle},
      {"\xC3\x89t\xC3\xA9", CasePattern::kTitle},  // Été
      {"'Tis", CasePattern::kTitle},
      {"HELLO", CasePattern::kUpper},
      {"DON'T", CasePattern::kUpper},
      {"\xC3\x89T\xC3\x89", CasePattern::kUpper},  // ÉTÉ
      {"iPhone", CasePattern::kMixed},
      {"McDonald", CasePattern::kMixed},
      {"HeLLo", CasePattern::kMixed},
  };
  CaseMapper mapper("en-US");
  for (const Case& c : cases) {
    EXPECT_EQ(mapper.Pattern(c.word), c.pattern) << c.word;
  }
}

TEST(CaseMapper, MapsCaseWithFullUnicodeRules) {
  CaseMapper mapper("en-US");
  EXPECT_EQ(mapper.Lower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(mapper.Upper("stra\xC3\x9F"
                         "e"),
            "STRASSE");
  EXPECT_EQ(mapper.TitleFirst("hello"), "Hello");
  // Only the first letter changes; leading punctuation is passed over.
  EXPECT_EQ(mapper.TitleFirst("mcDonald"), "McDonald");
  EXPECT_EQ(mapper.TitleFirst("'tis"), "'Tis");
  EXPECT_EQ(mapper.Apply(CasePattern::kUpper, "don't"), "DON'T");
  EXPECT_EQ(mapper.Apply(CasePattern::kTitle, "paris"), "Paris");
  EXPECT_EQ(mapper.Apply(CasePattern::kLower, "Paris"), "Paris");
  EXPECT_EQ(mapper.Apply(CasePattern::kMixed, "paris"), "paris");
}

TEST(CaseMapper, FollowsTheLocale) {
  CaseMapper turkish("tr");
  CaseMapper english("en");
  EXPECT_EQ(turkish.Upper("i"), "\xC4\xB0");  // dotted capital I
  EXPECT_EQ(english.Upper("i"), "I");
  EXPECT_EQ(turkish.Lower("I"), "\xC4\xB1");  // dotless small i
  // A malformed or undetermined tag maps with the root rules.
  EXPECT_EQ(CaseMapper("und").Upper("i"), "I");
  EXPECT_EQ(CaseMapper("not a tag!").Upper("i"), "I");
}

struct Expected {
  std::string text;
  size_t offset;
  TokenKind kind;
};

void ExpectTokens(const std::string& line, const std::vector<Expected>& want) {
  Tokenizer tokenizer("en-US");
  std::vector<Token> got = tokenizer.Split(line);
  ASSERT_EQ(got.size(), want.size()) << line;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].text, want[i].text) << line << " #" << i;
    EXPECT_EQ(got[i].offset, want[i].offset) << line << " #" << i;
    EXPECT_EQ(got[i].kind, want[i].kind) << line << " #" << i;
  }
}

constexpr TokenKind W = TokenKind::kWord;
constexpr TokenKind N = TokenKind::kNumber;

TEST(Tokenizer, SplitsRunningTextIntoWordsWithCharacterOffsets) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<Expected> tokens;
  };
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"punctuation only", " -- !? ", {}},
      {"plain",
       "Hello wrld, this.",
       {{"Hello", 0, W}, {"wrld", 6, W}, {"this", 12, W}}},
      {"inner apostrophes stay",
       "don't ca'nt",
       {{"don't", 0, W}, {"ca'nt", 6, W}}},
      {"typographic apostrophe",
       "don\xE2\x80\x99t go",
       {{"don\xE2\x80\x99t", 0, W}, {"go", 6, W}}},
      {"outer apostrophes go",
       "'tis dogs' wrld",
       {{"tis", 1, W}, {"dogs", 5, W}, {"wrld", 11, W}}},
      {"hyphenated parts",
       "well-knwn e-mail",
       {{"well", 0, W}, {"knwn", 5, W}, {"e", 10, W}, {"mail", 12, W}}},
      {"numbers",
       "123 3.14 1,000 3rd",
       {{"123", 0, N}, {"3.14", 4, N}, {"1,000", 9, N}, {"3rd", 15, N}}},
      // Offsets count characters, not bytes: "naïve" is five.
      {"offsets in characters",
       "na\xC3\xAFve wrld \xF0\x9F\x98\x80 x",
       {{"na\xC3\xAFve", 0, W}, {"wrld", 6, W}, {"x", 13, W}}},
      {"url skipped to white space",
       "see (http://exmple.com/xyzzy), ok",
       {{"see", 0, W}, {"ok", 31, W}}},
      {"www host and mail address skipped",
       "at www.exmple.com or foo@exmple.org now",
       {{"at", 0, W}, {"or", 18, W}, {"now", 36, W}}},
      {"mailto skipped", "<mailto:x@y.z> done", {{"done", 15, W}}},
      {"at sign alone is not an address",
       "me @ home",
       {{"me", 0, W}, {"home", 5, W}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTokens(c.line, c.tokens);
  }
}

TEST(Tokenizer, CanBeReusedForManyLines) {
  Tokenizer tokenizer("");
  EXPECT_EQ(tokenizer.Split("one two").size(), 2u);
  ASSERT_EQ(tokenizer.Split("three").size(), 1u);
  EXPECT_EQ(tokenizer.Split("three")[0].offset, 0u);
}

}  // namespace
}  // namespace velk_speller
