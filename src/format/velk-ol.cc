// velk-ol.cc: readers of the optimized-lookup format (header, alphabet,
// index and transition tables), the tokenizer, and the exception types.
//
// Each format piece has three readers. The stream reader checks every read
// and throws; the memory reader trusts its buffer; the bounded memory reader
// reads like the memory reader but checks every read against the buffer's
// end and throws what the stream reader throws for the same truncation.
// Numbers are read with velk_deref, i.e. in host order, which is the
// little-endian order of the format on every platform we build for.

#include "velk_ol/velk-ol.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

namespace velk_ol {

namespace {

// The name every format exception carries as its source file.
const char kSourceName[] = "velk-ol";

// Magic bytes that open a VELK3 wrapper: "VELK" and a NUL.
const char kVelk3Magic[] = {'V', 'E', 'L', 'K', '\0'};
const size_t kVelk3MagicLength = 5;
// Bytes between the magic and the payload: 16-bit length, one NUL byte.
const size_t kVelk3LengthBytes = 2;

const char kHeaderEndedText[] = "Header ended unexpectedly\n";
const char kBrokenVelk3Text[] = "Found broken VELK3 header\n";
const char kVelk3EndedText[] = "VELK3 header ended unexpectedly\n";
const char kWrongTypeText[] =
    "Transducer has incorrect type, should be velk-optimized-lookup\n";

const char kUnknownSymbol[] = "@_UNKNOWN_SYMBOL_@";
const char kIdentitySymbol[] = "@_IDENTITY_SYMBOL_@";

// The stream table readers grow their buffer in steps of at most this many
// bytes, so that a forged table size on a short stream costs no more memory
// than the stream actually holds.
const size_t kStreamChunkBytes = size_t(1) << 20;

// Number of byte values: the fan-out of a trie node and the size of the
// one-byte symbol table.
const size_t kByteValues = 256;

// Message of a header exception: the class name, ": ", the fixed text.
std::string header_message(const char* class_name, const char* text) {
  return std::string(class_name) + ": " + text;
}

[[noreturn]] void throw_header(const char* text, unsigned long line) {
  throw HeaderParsingException(header_message("HeaderParsingException", text),
                               kSourceName, line);
}

[[noreturn]] void throw_type(unsigned long line) {
  throw TransducerTypeException(
      header_message("TransducerTypeException", kWrongTypeText), kSourceName,
      line);
}

[[noreturn]] void throw_alphabet(unsigned long line) {
  throw AlphabetParsingException("AlphabetParsingException", kSourceName, line);
}

[[noreturn]] void throw_index_table(unsigned long line) {
  throw IndexTableReadingException("IndexTableReadingException", kSourceName,
                                   line);
}

[[noreturn]] void throw_transition_table(unsigned long line) {
  throw TransitionTableReadingException("TransitionTableReadingException",
                                        kSourceName, line);
}

// Bytes left between the cursor and the end of a bounded buffer.
size_t remaining(char* const* cursor, const char* end) {
  return *cursor < end ? size_t(end - *cursor) : 0;
}

// Offset of the first occurrence of `needle` in the `length` bytes at
// `haystack` (NUL bytes included), or -1.
long find_bytes(const char* haystack, size_t length, const char* needle) {
  size_t needle_length = std::strlen(needle);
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
  long t = find_bytes(payload, length, "type");
  if (t < 0) {
    return true;
  }
  return find_bytes(payload, length, "VELK_OL") == t + 5 ||
         find_bytes(payload, length, "VELK_OLW") == t + 5;
}

// Reads `total` bytes of a table from a stream into a malloc'ed block;
// returns null when the stream ends first. The block grows with the data.
char* read_stream_table(FILE* f, size_t total) {
  size_t capacity = total < kStreamChunkBytes ? total : kStreamChunkBytes;
  char* data = static_cast<char*>(std::malloc(capacity));
  if (data == nullptr) {
    throw std::bad_alloc();
  }
  size_t have = 0;
  while (true) {
    size_t got = std::fread(data + have, 1, capacity - have, f);
    have += got;
    if (have == total) {
      return data;
    }
    if (have < capacity) {
      std::free(data);
      return nullptr;
    }
    size_t next = capacity * 2 < total ? capacity * 2 : total;
    char* grown = static_cast<char*>(std::realloc(data, next));
    if (grown == nullptr) {
      std::free(data);
      throw std::bad_alloc();
    }
    data = grown;
    capacity = next;
  }
}

// A copy of `bytes` bytes at the cursor in a malloc'ed block (null for 0).
char* copy_block(char** cursor, size_t bytes) {
  if (bytes == 0) {
    return nullptr;
  }
  char* data = static_cast<char*>(std::malloc(bytes));
  if (data == nullptr) {
    throw std::bad_alloc();
  }
  std::memcpy(data, *cursor, bytes);
  *cursor += bytes;
  return data;
}

}  // namespace

char* velk_strndup(const char* s, size_t n) {
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy == nullptr) {
    return nullptr;
  }
  std::memcpy(copy, s, n);
  copy[n] = '\0';
  return copy;
}

// ---------------------------------------------------------------------------
// Exceptions.

TrellException::TrellException(const std::string& message_text,
                               const std::string& file_name,
                               unsigned long line_number)
    : message(message_text), file(file_name), line(line_number) {}

#define VELK_OL_DEFINE_TRELL_EXCEPTION(name)                                \
  name::name(const std::string& message_text, const std::string& file_name, \
             unsigned long line_number)                                     \
      : TrellException(message_text, file_name, line_number) {}

VELK_OL_DEFINE_TRELL_EXCEPTION(HeaderParsingException)
VELK_OL_DEFINE_TRELL_EXCEPTION(TransducerTypeException)
VELK_OL_DEFINE_TRELL_EXCEPTION(AlphabetParsingException)
VELK_OL_DEFINE_TRELL_EXCEPTION(IndexTableReadingException)
VELK_OL_DEFINE_TRELL_EXCEPTION(TransitionTableReadingException)
#undef VELK_OL_DEFINE_TRELL_EXCEPTION

ZVelkException::ZVelkException() : message("unknown") {}
ZVelkException::ZVelkException(const std::string& message_text)
    : message(message_text) {}
const char* ZVelkException::what() { return message.c_str(); }

#define VELK_OL_DEFINE_ZVELK_EXCEPTION(name) \
  name::name(const std::string& message_text) : ZVelkException(message_text) {}

VELK_OL_DEFINE_ZVELK_EXCEPTION(ZVelkZipReadingError)
VELK_OL_DEFINE_ZVELK_EXCEPTION(ZVelkMetaDataParsingError)
VELK_OL_DEFINE_ZVELK_EXCEPTION(ZVelkXmlParsingError)
VELK_OL_DEFINE_ZVELK_EXCEPTION(ZVelkTemporaryWritingError)
#undef VELK_OL_DEFINE_ZVELK_EXCEPTION

// ---------------------------------------------------------------------------
// Transducer header.

TransducerHeader::TransducerHeader(FILE* f) {
  skip_velk3_header(f);
  if (std::fread(&number_of_input_symbols, 2, 1, f) != 1 ||
      std::fread(&number_of_symbols, 2, 1, f) != 1 ||
      std::fread(&size_of_transition_index_table, 4, 1, f) != 1 ||
      std::fread(&size_of_transition_target_table, 4, 1, f) != 1 ||
      std::fread(&spare_count_1, 4, 1, f) != 1 ||
      std::fread(&spare_count_2, 4, 1, f) != 1) {
    throw_header(kHeaderEndedText, __LINE__);
  }
  read_property(weighted, f);
  read_property(flag1, f);
  read_property(flag2, f);
  read_property(flag3, f);
  read_property(flag4, f);
  read_property(flag5, f);
  read_property(flag6, f);
  read_property(flag7, f);
  read_property(flag8, f);
}

TransducerHeader::TransducerHeader(char** cursor) {
  skip_velk3_header(cursor);
  number_of_input_symbols = velk_deref<unsigned short>(*cursor);
  number_of_symbols = velk_deref<unsigned short>(*cursor + 2);
  size_of_transition_index_table = velk_deref<unsigned int>(*cursor + 4);
  size_of_transition_target_table = velk_deref<unsigned int>(*cursor + 8);
  spare_count_1 = velk_deref<unsigned int>(*cursor + 12);
  spare_count_2 = velk_deref<unsigned int>(*cursor + 16);
  *cursor += 20;
  read_property(weighted, cursor);
  read_property(flag1, cursor);
  read_property(flag2, cursor);
  read_property(flag3, cursor);
  read_property(flag4, cursor);
  read_property(flag5, cursor);
  read_property(flag6, cursor);
  read_property(flag7, cursor);
  read_property(flag8, cursor);
}

TransducerHeader::TransducerHeader(char** cursor, const char* end) {
  skip_velk3_header(cursor, end);
  // The six counts take 20 bytes; a buffer that ends inside them fails
  // exactly where the stream reader's count reads would.
  if (remaining(cursor, end) < 20) {
    throw_header(kHeaderEndedText, __LINE__);
  }
  number_of_input_symbols = velk_deref<unsigned short>(*cursor);
  number_of_symbols = velk_deref<unsigned short>(*cursor + 2);
  size_of_transition_index_table = velk_deref<unsigned int>(*cursor + 4);
  size_of_transition_target_table = velk_deref<unsigned int>(*cursor + 8);
  spare_count_1 = velk_deref<unsigned int>(*cursor + 12);
  spare_count_2 = velk_deref<unsigned int>(*cursor + 16);
  *cursor += 20;
  read_property(weighted, cursor, end);
  read_property(flag1, cursor, end);
  read_property(flag2, cursor, end);
  read_property(flag3, cursor, end);
  read_property(flag4, cursor, end);
  read_property(flag5, cursor, end);
  read_property(flag6, cursor, end);
  read_property(flag7, cursor, end);
  read_property(flag8, cursor, end);
}

void TransducerHeader::skip_velk3_header(FILE* f) {
  // Remember where we are so that a non-VELK3 start can be given back even
  // on streams that allow only one byte of push-back.
  long start = std::ftell(f);
  size_t matched = 0;
  int c = EOF;
  while (matched < kVelk3MagicLength) {
    c = std::getc(f);
    if (c == EOF || char(c) != kVelk3Magic[matched]) {
      break;
    }
    ++matched;
  }
  if (matched < kVelk3MagicLength) {
    if (matched > 0 && start >= 0 && std::fseek(f, start, SEEK_SET) == 0) {
      return;
    }
    std::ungetc(c, f);  // no effect for EOF
    while (matched > 0) {
      --matched;
      std::ungetc((unsigned char)kVelk3Magic[matched], f);
    }
    return;
  }
  unsigned short length = 0;
  if (std::fread(&length, 2, 1, f) != 1 || std::getc(f) != 0) {
    throw_header(kBrokenVelk3Text, __LINE__);
  }
  std::string payload(length, '\0');
  // A zero-byte read counts as failed: an empty payload is broken too.
  if (length == 0 || std::fread(&payload[0], 1, length, f) != length) {
    throw_header(kVelk3EndedText, __LINE__);
  }
  if (payload[length - 1] != '\0') {
    throw_header(kBrokenVelk3Text, __LINE__);
  }
  if (!payload_type_ok(payload.data(), length)) {
    throw_type(__LINE__);
  }
}

void TransducerHeader::skip_velk3_header(char** cursor) {
  char* p = *cursor;
  for (size_t i = 0; i < kVelk3MagicLength; ++i) {
    if (p[i] != kVelk3Magic[i]) {
      return;
    }
  }
  p += kVelk3MagicLength;
  unsigned short length = velk_deref<unsigned short>(p);
  *cursor = p + kVelk3LengthBytes + 1 + length;
}

void TransducerHeader::skip_velk3_header(char** cursor, const char* end) {
  char* p = *cursor;
  size_t available = remaining(cursor, end);
  for (size_t i = 0; i < kVelk3MagicLength; ++i) {
    // A buffer that ends inside the magic holds no VELK3 header.
    if (i >= available || p[i] != kVelk3Magic[i]) {
      return;
    }
  }
  // Like the memory reader, nothing in the wrapper is examined; only its
  // extent is checked. An empty payload is therefore accepted here.
  if (available < kVelk3MagicLength + kVelk3LengthBytes + 1) {
    throw_header(kBrokenVelk3Text, __LINE__);
  }
  p += kVelk3MagicLength;
  size_t length = velk_deref<unsigned short>(p);
  p += kVelk3LengthBytes + 1;
  if (size_t(end - p) < length) {
    throw_header(kVelk3EndedText, __LINE__);
  }
  *cursor = p + length;
}

void TransducerHeader::read_property(bool& property, FILE* f) {
  unsigned int word = 0;
  if (std::fread(&word, 4, 1, f) != 1) {
    throw_header(kHeaderEndedText, __LINE__);
  }
  property = word != 0;
}

void TransducerHeader::read_property(bool& property, char** cursor) {
  property = velk_deref<unsigned int>(*cursor) != 0;
  *cursor += 4;
}

void TransducerHeader::read_property(bool& property, char** cursor,
                                     const char* end) {
  if (remaining(cursor, end) < 4) {
    throw_header(kHeaderEndedText, __LINE__);
  }
  read_property(property, cursor);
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

// ---------------------------------------------------------------------------
// Alphabet.

TransducerAlphabet::TransducerAlphabet(FILE* f, unsigned short symbol_count)
    : unknown_symbol(NO_SYMBOL),
      identity_symbol(NO_SYMBOL),
      state_size(0),
      orig_symbol_count(symbol_count) {
  read(f, symbol_count);
}

TransducerAlphabet::TransducerAlphabet(char** cursor,
                                       unsigned short symbol_count)
    : unknown_symbol(NO_SYMBOL),
      identity_symbol(NO_SYMBOL),
      state_size(0),
      orig_symbol_count(symbol_count) {
  read(cursor, symbol_count);
}

TransducerAlphabet::TransducerAlphabet(char** cursor, const char* end,
                                       unsigned short symbol_count)
    : unknown_symbol(NO_SYMBOL),
      identity_symbol(NO_SYMBOL),
      state_size(0),
      orig_symbol_count(symbol_count) {
  read(cursor, end, symbol_count);
}

void TransducerAlphabet::process_symbol(
    const char* text, size_t length, SymbolId k, bool from_stream,
    std::map<std::string, SymbolId>& features,
    std::map<std::string, short>& values) {
  if (length == 0 || text[0] != '@' || text[length - 1] != '@') {
    key_table.push_back(std::string(text, length));
    string_to_symbol[key_table.back()] = k;
    return;
  }
  if (length > 4 && text[2] == '.') {
    FlagDiacriticOperator op = PositiveSet;
    switch (text[1]) {
      case 'N':
        op = NegativeSet;
        break;
      case 'R':
        op = Require;
        break;
      case 'D':
        op = Disallow;
        break;
      case 'C':
        op = Clear;
        break;
      case 'U':
        op = Unify;
        break;
      default:  // "P" and every unknown letter
        op = PositiveSet;
        break;
    }
    // The closing "@" guarantees that both scans stop inside the string.
    const char* feature_begin = text + 3;
    const char* p = feature_begin;
    while (*p != '.' && *p != '@') {
      ++p;
    }
    std::string feature(feature_begin, p);
    std::string value;
    if (*p == '.') {
      const char* value_begin = p + 1;
      const char* q = value_begin;
      while (*q != '@') {
        ++q;
      }
      value.assign(value_begin, q);
    }
    auto feature_it = features.find(feature);
    if (feature_it == features.end()) {
      SymbolId number = SymbolId(features.size());
      feature_it = features.emplace(feature, number).first;
    }
    auto value_it = values.find(value);
    if (value_it == values.end()) {
      // The empty value holds 0, so the next number is the map's size.
      short number = short(values.size());
      value_it = values.emplace(value, number).first;
    }
    operations[k] =
        FlagDiacriticOperation(op, feature_it->second, value_it->second);
    key_table.push_back(std::string());
    return;
  }
  std::string reserved(text, length);
  bool recognised = false;
  if (reserved == kUnknownSymbol) {
    unknown_symbol = k;
    recognised = true;
  } else if (reserved == kIdentitySymbol) {
    identity_symbol = k;
    recognised = true;
  }
  key_table.push_back(recognised && from_stream ? reserved : std::string());
}

void TransducerAlphabet::read(FILE* f, unsigned short symbol_count) {
  std::map<std::string, SymbolId> features;
  std::map<std::string, short> values;
  values[std::string()] = 0;
  key_table.push_back(std::string());
  // Symbol 0 is consumed and ignored, even when the count is 0.
  int c;
  while ((c = std::getc(f)) != 0) {
    if (c == EOF) {
      throw_alphabet(__LINE__);
    }
  }
  std::string text;  // reused, so that it stops allocating after a while
  for (unsigned k = 1; k < symbol_count; ++k) {
    text.clear();
    while ((c = std::getc(f)) != 0) {
      if (c == EOF) {
        throw_alphabet(__LINE__);
      }
      text.push_back(char(c));
    }
    process_symbol(text.data(), text.size(), SymbolId(k), true, features,
                   values);
  }
  state_size = SymbolId(features.size());
}

void TransducerAlphabet::read(char** cursor, unsigned short symbol_count) {
  std::map<std::string, SymbolId> features;
  std::map<std::string, short> values;
  values[std::string()] = 0;
  key_table.push_back(std::string());
  skip_c_string(cursor);
  for (unsigned k = 1; k < symbol_count; ++k) {
    size_t length = std::strlen(*cursor);
    process_symbol(*cursor, length, SymbolId(k), false, features, values);
    *cursor += length + 1;
  }
  state_size = SymbolId(features.size());
}

void TransducerAlphabet::read(char** cursor, const char* end,
                              unsigned short symbol_count) {
  std::map<std::string, SymbolId> features;
  std::map<std::string, short> values;
  values[std::string()] = 0;
  key_table.push_back(std::string());
  for (unsigned k = 0; k == 0 || k < symbol_count; ++k) {
    size_t available = remaining(cursor, end);
    const char* nul =
        static_cast<const char*>(std::memchr(*cursor, 0, available));
    if (nul == nullptr) {
      throw_alphabet(__LINE__);
    }
    size_t length = size_t(nul - *cursor);
    if (k > 0) {
      process_symbol(*cursor, length, SymbolId(k), false, features, values);
    }
    *cursor += length + 1;
  }
  state_size = SymbolId(features.size());
}

void TransducerAlphabet::add_symbol(std::string& symbol) {
  string_to_symbol[symbol] = SymbolId(key_table.size());
  key_table.push_back(symbol);
}

void TransducerAlphabet::add_symbol(char* symbol) {
  std::string s(symbol);
  add_symbol(s);
}

KeyTable* TransducerAlphabet::get_key_table() { return &key_table; }
OperationMap* TransducerAlphabet::get_operation_map() { return &operations; }
StringSymbolMap* TransducerAlphabet::get_string_to_symbol() {
  return &string_to_symbol;
}
SymbolId TransducerAlphabet::get_state_size() { return state_size; }
SymbolId TransducerAlphabet::get_unknown() const { return unknown_symbol; }
SymbolId TransducerAlphabet::get_identity() const { return identity_symbol; }
SymbolId TransducerAlphabet::get_orig_symbol_count() const {
  return orig_symbol_count;
}
bool TransducerAlphabet::has_string(const std::string& s) const {
  return string_to_symbol.count(s) != 0;
}
bool TransducerAlphabet::is_flag(unsigned short symbol) {
  return operations.count(symbol) != 0;
}

void skip_c_string(char** cursor) { *cursor += std::strlen(*cursor) + 1; }

// ---------------------------------------------------------------------------
// Index table.

IndexTable::IndexTable(FILE* f, unsigned int table_size)
    : indices(nullptr), size(table_size) {
  read(f, table_size);
}

IndexTable::IndexTable(char** cursor, unsigned int table_size)
    : indices(nullptr), size(table_size) {
  read(cursor, table_size);
}

IndexTable::IndexTable(char** cursor, const char* end, unsigned int table_size)
    : indices(nullptr), size(table_size) {
  read(cursor, end, table_size);
}

IndexTable::~IndexTable() { std::free(indices); }

void IndexTable::read(FILE* f, unsigned int table_size) {
  std::free(indices);
  indices = nullptr;
  size = 0;
  // A read of zero bytes counts as failed.
  if (table_size == 0) {
    throw_index_table(__LINE__);
  }
  char* data = read_stream_table(f, size_t(table_size) * INDEX_RECORD_SIZE);
  if (data == nullptr) {
    throw_index_table(__LINE__);
  }
  indices = data;
  size = table_size;
}

void IndexTable::read(char** cursor, unsigned int table_size) {
  std::free(indices);
  indices = copy_block(cursor, size_t(table_size) * INDEX_RECORD_SIZE);
  size = table_size;
}

void IndexTable::read(char** cursor, const char* end, unsigned int table_size) {
  std::free(indices);
  indices = nullptr;
  size = 0;
  // Compare in records so that no product can overflow.
  if (table_size > remaining(cursor, end) / INDEX_RECORD_SIZE) {
    throw_index_table(__LINE__);
  }
  read(cursor, table_size);
}

// ---------------------------------------------------------------------------
// Transition table.

TransitionTable::TransitionTable(FILE* f, unsigned int table_size)
    : transitions(nullptr), size(table_size) {
  read(f, table_size);
}

TransitionTable::TransitionTable(char** cursor, unsigned int table_size)
    : transitions(nullptr), size(table_size) {
  read(cursor, table_size);
}

TransitionTable::TransitionTable(char** cursor, const char* end,
                                 unsigned int table_size)
    : transitions(nullptr), size(table_size) {
  read(cursor, end, table_size);
}

TransitionTable::~TransitionTable() { std::free(transitions); }

void TransitionTable::read(FILE* f, unsigned int table_size) {
  std::free(transitions);
  transitions = nullptr;
  size = 0;
  if (table_size == 0) {
    throw_transition_table(__LINE__);
  }
  char* data =
      read_stream_table(f, size_t(table_size) * TRANSITION_RECORD_SIZE);
  if (data == nullptr) {
    throw_transition_table(__LINE__);
  }
  transitions = data;
  size = table_size;
}

void TransitionTable::read(char** cursor, unsigned int table_size) {
  std::free(transitions);
  transitions = copy_block(cursor, size_t(table_size) * TRANSITION_RECORD_SIZE);
  size = table_size;
}

void TransitionTable::read(char** cursor, const char* end,
                           unsigned int table_size) {
  std::free(transitions);
  transitions = nullptr;
  size = 0;
  if (table_size > remaining(cursor, end) / TRANSITION_RECORD_SIZE) {
    throw_transition_table(__LINE__);
  }
  read(cursor, table_size);
}

// ---------------------------------------------------------------------------
// Tokenizer.

LetterTrie::LetterTrie()
    : children(kByteValues, nullptr), symbols(kByteValues, NO_SYMBOL) {}

LetterTrie::~LetterTrie() {
  for (LetterTrie* child : children) {
    delete child;
  }
}

void LetterTrie::add_string(const char* p, unsigned short symbol) {
  LetterTrie* node = this;
  while (p[1] != '\0') {
    unsigned char b = (unsigned char)*p;
    if (node->children[b] == nullptr) {
      node->children[b] = new LetterTrie();
    }
    node = node->children[b];
    ++p;
  }
  node->symbols[(unsigned char)*p] = symbol;
}

SymbolId LetterTrie::find_key(char** cursor) {
  // Longest match, walked iteratively. No node has a child for byte 0, so
  // the walk stops at the text's terminator.
  LetterTrie* node = this;
  char* p = *cursor;
  SymbolId found = NO_SYMBOL;
  char* found_end = *cursor + 1;
  while (true) {
    unsigned char b = (unsigned char)*p++;
    if (node->symbols[b] != NO_SYMBOL) {
      found = node->symbols[b];
      found_end = p;
    }
    node = node->children[b];
    if (node == nullptr) {
      break;
    }
  }
  *cursor = found_end;
  return found;
}

Encoder::Encoder(KeyTable* key_table, unsigned short input_symbol_count)
    : ascii_symbols(kByteValues, NO_SYMBOL) {
  read_input_symbols(key_table, input_symbol_count);
}

void Encoder::read_input_symbols(KeyTable* key_table, unsigned short count) {
  for (unsigned k = 0; k < count; ++k) {
    // at(): a count beyond the key table throws std::out_of_range.
    read_input_symbol(key_table->at(k), int(k));
  }
}

void Encoder::read_input_symbol(const char* symbol, int number) {
  if (symbol[0] == '\0') {
    return;
  }
  if (symbol[1] == '\0' && (unsigned char)symbol[0] < 0x80) {
    ascii_symbols[(unsigned char)symbol[0]] = SymbolId(number);
  }
  trie.add_string(symbol, SymbolId(number));
}

void Encoder::read_input_symbol(const std::string& symbol, int number) {
  read_input_symbol(symbol.c_str(), number);
}

SymbolId Encoder::find_key(char** cursor) {
  SymbolId ascii = ascii_symbols[(unsigned char)**cursor];
  if (ascii != NO_SYMBOL) {
    ++*cursor;
    return ascii;
  }
  return trie.find_key(cursor);
}

int nByte_utf8(unsigned char lead) {
  if (lead <= 0x7F) {
    return 1;
  }
  if ((lead & 0xF0) == 0xF0) {
    return 4;
  }
  if ((lead & 0xE0) == 0xE0) {
    return 3;
  }
  if ((lead & 0xC0) == 0xC0) {
    return 2;
  }
  return 0;
}

}  // namespace velk_ol
