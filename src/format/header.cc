// header.cc: the transducer header and the optional VELK3 wrapper before it,
// read once over any byte source.

#include <string>

#include "byte-sources.h"
#include "format-errors.h"
#include "velk_ol/velk-ol.h"

namespace velk_ol {

using format::BoundedMemorySource;
using format::StreamSource;
using format::TrustedMemorySource;

namespace {

// Offset of the first occurrence of `needle` in the `length` bytes at
// `haystack` (NUL bytes included), or -1.
long find_bytes(const char* haystack, size_t length, const char* needle) {
  const size_t needle_length = std::strlen(needle);
  if (needle_length > length) {
    return -1;
  }
  for (size_t i = 0; i + needle_length <= length; ++i) {
    if (std::memcmp(haystack + i, needle, needle_length) == 0) {
      return long(i);
    }
  }
  return -1;
}

// The VELK3 type test over the whole payload: the first "type" decides, and
// its value must be where the first "VELK_OL" or the first "VELK_OLW" is.
bool payload_type_ok(const char* payload, size_t length) {
  const long t = find_bytes(payload, length, VELK3_TYPE_PROPERTY);
  if (t < 0) {
    return true;
  }
  const long value = t + long(sizeof VELK3_TYPE_PROPERTY);
  return find_bytes(payload, length, VELK3_TYPE_UNWEIGHTED) == value ||
         find_bytes(payload, length, VELK3_TYPE_WEIGHTED) == value;
}

// Bytes between the magic and the payload: the 16-bit length, a 0 byte.
const size_t kVelk3LengthAndZero = VELK3_PAYLOAD_OFFSET - VELK3_MAGIC_SIZE;

}  // namespace

template <class Source>
void TransducerHeader::read_velk3(Source& source) {
  if (!source.take_magic()) {
    return;
  }
  char length_and_zero[kVelk3LengthAndZero];
  if (!source.read(length_and_zero, sizeof length_and_zero)) {
    format::throw_header(format::kBrokenVelk3Text, __LINE__);
  }
  const size_t length = velk_deref<unsigned short>(
      length_and_zero + (VELK3_LENGTH_OFFSET - VELK3_MAGIC_SIZE));
  if (!Source::kStreamRules) {
    // The memory readers examine nothing inside the wrapper; the bounded
    // one checks only that the payload is there.
    if (!source.skip(length)) {
      format::throw_header(format::kVelk3EndedText, __LINE__);
    }
    return;
  }
  if (length_and_zero[VELK3_ZERO_OFFSET - VELK3_MAGIC_SIZE] != 0) {
    format::throw_header(format::kBrokenVelk3Text, __LINE__);
  }
  // At most 64 KiB, whatever the stream holds.
  std::string payload(length, '\0');
  // A zero-byte read counts as failed: an empty payload is broken too.
  if (length == 0 || !source.read(&payload[0], length)) {
    format::throw_header(format::kVelk3EndedText, __LINE__);
  }
  if (payload[length - 1] != '\0') {
    format::throw_header(format::kBrokenVelk3Text, __LINE__);
  }
  if (!payload_type_ok(payload.data(), length)) {
    format::throw_type(__LINE__);
  }
}

template <class Source>
void TransducerHeader::read_one_property(bool& property, Source& source) {
  char word[HEADER_PROPERTY_SIZE];
  if (!source.read(word, sizeof word)) {
    format::throw_header(format::kHeaderEndedText, __LINE__);
  }
  property = velk_deref<unsigned int>(word) != 0;
}

template <class Source>
void TransducerHeader::read_header(Source& source) {
  read_velk3(source);
  char counts[HEADER_PROPERTIES_OFFSET];
  if (!source.read(counts, sizeof counts)) {
    format::throw_header(format::kHeaderEndedText, __LINE__);
  }
  number_of_input_symbols =
      velk_deref<unsigned short>(counts + HEADER_INPUT_SYMBOL_COUNT_OFFSET);
  number_of_symbols =
      velk_deref<unsigned short>(counts + HEADER_SYMBOL_COUNT_OFFSET);
  size_of_transition_index_table =
      velk_deref<unsigned int>(counts + HEADER_INDEX_TABLE_SIZE_OFFSET);
  size_of_transition_target_table =
      velk_deref<unsigned int>(counts + HEADER_TARGET_TABLE_SIZE_OFFSET);
  spare_count_1 =
      velk_deref<unsigned int>(counts + HEADER_SPARE_COUNT_1_OFFSET);
  spare_count_2 =
      velk_deref<unsigned int>(counts + HEADER_SPARE_COUNT_2_OFFSET);
  bool* const properties[] = {&weighted, &flag1, &flag2, &flag3, &flag4,
                              &flag5,    &flag6, &flag7, &flag8};
  static_assert(
      sizeof properties / sizeof properties[0] == HEADER_PROPERTY_COUNT,
      "one field per header property");
  for (bool* property : properties) {
    read_one_property(*property, source);
  }
}

TransducerHeader::TransducerHeader(FILE* f) {
  StreamSource source(f);
  read_header(source);
}

TransducerHeader::TransducerHeader(char** cursor) {
  TrustedMemorySource source(cursor);
  read_header(source);
}

TransducerHeader::TransducerHeader(char** cursor, const char* end) {
  BoundedMemorySource source(cursor, end);
  read_header(source);
}

void TransducerHeader::skip_velk3_header(FILE* f) {
  StreamSource source(f);
  read_velk3(source);
}

void TransducerHeader::skip_velk3_header(char** cursor) {
  TrustedMemorySource source(cursor);
  read_velk3(source);
}

void TransducerHeader::skip_velk3_header(char** cursor, const char* end) {
  BoundedMemorySource source(cursor, end);
  read_velk3(source);
}

void TransducerHeader::read_property(bool& property, FILE* f) {
  StreamSource source(f);
  read_one_property(property, source);
}

void TransducerHeader::read_property(bool& property, char** cursor) {
  TrustedMemorySource source(cursor);
  read_one_property(property, source);
}

void TransducerHeader::read_property(bool& property, char** cursor,
                                     const char* end) {
  BoundedMemorySource source(cursor, end);
  read_one_property(property, source);
}

SymbolId TransducerHeader::symbol_count() { return number_of_symbols; }
SymbolId TransducerHeader::input_symbol_count() {
  return number_of_input_symbols;
}
TableIndex TransducerHeader::index_table_size() {
  return size_of_transition_index_table;
}
TableIndex TransducerHeader::target_table_size() {
  return size_of_transition_target_table;
}

bool TransducerHeader::probe_flag(HeaderFlag flag) {
  switch (flag) {
    case Weighted:
      return weighted;
    case Flag1:
      return flag1;
    case Flag2:
      return flag2;
    case Flag3:
      return flag3;
    case Flag4:
      return flag4;
    case Flag5:
      return flag5;
    case Flag6:
      return flag6;
    case Flag7:
      return flag7;
    case Flag8:
      return flag8;
  }
  return false;
}

}  // namespace velk_ol
