// Speed and memory of the speller builder: the 345,000 words of
// wamerican-huge with counts compiled into a lexicon (goal: under 10 s and
// 1 GiB peak), the writer alone on that lexicon, and a 60-letter error model.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>

#include "errmodel-builder.h"
#include "lexicon-builder.h"
#include "ol-writer.h"
#include "text-input.h"

namespace {

// Runs the speller builder's steps through to the finished bytes and reports the writer's
// statistics beside the time. The two lexicon benchmarks take their input from counted_list() and
// skip when the word list cannot be opened: the first times parsing, building and writing
// together, the second builds the automaton before its loop and times the writer alone. The error
// model benchmark needs no file. All three end in set_counters, whose memory figure covers the
// whole process.
const char kHugeList[] = "/usr/share/dict/american-english-huge";

// The word list with made-up, reproducible counts that fall with the rank
// like word frequencies do.
std::string counted_list() {
  std::ifstream in(kHugeList);
  std::string line, out;
  // The divisor runs from 1 to 5000 and then starts over: rank 0 gets 1000000, rank 1 gets 500000,
  // rank 4999 gets 200 and rank 5000 gets 1000000 again, so no count is 0.
  for (size_t rank = 0; std::getline(in, line); ++rank)
    out += line + "\t" + std::to_string(1000000 / (rank % 5000 + 1)) + "\n";
  return out;
}

// Linux gives ru_maxrss in KiB, hence the division. It is a high-water mark that never falls, so a
// benchmark that runs after a larger one in the same process reports at least the larger one's
// peak.
double peak_rss_mib() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss / 1024.0;
}

void set_counters(benchmark::State& state, const velk_build::WriteStats& st) {
  state.counters["states"] = static_cast<double>(st.states);
  state.counters["arcs"] = static_cast<double>(st.arcs);
  state.counters["bytes"] = static_cast<double>(st.bytes);
  state.counters["index_fill"] = st.index_fill();
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}

void BM_LexiconFromHugeListWithCounts(benchmark::State& state) {
  if (!std::ifstream(kHugeList)) {
    state.SkipWithError("wamerican-huge is not installed");
    return;
  }
  const std::string text = counted_list();
  velk_build::LexiconOptions o;
  o.form = velk_build::WordListForm::kCounts;
  velk_build::WriteStats st;
  size_t words = 0;
  for (auto _ : state) {
    auto entries = velk_build::parse_word_list(text, "huge", o);
    words = entries.size();
    auto a = velk_build::build_lexicon(entries, o, nullptr);
    std::string bytes = velk_build::write_optimized_lookup(a, {}, &st);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["words"] = static_cast<double>(words);
  set_counters(state, st);
}
BENCHMARK(BM_LexiconFromHugeListWithCounts)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_WriterOnHugeLexicon(benchmark::State& state) {
  if (!std::ifstream(kHugeList)) {
    state.SkipWithError("wamerican-huge is not installed");
    return;
  }
  velk_build::LexiconOptions o;
  o.form = velk_build::WordListForm::kCounts;
  auto a = velk_build::build_lexicon(
      velk_build::parse_word_list(counted_list(), "huge", o), o, nullptr);
  velk_build::WriteStats st;
  for (auto _ : state) {
    std::string bytes = velk_build::write_optimized_lookup(a, {}, &st);
    benchmark::DoNotOptimize(bytes.data());
  }
  set_counters(state, st);
}
BENCHMARK(BM_WriterOnHugeLexicon)->Unit(benchmark::kMillisecond);

void BM_ErrorModelSixtyLettersTwoEdits(benchmark::State& state) {
  velk_build::ErrorModelOptions o;
  // 26 small and 26 capital letters, four two-byte UTF-8 letters and four more ASCII characters
  // make the 60 symbols.
  o.alphabet = velk_build::alphabet_of_string(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
      "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa9'-.0");
  o.edits = 2;
  velk_build::WriteStats st;
  for (auto _ : state) {
    std::string bytes = velk_build::write_optimized_lookup(
        velk_build::build_error_model(o), {}, &st);
    benchmark::DoNotOptimize(bytes.data());
  }
  set_counters(state, st);
}
BENCHMARK(BM_ErrorModelSixtyLettersTwoEdits)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
