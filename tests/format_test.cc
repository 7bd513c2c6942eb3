// Tests of the format readers (header, alphabet, tables), the tokenizer and
// the exception types, on hand-built byte strings.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "support/bytes.h"
#include "support/format_errors.h"
#include "velk_ol/speller.h"
#include "velk_ol/velk-ol.h"

namespace {

using velk_ol::NO_POSITION;
using velk_ol::NO_SYMBOL;
using velk_ol::OUT_OF_RANGE_WEIGHT;
using velk_ol::TRANSITION_TARGET_TABLE_START;
using velk_test::buffer_of;
using velk_test::Bytes;
using velk_test::catch_format;
using velk_test::format_error;
using velk_test::index_record;
using velk_test::nothing_thrown;
using velk_test::pipe_of;
using velk_test::stream_of;
using velk_test::Thrown;
using velk_test::transducer_header;
using velk_test::transition_record;
using velk_test::velk3_wrapper;

// Expected texts are compared whole, so the class name in front and the newline at the end are
// part of them. The alphabet and table exceptions built in throw_site_cases mostly carry just
// their class name and no newline.
const char kHeaderEnded[] =
    "HeaderParsingException: Header ended unexpectedly\n";
const char kBrokenVelk3[] =
    "HeaderParsingException: Found broken VELK3 header\n";
const char kVelk3Ended[] =
    "HeaderParsingException: VELK3 header ended unexpectedly\n";
const char kWrongType[] =
    "TransducerTypeException: Transducer has incorrect type, should be "
    "velk-optimized-lookup\n";

// Symbol table, index table and transition table of a transducer over
// {"", "a"} that maps "a" to "a" with weight 0.5 + 0.25: index state 0 with
// an entry for a, leading to a final transition-table state.
Bytes minimal_tables(uint32_t* index_size, uint32_t* target_size) {
  // The sizes come back through the pointers so that a header can be built to match. The symbol
  // table takes 3 bytes ("\0a\0"), the three index records 6 bytes each and the two transition
  // records 12 each: 3 + 18 + 24 = 45. Tests that cut or splice these bytes rely on those offsets.
  Bytes b;
  b.cstr("").cstr("a");
  index_record(b, NO_SYMBOL, NO_POSITION);                // state 0, not final
  index_record(b, NO_SYMBOL, NO_POSITION);                // slot 0: no epsilons
  // A state's slot for symbol s lies at state + 1 + s, here 0 + 1 + 1 = 2. The target is a
  // position in the transition table, marked as such by the added TRANSITION_TARGET_TABLE_START.
  index_record(b, 1, TRANSITION_TARGET_TABLE_START + 0);  // slot a
  // Reads a, writes a, costs 0.5 and leads to the second transition record.
  transition_record(b, 1, 1, TRANSITION_TARGET_TABLE_START + 1, 0.5f);
  // Two NO_SYMBOL fields with target 1 mark a final state, and the weight field then holds the
  // final weight. With target 2 the same record would not be final.
  transition_record(b, NO_SYMBOL, NO_SYMBOL, 1, 0.25f);  // final state
  *index_size = 3;
  *target_size = 2;
  return b;
}

// The tables are built first because minimal_tables fills in the two sizes that the header needs.
// The result is a 56-byte header with no VELK3 wrapper, then 45 bytes of tables.
Bytes minimal_transducer() {
  uint32_t index_size, target_size;
  Bytes tables = minimal_tables(&index_size, &target_size);
  return transducer_header(2, 2, index_size, target_size).append(tables);
}

// Loads `data` through the stream constructor.
Thrown load_from_stream(const std::string& data) {
  // The Transducer lives only inside the lambda, so it is gone before the stream is closed. A
  // format exception comes back as a Thrown value, so the fclose is reached on failure too.
  FILE* f = stream_of(data);
  Thrown t = catch_format([f] { velk_ol::Transducer tr(f); });
  std::fclose(f);
  return t;
}

// Loads exactly `data` (no byte beyond it) through the bounded constructor.
Thrown load_bounded(const std::string& data) {
  char* copy = static_cast<char*>(std::malloc(data.size() + 1));
  std::memcpy(copy, data.data(), data.size());
  // The reader is told data.size(), which is 0 for the empty case, so its bound is the end of the
  // data whatever the allocation holds. The Transducer is destroyed before the buffer is freed.
  Thrown t = catch_format(
      [copy, &data] { velk_ol::Transducer tr(copy, data.size()); });
  std::free(copy);
  return t;
}

// ---------------------------------------------------------------------------
// Exceptions.

struct ThrowSiteCase {
  // Shown by SCOPED_TRACE, so a failure inside the loop names its row.
  const char* name;
  // A std::string rather than a C string, because the inputs contain NUL bytes.
  std::string data;
  Thrown stream;   // what the stream constructor throws
  Thrown bounded;  // what the bounded memory constructor throws
};

// Each input is the minimal transducer cut short, given a wrapper or altered in one place, so that
// one particular check should answer for the result. The two expected columns differ where the
// stream reader checks the wrapper or a zero table size and the bounded reader does not.
std::vector<ThrowSiteCase> throw_site_cases() {
  const std::string full = minimal_transducer().str();
  uint32_t index_size, target_size;
  const std::string tables = minimal_tables(&index_size, &target_size).str();
  // The minimal transducer has no wrapper, so its first 56 bytes are exactly the header. Cases
  // below cut this at 10, 30 and 55 bytes.
  const std::string header = full.substr(0, 56);
  const Thrown header_ended =
      format_error("HeaderParsingException", kHeaderEnded);
  const Thrown broken = format_error("HeaderParsingException", kBrokenVelk3);
  const Thrown velk3_ended =
      format_error("HeaderParsingException", kVelk3Ended);
  const Thrown alphabet =
      format_error("AlphabetParsingException", "AlphabetParsingException");
  const Thrown index =
      format_error("IndexTableReadingException", "IndexTableReadingException");
  const Thrown transition = format_error("TransitionTableReadingException",
                                         "TransitionTableReadingException");
  const Thrown none = nothing_thrown();
  // The explicit length keeps the NUL, which is the fifth byte of the magic. Built from the
  // literal alone, the string would stop after four bytes.
  std::string magic("VELK\0", 5);
  // 5 bytes for "type" and its NUL plus 9 for "VELK_OLW" and its NUL make 14.
  const std::string good_payload = std::string("type\0VELK_OLW\0", 14);

  // Declares no index records but both promised transition records, so nothing is missing from the
  // data. The stream reader still refuses the size 0, while the bounded reader takes it as an
  // empty table.
  Bytes zero_index_table = transducer_header(2, 2, 0, 2);
  zero_index_table.cstr("").cstr("a");
  transition_record(zero_index_table, NO_SYMBOL, NO_SYMBOL, 1, 0.0f);
  transition_record(zero_index_table, NO_SYMBOL, NO_SYMBOL, 1, 0.0f);
  Bytes zero_transition_table = transducer_header(2, 2, 3, 0);
  // Keeps the 3 bytes of symbols and the 18 bytes of index records and drops the transition
  // records, which matches the declared size of 0.
  zero_transition_table.raw(tables.substr(0, 3 + 18));

  Bytes bad_zero_byte;
  // The wrapper is written by hand: 5 bytes of magic, a two-byte payload length, then 1 where
  // velk3_wrapper output has 0. Length and payload are otherwise right, so the bounded reader,
  // which ignores that byte, can load the rest.
  bad_zero_byte.raw(magic).u16(uint16_t(good_payload.size())).u8(1);
  bad_zero_byte.raw(good_payload).raw(full);

  // Symbol 1 one byte over the limit; and input symbols that are each
  // within it but together over theirs.
  const Thrown symbol_too_long =
      format_error("AlphabetParsingException",
                   "AlphabetParsingException: Symbol longer than " +
                       std::to_string(velk_ol::MAX_SYMBOL_BYTES) + " bytes\n");
  // One byte over is the shortest symbol that is refused. SymbolsUpToTheLengthLimitAreReadWhole
  // covers the limit itself.
  Bytes long_symbol = transducer_header(2, 2, 3, 2);
  long_symbol.cstr("").cstr(std::string(velk_ol::MAX_SYMBOL_BYTES + 1, 'x'));
  const Thrown input_symbols_too_long = format_error(
      "AlphabetParsingException",
      "AlphabetParsingException: Input symbols longer than " +
          std::to_string(velk_ol::MAX_INPUT_SYMBOL_BYTES) + " bytes\n");
  // Symbol 0 is empty, so wide_count - 1 symbols carry text, one more than the rounded-down
  // quotient, and their sum passes the limit even when the division leaves a remainder. With
  // limits of 105 and 10, for example, the count would be 12 and the 11 full symbols would hold
  // 110 bytes.
  const size_t wide_count =
      velk_ol::MAX_INPUT_SYMBOL_BYTES / velk_ol::MAX_SYMBOL_BYTES + 2;
  // The first count is the number of input symbols, the second the number of all symbols. Making
  // them equal turns every symbol into an input symbol, so all of them count towards the shared
  // limit.
  Bytes wide_alphabet =
      transducer_header(uint16_t(wide_count), uint16_t(wide_count), 3, 2);
  wide_alphabet.cstr("");
  for (size_t k = 1; k < wide_count; ++k) {
    std::string symbol(velk_ol::MAX_SYMBOL_BYTES, 'a');
    // Writes the number over the first letters, so 12 gives "12aaa..." at unchanged length. The
    // symbols stay distinct and each is exactly as long as one symbol may be.
    symbol.replace(0, std::to_string(k).size(), std::to_string(k));
    wide_alphabet.cstr(symbol);
  }
  // Skips the 3 bytes of the minimal symbol table and appends its index and transition tables. The
  // data is then complete, and the symbol limit is the one reason left to refuse it.
  wide_alphabet.raw(tables.substr(3));

  // The wrapper's fixed part is 8 bytes: magic 5, length 2, zero byte 1. "Short payload" keeps 12
  // bytes and so has 4 of the 14 promised. "Index table short" has 17 of 18 index bytes, and
  // "transition table short" lacks the last byte of the file. The forged sizes promise 0xFFFFFFFF
  // records with just a few present, so the readers must report a short table and not believe the
  // number.
  return {
      {"empty stream", "", header_ended, header_ended},
      {"inside the counts", header.substr(0, 10), header_ended, header_ended},
      {"inside the properties", header.substr(0, 30), header_ended,
       header_ended},
      {"last property short", header.substr(0, 55), header_ended, header_ended},
      {"magic alone", magic, broken, broken},
      {"half a length", magic + std::string(1, '\x05'), broken, broken},
      {"no byte after the length", magic + std::string("\x05\x00", 2), broken,
       broken},
      {"byte after the length not 0", bad_zero_byte.str(), broken, none},
      {"empty payload", velk3_wrapper("").str() + full, velk3_ended, none},
      {"short payload", velk3_wrapper(good_payload).str().substr(0, 12),
       velk3_ended, velk3_ended},
      {"payload not NUL-terminated",
       velk3_wrapper(std::string("type\0VELK_OLW", 13)).str() + full, broken,
       none},
      {"wrong type",
       velk3_wrapper(std::string("type\0OTHER\0", 11)).str() + full,
       format_error("TransducerTypeException", kWrongType), none},
      {"ends in the first symbol", header + std::string("xy"), alphabet,
       alphabet},
      {"ends in a later symbol", header + std::string("\0a", 2), alphabet,
       alphabet},
      {"no symbol table at all", header, alphabet, alphabet},
      {"symbol over the length limit", long_symbol.str(), symbol_too_long,
       symbol_too_long},
      {"input symbols over their limit", wide_alphabet.str(),
       input_symbols_too_long, input_symbols_too_long},
      {"index table short", full.substr(0, 56 + 3 + 17), index, index},
      {"index table size 0", zero_index_table.str(), index, none},
      {"index table size forged",
       transducer_header(2, 2, 0xFFFFFFFFu, 2).str() + tables.substr(0, 3 + 18),
       index, index},
      {"transition table short", full.substr(0, full.size() - 1), transition,
       transition},
      {"transition table size 0", zero_transition_table.str(), transition,
       none},
      {"transition table size forged",
       transducer_header(2, 2, 3, 0xFFFFFFFFu).str() + tables, transition,
       transition},
  };
}

TEST(FormatThrowSites, StreamAndBoundedReadersThrowClassAndExactMessage) {
  for (const ThrowSiteCase& c : throw_site_cases()) {
    SCOPED_TRACE(c.name);
    Thrown stream = load_from_stream(c.data);
    EXPECT_EQ(stream, c.stream);
    // The table of cases holds no line numbers. A thrown exception just has to carry a nonzero
    // one, so moving code inside the reader does not break this test.
    if (stream.kind != "none") {
      EXPECT_GT(stream.line, 0u);
    }
    EXPECT_EQ(load_bounded(c.data), c.bounded);
  }
}

TEST(FormatThrowSites, MalformedButCompleteBuffersPassTheMemoryReader) {
  // The memory reader examines nothing in the wrapper and takes a table of
  // size 0 as empty; these buffers hold everything it reads.
  for (const ThrowSiteCase& c : throw_site_cases()) {
    // The memory constructor gets no length, so truncated data would make it read past the buffer.
    // The rows the bounded reader accepts are complete, and these are the ones used here.
    if (c.bounded.kind != "none") {
      continue;
    }
    SCOPED_TRACE(c.name);
    std::vector<char> buffer = buffer_of(c.data);
    EXPECT_EQ(catch_format([&buffer] { velk_ol::Transducer t(buffer.data()); }),
              nothing_thrown());
  }
}

TEST(FormatExceptions, RootsCatchEveryFamilyMember) {
  // 58 bytes are the 56 of the header plus "\0a", so the data ends inside symbol 1, before its
  // NUL.
  std::string truncated = minimal_transducer().str().substr(0, 58);
  FILE* f = stream_of(truncated);
  bool caught = false;
  try {
    velk_ol::Transducer t(f);
  } catch (const velk_ol::TrellException& e) {
    caught = true;
    // The exception is caught by its family root, yet still shows the text and file set where the
    // derived class was thrown.
    EXPECT_EQ(e.message, "AlphabetParsingException");
    EXPECT_EQ(e.file, "velk-ol");
  }
  std::fclose(f);
  EXPECT_TRUE(caught);

  velk_ol::ZVelkException plain;
  // A default-constructed exception has a text too, so a host can print what() without a check.
  EXPECT_STREQ(plain.what(), "unknown");
  try {
    throw velk_ol::ZVelkXmlParsingError("<locale> must be non-empty");
  } catch (velk_ol::ZVelkException& e) {
    // The classes have no virtual members, so the text has to be stored in the root for what() to
    // find it through a root reference.
    EXPECT_STREQ(e.what(), "<locale> must be non-empty");
  }
  velk_ol::ZVelkTemporaryWritingError unused("x");
  EXPECT_EQ(unused.message, "x");
}

// Hosts catch these by type: plain classes, no virtual members, not
// standard exceptions, each derived publicly from its family's root.
template <class E, class Root>
void expect_plain_family_member(const char* name) {
  SCOPED_TRACE(name);
  // Adding a virtual function or a virtual destructor to a class would fail here.
  EXPECT_FALSE(std::is_polymorphic<E>::value);
  EXPECT_FALSE((std::is_base_of<std::exception, E>::value));
  // is_base_of also holds for private bases, so it does not show that a host could catch E as
  // Root. The pointer conversion on the next line needs public inheritance and does show it.
  EXPECT_TRUE((std::is_base_of<Root, E>::value));
  EXPECT_TRUE((std::is_convertible<E*, Root*>::value));  // public
}

TEST(FormatExceptions, PlainClassesInTwoFamilies) {
  using velk_ol::TrellException;
  using velk_ol::ZVelkException;
  // A class counts as its own base in is_base_of, so the roots can go through the same checks as
  // their members.
  expect_plain_family_member<TrellException, TrellException>("root");
  expect_plain_family_member<velk_ol::HeaderParsingException, TrellException>(
      "HeaderParsingException");
  expect_plain_family_member<velk_ol::TransducerTypeException, TrellException>(
      "TransducerTypeException");
  expect_plain_family_member<velk_ol::AlphabetParsingException, TrellException>(
      "AlphabetParsingException");
  expect_plain_family_member<velk_ol::IndexTableReadingException,
                             TrellException>("IndexTableReadingException");
  expect_plain_family_member<velk_ol::TransitionTableReadingException,
                             TrellException>("TransitionTableReadingException");
  expect_plain_family_member<ZVelkException, ZVelkException>("zvelk root");
  expect_plain_family_member<velk_ol::ZVelkZipReadingError, ZVelkException>(
      "ZVelkZipReadingError");
  expect_plain_family_member<velk_ol::ZVelkMetaDataParsingError,
                             ZVelkException>("ZVelkMetaDataParsingError");
  expect_plain_family_member<velk_ol::ZVelkXmlParsingError, ZVelkException>(
      "ZVelkXmlParsingError");
  expect_plain_family_member<velk_ol::ZVelkTemporaryWritingError,
                             ZVelkException>("ZVelkTemporaryWritingError");
  // The two families are independent.
  EXPECT_FALSE((std::is_base_of<TrellException, ZVelkException>::value));
  // Both directions are needed: a handler for one family must not catch exceptions of the other,
  // whichever root might come to derive from the other.
  EXPECT_FALSE((std::is_base_of<ZVelkException, TrellException>::value));
}

TEST(FormatHelpers, StrndupCopiesExactlyNBytesAndTerminates) {
  // The copy is released with free, so velk_strndup has to allocate it with malloc or a relative
  // of it.
  char* a = velk_ol::velk_strndup("abcdef", 3);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a, "abc");
  std::free(a);
  // The C library's strndup would stop at the NUL and copy just "a". This one treats n as an exact
  // count.
  char* b = velk_ol::velk_strndup("a\0b", 3);  // copies past a NUL
  ASSERT_NE(b, nullptr);
  // Compares 4 bytes, the 3 that were copied and the terminator added after them. EXPECT_STREQ
  // would stop at the inner NUL and miss the b.
  EXPECT_EQ(std::string(b, 4), std::string("a\0b\0", 4));
  std::free(b);

  char text[] = "ab\0cd";
  char* cursor = text;
  // The cursor ends one past the NUL, not on it: "ab" and its NUL take 3 bytes, which leaves it at
  // the c. Strings stored back to back can be walked this way.
  velk_ol::skip_c_string(&cursor);
  EXPECT_EQ(cursor, text + 3);
}

// ---------------------------------------------------------------------------
// Header.

TEST(FormatHeader, CountsAndPropertiesFromAllReaders) {
  Bytes b = transducer_header(7, 9, 123456, 654321, 0, 1);
  // The extra text shows where each reader stops. One that takes a byte too many or too few leaves
  // its position away from the r.
  std::string data = b.str() + "rest";
  FILE* f = stream_of(data);
  velk_ol::TransducerHeader from_stream(f);
  EXPECT_EQ(std::getc(f), 'r');  // left at the symbol table
  std::fclose(f);
  std::vector<char> buffer = buffer_of(data);
  char* cursor = buffer.data();
  velk_ol::TransducerHeader from_memory(&cursor);
  EXPECT_EQ(cursor, buffer.data() + 56);
  char* bounded_cursor = buffer.data();
  // The bounded reader takes the end of the data as a pointer, here 60 bytes from the start, and
  // moves its cursor just as the unbounded one does.
  velk_ol::TransducerHeader bounded(&bounded_cursor,
                                    buffer.data() + data.size());
  EXPECT_EQ(bounded_cursor, buffer.data() + 56);
  // Loops over pointers so that the three headers themselves are examined, not copies.
  for (velk_ol::TransducerHeader* h : {&from_stream, &from_memory, &bounded}) {
    EXPECT_EQ(h->input_symbol_count(), 7);
    EXPECT_EQ(h->symbol_count(), 9);
    EXPECT_EQ(h->index_table_size(), 123456u);
    EXPECT_EQ(h->target_table_size(), 654321u);
  }
}

TEST(FormatHeader, EachPropertyReadsFromItsOwnWordAndAnyNonzeroIsTrue) {
  for (int property = 0; property < 9; ++property) {
    SCOPED_TRACE(property);
    // Sets one property per round and stores it as the word 2. A reader that compared with 1 or
    // looked at the lowest bit would miss it.
    std::string data = transducer_header(0, 0, 0, 0, 1u << property, 2).str();
    FILE* f = stream_of(data);
    velk_ol::TransducerHeader from_stream(f);
    std::fclose(f);
    std::vector<char> buffer = buffer_of(data);
    char* cursor = buffer.data();
    velk_ol::TransducerHeader from_memory(&cursor);
    for (int probe = 0; probe < 9; ++probe) {
      velk_ol::HeaderFlag flag = velk_ol::HeaderFlag(probe);
      // Each round checks all nine properties against the one that was set, so two properties read
      // from swapped or shared words would show.
      EXPECT_EQ(from_stream.probe_flag(flag), probe == property);
      EXPECT_EQ(from_memory.probe_flag(flag), probe == property);
    }
    // Numbers beyond Flag8 name no property.
    for (int beyond : {9, 10, 99, 1 << 20}) {
      EXPECT_FALSE(from_stream.probe_flag(velk_ol::HeaderFlag(beyond)));
      EXPECT_FALSE(from_memory.probe_flag(velk_ol::HeaderFlag(beyond)));
    }
  }
}

TEST(FormatHeader, StartThatIsNotVelk3IsGivenBackWhole) {
  // Prefixes of the magic followed by another byte, including "VELK" and a
  // nonzero fifth byte; the counts then start at the very first byte.
  const char* prefixes[] = {"X", "VX", "VEX", "VELX", "VELKX"};
  // The prefixes leave the magic at its first, second, third, fourth and fifth byte in turn, so
  // the reader has to give back a different number of matched bytes each time.
  for (const char* prefix : prefixes) {
    SCOPED_TRACE(prefix);
    std::string data(prefix);
    // Zeros fill the rest of a complete 56-byte header, so no reader can fail for lack of data.
    data.resize(56, '\0');
    // The counts are little-endian. For "VELKX" the first word is 0x4556, from V (0x56) and E
    // (0x45), and the second is 0x4B4C. The casts to unsigned char keep a byte of 0x80 or more
    // from being sign-extended.
    uint16_t first_word =
        uint16_t((unsigned char)data[0] | ((unsigned char)data[1] << 8));
    uint16_t second_word =
        uint16_t((unsigned char)data[2] | ((unsigned char)data[3] << 8));
    // Byte 4 is the lowest of the third word and bytes 5 to 7 are zero padding, so this byte is
    // the whole value: 0x58 for "VELKX" and 0 for the shorter prefixes.
    uint32_t third_word = (unsigned char)data[4];

    FILE* seekable = stream_of(data);
    // A pipe cannot seek, so bytes read while matching the magic cannot be recovered by moving
    // back. The C standard promises just one byte of ungetc, which would not cover the longer
    // prefixes either.
    FILE* unseekable = pipe_of(data);
    ASSERT_NE(unseekable, nullptr);
    for (FILE* f : {seekable, unseekable}) {
      velk_ol::TransducerHeader h(f);
      EXPECT_EQ(h.input_symbol_count(), first_word);
      EXPECT_EQ(h.symbol_count(), second_word);
      EXPECT_EQ(h.index_table_size(), third_word);
      // End of file right here means exactly 56 bytes were used, with none lost and none left
      // over.
      EXPECT_EQ(std::getc(f), EOF);
      std::fclose(f);
    }
    std::vector<char> buffer = buffer_of(data);
    char* cursor = buffer.data();
    velk_ol::TransducerHeader from_memory(&cursor);
    EXPECT_EQ(from_memory.input_symbol_count(), first_word);
    EXPECT_EQ(cursor, buffer.data() + 56);
  }
}

TEST(FormatHeader, MemoryCursorSkipsWrapperAndHeader) {
  // 4 bytes for "abc" and its NUL plus 8 for "defghij" and its NUL. The payload holds no "type",
  // which the stream reader accepts.
  std::string payload("abc\0defghij\0", 12);
  std::string data =
      velk3_wrapper(payload).str() + transducer_header(1, 2, 3, 4).str();
  std::vector<char> buffer = buffer_of(data);
  char* cursor = buffer.data();
  velk_ol::TransducerHeader h(&cursor);
  // 8 bytes of fixed wrapper, 12 of payload and 56 of header, so the cursor stands at 76, where
  // the symbol table would begin.
  EXPECT_EQ(cursor - buffer.data(), 8 + 12 + 56);
  EXPECT_EQ(h.index_table_size(), 3u);
  char* bounded = buffer.data();
  velk_ol::TransducerHeader hb(&bounded, buffer.data() + data.size());
  EXPECT_EQ(bounded - buffer.data(), 8 + 12 + 56);
  FILE* f = stream_of(data);
  velk_ol::TransducerHeader hs(f);
  EXPECT_EQ(std::ftell(f), 8 + 12 + 56);
  EXPECT_EQ(hs.target_table_size(), 4u);
  std::fclose(f);
}

TEST(FormatHeader, TypeTestOverTheWholePayload) {
  struct Case {
    const char* name;
    std::string payload;
    // Applies to the stream reader alone; the memory reader has to get through every row.
    bool accepted;
  };
  // The rows fit this rule: find the first "type" anywhere in the payload and accept if the first
  // VELK_OL or the first VELK_OLW begins 5 bytes after it, or if there is no "type". In
  // "a\0VELK_OL\0type\0VELK_OLW\0" type is at 10 and the first VELK_OLW at 15, so it passes. With
  // VELK_OL at the end instead, the first VELK_OL is at 2 and no VELK_OLW exists, so it fails.
  const Case cases[] = {
      {"VELK_OL", std::string("type\0VELK_OL\0", 13), true},
      {"VELK_OLW", std::string("type\0VELK_OLW\0", 14), true},
      {"other type", std::string("type\0OTHER\0", 11), false},
      {"no type at all", std::string("name\0x\0", 7), true},
      {"value only begins with VELK_OL", std::string("type\0VELK_OLX\0", 14),
       true},
      {"byte after type not examined", std::string("typeXVELK_OL\0", 13), true},
      {"earlier VELK_OL, then VELK_OLW",
       std::string("a\0VELK_OL\0type\0VELK_OLW\0", 24), true},
      {"earlier VELK_OL, then VELK_OL",
       std::string("a\0VELK_OL\0type\0VELK_OL\0", 23), false},
      {"first type inside another name decides",
       std::string("subtype\0VELK_OL\0type\0OTHER\0", 27), true},
      {"type that names nothing", std::string("type\0", 5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data =
        velk3_wrapper(c.payload).str() + transducer_header(1, 2, 3, 4).str();
    FILE* f = stream_of(data);
    Thrown t = catch_format([f] { velk_ol::TransducerHeader h(f); });
    std::fclose(f);
    EXPECT_EQ(t, c.accepted
                     ? nothing_thrown()
                     : format_error("TransducerTypeException", kWrongType));
    // The memory readers never look at the type.
    std::vector<char> buffer = buffer_of(data);
    char* cursor = buffer.data();
    velk_ol::TransducerHeader h(&cursor);
    // Reading the right table size even for a refused type shows that the wrapper was skipped by
    // its length.
    EXPECT_EQ(h.index_table_size(), 3u);
  }
}

// ---------------------------------------------------------------------------
// Alphabet.

std::string symbol_table(const std::vector<std::string>& symbols) {
  // Each symbol is written with its NUL, one after the other; the number of symbols is not stored
  // and has to be passed to the reader separately.
  Bytes b;
  for (const std::string& s : symbols) {
    b.cstr(s);
  }
  return b.str();
}

// An alphabet read from each of the three readers, for comparison.
struct ThreeAlphabets {
  // Members are initialized in the order declared here, whatever the initializer list says. The
  // buffer and stream must come before the alphabets read from them, and each cursor before the
  // alphabet that advances it.
  std::vector<char> buffer;
  FILE* f;
  velk_ol::TransducerAlphabet from_stream;
  // Starts at the buffer and is moved by the constructor of from_memory. Afterwards it marks where
  // that reader stopped, which the tests compare with the text in `after`.
  char* cursor;
  velk_ol::TransducerAlphabet from_memory;
  char* bounded_cursor;
  velk_ol::TransducerAlphabet bounded;

  // The count is separate from symbols.size() so that a test can ask for a different number than
  // is stored, as CountZeroStillConsumesTheFirstString does. `after` is placed behind the symbol
  // table for checking where the readers stop.
  ThreeAlphabets(const std::vector<std::string>& symbols, size_t count,
                 const std::string& after = "")
      : buffer(buffer_of(symbol_table(symbols) + after)),
        f(stream_of(symbol_table(symbols) + after)),
        from_stream(f, (unsigned short)count),
        cursor(buffer.data()),
        from_memory(&cursor, (unsigned short)count),
        bounded_cursor(buffer.data()),
        bounded(&bounded_cursor,
                buffer.data() + symbol_table(symbols).size() + after.size(),
                (unsigned short)count) {}
  // The stream stays open for the life of the object, because tests read the next byte from f
  // after the alphabets are built.
  ~ThreeAlphabets() { std::fclose(f); }
  std::vector<velk_ol::TransducerAlphabet*> all() {
    // Gives pointers to the members, which are valid while this object lives and stays in place.
    return {&from_stream, &from_memory, &bounded};
  }
};

TEST(FormatAlphabet, WorkedExample) {
  std::vector<std::string> symbols = {"",
                                      "a",
                                      "@P.CASE.NOM@",
                                      "@R.CASE@",
                                      "@U.NUM.SG@",
                                      "@D.CASE.NOM@",
                                      "@_IDENTITY_SYMBOL_@",
                                      "ab"};
  ThreeAlphabets three(symbols, symbols.size(), "next");
  for (velk_ol::TransducerAlphabet* a : three.all()) {
    const velk_ol::KeyTable& keys = *a->get_key_table();
    ASSERT_EQ(keys.size(), 8u);
    EXPECT_EQ(keys[0], "");
    EXPECT_EQ(keys[1], "a");
    // Symbols 2 to 5 are flag diacritics. They keep their numbers, but their text in the key table
    // is empty; their meaning is in the operation map.
    for (int k = 2; k <= 5; ++k) {
      EXPECT_EQ(keys[k], "");
    }
    EXPECT_EQ(keys[7], "ab");
    struct Op {
      velk_ol::SymbolId symbol;
      velk_ol::FlagDiacriticOperator op;
      velk_ol::SymbolId feature;
      short value;
    };
    // Numbers are given by first appearance. CASE is feature 0 and NUM feature 1; NOM is value 1
    // and SG value 2. Value 0 means that the flag names no value, as in "@R.CASE@".
    const Op ops[] = {{2, velk_ol::PositiveSet, 0, 1},
                      {3, velk_ol::Require, 0, 0},
                      {4, velk_ol::Unify, 1, 2},
                      {5, velk_ol::Disallow, 0, 1}};
    EXPECT_EQ(a->get_operation_map()->size(), 4u);
    for (const Op& op : ops) {
      SCOPED_TRACE(op.symbol);
      // An assertion rather than an expectation, because at() below would throw for a symbol
      // missing from the map.
      ASSERT_TRUE(a->is_flag(op.symbol));
      const velk_ol::FlagDiacriticOperation& got =
          a->get_operation_map()->at(op.symbol);
      EXPECT_TRUE(got.isFlag());
      EXPECT_EQ(got.Operation(), op.op);
      EXPECT_EQ(got.Feature(), op.feature);
      EXPECT_EQ(got.Value(), op.value);
    }
    EXPECT_FALSE(a->is_flag(1));
    // One slot per distinct feature: four flags, but just CASE and NUM.
    EXPECT_EQ(a->get_state_size(), 2);
    EXPECT_EQ(a->get_identity(), 6);
    EXPECT_EQ(a->get_unknown(), NO_SYMBOL);
    // Counts all the symbols that were read, flags and reserved ones included.
    EXPECT_EQ(a->get_orig_symbol_count(), 8);
    EXPECT_EQ(*a->get_string_to_symbol(),
              (velk_ol::StringSymbolMap{{"a", 1}, {"ab", 7}}));
  }
  // The reserved symbols keep their text only when read from a stream.
  EXPECT_EQ((*three.from_stream.get_key_table())[6], "@_IDENTITY_SYMBOL_@");
  // Both memory readers leave an empty string here, although all three recognize the symbol as the
  // identity.
  EXPECT_EQ((*three.from_memory.get_key_table())[6], "");
  EXPECT_EQ((*three.bounded.get_key_table())[6], "");
  EXPECT_EQ(std::getc(three.f), 'n');
  EXPECT_EQ(std::string(three.cursor, 4), "next");
  EXPECT_EQ(std::string(three.bounded_cursor, 4), "next");
}

TEST(FormatAlphabet, ClassificationOfSingleStrings) {
  struct Case {
    std::string text;
    bool flag;
    velk_ol::FlagDiacriticOperator op;
    short value;    // value number, when a flag
    // When false, the text is missing from string_to_symbol and the key table entry is empty, for
    // flags and reserved strings alike.
    bool ordinary;  // in string_to_symbol with its own text as key
  };
  // A string that begins and ends with "@" is never ordinary. It is a flag if it has at least 5
  // bytes and a "." as third byte, otherwise reserved. "@abc" and "abc@" lack one of the two and
  // stay plain text. An unknown operator letter such as Q reads as PositiveSet. In rows with flag
  // false, op and value are not checked.
  const Case cases[] = {
      {"@P.x@", true, velk_ol::PositiveSet, 0, false},
      {"@N.F.V@", true, velk_ol::NegativeSet, 1, false},
      {"@R.F@", true, velk_ol::Require, 0, false},
      {"@D.F.V@", true, velk_ol::Disallow, 1, false},
      {"@C.F@", true, velk_ol::Clear, 0, false},
      {"@U.F.V@", true, velk_ol::Unify, 1, false},
      {"@Q.F.V@", true, velk_ol::PositiveSet, 1, false},
      {"@P.@", false, velk_ol::PositiveSet, 0, false},    // length 4: reserved
      {"@PX.F@", false, velk_ol::PositiveSet, 0, false},  // third byte not "."
      {"@", false, velk_ol::PositiveSet, 0, false},
      {"@@", false, velk_ol::PositiveSet, 0, false},
      {"@abc", false, velk_ol::PositiveSet, 0, true},
      {"abc@", false, velk_ol::PositiveSet, 0, true},
      {"x@y", false, velk_ol::PositiveSet, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ThreeAlphabets three({"", c.text}, 2);
    for (velk_ol::TransducerAlphabet* a : three.all()) {
      EXPECT_EQ(a->is_flag(1), c.flag);
      EXPECT_EQ(a->get_state_size(), c.flag ? 1 : 0);
      EXPECT_EQ(a->has_string(c.text), c.ordinary);
      // Short for two facts: ordinary text is kept as it is, and everything else leaves an empty
      // entry under its number, so later symbols do not shift.
      EXPECT_EQ((*a->get_key_table())[1], c.ordinary ? c.text : "");
      if (c.flag) {
        const velk_ol::FlagDiacriticOperation& op =
            a->get_operation_map()->at(1);
        EXPECT_EQ(op.Operation(), c.op);
        EXPECT_EQ(op.Feature(), 0);
        EXPECT_EQ(op.Value(), c.value);
      }
    }
  }
}

TEST(FormatAlphabet, FeatureAndValueNumbering) {
  // Features and values are numbered by first appearance; value names share
  // one numbering across features. A feature name ends at the first "." or
  // "@" after it, a value name at the next "@" (a "." inside it belongs to
  // the value).
  struct Row {
    const char* symbol;
    velk_ol::SymbolId feature;
    short value;
  };
  const Row rows[] = {
      {"@P.F.a.b@", 0, 1},  // value "a.b"
      {"@P.G.a@", 1, 2},    // value "a"
      {"@R.H.a.b@", 2, 1},  // "a.b" again, under another feature
      {"@U.G.c@", 1, 3},   {"@C.F@", 0, 0},
      {"@P.F.x@y@", 0, 4},  // value "x": it ends at the first "@"
      {"@D.G.x@", 1, 4},   {"@P.K@x.y@", 3, 0},  // feature "K", no value
      {"@R.K@", 3, 0},     {"@P..@", 4, 0},  // empty feature name, empty value
      {"@N..x@", 4, 4},
  };
  // Symbol 0 is always read as empty, so a blank goes in front of the rows and row i becomes
  // symbol i + 1.
  std::vector<std::string> symbols = {""};
  for (const Row& row : rows) {
    symbols.push_back(row.symbol);
  }
  ThreeAlphabets three(symbols, symbols.size());
  for (velk_ol::TransducerAlphabet* a : three.all()) {
    const velk_ol::OperationMap& ops = *a->get_operation_map();
    ASSERT_EQ(ops.size(), sizeof rows / sizeof rows[0]);
    for (size_t i = 0; i < ops.size(); ++i) {
      SCOPED_TRACE(rows[i].symbol);
      const velk_ol::FlagDiacriticOperation& op =
          ops.at(velk_ol::SymbolId(i + 1));
      EXPECT_EQ(op.Feature(), rows[i].feature);
      EXPECT_EQ(op.Value(), rows[i].value);
    }
    // Five features, the empty name included, since an empty feature name is numbered like any
    // other.
    EXPECT_EQ(a->get_state_size(), 5);
  }
}

TEST(FormatAlphabet, OrdinaryAndReservedEdgeCases) {
  ThreeAlphabets three({"ignored", "a", "@_UNKNOWN_SYMBOL_@", "", "a",
                        "@_UNKNOWN_SYMBOL_@", "@_OTHER_@"},
                       7);
  for (velk_ol::TransducerAlphabet* a : three.all()) {
    const velk_ol::KeyTable& keys = *a->get_key_table();
    EXPECT_EQ(keys[0], "");  // symbol 0 is always empty
    EXPECT_TRUE(a->has_string(""));
    // An empty string after symbol 0 is an ordinary symbol and gets a mapping. Symbol 0 gets none,
    // whatever text is stored for it.
    EXPECT_EQ(a->get_string_to_symbol()->at(""), 3);
    EXPECT_EQ(a->get_string_to_symbol()->at("a"), 4);  // the later one
    EXPECT_FALSE(a->has_string("ignored"));
    EXPECT_FALSE(a->has_string("@_UNKNOWN_SYMBOL_@"));
    EXPECT_EQ(a->get_unknown(), 5);  // the later one
    EXPECT_EQ(a->get_identity(), NO_SYMBOL);
    // "@_OTHER_@" has the reserved shape but is neither the unknown nor the identity symbol, so no
    // reader keeps its text, not even the stream reader.
    EXPECT_EQ(keys[6], "");
    EXPECT_EQ(a->get_state_size(), 0);
    EXPECT_TRUE(a->get_operation_map()->empty());
  }
  EXPECT_EQ((*three.from_stream.get_key_table())[5], "@_UNKNOWN_SYMBOL_@");
  EXPECT_EQ((*three.from_memory.get_key_table())[5], "");
  EXPECT_EQ((*three.bounded.get_key_table())[5], "");
}

TEST(FormatAlphabet, CountZeroStillConsumesTheFirstString) {
  ThreeAlphabets three({"first"}, 0, "tail");
  for (velk_ol::TransducerAlphabet* a : three.all()) {
    // Even with a count of 0 there is an entry for symbol 0. Its string is read and dropped, so
    // what comes next starts after "first" and its NUL.
    EXPECT_EQ(*a->get_key_table(), velk_ol::KeyTable{""});
  }
  EXPECT_EQ(std::getc(three.f), 't');
  EXPECT_EQ(std::string(three.cursor, 4), "tail");
  EXPECT_EQ(std::string(three.bounded_cursor, 4), "tail");
}

TEST(FormatAlphabet, SymbolsUpToTheLengthLimitAreReadWhole) {
  std::string long_symbol(velk_ol::MAX_SYMBOL_BYTES, 'x');
  // A different last byte shows that the end of the symbol was really read. The "b" after it shows
  // that the next symbol starts at the right place.
  long_symbol.back() = 'y';
  ThreeAlphabets three({"", long_symbol, "b"}, 3);
  for (velk_ol::TransducerAlphabet* a : three.all()) {
    EXPECT_EQ((*a->get_key_table())[1], long_symbol);
    EXPECT_EQ((*a->get_key_table())[2], "b");
    EXPECT_EQ(a->get_string_to_symbol()->at(long_symbol), 1);
  }
}

// The memory reader trusts its buffer in everything but this: a longer
// symbol is refused there too, before anything is built from it.
TEST(FormatAlphabet, EveryReaderRefusesASymbolOverTheLimit) {
  // Symbol 0 is included because its text is thrown away: the limit still has to be applied while
  // it is being read.
  for (size_t k : {size_t(0), size_t(1)}) {
    SCOPED_TRACE("symbol " + std::to_string(k));
    std::vector<std::string> symbols = {"", "a"};
    symbols[k] = std::string(velk_ol::MAX_SYMBOL_BYTES + 1, 'x');
    const std::string table = symbol_table(symbols);
    const Thrown expected = format_error(
        "AlphabetParsingException",
        "AlphabetParsingException: Symbol longer than " +
            std::to_string(velk_ol::MAX_SYMBOL_BYTES) + " bytes\n");
    FILE* f = stream_of(table);
    EXPECT_EQ(catch_format([f] { velk_ol::TransducerAlphabet a(f, 2); }),
              expected);
    std::fclose(f);
    std::vector<char> buffer = buffer_of(table);
    char* cursor = buffer.data();
    EXPECT_EQ(
        catch_format([&cursor] { velk_ol::TransducerAlphabet a(&cursor, 2); }),
        expected);
    // The failed read may have moved the cursor, so it is put back before the next reader uses the
    // same buffer.
    cursor = buffer.data();
    const char* end = buffer.data() + table.size();
    EXPECT_EQ(catch_format([&cursor, end] {
                velk_ol::TransducerAlphabet a(&cursor, end, 2);
              }),
              expected);
  }
}

TEST(FormatAlphabet, AddSymbolAppendsWithoutTouchingTheRest) {
  // Ten symbols with a flag at 8 and an "x" at 9, so an added "x" meets an existing one and the
  // flag's entry can be checked afterwards.
  std::vector<std::string> symbols = {"",  "a", "b", "c",     "d",
                                      "e", "f", "g", "@P.F@", "x"};
  ThreeAlphabets three(symbols, 10);
  velk_ol::TransducerAlphabet& a = three.from_memory;
  std::string x = "x";
  a.add_symbol(x);
  // The new symbol takes the next free number, which is the old size of the key table, 10. Looking
  // up the text now gives the new number, while number 9 still reads as "x".
  EXPECT_EQ(a.get_string_to_symbol()->at("x"), 10);  // remapped to the new
  EXPECT_EQ(a.get_key_table()->size(), 11u);
  EXPECT_EQ((*a.get_key_table())[9], "x");  // the old entry stays
  // Stays at the count read from the file, so symbols added later can be told apart as those
  // numbered from here on.
  EXPECT_EQ(a.get_orig_symbol_count(), 10);
  char y[] = "y";
  // The same call with a char array in place of a std::string.
  a.add_symbol(y);
  EXPECT_EQ(a.get_string_to_symbol()->at("y"), 11);
  EXPECT_EQ(a.get_operation_map()->size(), 1u);
}

// ---------------------------------------------------------------------------
// Tables.

TEST(FormatTables, IndexFinalMarkers) {
  Bytes b;
  // An index record is final if its input is NO_SYMBOL and its target is anything but NO_POSITION.
  // The target's bits are then the final weight as a float, so target 0 means final with weight
  // 0.0.
  index_record(b, NO_SYMBOL, NO_POSITION);
  index_record(b, NO_SYMBOL, 0);
  index_record(b, NO_SYMBOL, velk_test::float_word(0.5f));
  // Target 0 would be a final weight after NO_SYMBOL; with a real input symbol it is just a
  // position.
  index_record(b, 3, 0);
  index_record(b, 7, TRANSITION_TARGET_TABLE_START + 9);
  std::vector<char> buffer = buffer_of(b.str());
  char* cursor = buffer.data();
  velk_ol::IndexTable t(&cursor, 5);
  // Five records of 6 bytes, a two-byte symbol and a four-byte target, with no padding between
  // them.
  EXPECT_EQ(cursor - buffer.data(), 30);
  EXPECT_FALSE(t.final(0));
  EXPECT_TRUE(t.final(1));
  EXPECT_EQ(t.final_weight(1), 0.0f);
  EXPECT_TRUE(t.final(2));
  EXPECT_EQ(t.final_weight(2), 0.5f);
  EXPECT_FALSE(t.final(3));
  EXPECT_EQ(t.input_symbol(4), 7);
  EXPECT_EQ(t.target(4), TRANSITION_TARGET_TABLE_START + 9);
}

TEST(FormatTables, TransitionFinalMarkers) {
  Bytes b;
  // A transition record is final only if both symbols are NO_SYMBOL and the target is 1. Each of
  // the next three records breaks one of these conditions.
  transition_record(b, NO_SYMBOL, NO_SYMBOL, 1, 2.5f);
  transition_record(b, NO_SYMBOL, NO_SYMBOL, 2, 2.5f);
  transition_record(b, NO_SYMBOL, 4, 1, 0.0f);
  transition_record(b, 4, NO_SYMBOL, 1, 0.0f);
  transition_record(b, 5, 6, 123, -1.5f);
  std::vector<char> buffer = buffer_of(b.str());
  char* cursor = buffer.data();
  velk_ol::TransitionTable t(&cursor, 5);
  // Five records of 12 bytes: two symbols, a target and a weight.
  EXPECT_EQ(cursor - buffer.data(), 60);
  EXPECT_TRUE(t.final(0));
  EXPECT_EQ(t.weight(0), 2.5f);
  EXPECT_FALSE(t.final(1));
  EXPECT_FALSE(t.final(2));
  EXPECT_FALSE(t.final(3));
  EXPECT_EQ(t.input_symbol(4), 5);
  EXPECT_EQ(t.output_symbol(4), 6);
  EXPECT_EQ(t.target(4), 123u);
  EXPECT_EQ(t.weight(4), -1.5f);
}

TEST(FormatTables, OutOfRangeRecordsReadAsNothing) {
  Bytes index_bytes;
  for (int i = 0; i < 3; ++i) {
    index_record(index_bytes, 0, 0);  // in range: final tests would differ
  }
  Bytes transition_bytes;
  for (int i = 0; i < 3; ++i) {
    transition_record(transition_bytes, NO_SYMBOL, NO_SYMBOL, 1, 1.0f);
  }
  std::vector<char> ib = buffer_of(index_bytes.str());
  std::vector<char> tb = buffer_of(transition_bytes.str());
  char* ic = ib.data();
  char* tc = tb.data();
  velk_ol::IndexTable index(&ic, 3);
  velk_ol::TransitionTable transitions(&tc, 3);
  EXPECT_EQ(ic - ib.data(), 18);
  EXPECT_EQ(tc - tb.data(), 36);
  // A control: the last record inside the table is final, so a false answer for index 3 comes from
  // the range check and not from the bytes.
  ASSERT_TRUE(transitions.final(2));
  char* empty_cursor = ib.data();
  // Both empty tables share this cursor, which must not move, because a table of size 0 takes no
  // bytes.
  velk_ol::IndexTable empty_index(&empty_cursor, 0);
  velk_ol::TransitionTable empty_transitions(&empty_cursor, 0);
  EXPECT_EQ(empty_cursor, ib.data());

  struct Probe {
    const velk_ol::IndexTable* index;
    const velk_ol::TransitionTable* transitions;
    unsigned int i;
  };
  // Three kinds of index: the first one past the end, the largest possible, and 0 in an empty
  // table. For 0xFFFFFFFF, i + 1 wraps to 0 in 32 bits, so a range check written as i + 1 <= size
  // would wrongly let it through.
  const Probe probes[] = {{&index, &transitions, 3},
                          {&index, &transitions, 0xFFFFFFFFu},
                          {&empty_index, &empty_transitions, 0}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.i);
    EXPECT_EQ(p.index->input_symbol(p.i), NO_SYMBOL);
    EXPECT_EQ(p.index->target(p.i), NO_POSITION);
    // An outside index gives a huge but finite weight, so sums and comparisons with it still work,
    // unlike with a NaN.
    EXPECT_EQ(p.index->final_weight(p.i), OUT_OF_RANGE_WEIGHT);
    EXPECT_FALSE(p.index->final(p.i));
    EXPECT_EQ(p.transitions->input_symbol(p.i), NO_SYMBOL);
    EXPECT_EQ(p.transitions->output_symbol(p.i), NO_SYMBOL);
    EXPECT_EQ(p.transitions->target(p.i), NO_POSITION);
    EXPECT_EQ(p.transitions->weight(p.i), OUT_OF_RANGE_WEIGHT);
    EXPECT_FALSE(p.transitions->final(p.i));
  }
  EXPECT_EQ(OUT_OF_RANGE_WEIGHT, 4294967296.0f);
}

TEST(FormatTables, RecordClassesReadTheirFieldsAndFinalMarkers) {
  struct IndexCase {
    velk_ol::SymbolId input;
    velk_ol::TableIndex target;
    bool final;
    float final_weight;
  };
  // final_weight reads the target's bits without asking whether the record is final. The last row
  // has the input 0, so it is not final, yet its weight reads as 1.5. Callers have to check final
  // first.
  const IndexCase index_cases[] = {
      {NO_SYMBOL, NO_POSITION, false, 0.0f},
      {NO_SYMBOL, 0, true, 0.0f},
      {NO_SYMBOL, velk_test::float_word(0.5f), true, 0.5f},
      {NO_SYMBOL, velk_test::float_word(-2.25f), true, -2.25f},
      {3, 0, false, 0.0f},
      {0, velk_test::float_word(1.5f), false, 1.5f},
  };
  for (const IndexCase& c : index_cases) {
    SCOPED_TRACE(c.target);
    velk_ol::TransitionIndex record(c.input, c.target);
    EXPECT_EQ(record.get_input(), c.input);
    EXPECT_EQ(record.target(), c.target);
    EXPECT_EQ(record.final(), c.final);
    if (c.target != NO_POSITION) {  // NO_POSITION's bits are a NaN
      EXPECT_EQ(record.final_weight(), c.final_weight);
    }
  }
  struct TransitionCase {
    velk_ol::SymbolId input, output;
    velk_ol::TableIndex target;
    float weight;
    bool final;
  };
  // Targets 0 and 2 beside two NO_SYMBOL fields show that exactly 1 is the marker, not any nonzero
  // or small value.
  const TransitionCase transition_cases[] = {
      {NO_SYMBOL, NO_SYMBOL, 1, 2.5f, true},
      {NO_SYMBOL, NO_SYMBOL, 2, 2.5f, false},
      {NO_SYMBOL, NO_SYMBOL, 0, 0.0f, false},
      {NO_SYMBOL, 4, 1, 0.0f, false},
      {4, NO_SYMBOL, 1, 0.0f, false},
      {5, 6, TRANSITION_TARGET_TABLE_START + 3, -1.5f, false},
  };
  for (const TransitionCase& c : transition_cases) {
    SCOPED_TRACE(c.target);
    velk_ol::Transition record(c.input, c.output, c.target, c.weight);
    EXPECT_EQ(record.get_input(), c.input);
    EXPECT_EQ(record.get_output(), c.output);
    EXPECT_EQ(record.target(), c.target);
    EXPECT_EQ(record.get_weight(), c.weight);
    EXPECT_EQ(record.final(), c.final);
  }
}

TEST(FormatTables, StreamAndBoundedReadersStopAfterTheTable) {
  Bytes b;
  index_record(b, 1, 2);
  index_record(b, 3, 4);
  b.raw("z");
  FILE* f = stream_of(b.str());
  velk_ol::IndexTable from_stream(f, 2);
  EXPECT_EQ(std::getc(f), 'z');
  std::fclose(f);
  EXPECT_EQ(from_stream.target(1), 4u);
  std::vector<char> buffer = buffer_of(b.str());
  char* cursor = buffer.data();
  // The end is set right behind the two 6-byte records and leaves out the "z". A table that fills
  // its bounds exactly must be accepted.
  velk_ol::IndexTable bounded(&cursor, buffer.data() + 12, 2);
  EXPECT_EQ(cursor, buffer.data() + 12);
  EXPECT_EQ(bounded.input_symbol(1), 3);
  // One byte short of the table.
  char* short_cursor = buffer.data();
  // With 11 of the 12 bytes the reader has to throw and not build a shorter table.
  EXPECT_EQ(
      catch_format(
          [&] { velk_ol::IndexTable t(&short_cursor, buffer.data() + 11, 2); }),
      format_error("IndexTableReadingException", "IndexTableReadingException"));
  // A zero-size table read through the bounded reader is empty, not an error.
  char* zero_cursor = buffer.data();
  // Cursor and end are equal here, so the range is empty. That is enough for a table of size 0,
  // which then answers as out of range for index 0.
  velk_ol::TransitionTable zero(&zero_cursor, buffer.data(), 0);
  EXPECT_EQ(zero.input_symbol(0), NO_SYMBOL);
}

// ---------------------------------------------------------------------------
// Tokenizer.

// Tokenizes `text` one find_key call at a time: (symbol, bytes consumed).
std::vector<std::pair<velk_ol::SymbolId, long>> tokens(
    velk_ol::Encoder& encoder, std::string text) {
  // The text is taken by value because find_key moves a pointer to non-const char through it. The
  // loop ends at the first NUL and relies on find_key consuming at least one byte per call, even
  // when nothing matches.
  std::vector<std::pair<velk_ol::SymbolId, long>> out;
  char* cursor = &text[0];
  while (*cursor != '\0') {
    char* before = cursor;
    velk_ol::SymbolId s = encoder.find_key(&cursor);
    out.emplace_back(s, cursor - before);
  }
  return out;
}

typedef std::vector<std::pair<velk_ol::SymbolId, long>> Tokens;

TEST(Tokenizer, LongestMatchWithOneByteAsciiPriority) {
  struct Case {
    const char* name;
    velk_ol::KeyTable keys;
    std::string text;
    Tokens expected;
  };
  // A one-byte ASCII symbol wins at once, so in the worked example "a" is taken and "ab" is never
  // reached. The b then matches nothing and costs one byte. Other symbols are matched as far as
  // possible: "\xC3\xA4x" gives symbol 4 over 3 bytes. When a longer match breaks off, as with
  // "\xC3\xA4xy", the longest complete symbol passed on the way counts, and reading goes on right
  // after it.
  const Case cases[] = {
      {"worked example",
       {"", "a", "ab", "\xC3\xA4", "\xC3\xA4x"},
       "ab\xC3\xA4xy",
       Tokens{{1, 1}, {NO_SYMBOL, 1}, {4, 3}, {NO_SYMBOL, 1}}},
      {"multi-byte longest match",
       {"", "\xC3\xA4", "\xC3\xA4x"},
       "\xC3\xA4x",
       Tokens{{2, 3}}},
      {"falls back to the shorter match",
       {"", "\xC3\xA4", "\xC3\xA4xz"},
       "\xC3\xA4xy",
       Tokens{{1, 2}, {NO_SYMBOL, 1}, {NO_SYMBOL, 1}}},
      {"no match consumes one byte",
       {"", "abc"},
       "abd",
       Tokens{{NO_SYMBOL, 1}, {NO_SYMBOL, 1}, {NO_SYMBOL, 1}}},
      {"byte 0xFF",
       {"", "a"},
       "\xFF"
       "a",
       Tokens{{NO_SYMBOL, 1}, {1, 1}}},
      {"one-byte Latin-1 symbol goes through the trie",
       {"", "\xE4", "\xE4z"},
       "\xE4z\xE4",
       Tokens{{2, 2}, {1, 1}}},
      {"same string twice: the higher number",
       {"", "q", "q", "\xC3\xA4", "\xC3\xA4"},
       "q\xC3\xA4",
       Tokens{{2, 1}, {4, 2}}},
      {"empty entries are never produced",
       {"", "", "b", ""},
       "b",
       Tokens{{2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The encoder takes a pointer to a non-const table, so each round works on a copy of the
    // constant case.
    velk_ol::KeyTable keys = c.keys;
    velk_ol::Encoder encoder(&keys, (unsigned short)keys.size());
    EXPECT_EQ(tokens(encoder, c.text), c.expected);
  }
}

TEST(Tokenizer, OnlyInputSymbolsAndLaterAdditions) {
  velk_ol::KeyTable keys = {"", "a", "b"};
  // The count covers symbols 0 and 1. Symbol 2 is in the key table but not among the input
  // symbols, so the tokenizer does not know it.
  velk_ol::Encoder encoder(&keys, 2);  // "b" is output-only
  EXPECT_EQ(tokens(encoder, "ab"), (Tokens{{1, 1}, {NO_SYMBOL, 1}}));
  // Added symbols carry the number given here, which need not be an index into the key table.
  // Adding an existing text again replaces its number, so "a" changes from 1 to 7.
  encoder.read_input_symbol(std::string("b"), 5);
  encoder.read_input_symbol("", 6);   // ignored
  encoder.read_input_symbol("a", 7);  // overwrites
  EXPECT_EQ(tokens(encoder, "ab"), (Tokens{{7, 1}, {5, 1}}));

  // At the terminator itself: nothing, one byte consumed.
  char text[] = "";
  char* cursor = text;
  // find_key does not stop at the terminator by itself; it steps over it. Callers must test for
  // the NUL first, as tokens() does.
  EXPECT_EQ(encoder.find_key(&cursor), NO_SYMBOL);
  EXPECT_EQ(cursor, text + 1);

  // A count larger than the key table is refused with a standard exception, not with one of the
  // format families.
  EXPECT_THROW({ velk_ol::Encoder too_many(&keys, 4); }, std::out_of_range);
}

// The trie holds a byte string per input symbol however long: a symbol as
// long as symbols may be is matched whole, a text that stops one byte short
// of it is not, and neither building nor freeing the trie recurses.
TEST(Tokenizer, SymbolsAsLongAsTheLimitAreMatchedWhole) {
  std::string long_symbol(velk_ol::MAX_SYMBOL_BYTES, 'x');
  long_symbol.front() = '\xC3';  // not a one-byte symbol: through the trie
  long_symbol.back() = 'y';
  // The first byte of the long symbol is a symbol of its own, which gives the failed long match
  // something to fall back to.
  velk_ol::KeyTable keys = {"", long_symbol, "\xC3"};
  velk_ol::Encoder encoder(&keys, 3);
  EXPECT_EQ(tokens(encoder, long_symbol + "z"),
            (Tokens{{1, long(long_symbol.size())}, {NO_SYMBOL, 1}}));
  // Every byte of this text follows the long symbol's path, but the path ends before the symbol is
  // complete. The tokenizer has to remember the one-byte match from the start and return that,
  // consuming 1 byte.
  Tokens short_of_it =
      tokens(encoder, long_symbol.substr(0, long_symbol.size() - 1));
  ASSERT_FALSE(short_of_it.empty());
  EXPECT_EQ(short_of_it.front(), (std::pair<velk_ol::SymbolId, long>{2, 1}))
      << "the longest stored prefix, the one-byte symbol";
}

TEST(Tokenizer, Utf8SequenceLengths) {
  // The cases sit at the edges of each range. Continuation bytes from 0x80 to 0xBF cannot start a
  // sequence and give 0. Values from 0xF8 up are not valid lead bytes in UTF-8, but give 4 like
  // those from 0xF0.
  const std::pair<unsigned char, int> cases[] = {
      {0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 0}, {0xA4, 0}, {0xBF, 0},
      {0xC0, 2}, {0xC3, 2}, {0xDF, 2}, {0xE0, 3}, {0xE2, 3}, {0xEF, 3},
      {0xF0, 4}, {0xF7, 4}, {0xF8, 4}, {0xFF, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(velk_ol::nByte_utf8(c.first), c.second) << int(c.first);
  }
}

}  // namespace
