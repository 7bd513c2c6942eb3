// velk-ol.h: readers of the optimized-lookup transducer format, the input
// tokenizer, and the exception types of the library.
//
// Every piece of the format has up to three readers, all one reader over a
// different source of bytes:
//   - a stream reader (FILE*), which checks every read and throws the format
//     exceptions below;
//   - a memory reader (char** cursor), which trusts its buffer and checks
//     nothing but the symbol length limit;
//   - a bounded memory reader (char** cursor, const char* end), which reads
//     like the memory reader but checks every read against `end` and throws
//     the same exception class and message as the stream reader would for
//     the same truncation. Use it for any buffer you cannot vouch for.
// The readers copy what they read, except that the bounded table readers
// can be asked to leave their records in the buffer (TablesInPlace).
// The byte layout is in velk-ol-format.h, the limits in loading-limits.h.
#ifndef VELK_OL_VELK_OL_H
#define VELK_OL_VELK_OL_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "velk_ol/loading-limits.h"
#include "velk_ol/velk-ol-format.h"

#if defined(_WIN32)
#define VELK_OL_API __declspec(dllexport)
#define VELK_OL_LOCAL
#else
#define VELK_OL_API __attribute__((visibility("default")))
#define VELK_OL_LOCAL __attribute__((visibility("hidden")))
#endif

namespace velk_ol {

// The "no weight limit" value: the greatest finite float.
const float INFINITE_WEIGHT = 3.40282347e+38f;
// Weight read beyond the end of a table (2^32, nearest float to NO_POSITION).
const float OUT_OF_RANGE_WEIGHT = 4294967296.0f;

// malloc's n + 1 bytes, copies exactly n bytes of s and appends NUL.
VELK_OL_API char* velk_strndup(const char* s, size_t n);

// Reads a T from an address of any alignment.
template <class T>
inline T velk_deref(const char* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

// ---------------------------------------------------------------------------
// Format exceptions: thrown by the stream and bounded readers, and by the
// memory reader only for a symbol longer than MAX_SYMBOL_BYTES. Neither
// family derives from std::exception; there are no virtual members.

class VELK_OL_API TrellException {
 public:
  std::string message;
  std::string file;
  unsigned long line;
  VELK_OL_LOCAL TrellException(const std::string& message,
                               const std::string& file, unsigned long line);
};

#define VELK_OL_DECLARE_TRELL_EXCEPTION(name)                               \
  class VELK_OL_API name : public TrellException {                          \
   public:                                                                  \
    VELK_OL_LOCAL name(const std::string& message, const std::string& file, \
                       unsigned long line);                                 \
  };

VELK_OL_DECLARE_TRELL_EXCEPTION(HeaderParsingException)
VELK_OL_DECLARE_TRELL_EXCEPTION(TransducerTypeException)
VELK_OL_DECLARE_TRELL_EXCEPTION(AlphabetParsingException)
VELK_OL_DECLARE_TRELL_EXCEPTION(IndexTableReadingException)
VELK_OL_DECLARE_TRELL_EXCEPTION(TransitionTableReadingException)
#undef VELK_OL_DECLARE_TRELL_EXCEPTION

// Archive and metadata exceptions.
class VELK_OL_API ZVelkException {
 public:
  std::string message;
  VELK_OL_API ZVelkException();
  VELK_OL_API explicit ZVelkException(const std::string& message);
  VELK_OL_API const char* what();
};

#define VELK_OL_DECLARE_ZVELK_EXCEPTION(name)              \
  class VELK_OL_API name : public ZVelkException {         \
   public:                                                 \
    VELK_OL_API explicit name(const std::string& message); \
  };

VELK_OL_DECLARE_ZVELK_EXCEPTION(ZVelkZipReadingError)
VELK_OL_DECLARE_ZVELK_EXCEPTION(ZVelkMetaDataParsingError)
VELK_OL_DECLARE_ZVELK_EXCEPTION(ZVelkXmlParsingError)
VELK_OL_DECLARE_ZVELK_EXCEPTION(ZVelkTemporaryWritingError)
#undef VELK_OL_DECLARE_ZVELK_EXCEPTION

// ---------------------------------------------------------------------------
// Transducer header (optional VELK3 wrapper, then 56 fixed bytes).

// Fixed underlying type, so that probe_flag can be asked about any number
// (it answers false above Flag8).
enum HeaderFlag : int {
  Weighted,
  Flag1,
  Flag2,
  Flag3,
  Flag4,
  Flag5,
  Flag6,
  Flag7,
  Flag8
};

class VELK_OL_API TransducerHeader {
 private:
  SymbolId number_of_symbols;
  SymbolId number_of_input_symbols;
  TableIndex size_of_transition_index_table;
  TableIndex size_of_transition_target_table;
  unsigned int spare_count_1;
  unsigned int spare_count_2;
  bool weighted;
  bool flag1;
  bool flag2;
  bool flag3;
  bool flag4;
  bool flag5;
  bool flag6;
  bool flag7;
  bool flag8;

  // The one reader behind every constructor and skip/read member, over a
  // source of bytes (stream, trusted memory, bounded memory).
  template <class Source>
  VELK_OL_LOCAL void read_header(Source& source);
  template <class Source>
  VELK_OL_LOCAL void read_velk3(Source& source);
  template <class Source>
  VELK_OL_LOCAL void read_one_property(bool& property, Source& source);

 public:
  explicit TransducerHeader(FILE* f);
  explicit TransducerHeader(char** cursor);
  // Like the memory reader, examines nothing inside a VELK3 wrapper (its
  // zero byte, last payload byte and type) and so accepts an empty payload;
  // only the wrapper's and the header's extent are checked.
  TransducerHeader(char** cursor, const char* end);

  void skip_velk3_header(FILE* f);
  void skip_velk3_header(char** cursor);
  void skip_velk3_header(char** cursor, const char* end);

  void read_property(bool& property, FILE* f);
  void read_property(bool& property, char** cursor);
  void read_property(bool& property, char** cursor, const char* end);

  SymbolId symbol_count();
  SymbolId input_symbol_count();
  TableIndex index_table_size();
  TableIndex target_table_size();
  bool probe_flag(HeaderFlag flag);
};

// ---------------------------------------------------------------------------
// Symbol alphabet and flag diacritics.

// 32 bits wide, with every value representable: a file can name any.
enum FlagDiacriticOperator : int {
  PositiveSet,
  NegativeSet,
  Require,
  Disallow,
  Clear,
  Unify
};

class VELK_OL_API FlagDiacriticOperation {
 private:
  FlagDiacriticOperator operation;
  SymbolId feature;
  short value;

 public:
  FlagDiacriticOperation(FlagDiacriticOperator op, SymbolId feat, short val)
      : operation(op), feature(feat), value(val) {}
  FlagDiacriticOperation()
      : operation(PositiveSet), feature(NO_SYMBOL), value(0) {}
  bool isFlag() const { return feature != NO_SYMBOL; }
  FlagDiacriticOperator Operation() const { return operation; }
  SymbolId Feature() const { return feature; }
  short Value() const { return value; }
};

typedef std::vector<std::string> KeyTable;
typedef std::map<SymbolId, FlagDiacriticOperation> OperationMap;
typedef std::map<std::string, SymbolId> StringSymbolMap;

class VELK_OL_API TransducerAlphabet {
 private:
  KeyTable key_table;
  OperationMap operations;
  SymbolId unknown_symbol;
  SymbolId identity_symbol;
  SymbolId state_size;
  SymbolId orig_symbol_count;
  StringSymbolMap string_to_symbol;

  // Classifies string k of the symbol table; `from_stream` selects the key
  // table entry of the two reserved symbols.
  VELK_OL_LOCAL void process_symbol(const char* text, size_t length, SymbolId k,
                                    bool from_stream,
                                    std::map<std::string, SymbolId>& features,
                                    std::map<std::string, short>& values);
  // The one reader behind the three read overloads.
  template <class Source>
  VELK_OL_LOCAL void read_symbols(Source& source, unsigned short symbol_count);

 public:
  TransducerAlphabet(FILE* f, unsigned short symbol_count);
  TransducerAlphabet(char** cursor, unsigned short symbol_count);
  TransducerAlphabet(char** cursor, const char* end,
                     unsigned short symbol_count);

  void read(FILE* f, unsigned short symbol_count);
  void read(char** cursor, unsigned short symbol_count);
  void read(char** cursor, const char* end, unsigned short symbol_count);

  void add_symbol(std::string& symbol);
  void add_symbol(char* symbol);

  KeyTable* get_key_table();
  OperationMap* get_operation_map();
  StringSymbolMap* get_string_to_symbol();
  SymbolId get_state_size();
  SymbolId get_unknown() const;
  SymbolId get_identity() const;
  SymbolId get_orig_symbol_count() const;
  bool has_string(const std::string& s) const;
  bool is_flag(unsigned short symbol);
};

// Advances the cursor past the next NUL byte.
VELK_OL_API void skip_c_string(char** cursor);

// The `symbol_count` strings of a symbol table exactly as stored (the key
// table leaves flag diacritics and reserved symbols empty), for tools that
// print or convert a transducer; the first is always "". Reads like the
// bounded alphabet reader and throws what it throws; the cursor is left
// after the table.
VELK_OL_API std::vector<std::string> read_symbol_strings(
    char** cursor, const char* end, unsigned short symbol_count);

// ---------------------------------------------------------------------------
// Index and transition tables.

class VELK_OL_API TransitionIndex {
 protected:
  SymbolId input;
  TableIndex target_;

 public:
  TransitionIndex(SymbolId in, TableIndex t) : input(in), target_(t) {}
  SymbolId get_input() const { return input; }
  TableIndex target() const { return target_; }
  bool final() const { return input == NO_SYMBOL && target_ != NO_POSITION; }
  float final_weight() const {
    float w;
    std::memcpy(&w, &target_, sizeof w);
    return w;
  }
};

class VELK_OL_API Transition {
 protected:
  SymbolId input;
  SymbolId output;
  TableIndex target_;
  float weight;

 public:
  Transition(SymbolId in, SymbolId out, TableIndex t, float w)
      : input(in), output(out), target_(t), weight(w) {}
  SymbolId get_input() const { return input; }
  SymbolId get_output() const { return output; }
  TableIndex target() const { return target_; }
  float get_weight() const { return weight; }
  bool final() const {
    return input == NO_SYMBOL && output == NO_SYMBOL && target_ == 1;
  }
};

// Whether a bounded table reader copies its records (the buffer may go once
// the table is built) or leaves them in the buffer and refers to them there
// (the buffer must outlive the table and must not change).
enum TableStorage : bool { TablesCopied, TablesInPlace };

// The records of one table: owned (copied or read from a stream) or
// borrowed from the buffer they were read from.
class VELK_OL_API TableRecords {
 private:
  const char* records;
  char* owned;  // malloc'ed, or null when the records are borrowed
  TableIndex count;

 public:
  TableRecords() : records(nullptr), owned(nullptr), count(0) {}
  ~TableRecords();
  TableRecords(const TableRecords&) = delete;
  TableRecords& operator=(const TableRecords&) = delete;

  // Takes ownership of `block` (malloc'ed; null for no records).
  void own(char* block, TableIndex record_count);
  // Refers to `block`, which the caller keeps alive and unchanged.
  void borrow(const char* block, TableIndex record_count);
  void clear() { own(nullptr, 0); }

  const char* bytes() const { return records; }
  TableIndex size() const { return count; }
};

class VELK_OL_API IndexTable {
 private:
  TableRecords indices;

 public:
  IndexTable(FILE* f, unsigned int size);
  IndexTable(char** cursor, unsigned int size);
  IndexTable(char** cursor, const char* end, unsigned int size,
             TableStorage storage = TablesCopied);
  IndexTable(const IndexTable&) = delete;
  IndexTable& operator=(const IndexTable&) = delete;

  void read(FILE* f, unsigned int size);
  void read(char** cursor, unsigned int size);
  void read(char** cursor, const char* end, unsigned int size,
            TableStorage storage = TablesCopied);

  // Record accessors, inline because the searches call them in their inner
  // loops. A record number past the end reads as "no record".
  SymbolId input_symbol(unsigned int i) const {
    if (i >= indices.size()) return NO_SYMBOL;
    return velk_deref<unsigned short>(record(i) + INDEX_INPUT_OFFSET);
  }
  TableIndex target(unsigned int i) const {
    if (i >= indices.size()) return NO_POSITION;
    return velk_deref<unsigned int>(record(i) + INDEX_TARGET_OFFSET);
  }
  bool final(unsigned int i) const {
    return input_symbol(i) == NO_SYMBOL && target(i) != NO_POSITION;
  }
  float final_weight(unsigned int i) const {
    if (i >= indices.size()) return OUT_OF_RANGE_WEIGHT;
    return velk_deref<float>(record(i) + INDEX_TARGET_OFFSET);
  }
  // The raw records and their number, for readers that walk the table
  // themselves.
  const char* raw_bytes() const { return indices.bytes(); }
  TableIndex record_count() const { return indices.size(); }

 private:
  const char* record(unsigned int i) const {
    return indices.bytes() + size_t(i) * INDEX_RECORD_SIZE;
  }
};

class VELK_OL_API TransitionTable {
 private:
  TableRecords transitions;

 public:
  TransitionTable(FILE* f, unsigned int size);
  TransitionTable(char** cursor, unsigned int size);
  TransitionTable(char** cursor, const char* end, unsigned int size,
                  TableStorage storage = TablesCopied);
  TransitionTable(const TransitionTable&) = delete;
  TransitionTable& operator=(const TransitionTable&) = delete;

  void read(FILE* f, unsigned int size);
  void read(char** cursor, unsigned int size);
  void read(char** cursor, const char* end, unsigned int size,
            TableStorage storage = TablesCopied);

  // Record accessors, inline because the searches call them in their inner
  // loops. A record number past the end reads as "no record".
  SymbolId input_symbol(unsigned int i) const {
    if (i >= transitions.size()) return NO_SYMBOL;
    return velk_deref<unsigned short>(record(i) + TRANSITION_INPUT_OFFSET);
  }
  SymbolId output_symbol(unsigned int i) const {
    if (i >= transitions.size()) return NO_SYMBOL;
    return velk_deref<unsigned short>(record(i) + TRANSITION_OUTPUT_OFFSET);
  }
  TableIndex target(unsigned int i) const {
    if (i >= transitions.size()) return NO_POSITION;
    return velk_deref<unsigned int>(record(i) + TRANSITION_TARGET_OFFSET);
  }
  float weight(unsigned int i) const {
    if (i >= transitions.size()) return OUT_OF_RANGE_WEIGHT;
    return velk_deref<float>(record(i) + TRANSITION_WEIGHT_OFFSET);
  }
  bool final(unsigned int i) const {
    return input_symbol(i) == NO_SYMBOL && output_symbol(i) == NO_SYMBOL &&
           target(i) == FINAL_TRANSITION_TARGET;
  }
  const char* raw_bytes() const { return transitions.bytes(); }
  TableIndex record_count() const { return transitions.size(); }

 private:
  const char* record(unsigned int i) const {
    return transitions.bytes() + size_t(i) * TRANSITION_RECORD_SIZE;
  }
};

// ---------------------------------------------------------------------------
// Tokenizer: longest match of input symbol strings over UTF-8 text.

// The trie of the input symbol strings, for longest-match tokenizing. Its
// edges (node, byte) -> (child node, symbol that ends there) live in one
// open-addressed table, so the trie costs a few tens of bytes per byte of
// symbol text, whatever the symbols' bytes, and it is built, searched and
// freed without recursion. Node 0 is the root.
class VELK_OL_API LetterTrie {
 private:
  struct Edge {
    uint64_t key;     // (node << 8 | byte) + 1; 0 marks a free slot
    uint32_t child;   // the node the edge leads to; 0 (the root) for none
    SymbolId symbol;  // the symbol whose string ends with this edge
  };
  std::vector<Edge> edges;  // a power of two slots, at most 3/4 in use
  size_t used;
  uint32_t nodes;
  unsigned hash_shift;  // 64 - log2(edges.size())

  VELK_OL_LOCAL const Edge* find_edge(uint32_t node, unsigned char byte) const;
  VELK_OL_LOCAL Edge& add_edge(uint32_t node, unsigned char byte);
  VELK_OL_LOCAL void grow();

 public:
  VELK_OL_LOCAL LetterTrie();
  LetterTrie(const LetterTrie&) = delete;
  LetterTrie& operator=(const LetterTrie&) = delete;

  // Stores a non-empty NUL-terminated string; a string already present gets
  // the new number.
  void add_string(const char* p, unsigned short symbol);
  // The longest stored string that begins at the cursor; the cursor moves
  // past it. NO_SYMBOL, and one byte consumed, when none does.
  SymbolId find_key(char** cursor);
};

class VELK_OL_API Encoder {
 private:
  LetterTrie trie;
  std::vector<SymbolId> ascii_symbols;

 public:
  // Tokenizes symbols 0 .. input_symbol_count - 1 of the key table. Throws
  // std::out_of_range, before building anything, when the key table is
  // shorter, and AlphabetParsingException when those symbols take more than
  // MAX_INPUT_SYMBOL_BYTES.
  Encoder(KeyTable* key_table, unsigned short input_symbol_count);
  void read_input_symbols(KeyTable* key_table, unsigned short count);
  void read_input_symbol(const char* symbol, int number);
  void read_input_symbol(const std::string& symbol, int number);
  SymbolId find_key(char** cursor);
};

// Length of the UTF-8 sequence that begins with `lead` (0 for a
// continuation byte).
VELK_OL_API int nByte_utf8(unsigned char lead);

}  // namespace velk_ol

#endif  // VELK_OL_VELK_OL_H
