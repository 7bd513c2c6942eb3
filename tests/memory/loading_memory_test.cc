// loading_memory_test.cc: what loading damaged, hostile and large files
// costs in heap memory, measured with the allocation meter: a refusal comes
// before the bytes it refuses are allocated, accepted symbols cost in
// proportion to their bytes, and stored archive members are not copied.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "allocation_meter.h"
#include "ol-writer.h"
#include "support/archive_writer.h"
#include "support/bytes.h"
#include "support/speller_fixtures.h"
#include "velk_ol/zvelk-treller.h"
#include "zip-writer.h"

extern char** environ;

namespace {

using velk_test::AllocationMeter;
using velk_test::ArchiveFormat;
using velk_test::TempFile;

const size_t kKiB = 1024;
const size_t kMiB = 1024 * 1024;

// What the library may allocate for itself (readers, libarchive's buffers,
// the XML parser) while it refuses a file, whatever the file announces.
const size_t kRefusalAllowance = 2 * kMiB;

// A transducer of `symbols` (symbol 0 first), all of them input symbols,
// with one final state and no arcs.
std::string transducer_of(const std::vector<std::string>& symbols) {
  velk_test::Bytes b = velk_test::transducer_header(
      uint16_t(symbols.size()), uint16_t(symbols.size()), 1, 1);
  for (const std::string& s : symbols) b.cstr(s);
  velk_test::index_record(b, velk_ol::NO_SYMBOL, 0);
  velk_test::transition_record(b, velk_ol::NO_SYMBOL, velk_ol::NO_SYMBOL, 1,
                               0.0f);
  return b.str();
}

// Which exception, if any, `load` threw; "none" when it loaded.
template <class F>
std::string thrown_by(F&& load) {
  try {
    load();
    return "none";
  } catch (const velk_ol::TrellException& e) {
    return e.message;
  } catch (velk_ol::ZVelkException& e) {
    return e.what();
  } catch (const std::out_of_range& e) {
    return std::string("out_of_range: ") + e.what();
  }
}

// ---------------------------------------------------------------------------
// Symbols.

// The fault that crashed every tool: a 200,000-byte symbol. Each reader
// refuses it having read at most the limit's worth of it.
TEST(SymbolMemory, AnOverlongSymbolIsRefusedByEveryReaderCheaply) {
  const std::string file = transducer_of({"", std::string(200000, 's')});
  const std::string refusal = "AlphabetParsingException: Symbol longer than " +
                              std::to_string(velk_ol::MAX_SYMBOL_BYTES) +
                              " bytes\n";
  {
    FILE* f = velk_test::stream_of(file);
    AllocationMeter meter;
    EXPECT_EQ(thrown_by([f] { velk_ol::Transducer t(f); }), refusal);
    EXPECT_LT(meter.peak(), 64 * kKiB);
    std::fclose(f);
  }
  std::vector<char> buffer = velk_test::buffer_of(file);
  {
    AllocationMeter meter;
    EXPECT_EQ(thrown_by([&] { velk_ol::Transducer t(buffer.data()); }),
              refusal);
    EXPECT_LT(meter.peak(), 64 * kKiB);
  }
  {
    AllocationMeter meter;
    EXPECT_EQ(
        thrown_by([&] { velk_ol::Transducer t(buffer.data(), file.size()); }),
        refusal);
    EXPECT_LT(meter.peak(), 64 * kKiB);
  }
}

// Input symbols as long as symbols may be, nearly as many bytes of them as
// the input limit allows: they load, and the tokenizer's trie costs tens
// of bytes per byte of symbol text, not kilobytes.
TEST(SymbolMemory, LongInputSymbolsCostInProportionToTheirBytes) {
  // Random letters, so that the symbols share next to no trie path.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::vector<std::string> symbols = {""};
  size_t text_bytes = 0;
  while (text_bytes + velk_ol::MAX_SYMBOL_BYTES <=
         velk_ol::MAX_INPUT_SYMBOL_BYTES) {
    std::string symbol(velk_ol::MAX_SYMBOL_BYTES, ' ');
    for (char& c : symbol) c = char(letter(rng));
    symbols.push_back(symbol);
    text_bytes += symbol.size();
  }
  const std::string file = transducer_of(symbols);
  std::vector<char> buffer = velk_test::buffer_of(file);
  AllocationMeter meter;
  {
    velk_ol::Transducer t(buffer.data(), file.size());
    std::string text = symbols.back();
    velk_ol::WeightedStringQueue results = t.lookup(&text[0]);
    EXPECT_TRUE(results.empty()) << "no arcs, so no paths";
    char* cursor = &text[0];
    EXPECT_EQ(t.find_next_key(&cursor), symbols.size() - 1);
    EXPECT_EQ(size_t(cursor - text.data()), text.size());
  }
  EXPECT_LT(meter.peak(), 64 * text_bytes);
  EXPECT_EQ(meter.held(), 0u) << "everything is released";
}

// ---------------------------------------------------------------------------
// Archives.

// Bytes that no compression shrinks (a fixed-seed generator).
std::string incompressible(size_t n) {
  std::string out(n, '\0');
  std::mt19937 rng(7);
  for (char& c : out) c = char(rng());
  return out;
}

std::string load_archive(const std::string& bytes, size_t* peak) {
  TempFile file;
  file.write(bytes);
  velk_ol::ZVelkTreller speller;
  AllocationMeter meter;
  std::string outcome = thrown_by([&] { speller.read_zvelk(file.path()); });
  *peak = meter.peak();
  return outcome;
}

// An inflation bomb and a whitespace index.xml like the ones that cost
// 2.1 GB before: refused before their bytes are inflated.
TEST(ArchiveMemory, OversizedMembersAreRefusedBeforeTheyAreInflated) {
  const std::string lexicon = velk_build::write_optimized_lookup(
      velk_test::unweighted_lexicon({"word"}));
  struct Case {
    const char* name;
    std::string archive;
  };
  const Case cases[] = {
      {"64 MiB of zeros, deflated",
       velk_test::make_archive(
           ArchiveFormat::kZipDeflated,
           {{"padding", incompressible(200 * kKiB)},
            {"acceptor.default", std::string(64 * kMiB, '\0')}})},
      {"64 MiB of zeros in a tar.gz",
       velk_test::make_archive(
           ArchiveFormat::kTarGz,
           {{"acceptor.default", std::string(64 * kMiB, '\0')}})},
      {"an index.xml of 64 MiB of white space",
       velk_test::make_archive(ArchiveFormat::kZipDeflated,
                               {{"acceptor.default", lexicon},
                                {"index.xml", std::string(64 * kMiB, ' ')}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.archive.size(), kMiB);
    size_t peak = 0;
    const std::string outcome = load_archive(c.archive, &peak);
    EXPECT_NE(outcome.find(": announces 67108864 bytes, more than the "),
              std::string::npos)
        << outcome;
    EXPECT_LT(peak, kRefusalAllowance);
  }
}

// A lexicon of `words` random lower-case words (fixed seed).
std::string random_lexicon(size_t words) {
  std::mt19937 rng(20261220);
  std::uniform_int_distribution<int> length(3, 12);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::set<std::string> chosen;
  while (chosen.size() < words) {
    std::string w(size_t(length(rng)), ' ');
    for (char& c : w) c = char(letter(rng));
    chosen.insert(w);
  }
  return velk_build::write_optimized_lookup(velk_test::unweighted_lexicon(
      std::vector<std::string>(chosen.begin(), chosen.end())));
}

// A stored member is used where it lies in the mapped archive: loading
// allocates a small fraction of its size. A deflated one is inflated once
// (and not copied again): about its size.
TEST(ArchiveMemory, StoredMembersAreNotCopied) {
  const std::string lexicon = random_lexicon(20000);
  ASSERT_GT(lexicon.size(), 2 * kMiB);
  size_t stored_peak = 0;
  EXPECT_EQ(load_archive(velk_build::stored_zip(
                             {{"acceptor.default.velk", lexicon, true}}),
                         &stored_peak),
            "none");
  EXPECT_LT(stored_peak, lexicon.size() / 10);

  size_t deflated_peak = 0;
  EXPECT_EQ(load_archive(
                velk_test::make_archive(ArchiveFormat::kZipDeflated,
                                        {{"acceptor.default.velk", lexicon}}),
                &deflated_peak),
            "none");
  EXPECT_GT(deflated_peak, lexicon.size());
  EXPECT_LT(deflated_peak, lexicon.size() + kRefusalAllowance);
}

// What a speller holds on the heap after loading an archive, after a
// suggestion that its main error model answers, and after one that it
// leaves to the fallback.
struct HeldBytes {
  size_t loaded = 0;
  size_t main_answered = 0;
  size_t fallback_asked = 0;
};

HeldBytes held_by_speller(const std::string& archive) {
  TempFile file;
  file.write(archive);
  HeldBytes held;
  AllocationMeter meter;
  velk_ol::ZVelkTreller speller;
  speller.read_zvelk(file.path());
  held.loaded = meter.held();
  EXPECT_FALSE(speller.suggest("abcx").empty());
  held.main_answered = meter.held();
  speller.suggest("abqq");
  held.fallback_asked = meter.held();
  return held;
}

// The fallback's speller is made on the first suggestion that needs it: up
// to then an archive with a fallback error model holds no more than one
// without, but for the transducer object itself.
TEST(ArchiveMemory, TheFallbackSpellerCostsNothingUntilASuggestionNeedsIt) {
  std::vector<std::string> letters;
  for (char c = 'a'; c <= 'z'; ++c) letters.push_back(std::string(1, c));
  const std::string lexicon = velk_build::write_optimized_lookup(
      velk_test::unweighted_lexicon({"abcd", "abxy", "zzzz"}));
  const std::string main_model = velk_build::write_optimized_lookup(
      velk_test::edit_distance_model(letters, 1, 1.0f));
  const std::string fallback = velk_build::write_optimized_lookup(
      velk_test::edit_distance_model(letters, 2, 2.0f));
  const std::vector<velk_build::ZipMember> pair = {
      {"acceptor.default.velk", lexicon, true},
      {"errmodel.default.velk", main_model, true}};
  std::vector<velk_build::ZipMember> with_fallback = pair;
  with_fallback.push_back({"errmodel.fallback.velk", fallback, true});

  // The transducer alone, its tables in place as the archive's are.
  size_t transducer_bytes = 0;
  {
    AllocationMeter meter;
    velk_ol::Transducer t(fallback.data(), fallback.size(),
                          velk_ol::TablesInPlace);
    transducer_bytes = meter.held();
  }
  // Its entry in the map of error models.
  const size_t kSlack = 512;

  const HeldBytes without = held_by_speller(velk_build::stored_zip(pair));
  const HeldBytes with = held_by_speller(velk_build::stored_zip(with_fallback));
  EXPECT_LE(with.loaded, without.loaded + transducer_bytes + kSlack);
  EXPECT_LE(with.main_answered,
            without.main_answered + transducer_bytes + kSlack);
  // Then it is made: a measure that sees it (its tables of the error
  // model's records, its cache, its translation).
  EXPECT_GT(with.fallback_asked,
            without.fallback_asked + transducer_bytes + 8 * kSlack);
}

// ---------------------------------------------------------------------------
// An archive where a transducer file is expected.

std::string stored_speller_archive() {
  return velk_build::stored_zip(
      {{"acceptor.default.velk", random_lexicon(2000), true}});
}

// The header of a zip read as a transducer header announces more input
// symbols than symbols: every reader gives up having read no more than the
// symbol table.
TEST(ArchiveAsTransducer, EveryReaderGivesUpCheaply) {
  const std::string zip = stored_speller_archive();
  FILE* f = velk_test::stream_of(zip);
  {
    AllocationMeter meter;
    EXPECT_NE(thrown_by([f] { velk_ol::Transducer t(f); }), "none");
    EXPECT_LT(meter.peak(), kRefusalAllowance);
  }
  std::fclose(f);
  std::vector<char> buffer = velk_test::buffer_of(zip);
  AllocationMeter meter;
  EXPECT_NE(
      thrown_by([&] { velk_ol::Transducer t(buffer.data(), zip.size()); }),
      "none");
  EXPECT_LT(meter.peak(), kRefusalAllowance);
}

#ifdef VELK_LOOKUP_EXE
// Reads a whole file.
std::string file_text(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return text;
  for (int c; (c = std::getc(f)) != EOF;) text.push_back(char(c));
  std::fclose(f);
  return text;
}

// velk-lookup given a speller archive allocated about 1 GB before it
// failed; now it fails at once, with one line, in little memory.
TEST(ArchiveAsTransducer, VelkLookupFailsFastInLittleMemory) {
  TempFile archive;
  archive.write(stored_speller_archive());
  TempFile errors("errors.txt");
  TempFile peak("peak.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.path().c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {VELK_PEAK_RSS_EXE, peak.path(),
                                   VELK_LOOKUP_EXE, archive.path()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string text = file_text(errors.path());
  EXPECT_EQ(text.rfind("velk-lookup: " + archive.path() + ": ", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  const size_t peak_kib = std::stoul(file_text(peak.path()));
  EXPECT_LT(peak_kib * kKiB, 64 * kMiB);
}
#endif

}  // namespace
