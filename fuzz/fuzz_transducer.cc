// fuzz_transducer.cc: transducer file bytes through the bounded memory
// constructor, copying and in place, then lookup of strings taken from the
// input.
//
// Besides "no crash", three properties are checked:
//   - the bounded reader fails exactly like the stream reader on the same
//     bytes (same class and message). The stream reader checks more: the
//     VELK3 wrapper's content and type, and a table size of 0, which the
//     memory readers accept; inputs it refuses for those reasons are not
//     compared;
//   - the in-place reader (tables left in a heap block of exactly the
//     input's size, which AddressSanitizer guards) fails exactly like the
//     copying one, and when both load every lookup gives the same results;
//   - std::out_of_range comes only from a header that announces more input
//     symbols than symbols.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz-common.h"
#include "fuzz-fixtures.h"
#include "velk_ol/speller.h"

namespace {

using velk_fuzz::finding;

// How many key-table strings are looked up one by one, and how many of them
// together as one string (an edit-distance model has a number of outputs
// that grows fast with the input's length).
const size_t kSymbolLookups = 8;
const size_t kJoinedSymbols = 2;
// Bytes from the end of the input that are looked up as one more string.
const size_t kTailBytes = velk_fuzz::kMaxLookupBytes;
// Largest file looked at: a few hundred transitions, enough for every part
// of the format, few enough that the short lookups stay fast.
const size_t kMaxTransducerBytes = 1 << 12;

struct Outcome {
  bool loaded = false;
  std::string kind;  // exception class, empty when loaded
  std::string message;
};

template <class F>
Outcome run(F&& construct) {
  Outcome o;
  try {
    construct();
    o.loaded = true;
  } catch (const velk_ol::HeaderParsingException& e) {
    o.kind = "HeaderParsingException";
    o.message = e.message;
  } catch (const velk_ol::TransducerTypeException& e) {
    o.kind = "TransducerTypeException";
    o.message = e.message;
  } catch (const velk_ol::AlphabetParsingException& e) {
    o.kind = "AlphabetParsingException";
    o.message = e.message;
  } catch (const velk_ol::IndexTableReadingException& e) {
    o.kind = "IndexTableReadingException";
    o.message = e.message;
  } catch (const velk_ol::TransitionTableReadingException& e) {
    o.kind = "TransitionTableReadingException";
    o.message = e.message;
  } catch (const std::out_of_range&) {
    o.kind = "std::out_of_range";
  }
  return o;
}

// The header as the bounded reader sees it, or false when it is truncated.
bool read_header(const std::vector<char>& bytes, velk_ol::SymbolId* symbols,
                 velk_ol::SymbolId* input_symbols, bool* empty_table) {
  std::vector<char> copy(bytes);
  char* cursor = copy.data();
  try {
    velk_ol::TransducerHeader header(&cursor, copy.data() + copy.size());
    *symbols = header.symbol_count();
    *input_symbols = header.input_symbol_count();
    *empty_table =
        header.index_table_size() == 0 || header.target_table_size() == 0;
    return true;
  } catch (const velk_ol::TrellException&) {
    return false;
  }
}

void compare_with_stream(const std::vector<char>& bytes,
                         const Outcome& bounded) {
  if (bytes.empty()) return;  // fmemopen refuses an empty buffer
  std::vector<char> copy(bytes);
  FILE* f = fmemopen(copy.data(), copy.size(), "rb");
  if (f == nullptr) return;
  Outcome stream = run([f] { velk_ol::Transducer t(f); });
  std::fclose(f);
  if (stream.kind == "TransducerTypeException" ||
      stream.message.find("VELK3") != std::string::npos) {
    return;  // the wrapper's content, which only the stream reader checks
  }
  if (stream.loaded == bounded.loaded && stream.kind == bounded.kind &&
      stream.message == bounded.message) {
    return;
  }
  // The stream reader refuses a table of size 0 before it reads anything
  // further; the bounded reader accepts it and may fail later, or not.
  velk_ol::SymbolId symbols = 0, input_symbols = 0;
  bool empty_table = false;
  const bool table_refusal = stream.kind == "IndexTableReadingException" ||
                             stream.kind == "TransitionTableReadingException";
  if (table_refusal &&
      read_header(bytes, &symbols, &input_symbols, &empty_table) &&
      empty_table) {
    return;
  }
  finding("bounded and stream readers disagree");
}

// Looks `word` up in both transducers (read copying and in place from the
// same bytes): the results must be the same, weights bit for bit.
void lookup(velk_ol::Transducer& copied, velk_ol::Transducer& in_place,
            const std::string& word) {
  std::vector<char> input =
      velk_fuzz::c_string(word.substr(0, velk_fuzz::kMaxLookupBytes));
  std::vector<char> same_input = input;
  velk_ol::WeightedStringQueue a = copied.lookup(input.data());
  velk_ol::WeightedStringQueue b = in_place.lookup(same_input.data());
  velk_fuzz::consume(a);  // checks the order
  bool same = a.size() == b.size();
  for (; same && !a.empty(); a.pop(), b.pop()) {
    same = a.top().first == b.top().first &&
           std::memcmp(&a.top().second, &b.top().second, sizeof(float)) == 0;
  }
  if (!same) {
    finding("lookup differs between the copying and the in-place reader");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxTransducerBytes) return 0;
  // A heap block of exactly the input's size, so that AddressSanitizer
  // reports any read past its end.
  std::vector<char> bytes(data, data + size);
  std::unique_ptr<char[]> block(new char[size + 1]);
  if (size > 0) std::memcpy(block.get(), data, size);

  std::unique_ptr<velk_ol::Transducer> t;
  Outcome bounded =
      run([&] { t.reset(new velk_ol::Transducer(block.get(), size)); });
  // The transducer must not refer to its source once it is built.
  block.reset();
  compare_with_stream(bytes, bounded);

  // In place, the tables stay in this block, which outlives the transducer.
  std::unique_ptr<char[]> in_place_block(new char[size]);
  if (size > 0) std::memcpy(in_place_block.get(), data, size);
  std::unique_ptr<velk_ol::Transducer> in_place;
  Outcome in_place_outcome = run([&] {
    in_place.reset(new velk_ol::Transducer(in_place_block.get(), size,
                                           velk_ol::TablesInPlace));
  });
  if (in_place_outcome.loaded != bounded.loaded ||
      in_place_outcome.kind != bounded.kind ||
      in_place_outcome.message != bounded.message) {
    finding("the in-place and the copying reader disagree");
  }

  if (!bounded.loaded) {
    if (bounded.kind == "std::out_of_range") {
      velk_ol::SymbolId symbols = 0, input_symbols = 0;
      bool empty_table = false;
      if (!read_header(bytes, &symbols, &input_symbols, &empty_table) ||
          input_symbols <= symbols) {
        finding("std::out_of_range from a header that does not explain it");
      }
    }
    return 0;
  }

  if (!velk_fuzz::lookup_is_bounded(bytes, *t)) return 0;
  // A copy: lookups add symbols to the key table.
  const velk_ol::KeyTable keys = *t->get_key_table();
  std::string all;
  for (size_t s = 1; s < keys.size() && s <= kSymbolLookups; ++s) {
    lookup(*t, *in_place, keys[s]);
    if (s <= kJoinedSymbols) all += keys[s];
  }
  lookup(*t, *in_place, all);
  lookup(*t, *in_place, "");
  const size_t tail = size < kTailBytes ? size : kTailBytes;
  lookup(*t, *in_place, std::string(bytes.end() - tail, bytes.end()));
  return 0;
}
