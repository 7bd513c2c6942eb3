// Regressions for faults that fuzzing found in the builder's text readers:
// input they accepted but could not carry into the binary format, or whose
// printed form did not read back the same.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "build-error.h"
#include "fst-bridge.h"
#include "lexicon-builder.h"
#include "ol-writer.h"

namespace velk_build {
namespace {

std::string refusal_of_att(const std::string& text) {
  try {
    parse_att(text, "in.att");
  } catch (const BuildError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(HostileAtt, RefusesWhatTheFormatCannotCarry) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      // 2.1e39 is a finite double but an infinite float; printed as "inf",
      // it did not read back.
      {"0\t1\tk\tk\n0\t21e38\n", "in.att:2: weight '21e38' is out of range"},
      {"0\t1\ta\tb\t-1e39\n", "in.att:1: weight '-1e39' is out of range"},
      // A carriage return left in a symbol was eaten by the next reading.
      {"0\t1\ta\tb\r\r\n", "in.att:1: line holds a carriage return"},
      {"0\t1\ta\r\tb\n", "in.att:1: line holds a carriage return"},
      // Symbols are NUL-terminated in the binary format.
      {std::string("0\t1\ta\0b\tc\n", 11), "in.att:1: line holds a NUL byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal_of_att(c.text), c.message);
  // The largest float still reads, and a single trailing "\r" is a line end.
  EXPECT_EQ(refusal_of_att("0\t1\ta\tb\t3.4e38\r\n1\n"), "accepted");
}

std::string refusal_of_list(const std::string& text, WordListForm form,
                            const std::vector<std::string>& multichar = {}) {
  LexiconOptions options;
  options.form = form;
  options.multichar = multichar;
  try {
    parse_word_list(text, "words.txt", options);
  } catch (const BuildError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(HostileWordList, RefusesWhatTheFormatCannotCarry) {
  const std::string reserved =
      "' reads as a reserved symbol in the transducer format (declare '@' "
      "inside a longer symbol)";
  struct Case {
    std::string text;
    WordListForm form;
    std::vector<std::string> multichar;
    std::string message;
  } cases[] = {
      // A lone "@" is a reserved symbol without text: the analysis lost it
      // and a word holding it could never be matched.
      {"kissat\tkissa+N+P@l\n",
       WordListForm::kAnalyses,
       {},
       "words.txt:1: symbol '@" + reserved},
      {"a@b\n", WordListForm::kPlain, {}, "words.txt:1: symbol '@" + reserved},
      {"x\t1\nmail@\t2\n",
       WordListForm::kCounts,
       {},
       "words.txt:2: symbol '@" + reserved},
      {"a@x@\n",
       WordListForm::kPlain,
       {"@x@"},
       "words.txt:1: symbol '@x@" + reserved},
      // A NUL byte ended the symbol string early in the binary file.
      {std::string("kis\0sa\t3\n", 9),
       WordListForm::kCounts,
       {},
       "words.txt:1: line holds a NUL byte"},
      // Finite doubles that no float holds.
      {"kissa\t1e39\n",
       WordListForm::kWeights,
       {},
       "words.txt:1: weight '1e39' is out of range"},
      // Within float range, but lost to the quantization of minimization.
      {"a\t0\t1e38\na\t0,\n",
       WordListForm::kAnalyses,
       {},
       "words.txt:1: weight '1e38' is out of range"},
      {"kissa\tkissa+N\t-4e38\n",
       WordListForm::kAnalyses,
       {},
       "words.txt:1: weight '-4e38' is out of range"},
      {"a\t1e308\nb\t1e308\n",
       WordListForm::kCounts,
       {},
       "the counts add up to more than a number can hold"},
      // The library reads a one-byte ASCII symbol alone even where a longer
      // one begins with it: "s+s" was split s+|s and could never match.
      {"s+s\n",
       WordListForm::kPlain,
       {"s+"},
       "words.txt:1: symbol 's+' cannot be read: 's' is a symbol of its own, "
       "and a one-byte symbol is always read alone"},
      {"ch\ncat\n",
       WordListForm::kCounts,
       {"ch"},
       "words.txt:1: symbol 'ch' cannot be read: 'c' is a symbol of its own, "
       "and a one-byte symbol is always read alone"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal_of_list(c.text, c.form, c.multichar), c.message)
        << c.text;
  }
  // A longer symbol whose first byte is no symbol of its own reads fine, and
  // tags on the analysis side are never tokenized.
  EXPECT_EQ(refusal_of_list("cha\nha\n", WordListForm::kPlain, {"ch"}),
            "accepted");
  EXPECT_EQ(refusal_of_list("s\ts+N\n", WordListForm::kAnalyses, {"+N"}),
            "accepted");
  // "@" inside a declared symbol, and a declared flag diacritic, are fine.
  EXPECT_EQ(refusal_of_list("a@b\n", WordListForm::kPlain, {"@b"}), "accepted");
  EXPECT_EQ(refusal_of_list("kissa\tkissa@P.NUM.SG@\n", WordListForm::kAnalyses,
                            {"@P.NUM.SG@"}),
            "accepted");
}

TEST(HostileWriter, RefusesSymbolsWithNulBytes) {
  Automaton a;
  a.add_state();
  a.add_arc(0, std::string("a\0b", 3), "c", 0);
  EXPECT_THROW(write_optimized_lookup(a), std::invalid_argument);
}

}  // namespace
}  // namespace velk_build
