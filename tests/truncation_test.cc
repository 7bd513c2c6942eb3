// Truncated and corrupted transducer files: the stream reader and the
// bounded memory reader must refuse every truncation with a format
// exception, both the same one, and must survive corrupted bytes (the
// sanitizer build checks that nothing is read out of bounds).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ol-writer.h"
#include "support/bytes.h"
#include "support/format_errors.h"
#include "support/transducer_loading.h"
#include "velk_ol/speller.h"

namespace {

using velk_build::Automaton;
using velk_test::catch_format;
using velk_test::Thrown;

// A small automaton that uses every part of the format: index and
// transition states, epsilons, flags, reserved and multi-byte symbols.
Automaton sample_automaton() {
  Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state(), s2 = a.add_state(),
           s3 = a.add_state();
  a.add_arc(s0, "a", "a", s1, 0.5f);
  a.add_arc(s0, "b", "B", s2, 1.0f);
  a.add_arc(s0, "", "e", s3, 0.25f);
  a.add_arc(s0, "@P.F.x@", "@P.F.x@", s2);
  a.add_arc(s1, "\xC3\xA4", "\xC3\xA4", s3, 0.0f);
  a.add_arc(s1, "@_UNKNOWN_SYMBOL_@", "@_UNKNOWN_SYMBOL_@", s3);
  a.add_arc(s2, "@R.F.x@", "+Tag", s3);
  a.add_arc(s3, "a", "a", s0);
  a.set_final(s3, 0.125f);
  a.set_final(s0);
  return a;
}

// The stream constructor on the first `length` bytes of `data`.
Thrown stream_load(const std::string& data, size_t length) {
  FILE* f = velk_test::stream_of(data.substr(0, length));
  Thrown t = catch_format([f] { velk_ol::Transducer tr(f); });
  std::fclose(f);
  return t;
}

// The bounded constructor on a heap block of exactly `length` bytes, so
// that the address sanitizer sees any read past it.
Thrown bounded_load(const std::string& data, size_t length) {
  char* block = static_cast<char*>(std::malloc(length ? length : 1));
  std::memcpy(block, data.data(), length);
  Thrown t = catch_format([block, length] {
    velk_ol::Transducer tr(block, length);
    // A loaded transducer must also survive being searched.
    char input[] =
        "a\xC3\xA4"
        "a";
    tr.lookup(input);
  });
  std::free(block);
  return t;
}

bool is_format_exception(const Thrown& t) {
  return t.kind == "HeaderParsingException" ||
         t.kind == "TransducerTypeException" ||
         t.kind == "AlphabetParsingException" ||
         t.kind == "IndexTableReadingException" ||
         t.kind == "TransitionTableReadingException";
}

TEST(Truncation, EveryPrefixIsRefusedTheSameWayByBothReaders) {
  for (bool velk3 : {true, false}) {
    SCOPED_TRACE(velk3 ? "with VELK3 header" : "without VELK3 header");
    velk_build::WriteOptions options;
    options.velk3_header = velk3;
    std::string data =
        velk_build::write_optimized_lookup(sample_automaton(), options);
    ASSERT_EQ(stream_load(data, data.size()), velk_test::nothing_thrown());
    ASSERT_EQ(bounded_load(data, data.size()), velk_test::nothing_thrown());
    std::map<std::string, int> kinds;
    for (size_t length = 0; length < data.size(); ++length) {
      SCOPED_TRACE(length);
      Thrown from_stream = stream_load(data, length);
      Thrown bounded = bounded_load(data, length);
      EXPECT_TRUE(is_format_exception(from_stream)) << from_stream;
      EXPECT_EQ(bounded, from_stream);
      ++kinds[from_stream.message];
    }
    // Every component ran out at some offset.
    EXPECT_EQ(kinds.count("AlphabetParsingException"), 1u);
    EXPECT_EQ(kinds.count("IndexTableReadingException"), 1u);
    EXPECT_EQ(kinds.count("TransitionTableReadingException"), 1u);
    EXPECT_EQ(kinds.count("HeaderParsingException: Header ended "
                          "unexpectedly\n"),
              1u);
    EXPECT_EQ(kinds.count("HeaderParsingException: VELK3 header ended "
                          "unexpectedly\n"),
              velk3 ? 1u : 0u);
    EXPECT_EQ(kinds.count("HeaderParsingException: Found broken VELK3 "
                          "header\n"),
              velk3 ? 1u : 0u);
  }
}

TEST(Truncation, CorruptedBytesNeverCrashTheCheckingReaders) {
  // Each byte in turn replaced by values that forge large counts, flip
  // symbols to NO_SYMBOL or remove terminators. Whatever loads must also
  // look up without fault.
  std::string data = velk_build::write_optimized_lookup(sample_automaton());
  const unsigned char replacements[] = {0x00, 0x01, 0x7F, 0xFF};
  size_t loaded = 0;
  for (size_t offset = 0; offset < data.size(); ++offset) {
    for (unsigned char value : replacements) {
      if ((unsigned char)data[offset] == value) {
        continue;
      }
      SCOPED_TRACE(offset);
      std::string corrupt = data;
      corrupt[offset] = char(value);
      Thrown bounded = bounded_load(corrupt, corrupt.size());
      EXPECT_TRUE(bounded.kind == "none" || is_format_exception(bounded) ||
                  bounded.kind == "std::out_of_range")
          << bounded;
      loaded += bounded.kind == "none";
      Thrown from_stream = catch_format([&corrupt] {
        std::unique_ptr<velk_ol::Transducer> t =
            velk_test::load_with(velk_test::Reader::kStream, corrupt);
        char input[] = "ba";
        t->lookup(input);
      });
      EXPECT_TRUE(from_stream.kind == "none" ||
                  is_format_exception(from_stream) ||
                  from_stream.kind == "std::out_of_range")
          << from_stream;
    }
  }
  EXPECT_GT(loaded, data.size());  // most corruptions in the tables load
}

TEST(Truncation, ForgedCountsAreRefusedBeforeAllocating) {
  // Table sizes far beyond the data: the readers must fail on the data,
  // not try to allocate tens of gigabytes first.
  std::string data = velk_build::write_optimized_lookup(
      sample_automaton(), velk_build::WriteOptions{false, true});
  struct Forgery {
    size_t offset;
    uint32_t value;
    const char* expected;
  };
  const Forgery forgeries[] = {
      {4, 0xFFFFFFFFu, "IndexTableReadingException"},
      {4, 0x7FFFFFFFu, "IndexTableReadingException"},
      {8, 0xFFFFFFFFu, "TransitionTableReadingException"},
      {8, 0x80000000u, "TransitionTableReadingException"},
  };
  for (const Forgery& f : forgeries) {
    SCOPED_TRACE(f.offset);
    std::string forged = data;
    for (int i = 0; i < 4; ++i) {
      forged[f.offset + i] = char((f.value >> (8 * i)) & 0xFF);
    }
    Thrown from_stream = stream_load(forged, forged.size());
    EXPECT_EQ(from_stream.message, f.expected);
    EXPECT_EQ(bounded_load(forged, forged.size()), from_stream);
  }
  // A symbol count of 65535 runs out of strings inside the table bytes or
  // at their end.
  std::string many_symbols = data;
  many_symbols[2] = char(0xFF);
  many_symbols[3] = char(0xFF);
  Thrown from_stream = stream_load(many_symbols, many_symbols.size());
  EXPECT_EQ(from_stream.message, "AlphabetParsingException");
  EXPECT_EQ(bounded_load(many_symbols, many_symbols.size()), from_stream);
}

}  // namespace
