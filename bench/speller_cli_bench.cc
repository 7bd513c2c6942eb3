// Throughput of velk-speller's text layer with the speller itself replaced
// by a set look-up, so that the figures are the program's own overhead per
// word: ICU word splitting, case folding, and whole -l and -a runs.
//
//   speller_cli_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "case-checker.h"
#include "fake-checker.h"
#include "modes.h"
#include "text.h"

namespace {

using velk_speller::CaseFoldingChecker;
using velk_speller::CaseMapper;
using velk_speller::ModeContext;
using velk_speller::Options;
using velk_speller::Tokenizer;
using velk_speller_test::FakeChecker;

// The generated text: lines of words drawn from a small vocabulary, some in
// Title or UPPER case, with punctuation, numbers and hyphens, fixed seed.
const size_t kLines = 2000;
const size_t kWordsPerLine = 12;
const unsigned kSeed = 20261220;

const std::vector<std::string>& Vocabulary() {
  // The \x escapes are the UTF-8 bytes of é and ï, so that splitting and case mapping also meet
  // letters longer than one byte. The escape in "na\xC3\xAFve" ends where it should only because v
  // is not a hex digit; a letter from a to f there would need the literal split in two.
  static const std::vector<std::string> words = {
      "the",  "speller", "checks",      "words", "don't",  "well-known",
      "text", "wrld",    "caf\xC3\xA9", "Paris", "NASA",   "running",
      "tset", "42",      "hello",       "world", "editor", "na\xC3\xAFve"};
  return words;
}

std::string Text() {
  std::mt19937 rng(kSeed);
  std::uniform_int_distribution<size_t> pick(0, Vocabulary().size() - 1);
  std::uniform_int_distribution<int> shape(0, 9);
  CaseMapper mapper("en-US");
  std::string text;
  for (size_t line = 0; line < kLines; ++line) {
    for (size_t i = 0; i < kWordsPerLine; ++i) {
      std::string word = Vocabulary()[pick(rng)];
      // One draw from 0 to 9 settles both case and separator, so a word is changed in one way at
      // most: 0 gives upper case, 1 a capital first letter, 2 a comma, 3 a full stop, and 4 to 9
      // leave it plain. A tenth of the words on average gets each change.
      const int s = shape(rng);
      if (s == 0) word = mapper.Upper(word);
      if (s == 1) word = mapper.TitleFirst(word);
      text += word;
      text += (s == 2 ? ", " : s == 3 ? ". " : " ");
    }
    text += "\n";
  }
  return text;
}

FakeChecker Speller() {
  FakeChecker speller;
  for (const std::string& w : Vocabulary()) speller.words.insert(w);
  // The halves of "well-known" are entered as words too, so that they are found if the tokenizer
  // splits at the hyphen.
  speller.words.insert({"well", "known", "Paris", "NASA"});
  speller.suggestions["wrld"] = {{"world", 1.0f}};
  speller.suggestions["tset"] = {{"test", 1.0f}, {"set", 1.5f}};
  return speller;
}

size_t CountWords(const std::string& text) {
  // The text is built from 2,000 × 12 = 24,000 draws, but the rates use the tokenizer's own count,
  // because it decides how entries with hyphens, apostrophes or digits are split. The locale must
  // match that of the measured tokenizer for the rate to be right.
  Tokenizer tokenizer("en-US");
  std::istringstream in(text);
  size_t words = 0;
  for (std::string line; std::getline(in, line);)
    words += tokenizer.Split(line).size();
  return words;
}

void BM_TokenizerSplit(benchmark::State& state) {
  const std::string text = Text();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  Tokenizer tokenizer("en-US");
  for (auto _ : state) {
    for (const std::string& line : lines) {
      benchmark::DoNotOptimize(tokenizer.Split(line));
    }
  }
  // The counter is given the words of all iterations together, and kIsRate divides them by the
  // measured time. CountWords runs after the loop has ended, so its own splitting is not timed.
  state.counters["words/s"] = benchmark::Counter(
      static_cast<double>(CountWords(text)) * state.iterations(),
      benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) *
                          state.iterations());
}
BENCHMARK(BM_TokenizerSplit)->Unit(benchmark::kMillisecond);

void BM_CaseFoldingSpell(benchmark::State& state) {
  FakeChecker speller = Speller();
  CaseMapper mapper("en-US");
  CaseFoldingChecker checker(&speller, &mapper, 10);
  const std::vector<std::string> words = {"hello", "Hello", "HELLO",
                                          "wrld",  "Wrld",  "WRLD"};
  for (auto _ : state) {
    for (const std::string& w : words) {
      benchmark::DoNotOptimize(checker.Spell(w));
    }
    // Emptied in every iteration so that its contents do not carry over into the next one; the
    // clearing is inside the timed loop and counts towards the figure.
    speller.spelled.clear();
  }
  state.counters["words/s"] =
      benchmark::Counter(static_cast<double>(words.size()) * state.iterations(),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaseFoldingSpell);

// A whole run of a mode over the text; `pipe` picks -a, else -l.
void RunMode(benchmark::State& state, bool pipe) {
  const std::string text = Text();
  FakeChecker speller = Speller();
  Tokenizer tokenizer("en-US");
  Options options;
  ModeContext context{&speller, "en-US", &tokenizer, &options};
  for (auto _ : state) {
    // A run reads its input stream to the end, so each iteration needs a new one. Copying the text
    // into it is timed along with the mode itself.
    std::istringstream in(text);
    std::ostringstream out;
    std::ostringstream err;
    if (pipe) {
      velk_speller::RunPipeMode(context, in, out, err);
    } else {
      velk_speller::RunListMode(context, in, out, err);
    }
    benchmark::DoNotOptimize(out.str());
    speller.spelled.clear();
    speller.suggested.clear();
  }
  state.counters["words/s"] = benchmark::Counter(
      static_cast<double>(CountWords(text)) * state.iterations(),
      benchmark::Counter::kIsRate);
}

void BM_ListMode(benchmark::State& state) { RunMode(state, false); }
void BM_PipeMode(benchmark::State& state) { RunMode(state, true); }
BENCHMARK(BM_ListMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipeMode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
