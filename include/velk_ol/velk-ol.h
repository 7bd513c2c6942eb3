// velk-ol.h: readers of the optimized-lookup transducer format, the input
// tokenizer, and the exception types of the library.
//
// Every piece of the format has up to three readers:
//   - a stream reader (FILE*), which checks every read and throws the format
//     exceptions below;
//   - a memory reader (char** cursor), which trusts its buffer, checks nothing
//     and throws nothing;
//   - a bounded memory reader (char** cursor, const char* end), which reads
//     like the memory reader but checks every read against `end` and throws
//     the same exception class and message as the stream reader would for
//     the same truncation. Use it for any buffer you cannot vouch for.
// All readers copy what they read; all numbers are little-endian, unaligned.
#ifndef VELK_OL_VELK_OL_H
#define VELK_OL_VELK_OL_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#if defined(_WIN32)
#define VELK_OL_API __declspec(dllexport)
#define VELK_OL_LOCAL
#else
#define VELK_OL_API __attribute__((visibility("default")))
#define VELK_OL_LOCAL __attribute__((visibility("hidden")))
#endif

namespace velk_ol {

typedef unsigned short SymbolId;
typedef unsigned int TableIndex;

const SymbolId NO_SYMBOL = 65535;
const TableIndex NO_POSITION = 4294967295u;
// State positions from this value up address the transition table.
const TableIndex TRANSITION_TARGET_TABLE_START = 2147483648u;
// The "no weight limit" value: the greatest finite float.
const float INFINITE_WEIGHT = 3.40282347e+38f;
// Weight read beyond the end of a table (2^32, nearest float to NO_POSITION).
const float OUT_OF_RANGE_WEIGHT = 4294967296.0f;

const size_t INDEX_RECORD_SIZE = 6;
const size_t TRANSITION_RECORD_SIZE = 12;
const size_t TRANSDUCER_HEADER_SIZE = 56;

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
// Format exceptions: thrown only by the stream and bounded readers.
// Neither family derives from std::exception; there are no virtual members.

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

class VELK_OL_API IndexTable {
 private:
  char* indices;
  TableIndex size;

 public:
  IndexTable(FILE* f, unsigned int size);
  IndexTable(char** cursor, unsigned int size);
  IndexTable(char** cursor, const char* end, unsigned int size);
  ~IndexTable();
  IndexTable(const IndexTable&) = delete;
  IndexTable& operator=(const IndexTable&) = delete;

  void read(FILE* f, unsigned int size);
  void read(char** cursor, unsigned int size);
  void read(char** cursor, const char* end, unsigned int size);

  // Record accessors, inline because the searches call them in their inner
  // loops. A record number past the end reads as "no record".
  SymbolId input_symbol(unsigned int i) const {
    if (i >= size) return NO_SYMBOL;
    return velk_deref<unsigned short>(indices + size_t(i) * INDEX_RECORD_SIZE);
  }
  TableIndex target(unsigned int i) const {
    if (i >= size) return NO_POSITION;
    return velk_deref<unsigned int>(indices + size_t(i) * INDEX_RECORD_SIZE +
                                    2);
  }
  bool final(unsigned int i) const {
    return input_symbol(i) == NO_SYMBOL && target(i) != NO_POSITION;
  }
  float final_weight(unsigned int i) const {
    if (i >= size) return OUT_OF_RANGE_WEIGHT;
    return velk_deref<float>(indices + size_t(i) * INDEX_RECORD_SIZE + 2);
  }
  // The raw records and their number, for readers that walk the table
  // themselves.
  const char* raw_bytes() const { return indices; }
  TableIndex record_count() const { return size; }
};

class VELK_OL_API TransitionTable {
 private:
  char* transitions;
  TableIndex size;

 public:
  TransitionTable(FILE* f, unsigned int size);
  TransitionTable(char** cursor, unsigned int size);
  TransitionTable(char** cursor, const char* end, unsigned int size);
  ~TransitionTable();
  TransitionTable(const TransitionTable&) = delete;
  TransitionTable& operator=(const TransitionTable&) = delete;

  void read(FILE* f, unsigned int size);
  void read(char** cursor, unsigned int size);
  void read(char** cursor, const char* end, unsigned int size);

  // Record accessors, inline because the searches call them in their inner
  // loops. A record number past the end reads as "no record".
  SymbolId input_symbol(unsigned int i) const {
    if (i >= size) return NO_SYMBOL;
    return velk_deref<unsigned short>(transitions +
                                      size_t(i) * TRANSITION_RECORD_SIZE);
  }
  SymbolId output_symbol(unsigned int i) const {
    if (i >= size) return NO_SYMBOL;
    return velk_deref<unsigned short>(transitions +
                                      size_t(i) * TRANSITION_RECORD_SIZE + 2);
  }
  TableIndex target(unsigned int i) const {
    if (i >= size) return NO_POSITION;
    return velk_deref<unsigned int>(transitions +
                                    size_t(i) * TRANSITION_RECORD_SIZE + 4);
  }
  float weight(unsigned int i) const {
    if (i >= size) return OUT_OF_RANGE_WEIGHT;
    return velk_deref<float>(transitions + size_t(i) * TRANSITION_RECORD_SIZE +
                             8);
  }
  bool final(unsigned int i) const {
    return input_symbol(i) == NO_SYMBOL && output_symbol(i) == NO_SYMBOL &&
           target(i) == 1;
  }
  const char* raw_bytes() const { return transitions; }
  TableIndex record_count() const { return size; }
};

// ---------------------------------------------------------------------------
// Tokenizer: longest match of input symbol strings over UTF-8 text.

class VELK_OL_API LetterTrie {
 private:
  std::vector<LetterTrie*> children;
  std::vector<SymbolId> symbols;

 public:
  VELK_OL_LOCAL LetterTrie();
  ~LetterTrie();
  LetterTrie(const LetterTrie&) = delete;
  LetterTrie& operator=(const LetterTrie&) = delete;

  void add_string(const char* p, unsigned short symbol);
  SymbolId find_key(char** cursor);
};

class VELK_OL_API Encoder {
 private:
  LetterTrie trie;
  std::vector<SymbolId> ascii_symbols;

 public:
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
