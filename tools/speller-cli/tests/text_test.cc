/*
 * Checks the text layer below the modes: UTF-8 validation, case patterns and mapping by locale,
 * and splitting lines into tokens. Token lists are flattened to strings by Dump, so a table row
 * can state a whole line's result and a failure is easy to read. The tokenizer carries open markup
 * from one line to the next, so some tests use a new one for each row while others feed one
 * instance several lines in order.
 */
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
  // Covers the ways a sequence can be malformed, including the first code point past the end,
  // U+110000. The literal with the lone continuation byte is split because "b" is a hex digit and
  // would otherwise be read as part of the escape.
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
  // Only letters count: "DON'T" is upper case in spite of the apostrophe, and text without letters
  // is lower case. A single capital such as "I" could be title or upper case, and title is the
  // answer.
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
  // One letter becomes two, so a mapped word can be longer than its source: six characters in,
  // seven out.
  EXPECT_EQ(mapper.Upper("stra\xC3\x9F"
                         "e"),
            "STRASSE");
  EXPECT_EQ(mapper.TitleFirst("hello"), "Hello");
  // Only the first letter changes; leading punctuation is passed over.
  EXPECT_EQ(mapper.TitleFirst("mcDonald"), "McDonald");
  EXPECT_EQ(mapper.TitleFirst("'tis"), "'Tis");
  EXPECT_EQ(mapper.Apply(CasePattern::kUpper, "don't"), "DON'T");
  EXPECT_EQ(mapper.Apply(CasePattern::kTitle, "paris"), "Paris");
  // The lower-case pattern leaves the word alone instead of lowering it, so a proper name
  // suggested for a lower-case word keeps its capital.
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
  std::vector<std::string> parts = {};
};

// Tokens as "text@offset" strings, parts in brackets, for readable failures.
std::string Dump(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    out += t.text + "@" + std::to_string(t.offset);
    // Only the token itself is marked; a part that is a number, such as the 19 of "COVID-19",
    // shows no "#".
    if (t.kind == TokenKind::kNumber) out += "#";
    if (!t.parts.empty()) {
      out += "[";
      for (const Token& p : t.parts)
        out += p.text + "@" + std::to_string(p.offset) + " ";
      // Overwrites the space after the last part: "foo@0 bar@4 " becomes "foo@0 bar@4]".
      out.back() = ']';
    }
    // Every token ends in a space, the last one too, so expected strings need that trailing space,
    // and a line without tokens gives an empty string.
    out += " ";
  }
  return out;
}

struct Case {
  const char* name;
  std::string line;
  std::string tokens;  // as Dump writes them
};

void ExpectTokens(const std::vector<Case>& cases, Markup markup) {
  for (const Case& c : cases) {
    // A new tokenizer for each row keeps a group left open in one line from hiding words in the
    // next row.
    Tokenizer tokenizer("en-US");
    tokenizer.SetMarkup(markup);
    EXPECT_EQ(Dump(tokenizer.Split(c.line)), c.tokens) << c.name;
  }
}

TEST(Tokenizer, SplitsRunningTextIntoWordsWithCharacterOffsets) {
  // Skipped text still counts for offsets: after the URL and the "),", "ok" is at 31. Four-byte
  // characters count as one, which puts the "x" after the emoji at 13. "3rd" and "mp3" are marked
  // as numbers but "COVID-19" is not, while "2020-21" is one and still keeps its parts. A single
  // slash between words separates them, whereas "src/x/y.c" is skipped as a path.
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"punctuation only", " -- !? ", ""},
      {"plain", "Hello wrld, this.", "Hello@0 wrld@6 this@12 "},
      {"inner apostrophes stay", "don't ca'nt", "don't@0 ca'nt@6 "},
      {"typographic apostrophe", "don\xE2\x80\x99t go",
       "don\xE2\x80\x99t@0 go@6 "},
      {"outer apostrophes go", "'tis dogs' wrld", "tis@1 dogs@5 wrld@11 "},
      {"hyphenated words keep their parts", "well-knwn e-mail x - y",
       "well-knwn@0[well@0 knwn@5] e-mail@10[e@10 mail@12] x@17 y@21 "},
      {"three parts", "foo-bar-baz", "foo-bar-baz@0[foo@0 bar@4 baz@8] "},
      {"numbers", "123 3.14 1,000 3rd mp3 COVID-19 2020-21",
       "123@0# 3.14@4# 1,000@9# 3rd@15# mp3@19# "
       "COVID-19@23[COVID@23 19@29] 2020-21@32#[2020@32 21@37] "},
      {"letters joined by dots", "e.g. U.S.A. Makefile.in etc.",
       "e.g@0[e@0 g@2] U.S.A@5[U@5 S@7 A@9] Makefile.in@12[Makefile@12 "
       "in@21] etc@24 "},
      // Offsets count characters, not bytes: "naïve" is five.
      {"offsets in characters", "na\xC3\xAFve wrld \xF0\x9F\x98\x80 x",
       "na\xC3\xAFve@0 wrld@6 x@13 "},
      {"url skipped to white space", "see (http://exmple.com/xyzzy), ok",
       "see@0 ok@31 "},
      {"www host and mail address skipped",
       "at www.exmple.com or foo@exmple.org now", "at@0 or@18 now@36 "},
      {"mailto skipped", "<mailto:x@y.z> done", "done@15 "},
      {"at sign inside a word", "ask foo@bar now", "ask@0 now@12 "},
      {"at sign alone is not an address", "me @ home", "me@0 home@5 "},
      {"paths", "in /usr/local/bin, ~/src and ./a.out or src/x/y.c ok",
       "in@0 and@25 or@37 ok@50 "},
      {"a slash between words is no path", "and/or", "and@0 or@4 "},
      {"identifiers with underscores",
       "set LC_ALL and --time-style=TIME_STYLE or _x",
       "set@0 and@11 time-style@17[time@17 style@22] or@39 "},
  };
  ExpectTokens(cases, Markup::kNone);
}

TEST(Tokenizer, SkipsTexCommandsNamesAndMath) {
  const std::vector<Case> cases = {
      {"commands and their names", "\\emph{wrld} \\begin{itemize} \\item one",
       "wrld@6 one@34 "},
      {"names of references", "see \\cite{knuth84} and \\ref{sec:intro}",
       "see@0 and@19 "},
      {"optional arguments", "\\usepackage[utf8]{inputenc} \\foo[bar]{baz}",
       "baz@38 "},
      {"math", "a $x^2 + yy$ b $$zz$$ c \\(qq\\) d \\[rr\\] e",
       "a@0 b@13 c@22 d@31 e@40 "},
      {"comments and escapes", "50\\% done % wrld", "50@0# done@5 "},
      {"a verbatim environment", "\\begin{verbatim} wrld \\end{verbatim} text",
       "text@37 "},
      {"verb", "\\verb|wrld| text", "text@12 "},
      {"textbf arguments are text", "\\textbf{helo wrld}", "helo@8 wrld@13 "},
  };
  ExpectTokens(cases, Markup::kTex);
}

TEST(Tokenizer, KeepsOpenTexGroupsAcrossLines) {
  Tokenizer tokenizer("en-US");
  tokenizer.SetMarkup(Markup::kTex);
  // The order of these calls is the test: the "$" left open here hides the "y" of the next line
  // until it is closed. The equation opened there then hides "wrld" until its end command. Offsets
  // start again at 0 on each line.
  EXPECT_EQ(Dump(tokenizer.Split("one $x +")), "one@0 ");
  EXPECT_EQ(Dump(tokenizer.Split("y$ two \\begin{equation}")), "two@3 ");
  EXPECT_EQ(Dump(tokenizer.Split("wrld")), "");
  EXPECT_EQ(Dump(tokenizer.Split("\\end{equation} three")), "three@15 ");
  // With markup off the backslash is mere punctuation, so the command name itself becomes a word
  // at offset 1.
  tokenizer.SetMarkup(Markup::kNone);
  EXPECT_EQ(Dump(tokenizer.Split("\\emph")), "emph@1 ");
}

TEST(Tokenizer, SkipsHtmlTagsCommentsAndEntities) {
  // Attribute values, script bodies and entity names give no tokens, yet their characters count:
  // the opening tag is 16 long, so "helo" starts at 16.
  const std::vector<Case> cases = {
      {"tags and entities", "<p class=\"wrld\">helo &amp; wrld</p>",
       "helo@16 wrld@27 "},
      {"comments", "a <!-- wrld --> b", "a@0 b@16 "},
      {"script", "x <script>var wrld;</script> y", "x@0 y@29 "},
  };
  ExpectTokens(cases, Markup::kHtml);
  Tokenizer tokenizer("en-US");
  tokenizer.SetMarkup(Markup::kHtml);
  // The tag is still open at the end of the line, so the next line's "href=x" belongs to it and
  // only the text after ">" is split.
  EXPECT_EQ(Dump(tokenizer.Split("one <a")), "one@0 ");
  EXPECT_EQ(Dump(tokenizer.Split("href=x> two")), "two@8 ");
}

TEST(Tokenizer, CanBeReusedForManyLines) {
  // An empty locale must work as well. The repeated calls show that neither tokens nor offsets of
  // an earlier line leak into a later one.
  Tokenizer tokenizer("");
  EXPECT_EQ(tokenizer.Split("one two").size(), 2u);
  ASSERT_EQ(tokenizer.Split("three").size(), 1u);
  EXPECT_EQ(tokenizer.Split("three")[0].offset, 0u);
}

}  // namespace
}  // namespace velk_speller
