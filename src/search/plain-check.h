// plain-check.h: what the check keeps for words of plain ASCII bytes: the
// symbols of those bytes, looked up by byte, so that such a word is
// tokenized as it is walked (no encoder call per character, and the walk's
// first reads start before the whole word is tokenized); and the walk of
// the previous such word, so that a word sharing its first bytes (the next
// word of a sorted list, say) resumes the walk after them.
#ifndef VELK_SEARCH_PLAIN_CHECK_H
#define VELK_SEARCH_PLAIN_CHECK_H

#include <array>
#include <cstddef>

#include "velk_ol/speller.h"

namespace velk_ol {
namespace search {

struct PlainCheck {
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

  // The tokenizer's size when the table was filled. It only grows; a
  // change means new symbols, which may be ASCII ones.
  size_t tokenizer_symbols = 0;
  bool filled = false;
  // The lexicon's unknown and identity symbols, which never change.
  SymbolId unknown = NO_SYMBOL;
  SymbolId identity = NO_SYMBOL;

  // The previous plain word's deterministic walk: its first `walked` bytes
  // with their input symbols, and the lexicon state and weight before each
  // byte (and after the last). A word that begins with the same bytes goes
  // on from there, which is the walk it would make itself: the tables do
  // not change, nor do the symbols of bytes once they have one. Bytes past
  // kRememberedBytes are walked each time; longer words are rare and the
  // arrays stay small (under 1 KiB).
  static constexpr size_t kRememberedBytes = 64;
  size_t walked = 0;
  std::array<unsigned char, kRememberedBytes> bytes;
  std::array<SymbolId, kRememberedBytes> symbols;
  std::array<TableIndex, kRememberedBytes + 1> states{};
  std::array<float, kRememberedBytes + 1> weights{};
};

}  // namespace search
}  // namespace velk_ol

#endif  // VELK_SEARCH_PLAIN_CHECK_H
