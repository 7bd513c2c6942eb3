// hostile_input_test.cc: regressions for faults that fuzzing found in the
// correction search. Each case rebuilds, with our own writer, the kind of
// input that showed the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// A NaN weight limit or beam matches none of the limit kinds, so every limit
// is off (the count still caps what is collected). The fuzzer's input paired
// a tiny weight limit with a NaN beam and a huge count: the search must end
// and give exactly what the same call with every limit off gives.
TEST(HostileLimits, NanSwitchesEveryLimitOff) {
  Automaton lex = velk_test::word_list_lexicon(velk_test::WeightedWords{
      {"a", 0.25f}, {"ab", 0.5f}, {"abc", 2.0f}, {"b", 1.0f}, {"ca", 0.0f}});
  Automaton err = velk_test::edit_distance_model({"a", "b", "c"}, 2, 1.0f);
  SpellerFixture f(&err, lex);
  struct Case {
    const char* name;
    const char* word;
    int nbest;
    float max_weight, beam;
  } cases[] = {
      {"fuzzer's input: empty word", "", 1030471429, 9.58e-8f, kNaN},
      {"weight limit, NaN beam", "ab", 0, 1.0f, kNaN},
      {"count, NaN beam", "ab", 2, -1.0f, kNaN},
      {"count, NaN weight", "ab", 2, kNaN, -1.0f},
      {"beam, NaN weight", "ab", 0, kNaN, 0.5f},
      {"count, both NaN", "b", 3, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    Results given = f.correct(c.word, c.nbest, c.max_weight, c.beam, 5.0f);
    EXPECT_EQ(f.speller->limiting, velk_ol::NoLimit) << c.name;
    Results off = f.correct(c.word, c.nbest, -1.0f, -1.0f);
    EXPECT_EQ(given, off) << c.name;
    Results limited = f.correct(c.word, c.nbest, 0.6f, 0.0f);
    EXPECT_LT(limited.size(), given.size()) << c.name << ": limits not lifted";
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
// out. The filling search now counts against the budget, and a cut fill
// leaves its entry unfilled.
TEST(HostileTimeBudget, CoversTheCacheFill) {
  Automaton lex = velk_test::word_list_lexicon(two_words());
  Automaton err = diamond_error_model(12, 4);  // 4^12 paths
  SpellerFixture f(&err, lex);
  // The corrections before the one that fills search from the start state,
  // each cut by the budget too.
  for (unsigned k = 0; k < velk_ol::Speller::kCorrectionsBeforeFill; ++k) {
    f.correct("ab", 0, -1.0f, -1.0f, 1e-9f);
    EXPECT_TRUE(f.speller->out_of_time);
  }
  Results cut = f.correct("ab", 0, -1.0f, -1.0f, 1e-9f);
  EXPECT_TRUE(cut.empty());
  EXPECT_TRUE(f.speller->out_of_time);
  // The cut comes at the first clock reading: within 10000 iterations, since
  // one iteration on a file like this can take half a microsecond.
  EXPECT_LE(f.speller->expansions, 10000u);
  const velk_ol::SymbolId a = velk_ol::SymbolId(
      f.mutator->get_alphabet()->get_string_to_symbol()->at("a"));
  EXPECT_TRUE(f.speller->cache[a].unfilled);
  // A search without a budget still fills nothing partially: a small chain
  // completes and is kept.
  Automaton small = diamond_error_model(2, 2);
  SpellerFixture g(&small, lex);
  for (unsigned k = 0; k <= velk_ol::Speller::kCorrectionsBeforeFill; ++k) {
    EXPECT_EQ(g.correct("ab", 0, -1.0f, -1.0f, 1e-9f), (Results{{"ab", 0.0f}}));
  }
  EXPECT_FALSE(g.speller->out_of_time);
  const velk_ol::SymbolId ga = velk_ol::SymbolId(
      g.mutator->get_alphabet()->get_string_to_symbol()->at("a"));
  EXPECT_FALSE(g.speller->cache[ga].unfilled);
}

// A correction without a cutoff is never stopped, also in the filling
// search and after an earlier correction spent its budget: the fill used to
// read the clock against a budget of 0 and give up at its first reading,
// and the spent budget's flag then emptied the untimed correction.
TEST(HostileTimeBudget, NoCutoffNeverStopsTheFill) {
  Automaton lex = velk_test::word_list_lexicon(two_words());
  Automaton err = diamond_error_model(7, 4);  // 4^7 paths: the clock is read
  SpellerFixture f(&err, lex);
  f.correct("ab", 0, -1.0f, -1.0f, 1e-9f);
  ASSERT_TRUE(f.speller->out_of_time);
  for (unsigned k = 0; k <= velk_ol::Speller::kCorrectionsBeforeFill; ++k) {
    EXPECT_EQ(f.correct("ab", 0, -1.0f, -1.0f, 0.0f), (Results{{"ab", 0.0f}}))
        << "correction " << k;
  }
  const velk_ol::SymbolId a = velk_ol::SymbolId(
      f.mutator->get_alphabet()->get_string_to_symbol()->at("a"));
  EXPECT_FALSE(f.speller->cache[a].unfilled);
  EXPECT_FALSE(f.speller->cache[a].uncached);
}

// An error model that inserts x at will, over a lexicon whose x arcs run
// round a ring of `ring` states that never ends a word: every path keeps
// collecting x at the same input position, and the revisit test of each
// step reads back along the path until the ring closes, up to `ring`
// records. The fuzzer's archive of this kind overran a 0.05 s budget
// fourfold: 10000 steps between two clock readings read some 5e7 records.
// The clock is now read once the tests have read a million records.
TEST(HostileTimeBudget, CountsTheRevisitTestsReads) {
  Automaton err;
  err.add_state();
  err.add_arc(0, "a", "a", 0);
  err.add_arc(0, "", "x", 0, 1.0f);
  err.set_final(0);
  const uint32_t ring = 5000;
  Automaton lex;
  for (uint32_t q = 0; q <= ring; ++q) lex.add_state();
  lex.add_arc(0, "a", "a", 1);
  for (uint32_t q = 1; q <= ring; ++q)
    lex.add_arc(q, "x", "x", q == ring ? 1 : q + 1);
  SpellerFixture f(&err, lex);
  EXPECT_TRUE(f.correct("a", 0, -1.0f, -1.0f, 1e-9f).empty());
  EXPECT_TRUE(f.speller->out_of_time);
  // The reads of steps 1 to n add up to about n^2 / 2: a million of them by
  // step 1415, where 10000 steps would read 5e7.
  EXPECT_LE(f.speller->expansions, 1500u);
  EXPECT_GE(f.speller->expansions, 1000u);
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
  // Until its entry is filled, the word is searched from the start state and
  // keeps what it found before the cut; the filling search finds nothing.
  for (unsigned k = 0; k < velk_ol::Speller::kCorrectionsBeforeFill; ++k) {
    const velk_ol::WeightedStringQueue found = speller.suggest("ab");
    EXPECT_LE(found.size(), 1u);
  }
  EXPECT_TRUE(speller.suggest("ab").empty());
  EXPECT_TRUE(speller.spell("ab"));
}

// Makes the first member of a ustar archive announce `size` bytes in the
// base-256 form of the size field, and fixes the header's checksum.
void set_first_tar_size(std::string& tar, unsigned long long size) {
  const size_t kSizeField = 124, kSizeWidth = 12, kChecksum = 148;
  tar[kSizeField] = char(0x80);
  for (size_t i = 1; i < kSizeWidth; ++i) {
    const size_t shift = 8 * (kSizeWidth - 1 - i);
    tar[kSizeField + i] = char(shift < 64 ? (size >> shift) & 0xff : 0);
  }
  std::fill(tar.begin() + kChecksum, tar.begin() + kChecksum + 8, ' ');
  unsigned sum = 0;
  for (size_t i = 0; i < 512; ++i) sum += static_cast<unsigned char>(tar[i]);
  char field[8];
  std::snprintf(field, sizeof field, "%06o", sum);
  std::copy(field, field + 7, tar.begin() + kChecksum);
}

// A member announcing far more bytes than the archive holds (the fuzzer's
// archive announced 2.8 GB) was given a buffer of the announced size; at
// 2^62 bytes that allocation fails with std::bad_alloc, which is not the
// library's to throw. The buffer now grows with the data delivered.
TEST(HostileArchive, ForgedMemberSizeIsNotAllocated) {
  std::string tar = velk_test::make_archive(
      velk_test::ArchiveFormat::kTar,
      {{"acceptor.default.x", velk_build::write_optimized_lookup(
                                  velk_test::word_list_lexicon(two_words()))}});
  set_first_tar_size(tar, 1ull << 62);
  velk_test::TempFile file;
  file.write(tar);
  velk_ol::ZVelkTreller speller;
  try {
    speller.read_zvelk(file.path());
  } catch (velk_ol::ZVelkException&) {
  } catch (const velk_ol::TrellException&) {
  }
  EXPECT_FALSE(speller.spell("ab"));
}

}  // namespace
