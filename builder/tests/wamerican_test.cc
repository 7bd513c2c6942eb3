// A lexicon from Debian's wamerican word list: accepts every listed word and
// nothing else tried, round-trips through AT&T text, and is reproducible.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "fst-bridge.h"
#include "lexicon-builder.h"
#include "ol-writer.h"
#include "test-util.h"
#include "text-input.h"

namespace velk_build {
namespace {

const char kWordList[] = "/usr/share/dict/american-english";

TEST(Wamerican, LexiconAcceptsTheListAndRoundTrips) {
  if (!testing_util::exists(kWordList))
    GTEST_SKIP() << kWordList << " missing (Debian package wamerican)";
  LexiconOptions o;
  auto entries = read_word_list(kWordList, o);
  ASSERT_GT(entries.size(), 50000u);
  WriteStats st;
  std::string bytes =
      write_optimized_lookup(build_lexicon(entries, o, nullptr), {}, &st);
  EXPECT_EQ(bytes, write_optimized_lookup(build_lexicon(entries, o, nullptr)))
      << "two builds differ";

  std::set<std::string> words;
  for (const auto& e : entries) words.insert(e.surface);
  testing_util::Loaded lex(bytes);
  size_t rejected = 0;
  for (const auto& w : words) {
    auto r = lex.lookup(w);
    if (r.size() != 1 || r.begin()->first != w) ++rejected;
  }
  EXPECT_EQ(rejected, 0u);
  // Non-words: listed words with a letter doubled, dropped or appended.
  std::mt19937 rng(7);
  std::vector<std::string> list(words.begin(), words.end());
  size_t tried = 0, accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string w = list[rng() % list.size()];
    if (w.size() < 2) continue;
    size_t at = rng() % (w.size() - 1);
    switch (i % 3) {
      case 0:
        w.insert(at, 1, w[at]);
        break;
      case 1:
        w.erase(at, 1);
        break;
      default:
        w += "q";
        break;
    }
    if (!valid_utf8(w) || words.count(w)) continue;
    ++tried;
    if (lex.accepts(w)) ++accepted;
  }
  EXPECT_GT(tried, 15000u);
  EXPECT_EQ(accepted, 0u);

  // print, att, print again: the same text, so the same language.
  std::string printed =
      print_att(automaton_from_optimized_lookup(bytes, "lex"));
  AttResult back = parse_att(printed, "printed.att");
  EXPECT_FALSE(back.has_weights);
  WriteStats st2;
  std::string again = write_optimized_lookup(back.automaton, {}, &st2);
  EXPECT_EQ(st2.states, st.states);
  EXPECT_EQ(st2.arcs, st.arcs);
  // (Compared as a bool: a diff of two megabytes of text is no help.)
  EXPECT_TRUE(print_att(automaton_from_optimized_lookup(again, "again")) ==
              printed);
}

}  // namespace
}  // namespace velk_build
