// Tests of word-list parsing and lexicon compilation.
#include <gtest/gtest.h>

#include <cmath>

#include "build-error.h"
#include "fst-bridge.h"
#include "lexicon-builder.h"
#include "ol-writer.h"
#include "test-util.h"

namespace velk_build {
namespace {

using testing_util::Loaded;

// Turns word-list text into the bytes of a lexicon and checks both the parsing and the automaton
// that results. The path is parse_word_list, then build_lexicon, then write_optimized_lookup, with
// one set of options for the first two steps. Tests of words and weights wrap the bytes in Loaded
// and look words up, while tests of structure read the same bytes back as states and arcs. The
// name words.txt serves as the file name in error messages, and stats may be left null when the
// counts of states and arcs are not wanted.
std::string build_bytes(const std::string& text, const LexiconOptions& o,
                        WriteStats* stats = nullptr) {
  auto entries = parse_word_list(text, "words.txt", o);
  return write_optimized_lookup(build_lexicon(entries, o, nullptr), {}, stats);
}

// Changes the form alone; the other options, such as the count for words without one, keep their
// defaults.
LexiconOptions form(WordListForm f) {
  LexiconOptions o;
  o.form = f;
  return o;
}

TEST(WordList, RefusesMalformedLinesWithFileLineAndReason) {
  struct Case {
    WordListForm form;
    std::string text;
    std::string message;
  };
  // The same line can be right in one form and wrong in another: a lone word is fine as a plain
  // line or a count line, but a weight or an analysis line needs a second field. Lines are counted
  // from 1, so the fault in the second line of the first text is reported as words.txt:2.
  const Case cases[] = {
      {WordListForm::kPlain, "ok\nbad\xff\n",
       "words.txt:2: line is not valid UTF-8"},
      {WordListForm::kPlain, "a\nb\tc\n",
       "words.txt:2: expected one word, found a tab (counts or weights need "
       "--counts or --weights)"},
      {WordListForm::kCounts, "a\t3\nb\tx\n",
       "words.txt:2: count 'x' is not a non-negative number"},
      {WordListForm::kCounts, "a\t-1\n",
       "words.txt:1: count '-1' is not a non-negative number"},
      {WordListForm::kCounts, "a\t1\t2\n",
       "words.txt:1: expected word or word<TAB>count"},
      {WordListForm::kCounts, "\t4\n", "words.txt:1: empty word"},
      {WordListForm::kWeights, "a\n", "words.txt:1: expected word<TAB>weight"},
      {WordListForm::kWeights, "a\tone\n",
       "words.txt:1: weight 'one' is not a number"},
      {WordListForm::kAnalyses, "cats\n",
       "words.txt:1: expected surface<TAB>analysis[<TAB>weight]"},
      {WordListForm::kAnalyses, "cats\t\n", "words.txt:1: empty analysis"},
      {WordListForm::kAnalyses, "\tcat+N\n", "words.txt:1: empty word"},
      {WordListForm::kAnalyses, "cats\tcat+N\tw\n",
       "words.txt:1: weight 'w' is not a number"},
  };
  for (const auto& c : cases) {
    try {
      parse_word_list(c.text, "words.txt", form(c.form));
      // Reached only when parsing did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const BuildError& e) {
      // The whole message is compared, as one side is a std::string and the comparison is by
      // content.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// As every word-list tool reads them: the byte-order mark of the first line
// and the blanks around a word are not part of it.
TEST(WordList, ByteOrderMarkAndSurroundingBlanksAreNotPartOfAWord) {
  struct Case {
    WordListForm form;
    std::string text;
    std::vector<std::string> words;
  };
  // Only the outer blanks go: "a b" keeps its inner space and loses the blank and carriage return
  // at its end, and the line of three spaces after it gives no entry. In the first count row the
  // mark is followed by a space, so both have to be removed to leave cat.
  const Case cases[] = {
      {WordListForm::kPlain, "\xEF\xBB\xBFhello\nworld\n", {"hello", "world"}},
      {WordListForm::kPlain, "  hello  \n", {"hello"}},
      {WordListForm::kPlain, "a b \r\n   \n", {"a b"}},
      {WordListForm::kCounts, "\xEF\xBB\xBF cat \t 5 \n", {"cat"}},
      {WordListForm::kWeights, " dog\t1.5 \n", {"dog"}},
      {WordListForm::kAnalyses, "cats \t cat+N+Pl\n", {"cats"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> got;
    for (const LexiconEntry& e : parse_word_list(c.text, "w", form(c.form)))
      got.push_back(e.surface);
    EXPECT_EQ(got, c.words);
  }
  // A tab still separates fields: it is no blank to trim.
  EXPECT_THROW(parse_word_list("\tx\n", "w", form(WordListForm::kPlain)),
               BuildError);
  // The analysis field is trimmed on both sides in the same way as the word.
  auto analysed = parse_word_list("cats \t cat+N+Pl \n", "w",
                                  form(WordListForm::kAnalyses));
  ASSERT_EQ(analysed.size(), 1u);
  EXPECT_EQ(analysed[0].analysis, "cat+N+Pl");
}

TEST(WordList, CountsBecomeSmoothedNegativeLogFrequencies) {
  // a: 3 + 1 (listed twice), b: 4, c: no count (0.5). Total 8.5.
  auto e = parse_word_list("a\t3\nb\t4\nc\na\t1\n\n", "w",
                           form(WordListForm::kCounts));
  // Five lines, one of them empty, give three entries. The second a adds to the first one's count
  // and keeps its place, so the order is a, b, c.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].surface, "a");
  EXPECT_DOUBLE_EQ(e[0].weight, -std::log(4 / 8.5));
  EXPECT_DOUBLE_EQ(e[1].weight, -std::log(4 / 8.5));
  EXPECT_EQ(e[2].surface, "c");
  // A word without a count is given 0.5 and not 0, whose logarithm would make the weight infinite.
  // Here c costs -ln(0.5/8.5), about 2.833, against about 0.754 for a and b.
  EXPECT_DOUBLE_EQ(e[2].weight, -std::log(0.5 / 8.5));
}

TEST(WordList, FrequencyListCountsTheWordsOfAPlainList) {
  LexiconOptions o;
  o.missing_count = 1;
  // The two lines for b add up to 5, and a has 1, so the total is 6; the 100 of zzz must stay out
  // of it. The entries follow the order of the word list, not that of the frequency list.
  auto e = parse_word_list("a\nb\n", "w", o, "b\t3\nzzz\t100\na\t1\nb\t2\n",
                           "f.tsv");
  ASSERT_EQ(e.size(), 2u);  // zzz is not a word of the list
  EXPECT_DOUBLE_EQ(e[0].weight, -std::log(1 / 6.0));
  EXPECT_DOUBLE_EQ(e[1].weight, -std::log(5 / 6.0));
  try {
    // A space does not separate the fields, so the line has no count. The error names f.tsv, the
    // frequency list, and not the word list w.
    parse_word_list("a\n", "w", o, "a 3\n", "f.tsv");
    ADD_FAILURE();
  } catch (const BuildError& err) {
    EXPECT_STREQ(err.what(), "f.tsv:1: expected word<TAB>count");
  }
}

TEST(Lexicon, AcceptsItsWordsOnlyWithTheirWeights) {
  Loaded lex(build_bytes("cat\t1.5\ncats\t2\ndog\t0.25\ncat\t3\n",
                         form(WordListForm::kWeights)));
  struct Case {
    std::string word;
    bool accepted;
    float weight;
  };
  // The list gives cat twice, with 1.5 and 3, and the lower weight is the one kept. The refused
  // words are a mere prefix, a word with one letter too many and the empty string.
  const Case cases[] = {{"cat", true, 1.5f},  {"cats", true, 2.0f},
                        {"dog", true, 0.25f}, {"ca", false, 0},
                        {"dogs", false, 0},   {"", false, 0}};
  for (const auto& c : cases) {
    auto r = lex.lookup(c.word);
    // This has to stop the test on a mismatch, since r.begin() below may only be read when there
    // is a result.
    ASSERT_EQ(r.size(), c.accepted ? 1u : 0u) << c.word;
    if (c.accepted) {
      EXPECT_EQ(r.begin()->first, c.word);
      EXPECT_NEAR(r.begin()->second, c.weight, 1e-5) << c.word;
    }
  }
}

TEST(Lexicon, IsMinimalAndDeterministic) {
  // Minimal acceptor of {cat, cats, hat, hats}: 5 states, 5 arcs.
  WriteStats st;
  // The arcs c and h lead from the start to one shared state, then a, t and s follow in a row. The
  // states after t and after s are both final, which covers all four words.
  std::string bytes = build_bytes("cat\nhats\ncats\nhat\n", {}, &st);
  EXPECT_EQ(st.states, 5u);
  EXPECT_EQ(st.arcs, 5u);
  Automaton a = automaton_from_optimized_lookup(bytes, "lex");
  for (const State& s : a.states) {
    std::set<uint32_t> inputs;
    // insert() reports false in second when the input is already in the set, so a state with two
    // arcs for one symbol fails here.
    for (const Arc& arc : s.arcs)
      EXPECT_TRUE(inputs.insert(arc.input).second) << "two arcs on one input";
  }
  // A second build from the same text must give identical bytes, so the output may not depend on
  // anything that varies between runs.
  EXPECT_EQ(bytes, build_bytes("cat\nhats\ncats\nhat\n", {}));
}

// Pushed toward the start: from every state but the start, the cheapest
// continuation (an arc or the final weight) costs nothing.
TEST(Lexicon, WeightsArePushedTowardTheStart) {
  // Worked through, the arc for a carries 5, the least of abc, abd and abcd, and the arc for b
  // carries 2, which is the minimum found at the start. After ab, the arc for d costs the
  // remaining 2, while c costs nothing and a further d adds 1.
  std::string bytes = build_bytes("abc\t5\nabd\t7\nb\t2\nabcd\t6\n",
                                  form(WordListForm::kWeights));
  Automaton a = automaton_from_optimized_lookup(bytes, "lex");
  float start_min = 1e30f;
  for (const Arc& arc : a.states[0].arcs)
    start_min = std::min(start_min, arc.weight);
  EXPECT_NEAR(start_min, 2.0f, 1e-5);
  for (size_t q = 1; q < a.states.size(); ++q) {
    // A state that is not final starts from a huge value, so it passes only if one of its arcs
    // costs nothing.
    float best = a.states[q].final ? a.states[q].final_weight : 1e30f;
    for (const Arc& arc : a.states[q].arcs) best = std::min(best, arc.weight);
    EXPECT_NEAR(best, 0.0f, 1e-5) << "state " << q;
  }
  Loaded lex(bytes);
  // Moving weights along the paths must not change their sums: 5 + 2 for abd and 5 + 1 for abcd.
  EXPECT_NEAR(lex.lookup("abd").at("abd"), 7.0f, 1e-5);
  EXPECT_NEAR(lex.lookup("abcd").at("abcd"), 6.0f, 1e-5);
}

TEST(Lexicon, AnalysesGiveTheirOutputsAndMulticharSymbolsStayWhole) {
  LexiconOptions o = form(WordListForm::kAnalyses);
  o.multichar = {"+N", "+Pl", "+V"};
  // The word walks is listed with two analyses, and both must survive with their own weights.
  Loaded lex(build_bytes(
      "cats\tcat+N+Pl\ncat\tcat+N\nwalks\twalk+V\t1\nwalks\twalk+N+Pl\t2\n",
      o));
  EXPECT_EQ(lex.lookup("cats"),
            (std::map<std::string, float>{{"cat+N+Pl", 0.0f}}));
  auto walks = lex.lookup("walks");
  ASSERT_EQ(walks.size(), 2u);
  EXPECT_NEAR(walks.at("walk+V"), 1.0f, 1e-5);
  EXPECT_NEAR(walks.at("walk+N+Pl"), 2.0f, 1e-5);
  // Lookup goes from surface to analysis only, so a text that occurs just as an analysis is not
  // found.
  EXPECT_TRUE(lex.lookup("cat+N").empty());
  // "+N" is one symbol of the file.
  FileSymbols fs = read_file_symbols(build_bytes("cats\tcat+N+Pl\n", o), "lex");
  EXPECT_NE(std::find(fs.names.begin(), fs.names.end(), "+N"), fs.names.end());
  // Every plus sign in the input belongs to a listed multicharacter symbol, so a separate + in the
  // symbol table would mean that one of them had been split.
  EXPECT_EQ(std::find(fs.names.begin(), fs.names.end(), "+"), fs.names.end());
}

TEST(Lexicon, ManyPartsJoinIntoOneLexicon) {
  // Words over many first letters, compiled part by part.
  std::string text;
  std::vector<std::string> words;
  // The second loop takes every fifth letter, six in all, so 26 times 6 pairs give 156 words in er
  // and 156 in ed.
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; b += 5) {
      words.push_back(std::string{a, b, 'e', 'r'});
      words.push_back(std::string{b, a, 'e', 'd'});
    }
  for (auto& w : words) text += w + "\n";
  Loaded lex(build_bytes(text, {}));
  for (auto& w : words) EXPECT_TRUE(lex.accepts(w)) << w;
  // Second letters of "..er" and first letters of "..ed" are a, f, k, p, u, z.
  EXPECT_FALSE(lex.accepts("bber"));
  EXPECT_FALSE(lex.accepts("bced"));
  // A prefix of the listed word afer, which must not be accepted by itself.
  EXPECT_FALSE(lex.accepts("afe"));
}

}  // namespace
}  // namespace velk_build
