// alphabet.cc: the symbol table and its flag diacritics, read once over any
// byte source.

#include <map>
#include <string>

#include "byte-sources.h"
#include "format-errors.h"
#include "velk_ol/velk-ol.h"

namespace velk_ol {

using format::BoundedMemorySource;
using format::StreamSource;
using format::StringRead;
using format::TrustedMemorySource;

namespace {

// Either reserved name reaches the last part of process_symbol, which stores its number instead of
// treating it as text to look up. Both start with "@_", so the "." test for flags never catches
// them.
const char kUnknownSymbol[] = "@_UNKNOWN_SYMBOL_@";
const char kIdentitySymbol[] = "@_IDENTITY_SYMBOL_@";

// The next string of a symbol table; throws when the table ends inside it or
// it is longer than MAX_SYMBOL_BYTES.
template <class Source>
void next_symbol(Source& source, const char** text, size_t* length) {
  // Both failure cases call [[noreturn]] functions, so neither falls through. On return, the text
  // belongs to the source and holds only until the next read, so callers copy what they keep.
  switch (source.read_string(text, length)) {
    case StringRead::kRead:
      return;
    case StringRead::kEnded:
      format::throw_alphabet(__LINE__);
    case StringRead::kTooLong:
      format::throw_alphabet_limit(
          format::over_limit_text("Symbol", MAX_SYMBOL_BYTES), __LINE__);
  }
}

}  // namespace

// The fields are set before read runs. The two reserved symbols stay NO_SYMBOL unless the table
// names them.
TransducerAlphabet::TransducerAlphabet(FILE* f, unsigned short symbol_count)
    : unknown_symbol(NO_SYMBOL),
      identity_symbol(NO_SYMBOL),
      state_size(0),
      orig_symbol_count(symbol_count) {
  read(f, symbol_count);
}

// Moves the caller's cursor past the table. There is no end to check against, so the buffer must
// hold every string with its NUL.
TransducerAlphabet::TransducerAlphabet(char** cursor,
                                       unsigned short symbol_count)
    : unknown_symbol(NO_SYMBOL),
      identity_symbol(NO_SYMBOL),
      state_size(0),
      orig_symbol_count(symbol_count) {
  read(cursor, symbol_count);
}

// Throws when a string has no NUL before `end`; the cursor then stays at the start of that string.
TransducerAlphabet::TransducerAlphabet(char** cursor, const char* end,
                                       unsigned short symbol_count)
    : unknown_symbol(NO_SYMBOL),
      identity_symbol(NO_SYMBOL),
      state_size(0),
      orig_symbol_count(symbol_count) {
  read(cursor, end, symbol_count);
}

// Pushes exactly one key_table entry on every path, so that key_table[k] belongs to symbol k. The
// two maps carry the numbering from one call to the next.
void TransducerAlphabet::process_symbol(
    const char* text, size_t length, SymbolId k, bool from_stream,
    std::map<std::string, SymbolId>& features,
    std::map<std::string, short>& values) {
  // The length test comes first, because an empty string has no first or last byte to look at. If
  // the same text occurs twice, string_to_symbol keeps the later number.
  if (length == 0 || text[0] != '@' || text[length - 1] != '@') {
    key_table.push_back(std::string(text, length));
    string_to_symbol[key_table.back()] = k;
    return;
  }
  // The shortest flag is five bytes, such as "@P.A@"; "@P.@" goes on to the reserved names.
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
    // "@U.CASE.UPPER@" stops at the second dot and gives CASE, then UPPER. "@C.CASE@" stops at the
    // closing "@" and leaves the value empty, which is number 0.
    while (*p != '.' && *p != '@') {
      ++p;
    }
    std::string feature(feature_begin, p);
    std::string value;
    if (*p == '.') {
      const char* value_begin = p + 1;
      const char* q = value_begin;
      // Only "@" ends a value, so "@P.A.B.C@" has the value "B.C".
      while (*q != '@') {
        ++q;
      }
      value.assign(value_begin, q);
    }
    auto feature_it = features.find(feature);
    if (feature_it == features.end()) {
      // Features count from 0 in order of first appearance, and later flags with the same feature
      // reuse its number.
      SymbolId number = SymbolId(features.size());
      feature_it = features.emplace(feature, number).first;
    }
    // Values are numbered across all features: "@P.A.X@" and "@P.B.X@" share one value number.
    auto value_it = values.find(value);
    if (value_it == values.end()) {
      // The empty value holds 0, so the next number is the map's size.
      short number = short(values.size());
      value_it = values.emplace(value, number).first;
    }
    operations[k] =
        FlagDiacriticOperation(op, feature_it->second, value_it->second);
    // A flag has no text of its own, but the empty entry keeps later symbols at their index.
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
  // Other "@...@" strings get an empty key from any source. Nothing that reaches this point enters
  // string_to_symbol.
  key_table.push_back(recognised && from_stream ? reserved : std::string());
}

template <class Source>
void TransducerAlphabet::read_symbols(Source& source,
                                      unsigned short symbol_count) {
  std::map<std::string, SymbolId> features;
  std::map<std::string, short> values;
  // Takes 0 for the empty value, so the first real value gets 1.
  values[std::string()] = 0;
  key_table.push_back(std::string());
  // Symbol 0 is consumed and ignored, even when the count is 0.
  for (unsigned k = 0; k == 0 || k < symbol_count; ++k) {
    const char* text = nullptr;
    size_t length = 0;
    next_symbol(source, &text, &length);
    if (k > 0) {
      process_symbol(text, length, SymbolId(k), Source::kStreamRules, features,
                     values);
    }
  }
  // Counts distinct features, not flags: "@P.A.X@" and "@R.A.X@" alone give 1.
  state_size = SymbolId(features.size());
}

void TransducerAlphabet::read(FILE* f, unsigned short symbol_count) {
  StreamSource source(f);
  read_symbols(source, symbol_count);
}

void TransducerAlphabet::read(char** cursor, unsigned short symbol_count) {
  TrustedMemorySource source(cursor);
  read_symbols(source, symbol_count);
}

void TransducerAlphabet::read(char** cursor, const char* end,
                              unsigned short symbol_count) {
  BoundedMemorySource source(cursor, end);
  read_symbols(source, symbol_count);
}

// The new number is the current table size, so the entry must be pushed after it is taken. Neither
// orig_symbol_count nor the flag operations change.
void TransducerAlphabet::add_symbol(std::string& symbol) {
  string_to_symbol[symbol] = SymbolId(key_table.size());
  key_table.push_back(symbol);
}

void TransducerAlphabet::add_symbol(char* symbol) {
  std::string s(symbol);
  add_symbol(s);
}

// Points at the member itself, so it sees later add_symbol calls and must not outlive the
// alphabet.
KeyTable* TransducerAlphabet::get_key_table() { return &key_table; }
OperationMap* TransducerAlphabet::get_operation_map() { return &operations; }
StringSymbolMap* TransducerAlphabet::get_string_to_symbol() {
  return &string_to_symbol;
}
SymbolId TransducerAlphabet::get_state_size() { return state_size; }
SymbolId TransducerAlphabet::get_unknown() const { return unknown_symbol; }
SymbolId TransducerAlphabet::get_identity() const { return identity_symbol; }
// The count as passed in, with symbol 0 included and added symbols left out.
SymbolId TransducerAlphabet::get_orig_symbol_count() const {
  return orig_symbol_count;
}
// False for flags and reserved symbols read from the table, since only ordinary text is entered.
bool TransducerAlphabet::has_string(const std::string& s) const {
  return string_to_symbol.count(s) != 0;
}
bool TransducerAlphabet::is_flag(unsigned short symbol) {
  return operations.count(symbol) != 0;
}

// Returns the raw strings, flags and reserved names included, with element k for symbol k. Element
// 0 is always present and empty, and the cursor ends after the table.
std::vector<std::string> read_symbol_strings(char** cursor, const char* end,
                                             unsigned short symbol_count) {
  BoundedMemorySource source(cursor, end);
  std::vector<std::string> strings;
  for (unsigned k = 0; k == 0 || k < symbol_count; ++k) {
    const char* text = nullptr;
    size_t length = 0;
    next_symbol(source, &text, &length);
    strings.push_back(k == 0 ? std::string() : std::string(text, length));
  }
  return strings;
}

}  // namespace velk_ol
