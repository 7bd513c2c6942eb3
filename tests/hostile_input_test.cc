// hostile_input_test.cc: regressions for faults that fuzzing found in the
// correction search. Each case rebuilds, with our own writer, the kind of
// input that showed the fault.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ol-writer.h"
#include "support/archive_writer.h"
#include "support/speller_fixtures.h"
#include "velk_ol/speller.h"
#include "velk_ol/zvelk-treller.h"

namespace {

using velk_build::Automaton;
using velk_test::SpellerFixture;
typedef std::vector<std::pair<std::string, float>> Results;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A NaN weight limit or beam used to switch every limit off (the limit kinds
// are chosen by comparisons that NaN fails both ways), so a count or weight
// limit given with it was ignored. NaN now switches off only its own limit:
// each call must give what the same call gives with -1 in its place.
TEST(HostileLimits, NanSwitchesOffOnlyItsOwnLimit) {
  Automaton lex = velk_test::word_list_lexicon(velk_test::WeightedWords{
      {"a", 0.25f}, {"ab", 0.5f}, {"abc", 2.0f}, {"b", 1.0f}, {"ca", 0.0f}});
  Automaton err = velk_test::edit_distance_model({"a", "b", "c"}, 2, 1.0f);
  SpellerFixture f(&err, lex);
  struct Case {
    const char* name;
    const char* word;
    int nbest;
    float max_weight, beam;   // as given
    float max_off, beam_off;  // the same with NaN switched off as -1
  } cases[] = {
      // The fuzzer's input: the empty word, a tiny weight limit, NaN beam.
      {"empty word, weight limit", "", 1030471429, 9.58e-8f, kNaN, 9.58e-8f,
       -1.0f},
      {"weight limit", "ab", 0, 1.0f, kNaN, 1.0f, -1.0f},
      {"count", "ab", 2, -1.0f, kNaN, -1.0f, -1.0f},
      {"count with NaN weight", "ab", 2, kNaN, -1.0f, -1.0f, -1.0f},
      {"beam with NaN weight", "ab", 0, kNaN, 0.5f, -1.0f, 0.5f},
      {"count, both NaN", "b", 3, kNaN, kNaN, -1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    Results given = f.correct(c.word, c.nbest, c.max_weight, c.beam);
    Results off = f.correct(c.word, c.nbest, c.max_off, c.beam_off);
    EXPECT_EQ(given, off) << c.name;
    Results unlimited = f.correct(c.word);
    EXPECT_LT(off.size(), unlimited.size()) << c.name << ": not a limit";
  }
}

// An error model whose transitions that consume no input form a chain of
// `links` diamonds of `width` parallel arcs: d^k distinct paths, each visiting
// new positions, so the revisit guard cannot shorten them. Then 'a' or 'b'
// is copied.
Automaton diamond_error_model(int links, int width) {
  Automaton a;
  for (int i = 0; i <= links; ++i) a.add_state();
  for (int i = 0; i < links; ++i) {
    for (int w = 0; w < width; ++w)
      a.add_arc(uint32_t(i), "", "", uint32_t(i + 1));
  }
  for (const char* c : {"a", "b"}) {
    a.add_arc(uint32_t(links), c, c, uint32_t(links));
  }
  a.set_final(uint32_t(links));
  return a;
}

std::vector<std::string> two_words() { return {"ab", "ba"}; }

// The first-symbol cache was filled without regard to the time budget: on
// an error model like the one above, one suggest call ran until memory ran
// out. The filling search now counts against the budget, a cut fill leaves
// its entry unfilled, and the clock is read long before a million steps.
TEST(HostileTimeBudget, CoversTheCacheFill) {
  Automaton lex = velk_test::word_list_lexicon(two_words());
  Automaton err = diamond_error_model(12, 4);  // 4^12 paths
  SpellerFixture f(&err, lex);
  Results cut = f.correct("ab", 0, -1.0f, -1.0f, 1e-9f);
  EXPECT_TRUE(cut.empty());
  EXPECT_TRUE(f.speller->out_of_time);
  EXPECT_LT(f.speller->expansions, 1000000u);
  const velk_ol::SymbolId a = velk_ol::SymbolId(
      f.mutator->get_alphabet()->get_string_to_symbol()->at("a"));
  EXPECT_TRUE(f.speller->cache[a].unfilled);
  // A search without a budget still fills nothing partially: a small chain
  // completes and is kept.
  Automaton small = diamond_error_model(2, 2);
  SpellerFixture g(&small, lex);
  EXPECT_EQ(g.correct("ab", 0, -1.0f, -1.0f, 1e-9f), (Results{{"ab", 0.0f}}));
  EXPECT_FALSE(g.speller->out_of_time);
  const velk_ol::SymbolId ga = velk_ol::SymbolId(
      g.mutator->get_alphabet()->get_string_to_symbol()->at("a"));
  EXPECT_FALSE(g.speller->cache[ga].unfilled);
}

TEST(HostileTimeBudget, ArchiveSuggestReturnsWithinItsCutoff) {
  velk_test::TempFile file;
  velk_test::write_archive(
      file, velk_test::ArchiveFormat::kZipStored,
      {{"acceptor.default.x", velk_build::write_optimized_lookup(
                                  velk_test::word_list_lexicon(two_words()))},
       {"errmodel.default.x",
        velk_build::write_optimized_lookup(diamond_error_model(12, 4))}});
  velk_ol::ZVelkTreller speller;
  speller.read_zvelk(file.path());
  speller.set_time_cutoff(1e-9f);
  EXPECT_TRUE(speller.suggest("ab").empty());
  EXPECT_TRUE(speller.spell("ab"));
}

}  // namespace
