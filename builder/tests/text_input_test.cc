// Tests of the builder's text input helpers.
#include <gtest/gtest.h>

#include "text-input.h"

namespace velk_build {
namespace {

// Checks the text helpers against small inputs with known results, from UTF-8 validity through
// lines, fields and numbers to symbols. The tests share no state and can run in any order.
TEST(Utf8, ValidAndInvalidSequences) {
  struct Case {
    std::string s;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"abc", true},
      {"\xc3\xa4", true},           // a-umlaut
      {"\xe2\x82\xac", true},       // euro sign
      {"\xf0\x9f\x98\x80", true},   // emoji
      {"\xc3", false},              // truncated
      {"\x80", false},              // lone continuation byte
      {"\xc0\xaf", false},          // overlong
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"a\xffz", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_utf8(c.s), c.valid) << c.s;
}

TEST(Lines, SplitsLinesAndFields) {
  // The empty line in the middle is kept, and the last line counts without a newline.
  EXPECT_EQ(split_lines("a\nb\r\n\nc"),
            (std::vector<std::string>{"a", "b", "", "c"}));
  // A newline at the end closes the last line and does not open an empty one.
  EXPECT_EQ(split_lines("a\n"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(split_fields("a\t\tb"), (std::vector<std::string>{"a", "", "b"}));
  // Unlike split_fields above, split_list drops empty items, also the one after the last comma.
  EXPECT_EQ(split_list("+N,,+Pl,"), (std::vector<std::string>{"+N", "+Pl"}));
}

TEST(Numbers, WholeFieldMustBeAFiniteNumber) {
  struct Case {
    std::string s;
    bool ok;
    double v;
  };
  const Case cases[] = {{"1.5", true, 1.5},  {"-2", true, -2},
                        {"1e3", true, 1000}, {"", false, 0},
                        {"1x", false, 0},    {" 1", false, 0},
                        {"inf", false, 0},   {"nan", false, 0}};
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(parse_number(c.s, &v), c.ok) << c.s;
    // The value is compared only after success, since a refused field promises nothing about it.
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.s;
    }
  }
}

TEST(SymbolSplitter, LongestMulticharFirstThenCharacters) {
  // "+Pl" is declared before the longer "+PlX", so the split below comes out right only if the
  // splitter orders them by length itself.
  SymbolSplitter s({"+N", "+Pl", "+PlX", "ch"});
  EXPECT_EQ(
      s.split("cat+N+PlX\xc3\xa4"),
      (std::vector<std::string>{"c", "a", "t", "+N", "+PlX", "\xc3\xa4"}));
  // A lone "+" begins declared symbols but completes none, so it falls back to a single character.
  EXPECT_EQ(s.split("chch+"), (std::vector<std::string>{"ch", "ch", "+"}));
  EXPECT_EQ(SymbolSplitter().split("ab"), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace velk_build
