// loading-limits.h: every limit the library applies while it loads a
// transducer or a speller archive, with its reason.
//
// A file, damaged or hostile, can announce sizes it does not hold and can
// be small on disk yet large once inflated. The readers never allocate
// ahead of the bytes actually present, and these limits bound what the
// bytes present may cost. Each is far above what real spellers need; the
// figures quoted are those of the default English speller (en-US.zvelk),
// the largest one we build: a 7,203,164-byte lexicon and a 469,348-byte
// error model, 79 and 80 symbols of at most 2 bytes, a 731-byte index.xml.
#ifndef VELK_OL_LOADING_LIMITS_H
#define VELK_OL_LOADING_LIMITS_H

#include <cstddef>

namespace velk_ol {

// Longest symbol string (bytes, without its NUL) that the readers accept;
// a longer one is refused with AlphabetParsingException. Symbols are
// characters, multi-character tags and flag diacritics: a few to a few tens
// of bytes (en-US: 2).
const size_t MAX_SYMBOL_BYTES = 4096;

// Most bytes that a file's input symbols may take together. The tokenizer
// keeps a trie edge of 16 bytes, in a table at most 3/4 full, per byte of
// input symbol text: this bounds it near 50 MiB at the peak of its growth.
// Real input alphabets are characters and a few tags (en-US: 103 bytes);
// even 65,534 word-sized input symbols fit.
const size_t MAX_INPUT_SYMBOL_BYTES = size_t(1) << 20;

// Largest archive member that is inflated or copied into memory (bytes):
// 70 times the en-US lexicon.
const size_t MAX_MEMBER_BYTES = size_t(512) << 20;

// Largest index.xml (bytes): metadata is a few titles and descriptions
// (en-US: 731 bytes).
const size_t MAX_METADATA_BYTES = size_t(1) << 20;

// A member may inflate to at most this many times the size of the archive
// (of a streamed archive, the bytes of it read so far), which bounds the
// compressed size of each member. Deflate reaches about 1000:1 on repetitive
// data such as zeros; real transducers compress about 3:1 (en-US: 2.7 and
// 4.1, against the archive's size 2.6).
const size_t MAX_INFLATION_RATIO = 100;

// A member of up to this many bytes is never refused for its ratio: so much
// memory is harmless, and a small archive of very repetitive members (a
// sparse index table compresses far better than 3:1) still loads.
const size_t RATIO_EXEMPT_MEMBER_BYTES = size_t(16) << 20;

}  // namespace velk_ol

#endif  // VELK_OL_LOADING_LIMITS_H
