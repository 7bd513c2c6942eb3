// corruption_sweep_test.cc: every truncation and every single-byte change of
// a small valid transducer file and of a small valid archive either loads or
// is refused with one of the library's exceptions, and whatever loads
// answers spell, suggest and analyse. Run under the sanitizer build, this
// proves that no damaged file makes the library read out of bounds, leak,
// crash or hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ol-writer.h"
#include "support/archive_writer.h"
#include "support/speller_fixtures.h"
#include "velk_ol/speller.h"
#include "velk_ol/zvelk-treller.h"

namespace {

using velk_build::Automaton;

// Limits of every correction the sweep runs: a count, and a time budget so
// that a damaged file that makes the search huge is cut, not waited for.
const int kSuggestions = 5;
const float kSearchSeconds = 0.05f;

// Words asked of every loaded variant.
const char* const kWords[] = {"", "a", "ab", "abc", "ba", "cab", "x"};

// A lexicon with weights, an analysis with a multi-character tag, flag
// diacritics and an identity arc: every part of the format appears in it.
Automaton small_lexicon() {
  Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state(), s2 = a.add_state(),
           s3 = a.add_state(), s4 = a.add_state(), s5 = a.add_state(),
           s6 = a.add_state();
  a.add_arc(s0, "a", "a", s1, 0.5f);
  a.add_arc(s0, "b", "b", s4);
  a.add_arc(s1, "b", "b", s2);
  a.add_arc(s2, "@P.N.X@", "@P.N.X@", s3);
  a.add_arc(s3, "", "+N", s5, 0.25f);
  a.add_arc(s2, "c", "c", s6, 1.0f);
  a.add_arc(s4, "a", "a", s6);
  a.add_arc(s0, "@_IDENTITY_SYMBOL_@", "@_IDENTITY_SYMBOL_@", s6, 3.0f);
  a.set_final(s5, 0.0f);
  a.set_final(s6, 0.5f);
  return a;
}

Automaton small_error_model() {
  return velk_test::edit_distance_model({"a", "b", "c"}, 1, 1.0f);
}

std::string serialize(const Automaton& a) {
  return velk_build::write_optimized_lookup(a);
}

// The bytes that differ from `original` at `offset`.
std::vector<uint8_t> replacements(uint8_t original) {
  std::vector<uint8_t> out;
  for (uint8_t v : {uint8_t(0x00), uint8_t(0xff), uint8_t(original ^ 0x01),
                    uint8_t(original ^ 0x80)}) {
    bool seen = v == original;
    for (uint8_t w : out) seen = seen || w == v;
    if (!seen) out.push_back(v);
  }
  return out;
}

std::vector<char> word_copy(const std::string& word) {
  std::vector<char> copy(word.begin(), word.end());
  copy.push_back('\0');
  return copy;
}

void drain(velk_ol::WeightedStringQueue queue) {
  while (!queue.empty()) queue.pop();
}

// Every operation of a speller, on every word.
void exercise(velk_ol::Speller& speller) {
  for (const char* w : kWords) {
    std::vector<char> word = word_copy(w);
    speller.check(word.data());
    word = word_copy(w);
    drain(speller.correct(word.data(), kSuggestions, -1.0f, -1.0f,
                          kSearchSeconds));
    word = word_copy(w);
    drain(speller.analyse(word.data()));
  }
}

// How one variant of a transducer file fared.
enum class Outcome { kLoaded, kFormatError, kSymbolCountError };

// Loads `bytes` with the bounded reader and, when it loads, looks words up
// and uses it both as a lexicon and as an error model next to a valid
// partner (loaded afresh: a speller adds symbols to its transducers).
// Anything thrown but the format exceptions, or std::out_of_range from a
// header with more input symbols than symbols, fails the test.
Outcome load_and_use(const std::string& bytes, const std::string& label) {
  // An exact-size heap copy, so that the sanitizer sees reads past its end.
  std::unique_ptr<char[]> buffer(new char[bytes.size() + 1]);
  std::copy(bytes.begin(), bytes.end(), buffer.get());
  std::unique_ptr<velk_ol::Transducer> t;
  try {
    t.reset(new velk_ol::Transducer(buffer.get(), bytes.size()));
  } catch (const velk_ol::TrellException&) {
    return Outcome::kFormatError;
  } catch (const std::out_of_range&) {
    std::vector<char> copy(bytes.begin(), bytes.end());
    char* cursor = copy.data();
    velk_ol::TransducerHeader header(&cursor, copy.data() + copy.size());
    EXPECT_GT(header.input_symbol_count(), header.symbol_count()) << label;
    return Outcome::kSymbolCountError;
  }
  buffer.reset();
  for (const char* w : kWords) {
    std::vector<char> word = word_copy(w);
    drain(t->lookup(word.data()));
  }
  {
    auto error_model = velk_test::load_transducer(small_error_model());
    velk_ol::Speller as_lexicon(error_model.get(), t.get());
    exercise(as_lexicon);
  }
  {
    auto lexicon = velk_test::load_transducer(small_lexicon());
    velk_ol::Speller as_error_model(t.get(), lexicon.get());
    exercise(as_error_model);
  }
  return Outcome::kLoaded;
}

class TransducerSweep : public ::testing::TestWithParam<const char*> {
 protected:
  std::string original() const {
    return std::string(GetParam()) == "lexicon"
               ? serialize(small_lexicon())
               : serialize(small_error_model());
  }
};

TEST_P(TransducerSweep, EveryTruncationIsRefused) {
  const std::string bytes = original();
  ASSERT_EQ(load_and_use(bytes, "whole"), Outcome::kLoaded);
  for (size_t n = 0; n < bytes.size(); ++n) {
    // The header sizes every table, so any prefix ends inside one of them.
    EXPECT_EQ(load_and_use(bytes.substr(0, n), "prefix " + std::to_string(n)),
              Outcome::kFormatError)
        << "prefix of " << n << " bytes";
  }
}

TEST_P(TransducerSweep, EveryByteChangeLoadsOrIsRefused) {
  const std::string bytes = original();
  size_t loaded = 0, refused = 0;
  for (size_t offset = 0; offset < bytes.size(); ++offset) {
    for (uint8_t v : replacements(uint8_t(bytes[offset]))) {
      std::string changed = bytes;
      changed[offset] = char(v);
      const std::string label =
          "offset " + std::to_string(offset) + " = " + std::to_string(v);
      if (load_and_use(changed, label) == Outcome::kLoaded) {
        ++loaded;
      } else {
        ++refused;
      }
    }
  }
  // Changes in the tables load, changes of the sizes are refused: a sweep
  // that saw only one kind did not reach the other half of the code.
  EXPECT_GT(loaded, 0u);
  EXPECT_GT(refused, 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, TransducerSweep,
                         ::testing::Values("lexicon", "error_model"));

// ---------------------------------------------------------------------------
// Archives.

std::string small_archive() {
  return velk_test::make_archive(
      velk_test::ArchiveFormat::kZipStored,
      {{"index.xml",
        "<velkspeller velkversion=\"3\" dtdversion=\"1.0\"><info>"
        "<locale>en</locale><title>t</title></info>"
        "<acceptor id=\"acceptor.default.x\"/></velkspeller>"},
       {"acceptor.default.x", serialize(small_lexicon())},
       {"errmodel.default.x", serialize(small_error_model())}});
}

enum class Load { kLoaded, kRefused };

// Loads the archive at `path`; whether or not it loads, the object must
// answer every operation (a failed load leaves it valid).
Load load_archive_and_use(const std::string& path, const std::string& label) {
  velk_ol::ZVelkTreller speller;
  speller.set_queue_limit(kSuggestions);
  speller.set_time_cutoff(kSearchSeconds);
  Load result = Load::kLoaded;
  try {
    speller.read_zvelk(path);
  } catch (velk_ol::ZVelkException&) {
    result = Load::kRefused;
  } catch (const velk_ol::TrellException&) {
    result = Load::kRefused;
  } catch (const std::out_of_range&) {
    result = Load::kRefused;
  } catch (...) {
    ADD_FAILURE() << label << ": an exception the library does not throw";
    return Load::kRefused;
  }
  for (const char* w : kWords) {
    speller.spell(w);
    EXPECT_LE(speller.suggest(w).size(), size_t(kSuggestions)) << label;
    drain(speller.analyse(w));
  }
  speller.suggest_analyses("ab");
  speller.metadata_dump();
  return result;
}

TEST(ArchiveSweep, EveryTruncationAndByteChangeLoadsOrIsRefused) {
  const std::string bytes = small_archive();
  velk_test::TempFile file;
  file.write(bytes);
  ASSERT_EQ(load_archive_and_use(file.path(), "whole"), Load::kLoaded);
  {
    velk_ol::ZVelkTreller whole;
    whole.read_zvelk(file.path());
    EXPECT_TRUE(whole.spell("ab"));
  }
  size_t loaded = 0, refused = 0;
  for (size_t n = 0; n < bytes.size(); ++n) {
    file.write(bytes.substr(0, n));
    load_archive_and_use(file.path(), "prefix " + std::to_string(n)) ==
            Load::kLoaded
        ? ++loaded
        : ++refused;
  }
  for (size_t offset = 0; offset < bytes.size(); ++offset) {
    for (uint8_t v : replacements(uint8_t(bytes[offset]))) {
      std::string changed = bytes;
      changed[offset] = char(v);
      file.write(changed);
      load_archive_and_use(file.path(), "offset " + std::to_string(offset) +
                                            " = " + std::to_string(v)) ==
              Load::kLoaded
          ? ++loaded
          : ++refused;
    }
  }
  EXPECT_GT(loaded, 0u);
  EXPECT_GT(refused, 0u);
}

}  // namespace
