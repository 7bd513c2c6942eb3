// Speller speed on a generated lexicon of about 50,000 words (syllable-built,
// fixed seed, so every run measures the same data) with an edit-distance-2
// error model over its 26 letters.
//
//   speller_bench [--benchmark_filter=...]
//
// Misspellings are lexicon words with one or two random edits. "Cold" runs
// each correction on a fresh speller, so the first-symbol cache entry is
// built inside the measurement; "warm" runs reuse one speller whose cache
// already holds every first symbol. CacheFill fills the entry of one first
// symbol on a fresh speller, the first letters of the samples in turn.
//
// The Development benchmarks run the default English speller over the
// development misspellings, with the quality comparison's limits (ten
// suggestions, a 1 s cutoff): DevelopmentWarm asks for one word at a time
// from a speller that has already seen them all; DevelopmentPass loads the
// archive afresh (untimed) and asks for every word in the file's order
// (alphabetical), so each first symbol's cache fill falls on the word it
// falls on in that comparison, or shuffled (fixed seed), as words come in
// running text. Both report the time per word; DevelopmentFill times the
// correction that fills a first symbol's cache entry (the one after
// Speller::kCorrectionsBeforeFill corrections of the same word, which warm
// the speller as the words before it do in the comparison), taking the
// first word of each first byte in turn. They are skipped when the archive
// or the word file is missing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/speller_fixtures.h"
#include "velk_ol/zvelk-treller.h"

namespace {

// Size of the generated lexicon and of each sample of words.
const size_t kLexiconWords = 50000;
const size_t kSampleWords = 256;
const unsigned kSeed = 20261220;

const char* const kOnsets[] = {"b",  "c",  "d",  "f",  "g",  "h",  "j",  "k",
                               "l",  "m",  "n",  "p",  "r",  "s",  "t",  "v",
                               "w",  "z",  "br", "ch", "cl", "dr", "fl", "gr",
                               "pl", "pr", "qu", "sh", "sk", "sp", "st", "str",
                               "th", "tr", "x",  "y",  ""};
const char* const kVowels[] = {"a",  "e",  "i",  "o",  "u",  "y",
                               "ai", "ea", "ee", "io", "ou", "oo"};
const char* const kCodas[] = {"",   "",   "",   "n",  "r",  "s",
                              "t",  "l",  "m",  "nd", "ng", "nt",
                              "rk", "st", "ck", "ss", "x",  "ght"};

template <size_t N>
const char* pick(std::mt19937& rng, const char* const (&table)[N]) {
  return table[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

std::string generate_word(std::mt19937& rng) {
  std::string w;
  int syllables = std::uniform_int_distribution<int>(1, 4)(rng);
  for (int s = 0; s < syllables; ++s) {
    w += pick(rng, kOnsets);
    w += pick(rng, kVowels);
    w += pick(rng, kCodas);
  }
  return w;
}

std::string misspell(std::mt19937& rng, std::string w, int edits) {
  std::uniform_int_distribution<int> letter('a', 'z');
  for (int e = 0; e < edits; ++e) {
    size_t at = std::uniform_int_distribution<size_t>(0, w.size())(rng);
    switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
      case 0:
        w.insert(w.begin() + long(at), char(letter(rng)));
        break;
      case 1:
        if (at < w.size()) w.erase(at, 1);
        break;
      default:
        if (at < w.size()) w[at] = char(letter(rng));
        break;
    }
  }
  return w;
}

struct Data {
  velk_build::Automaton lexicon;
  velk_build::Automaton error_model;
  std::vector<std::string> words;         // sample of lexicon words
  std::vector<std::string> misspellings;  // one or two edits from them
  std::string lexicon_bytes;
  std::string error_model_bytes;
  std::unique_ptr<velk_test::SpellerFixture> warm;

  Data() {
    std::mt19937 rng(kSeed);
    std::set<std::string> unique;
    while (unique.size() < kLexiconWords) unique.insert(generate_word(rng));
    velk_test::WeightedWords weighted;
    std::uniform_int_distribution<int> tenths(0, 30);
    for (const std::string& w : unique) {
      weighted.emplace_back(w, float(tenths(rng)) / 10.0f);
    }
    lexicon = velk_test::word_list_lexicon(weighted);
    std::vector<std::string> letters;
    for (char c = 'a'; c <= 'z'; ++c) letters.push_back(std::string(1, c));
    error_model = velk_test::edit_distance_model(letters, 2, 1.0f);

    std::vector<std::string> all(unique.begin(), unique.end());
    std::uniform_int_distribution<size_t> any(0, all.size() - 1);
    for (size_t i = 0; i < kSampleWords; ++i) {
      const std::string& w = all[any(rng)];
      words.push_back(w);
      misspellings.push_back(misspell(rng, w, 1 + int(i % 2)));
    }
    lexicon_bytes = velk_build::write_optimized_lookup(lexicon);
    error_model_bytes = velk_build::write_optimized_lookup(error_model);
    warm.reset(new velk_test::SpellerFixture(&error_model, lexicon));
    // Fill every first-symbol entry the samples need.
    for (const std::string& w : misspellings) warm->correct(w, 1);
  }
};

Data& data() {
  static Data d;
  return d;
}

void BM_Check(benchmark::State& state) {
  Data& d = data();
  const std::vector<std::string>& words =
      state.range(0) ? d.words : d.misspellings;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.warm->check(words[i++ % words.size()]));
  }
}
BENCHMARK(BM_Check)->Arg(1)->Arg(0)->ArgNames({"correct_words"});

struct Limits {
  int nbest;
  float max_weight;
  float beam;
};
const Limits kLimits[] = {
    {0, -1.0f, -1.0f},  // none
    {5, -1.0f, -1.0f},  // five best
    {0, 2.0f, -1.0f},   // maximum weight 2
    {5, 3.0f, 1.0f},    // five best, maximum weight 3, beam 1
};

void BM_CorrectWarm(benchmark::State& state) {
  Data& d = data();
  const Limits& l = kLimits[state.range(0)];
  size_t i = 0;
  size_t found = 0;
  for (auto _ : state) {
    found += d.warm
                 ->correct(d.misspellings[i++ % d.misspellings.size()], l.nbest,
                           l.max_weight, l.beam)
                 .size();
  }
  state.counters["suggestions"] =
      benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CorrectWarm)
    ->DenseRange(0, 3)
    ->ArgNames({"limits"})
    ->Unit(benchmark::kMicrosecond);

// A speller over fresh copies of the benchmark's transducers, its cache
// empty.
struct FreshSpeller {
  explicit FreshSpeller(const Data& d)
      : lexicon_copy(d.lexicon_bytes.begin(), d.lexicon_bytes.end()),
        model_copy(d.error_model_bytes.begin(), d.error_model_bytes.end()),
        lexicon(lexicon_copy.data(), lexicon_copy.size()),
        model(model_copy.data(), model_copy.size()),
        speller(&model, &lexicon) {}

  std::vector<char> lexicon_copy;
  std::vector<char> model_copy;
  velk_ol::Transducer lexicon;
  velk_ol::Transducer model;
  velk_ol::Speller speller;
};

void BM_CorrectCold(benchmark::State& state) {
  Data& d = data();
  const Limits& l = kLimits[state.range(0)];
  size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshSpeller>(d);
    std::string word = d.misspellings[i++ % d.misspellings.size()];
    word.push_back('\0');
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        fresh->speller.correct(&word[0], l.nbest, l.max_weight, l.beam));
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CorrectCold)
    ->DenseRange(0, 3)
    ->ArgNames({"limits"})
    ->Unit(benchmark::kMillisecond);

void BM_CacheFill(benchmark::State& state) {
  Data& d = data();
  std::vector<std::string> firsts;
  for (const std::string& w : d.misspellings) {
    const std::string first = w.substr(0, 1);
    if (std::find(firsts.begin(), firsts.end(), first) == firsts.end()) {
      firsts.push_back(first);
    }
  }
  size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshSpeller>(d);
    std::string word = firsts[i++ % firsts.size()];
    word.push_back('\0');
    fresh->speller.init_input(&word[0]);
    const velk_ol::SymbolId first = fresh->speller.input[0];
    state.ResumeTiming();
    fresh->speller.build_cache(first);
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CacheFill)->Unit(benchmark::kMicrosecond);

void BM_Analyse(benchmark::State& state) {
  Data& d = data();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.warm->analyse(d.words[i++ % d.words.size()]));
  }
}
BENCHMARK(BM_Analyse);

// ---------------------------------------------------------------------------
// Check over every word of the lexicon, in sorted order (consecutive words
// share their first letters, as in a sorted word list) and shuffled (as in
// running text, each word's reads on their own). The speller's own check,
// without the fixture's copy of each word.

// The lexicon's words: the draws that built it, from the same seed.
const std::vector<std::string>& lexicon_words() {
  static const std::vector<std::string> words = [] {
    std::mt19937 rng(kSeed);
    std::set<std::string> unique;
    while (unique.size() < kLexiconWords) unique.insert(generate_word(rng));
    return std::vector<std::string>(unique.begin(), unique.end());
  }();
  return words;
}

void BM_CheckWordList(benchmark::State& state) {
  Data& d = data();
  std::vector<std::string> words = lexicon_words();
  if (state.range(0) == 0) {
    std::shuffle(words.begin(), words.end(), std::mt19937(kSeed));
  }
  velk_ol::Speller& speller = *d.warm->speller;
  size_t i = 0;
  for (auto _ : state) {
    std::string& word = words[i++ % words.size()];
    benchmark::DoNotOptimize(speller.check(&word[0]));
  }
}
BENCHMARK(BM_CheckWordList)->Arg(1)->Arg(0)->ArgNames({"sorted"});

// The development misspellings and a speller over the default archive.
struct Development {
  std::vector<std::string> words;
  std::string missing;  // why the benchmarks are skipped, if they are

  Development() {
    std::ifstream in(VELK_DEFAULT_MISSPELLINGS);
    std::string line;
    while (std::getline(in, line)) {
      const std::string word = line.substr(0, line.find('\t'));
      if (!word.empty()) words.push_back(word);
    }
    if (words.empty()) missing = "no words in " VELK_DEFAULT_MISSPELLINGS;
    if (!std::ifstream(VELK_DEFAULT_SPELLER)) {
      missing = "no archive " VELK_DEFAULT_SPELLER;
    }
  }

  static std::unique_ptr<velk_ol::ZVelkTreller> load() {
    auto speller = std::make_unique<velk_ol::ZVelkTreller>();
    speller->read_zvelk(VELK_DEFAULT_SPELLER);
    speller->set_queue_limit(10);
    speller->set_time_cutoff(1.0f);
    return speller;
  }
};

Development& development() {
  static Development d;
  return d;
}

void BM_DevelopmentWarm(benchmark::State& state) {
  Development& d = development();
  if (!d.missing.empty()) {
    state.SkipWithError(d.missing.c_str());
    return;
  }
  static std::unique_ptr<velk_ol::ZVelkTreller> warm;
  if (warm == nullptr) {
    warm = Development::load();
    for (const std::string& w : d.words) warm->suggest(w);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(warm->suggest(d.words[i++ % d.words.size()]));
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DevelopmentWarm)->Unit(benchmark::kMicrosecond);

void BM_DevelopmentPass(benchmark::State& state) {
  Development& d = development();
  if (!d.missing.empty()) {
    state.SkipWithError(d.missing.c_str());
    return;
  }
  std::vector<std::string> words = d.words;
  if (state.range(0))
    std::shuffle(words.begin(), words.end(), std::mt19937(kSeed));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<velk_ol::ZVelkTreller> fresh = Development::load();
    state.ResumeTiming();
    for (const std::string& w : words) {
      benchmark::DoNotOptimize(fresh->suggest(w));
    }
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
  state.counters["us_per_word"] =
      benchmark::Counter(double(d.words.size()) * 1e-6,
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_DevelopmentPass)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"shuffled"})
    ->Unit(benchmark::kMillisecond);

void BM_DevelopmentFill(benchmark::State& state) {
  Development& d = development();
  if (!d.missing.empty()) {
    state.SkipWithError(d.missing.c_str());
    return;
  }
  std::vector<std::string> firsts;
  std::set<char> seen;
  for (const std::string& w : d.words) {
    if (seen.insert(w[0]).second) firsts.push_back(w);
  }
  size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<velk_ol::ZVelkTreller> fresh = Development::load();
    const std::string& word = firsts[i++ % firsts.size()];
    for (unsigned k = 0; k < velk_ol::Speller::kCorrectionsBeforeFill; ++k) {
      benchmark::DoNotOptimize(fresh->suggest(word));
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(fresh->suggest(word));
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DevelopmentFill)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
