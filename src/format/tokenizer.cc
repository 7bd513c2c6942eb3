// tokenizer.cc: longest-match splitting of UTF-8 text into input symbols
// (the letter trie and the encoder), and UTF-8 sequence lengths.

#include <stdexcept>
#include <string>

#include "format-errors.h"
#include "velk_ol/velk-ol.h"

namespace velk_ol {

namespace {

// Number of byte values: the size of the one-byte symbol table.
const size_t kByteValues = 256;
// Edge slots of a trie's first table; the table doubles when 3/4 full.
const unsigned kFirstSlotsLog2 = 6;

// Fibonacci hashing: the top bits of key times 2^64 / golden ratio.
const uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;

// The added 1 keeps a key from being 0, the mark of an empty slot: node 0 with byte 0 gives 1,
// node 2 with byte 0x41 gives 0x242.
uint64_t edge_key(uint32_t node, unsigned char byte) {
  return ((uint64_t(node) << 8) | byte) + 1;
}

}  // namespace

// Node 0 is the root and exists from the start, so a child of 0 can mean "no child". The shift of
// 64 must not be used on a 64-bit key; grow() replaces it before the first insertion.
LetterTrie::LetterTrie() : used(0), nodes(1), hash_shift(64) {}

const LetterTrie::Edge* LetterTrie::find_edge(uint32_t node,
                                              unsigned char byte) const {
  if (edges.empty()) {
    return nullptr;
  }
  const uint64_t key = edge_key(node, byte);
  const size_t mask = edges.size() - 1;
  // Linear probing. It ends because add_edge() keeps at least a quarter of the slots empty.
  for (size_t slot = size_t((key * kHashMultiplier) >> hash_shift);;
       slot = (slot + 1) & mask) {
    const Edge& e = edges[slot];
    if (e.key == key) return &e;
    if (e.key == 0) return nullptr;
  }
}

void LetterTrie::grow() {
  // hash_shift is 64 minus the table's log2, so 65 - hash_shift is one more than that: shift 58
  // (64 slots) gives 7, or 128 slots.
  const unsigned log2 = edges.empty() ? kFirstSlotsLog2 : 65 - hash_shift;
  std::vector<Edge> old;
  old.swap(edges);
  edges.assign(size_t(1) << log2, Edge{0, 0, NO_SYMBOL});
  hash_shift = 64 - log2;
  const size_t mask = edges.size() - 1;
  // The start slot depends on hash_shift, so every edge is placed anew. The keys are distinct, so
  // the first empty slot will do.
  for (const Edge& e : old) {
    if (e.key == 0) continue;
    size_t slot = size_t((e.key * kHashMultiplier) >> hash_shift);
    while (edges[slot].key != 0) slot = (slot + 1) & mask;
    edges[slot] = e;
  }
}

// Returns the existing edge or a new one without child or symbol. The reference holds only until
// the next call, which may grow the table.
LetterTrie::Edge& LetterTrie::add_edge(uint32_t node, unsigned char byte) {
  if (4 * (used + 1) > 3 * edges.size()) {
    grow();
  }
  const uint64_t key = edge_key(node, byte);
  const size_t mask = edges.size() - 1;
  size_t slot = size_t((key * kHashMultiplier) >> hash_shift);
  while (edges[slot].key != 0 && edges[slot].key != key) {
    slot = (slot + 1) & mask;
  }
  Edge& e = edges[slot];
  if (e.key == 0) {
    e.key = key;
    ++used;
  }
  return e;
}

// The string must not be empty, as p[1] is read first. With "ab", the root's edge 'a' leads to a
// new node, whose edge 'b' gets the symbol. Adding a string again replaces its symbol.
void LetterTrie::add_string(const char* p, unsigned short symbol) {
  uint32_t node = 0;
  for (; p[1] != '\0'; ++p) {
    Edge& e = add_edge(node, (unsigned char)*p);
    if (e.child == 0) {
      e.child = nodes++;
    }
    node = e.child;
  }
  add_edge(node, (unsigned char)*p).symbol = symbol;
}

// With symbols "a" and "abc", the text "abd" yields "a" and leaves the cursor on 'b'. Without a
// match the cursor still moves one byte, even over the terminator.
SymbolId LetterTrie::find_key(char** cursor) {
  // No edge carries byte 0, so the walk stops at the text's terminator.
  uint32_t node = 0;
  char* p = *cursor;
  SymbolId found = NO_SYMBOL;
  char* found_end = *cursor + 1;
  while (true) {
    const Edge* e = find_edge(node, (unsigned char)*p++);
    if (e == nullptr) break;
    if (e->symbol != NO_SYMBOL) {
      found = e->symbol;
      found_end = p;
    }
    if (e->child == 0) break;
    node = e->child;
  }
  *cursor = found_end;
  return found;
}

Encoder::Encoder(KeyTable* key_table, unsigned short input_symbol_count)
    : ascii_symbols(kByteValues, NO_SYMBOL) {
  if (input_symbol_count > key_table->size()) {
    throw std::out_of_range(
        "input symbol count " + std::to_string(input_symbol_count) +
        " above the symbol count " + std::to_string(key_table->size()));
  }
  // Summed before the trie is built, since each byte can add an edge and a node.
  size_t input_bytes = 0;
  for (unsigned k = 0; k < input_symbol_count; ++k) {
    input_bytes += (*key_table)[k].size();
  }
  if (input_bytes > MAX_INPUT_SYMBOL_BYTES) {
    format::throw_alphabet_limit(
        format::over_limit_text("Input symbols", MAX_INPUT_SYMBOL_BYTES),
        __LINE__);
  }
  read_input_symbols(key_table, input_symbol_count);
}

void Encoder::read_input_symbols(KeyTable* key_table, unsigned short count) {
  for (unsigned k = 0; k < count; ++k) {
    // at(): a count beyond the key table throws std::out_of_range.
    read_input_symbol(key_table->at(k), int(k));
  }
}

void Encoder::read_input_symbol(const char* symbol, int number) {
  // An empty symbol keeps its number but can't be matched.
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

// The table is asked first, so a one-byte ASCII symbol "a" wins over "abc" on the text "abc".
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
  // The widest mask goes first, because 0xE2 would also pass the 0xC0 test below. Continuation
  // bytes, 0x80 to 0xBF, pass none and give 0.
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
