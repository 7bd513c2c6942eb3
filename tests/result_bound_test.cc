// The bound on the number of results of direct lookup, of the speller's
// analysis and of the archive speller's analyse and suggest_analyses: an
// ambiguous transducer has exponentially many outputs for one input.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "ol-writer.h"
#include "support/ambiguous_lexicon.h"
#include "support/archive_writer.h"
#include "support/speller_fixtures.h"
#include "velk_ol/zvelk-treller.h"

namespace {

using velk_build::Automaton;
using velk_test::ambiguous_lexicon;
using velk_test::SpellerFixture;

typedef std::vector<std::pair<std::string, float>> Results;

float b_count(const std::string& s) {
  float n = 0;
  for (char c : s) n += c == 'b' ? 1.0f : 0.0f;
  return n;
}

std::vector<char> c_string(const std::string& s) {
  std::vector<char> v(s.begin(), s.end());
  v.push_back('\0');
  return v;
}

// What a bounded search may return: `max` (or all, when fewer) of the true
// outputs, each at its weight, and `stopped` exactly when there were more.
void expect_bounded(const Results& got, bool stopped, size_t all, size_t max) {
  const size_t expected = max == 0 || all <= max ? all : max;
  EXPECT_EQ(got.size(), expected);
  EXPECT_EQ(stopped, max != 0 && all > max);
  std::set<std::string> distinct;
  for (const auto& r : got) {
    EXPECT_EQ(r.first.find_first_not_of("ab"), std::string::npos) << r.first;
    EXPECT_EQ(r.second, b_count(r.first)) << r.first;
    distinct.insert(r.first);
  }
  EXPECT_EQ(distinct.size(), got.size());
}

TEST(ResultBound, LookupAndAnalyseStopAtTheBoundAndSaySo) {
  const int kLength = 6;  // 64 outputs
  const size_t kAll = 64;
  Automaton lex = ambiguous_lexicon(kLength);
  std::unique_ptr<velk_ol::Transducer> t = velk_test::load_transducer(lex);
  SpellerFixture f(nullptr, lex);
  const std::string word(kLength, 'a');
  for (size_t max : {size_t(0), size_t(1), size_t(5), size_t(63), size_t(64),
                     size_t(65), size_t(1000)}) {
    SCOPED_TRACE(max);
    bool stopped = !(max != 0 && kAll > max);  // the call must set it
    std::vector<char> w = c_string(word);
    const Results looked_up =
        velk_test::drain(t->lookup(w.data(), max, &stopped));
    expect_bounded(looked_up, stopped, kAll, max);
    stopped = !stopped;
    w = c_string(word);
    const Results analysed =
        velk_test::drain(f.speller->analyse(w.data(), 0, max, &stopped));
    expect_bounded(analysed, stopped, kAll, max);
  }
  // Without a flag to set, and the unbounded forms.
  std::vector<char> w = c_string(word);
  EXPECT_EQ(t->lookup(w.data(), 3, nullptr).size(), 3u);
  EXPECT_EQ(t->lookup(w.data()).size(), kAll);
  EXPECT_EQ(f.analyse(word).size(), kAll);
}

TEST(ResultBound, ABoundedLookupOfAHugeAmbiguityReturnsAtOnce) {
  const int kLength = 40;  // 2^40 outputs
  std::unique_ptr<velk_ol::Transducer> t =
      velk_test::load_transducer(ambiguous_lexicon(kLength));
  std::vector<char> w = c_string(std::string(kLength, 'a'));
  bool stopped = false;
  EXPECT_EQ(t->lookup(w.data(), 10, &stopped).size(), 10u);
  EXPECT_TRUE(stopped);
}

TEST(ResultBound, TheArchiveSpellerPassesItsAnalysisLimit) {
  const int kLength = 5;  // 32 analyses of aaaaa
  Automaton lex = ambiguous_lexicon(kLength);
  Automaton err = velk_test::copy_model({"a"});
  velk_test::TempFile file;
  velk_test::write_archive(
      file, velk_test::ArchiveFormat::kZipStored,
      {{"acceptor.default.velk", velk_build::write_optimized_lookup(lex)},
       {"errmodel.default.velk", velk_build::write_optimized_lookup(err)}});
  velk_ol::ZVelkTreller speller;
  speller.read_zvelk(file.path());
  const std::string word(kLength, 'a');
  // No bound by default.
  EXPECT_EQ(speller.analyse(word).size(), 32u);
  EXPECT_FALSE(speller.analysis_limit_reached());
  speller.set_analysis_limit(4);
  EXPECT_EQ(speller.analyse(word).size(), 4u);
  EXPECT_TRUE(speller.analysis_limit_reached());
  // Each suggestion's analyses are bounded; the flag says whether any was.
  EXPECT_EQ(speller.suggest_analyses(word).size(), 4u);
  EXPECT_TRUE(speller.analysis_limit_reached());
  speller.set_analysis_limit(32);
  EXPECT_EQ(speller.suggest_analyses(word).size(), 32u);
  EXPECT_FALSE(speller.analysis_limit_reached());
  // The limit stays across loads, as the other limits do.
  speller.set_analysis_limit(2);
  speller.read_zvelk(file.path());
  EXPECT_EQ(speller.analyse(word).size(), 2u);
  EXPECT_TRUE(speller.analysis_limit_reached());
  // Only analyses set it.
  EXPECT_TRUE(speller.spell(word));
  EXPECT_TRUE(speller.analysis_limit_reached());
  EXPECT_FALSE(speller.suggest(word).empty());
  EXPECT_TRUE(speller.analysis_limit_reached());
}

}  // namespace
