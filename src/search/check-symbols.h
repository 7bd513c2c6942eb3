// check-symbols.h: the symbols of the plain ASCII bytes of a speller's input,
// looked up by byte, for the check's walk over the text itself: a word of
// such bytes is tokenized as it is walked, without the encoder's call per
// character, and the walk starts before the whole word is tokenized.
#ifndef VELK_SEARCH_CHECK_SYMBOLS_H
#define VELK_SEARCH_CHECK_SYMBOLS_H

#include <array>
#include <cstddef>

#include "velk_ol/speller.h"

namespace velk_ol {
namespace search {

struct CheckSymbols {
  // What one byte of a word stands for.
  struct Entry {
    SymbolId input = NO_SYMBOL;  // the tokenizer's symbol, as in Speller::input
    SymbolId lexicon = NO_SYMBOL;  // that symbol in the lexicon's numbering
  };

  // Bytes below 0x80. A byte is plain when the tokenizer has a symbol of
  // that one byte: the encoder then always tokenizes it as that symbol
  // (a one-byte ASCII symbol wins over longer ones), and it is known to
  // both transducers. Every other byte (and every byte of a word whose
  // tokenizer has grown since the table was filled) leaves the word to
  // the general input preparation.
  static constexpr size_t kBytes = 0x80;
  std::array<Entry, kBytes> by_byte;

  // The tokenizer and its symbols when the table was filled. The symbols
  // only grow; a change means new symbols, which may be ASCII ones.
  const Transducer* tokenizer = nullptr;
  const KeyTable* tokenizer_keys = nullptr;
  size_t tokenizer_symbols = 0;
  bool filled = false;
  // The lexicon's unknown and identity symbols, which never change.
  SymbolId unknown = NO_SYMBOL;
  SymbolId identity = NO_SYMBOL;
};

}  // namespace search
}  // namespace velk_ol

#endif  // VELK_SEARCH_CHECK_SYMBOLS_H
