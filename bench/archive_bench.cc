// Time to load a zvelk archive, once per archive format:
//   - BM_LoadEnUs: the default English speller (a 7.2 MB lexicon and a
//     0.5 MB error model) as velk-build writes it (stored, loaded in place),
//     and repacked deflated and as a tar.gz (inflated while loading). Needs
//     the speller built into <build>/data; skipped otherwise.
//   - BM_LoadArchive: a generated 100,000-word lexicon (a letter trie, fixed
//     seed) and a one-edit error model over its 26 letters.
// Each iteration constructs a ZVelkTreller and reads the whole archive:
// members read, transducers built, speller made.
//
//   archive_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ol-writer.h"
#include "support/archive_writer.h"
#include "support/speller_fixtures.h"
#include "velk_ol/zvelk-treller.h"

namespace {

// Size of the generated lexicon and the range of its word lengths.
const size_t kLexiconWords = 100000;
const int kShortestWord = 3;
const int kLongestWord = 12;
const unsigned kSeed = 20261220;
// Edits the error model allows.
const int kMaxEdits = 1;

typedef std::vector<std::unique_ptr<velk_test::TempFile>> ArchiveFiles;

// A speller of `lexicon` and `errmodel` with a short index.xml, one archive
// file per format.
ArchiveFiles pack(const std::string& lexicon, const std::string& errmodel,
                  const std::vector<velk_test::ArchiveFormat>& formats) {
  const std::vector<velk_test::ArchiveMember> members = {
      {"index.xml",
       "<?xml version=\"1.0\"?>\n<velkspeller velkversion=\"3\" "
       "dtdversion=\"1.0\"><info><locale>en</locale><title>Bench</title>"
       "</info><acceptor id=\"acceptor.default.velk\"/>"
       "<errmodel id=\"errmodel.default.velk\"/></velkspeller>\n"},
      {"acceptor.default.velk", lexicon},
      {"errmodel.default.velk", errmodel}};
  ArchiveFiles files;
  for (velk_test::ArchiveFormat format : formats) {
    files.emplace_back(new velk_test::TempFile());
    velk_test::write_archive(*files.back(), format, members);
  }
  return files;
}

std::vector<std::string> generate_words() {
  std::mt19937 rng(kSeed);
  std::uniform_int_distribution<int> length(kShortestWord, kLongestWord);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::set<std::string> words;
  while (words.size() < kLexiconWords) {
    std::string w(static_cast<size_t>(length(rng)), ' ');
    for (char& c : w) c = static_cast<char>(letter(rng));
    words.insert(w);
  }
  return std::vector<std::string>(words.begin(), words.end());
}

// One archive file per format, written once for all benchmarks.
struct Archives {
  ArchiveFiles files;
  size_t lexicon_bytes = 0;
  size_t errmodel_bytes = 0;

  Archives() {
    std::vector<std::string> words = generate_words();
    std::string lexicon =
        velk_build::write_optimized_lookup(velk_test::word_list_lexicon(words));
    std::string errmodel =
        velk_build::write_optimized_lookup(velk_test::edit_distance_model(
            velk_test::alphabet_of(words), kMaxEdits));
    lexicon_bytes = lexicon.size();
    errmodel_bytes = errmodel.size();
    files = pack(lexicon, errmodel,
                 {velk_test::ArchiveFormat::kZipStored,
                  velk_test::ArchiveFormat::kZipDeflated,
                  velk_test::ArchiveFormat::kTarGz});
  }
};

Archives& archives() {
  static Archives* built = new Archives();
  return *built;
}

// The en-US speller's members, as built into <build>/data, in each form.
struct EnUsArchives {
  std::string built;  // <build>/data/en-US.zvelk; empty when not built
  ArchiveFiles repacked;
  std::vector<std::string> labels = {"velk-build (stored)", "zip-deflated",
                                     "tar.gz"};

  EnUsArchives() {
    const std::string dir = VELK_EN_US_DIR;
    std::string lexicon = read(dir + "/en-US.lexicon");
    std::string errmodel = read(dir + "/en-US.errmodel");
    if (lexicon.empty() || errmodel.empty()) return;
    built = dir + "/en-US.zvelk";
    repacked = pack(lexicon, errmodel,
                    {velk_test::ArchiveFormat::kZipDeflated,
                     velk_test::ArchiveFormat::kTarGz});
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::string path(size_t which) const {
    return which == 0 ? built : repacked[which - 1]->path();
  }
};

EnUsArchives& en_us() {
  static EnUsArchives* archives = new EnUsArchives();
  return *archives;
}

void BM_LoadEnUs(benchmark::State& state) {
  EnUsArchives& data = en_us();
  if (data.built.empty()) {
    state.SkipWithError("en-US.zvelk is not built");
    return;
  }
  const size_t which = static_cast<size_t>(state.range(0));
  const std::string path = data.path(which);
  state.SetLabel(data.labels[which]);
  for (auto _ : state) {
    velk_ol::ZVelkTreller speller;
    speller.read_zvelk(path);
    benchmark::DoNotOptimize(&speller);
  }
}
BENCHMARK(BM_LoadEnUs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A load followed by the first check, which reads the tables it walks.
void BM_LoadEnUsAndCheckOneWord(benchmark::State& state) {
  EnUsArchives& data = en_us();
  if (data.built.empty()) {
    state.SkipWithError("en-US.zvelk is not built");
    return;
  }
  for (auto _ : state) {
    velk_ol::ZVelkTreller speller;
    speller.read_zvelk(data.built);
    benchmark::DoNotOptimize(speller.spell("receive"));
  }
}
BENCHMARK(BM_LoadEnUsAndCheckOneWord)->Unit(benchmark::kMillisecond);

const velk_test::ArchiveFormat kFormats[] = {
    velk_test::ArchiveFormat::kZipStored,
    velk_test::ArchiveFormat::kZipDeflated, velk_test::ArchiveFormat::kTarGz};

void BM_LoadArchive(benchmark::State& state) {
  Archives& data = archives();
  const size_t which = static_cast<size_t>(state.range(0));
  const std::string& path = data.files[which]->path();
  state.SetLabel(velk_test::archive_format_name(kFormats[which]));
  for (auto _ : state) {
    velk_ol::ZVelkTreller speller;
    speller.read_zvelk(path);
    benchmark::DoNotOptimize(&speller);
  }
  state.counters["lexicon_bytes"] = static_cast<double>(data.lexicon_bytes);
  state.counters["errmodel_bytes"] = static_cast<double>(data.errmodel_bytes);
}
BENCHMARK(BM_LoadArchive)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A load followed by the first check, which answers from the fresh speller.
void BM_LoadAndFirstCheck(benchmark::State& state) {
  const std::string& path = archives().files[1]->path();
  for (auto _ : state) {
    velk_ol::ZVelkTreller speller;
    speller.read_zvelk(path);
    benchmark::DoNotOptimize(speller.spell("qwertyuiop"));
  }
}
BENCHMARK(BM_LoadAndFirstCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
