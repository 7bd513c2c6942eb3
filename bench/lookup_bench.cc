// Loading and direct-lookup speed on a generated word-list lexicon (fixed
// seed, so every run measures the same data).
//
//   lookup_bench [--benchmark_filter=...]
//
// Load_* read the whole written file through one reader. Lookup_* look up
// words of the lexicon (hits) and words with one letter changed (mostly
// misses); items per second is words looked up per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ol-writer.h"
#include "support/speller_fixtures.h"
#include "velk_ol/speller.h"

namespace {

// Size of the generated lexicon and of the looked-up sample.
const size_t kLexiconWords = 50000;
const size_t kSampleWords = 1024;
const unsigned kSeed = 20261220;

// Joins one to five syllables, so a word is never empty and has 1 to 15 letters (\"x\" up to five
// times \"ght\"). The index range 0 to 19 must follow the size of the table.
std::string generate_word(std::mt19937& rng) {
  static const char* const kSyllables[] = {
      "ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "an",  "el",
      "is", "or", "un", "st", "ch", "ee", "ou", "br", "ght", "x"};
  std::string w;
  int n = std::uniform_int_distribution<int>(1, 5)(rng);
  for (int i = 0; i < n; ++i) {
    w += kSyllables[std::uniform_int_distribution<int>(0, 19)(rng)];
  }
  return w;
}

// words keeps duplicates: about one word in five has a single syllable, and there are only 20 of
// those. Short words therefore turn up more often in sample() too.
struct Data {
  std::vector<std::string> words;
  std::string file;
  Data() {
    std::mt19937 rng(kSeed);
    for (size_t i = 0; i < kLexiconWords; ++i) {
      words.push_back(generate_word(rng));
    }
    file =
        velk_build::write_optimized_lookup(velk_test::word_list_lexicon(words));
  }
};

// Built on the first call and shared from then on. The benchmarks call it before their timed
// loops, so the build is not measured.
const Data& data() {
  static const Data d;
  return d;
}

void Load_Stream(benchmark::State& state) {
  const std::string& file = data().file;
  for (auto _ : state) {
    FILE* f = fmemopen(const_cast<char*>(file.data()), file.size(), "rb");
    velk_ol::Transducer t(f);
    std::fclose(f);
    benchmark::DoNotOptimize(&t);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
}
BENCHMARK(Load_Stream)->Unit(benchmark::kMillisecond);

void Load_Memory(benchmark::State& state) {
  // The reader takes a non-const pointer, so it gets a private copy and the shared data stays as
  // it was.
  std::string copy = data().file;
  for (auto _ : state) {
    velk_ol::Transducer t(&copy[0]);
    benchmark::DoNotOptimize(&t);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * copy.size());
}
BENCHMARK(Load_Memory)->Unit(benchmark::kMillisecond);

void Load_Bounded(benchmark::State& state) {
  std::string copy = data().file;
  for (auto _ : state) {
    velk_ol::Transducer t(&copy[0], copy.size());
    benchmark::DoNotOptimize(&t);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * copy.size());
}
BENCHMARK(Load_Bounded)->Unit(benchmark::kMillisecond);

// The same argument gives the same words on every run. Changing a letter draws one more random
// number per word, so the hits and the misses are not the same words.
std::vector<std::string> sample(bool change_a_letter) {
  std::mt19937 rng(kSeed + 1);
  const std::vector<std::string>& words = data().words;
  std::vector<std::string> out;
  for (size_t i = 0; i < kSampleWords; ++i) {
    std::string w =
        words[std::uniform_int_distribution<size_t>(0, words.size() - 1)(rng)];
    if (change_a_letter) {
      // No syllable contains a z, so the changed word is never one of the generated words. The
      // size is at least 1, which keeps the range valid.
      w[std::uniform_int_distribution<size_t>(0, w.size() - 1)(rng)] = 'z';
    }
    out.push_back(w);
  }
  return out;
}

void run_lookups(benchmark::State& state, bool change_a_letter) {
  std::string copy = data().file;
  // copy is declared first and so outlives the transducer made from it.
  velk_ol::Transducer t(&copy[0], copy.size());
  std::vector<std::string> words = sample(change_a_letter);
  size_t results = 0;
  for (auto _ : state) {
    for (std::string& w : words) {
      results += t.lookup(&w[0]).size();
    }
  }
  benchmark::DoNotOptimize(results);
  // Each pass looks up the whole sample, so 10 iterations count as 10240 items.
  state.SetItemsProcessed(int64_t(state.iterations()) * words.size());
}

void Lookup_Hits(benchmark::State& state) { run_lookups(state, false); }
BENCHMARK(Lookup_Hits);

void Lookup_Misses(benchmark::State& state) { run_lookups(state, true); }
BENCHMARK(Lookup_Misses);

}  // namespace

BENCHMARK_MAIN();
