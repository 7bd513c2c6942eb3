// velk-ol-format.h: the byte layout of the optimized-lookup transducer format
// as named constants: the sentinel values, the size of every fixed piece and
// the offset of every field in it.
//
// The library's readers and the writer in builder/ both take the layout from
// here, so each fact of the format is stated once. The header holds
// constants only: the writer includes it without linking the library.
//
// A file is, with nothing between the pieces:
//   optional VELK3 wrapper | transducer header | symbol table | index table |
//   transition table
// All numbers are little-endian and unaligned.
#ifndef VELK_OL_VELK_OL_FORMAT_H
#define VELK_OL_VELK_OL_FORMAT_H

#include <cstddef>

namespace velk_ol {

typedef unsigned short SymbolId;
typedef unsigned int TableIndex;

// No symbol: no match, the end of a run, an empty table slot, a final
// marker's input and output.
const SymbolId NO_SYMBOL = 65535;
// No position: an empty index slot's target.
const TableIndex NO_POSITION = 4294967295u;
// State positions from this value (2^31) up address the transition table:
// position p is transition record p - TRANSITION_TARGET_TABLE_START.
const TableIndex TRANSITION_TARGET_TABLE_START = 2147483648u;
// The target of a transition record that marks its state final.
const TableIndex FINAL_TRANSITION_TARGET = 1;

// VELK3 wrapper: magic, 16-bit payload length, one 0 byte, payload (NUL-
// terminated property names and values, e.g. "type" and "VELK_OLW").
const char VELK3_MAGIC[] = {'V', 'E', 'L', 'K', '\0'};
const size_t VELK3_MAGIC_SIZE = 5;
const size_t VELK3_LENGTH_OFFSET = 5;
const size_t VELK3_ZERO_OFFSET = 7;
const size_t VELK3_PAYLOAD_OFFSET = 8;
// The type property and the two values that name this format (weighted and
// unweighted); the writer writes them, the stream reader tests them.
const char VELK3_TYPE_PROPERTY[] = "type";
const char VELK3_TYPE_UNWEIGHTED[] = "VELK_OL";
const char VELK3_TYPE_WEIGHTED[] = "VELK_OLW";

// Transducer header: six counts, then nine 32-bit boolean properties
// (Weighted first), 56 bytes in all.
const size_t HEADER_INPUT_SYMBOL_COUNT_OFFSET = 0;  // 16 bits
const size_t HEADER_SYMBOL_COUNT_OFFSET = 2;        // 16 bits
const size_t HEADER_INDEX_TABLE_SIZE_OFFSET = 4;    // 32 bits, in records
const size_t HEADER_TARGET_TABLE_SIZE_OFFSET = 8;   // 32 bits, in records
const size_t HEADER_SPARE_COUNT_1_OFFSET = 12;      // 32 bits, unused
const size_t HEADER_SPARE_COUNT_2_OFFSET = 16;      // 32 bits, unused
const size_t HEADER_PROPERTIES_OFFSET = 20;
const size_t HEADER_PROPERTY_SIZE = 4;
const size_t HEADER_PROPERTY_COUNT = 9;
const size_t TRANSDUCER_HEADER_SIZE =
    HEADER_PROPERTIES_OFFSET + HEADER_PROPERTY_COUNT * HEADER_PROPERTY_SIZE;
static_assert(TRANSDUCER_HEADER_SIZE == 56, "the header is 56 bytes");

// Symbol table: header.symbol_count NUL-terminated strings, symbol 0 first.

// Index table record: input symbol, then target (a final marker holds the
// final weight's bits in the target field).
const size_t INDEX_INPUT_OFFSET = 0;   // 16 bits
const size_t INDEX_TARGET_OFFSET = 2;  // 32 bits
const size_t INDEX_RECORD_SIZE = 6;

// Transition table record.
const size_t TRANSITION_INPUT_OFFSET = 0;   // 16 bits
const size_t TRANSITION_OUTPUT_OFFSET = 2;  // 16 bits
const size_t TRANSITION_TARGET_OFFSET = 4;  // 32 bits
const size_t TRANSITION_WEIGHT_OFFSET = 8;  // 32-bit float
const size_t TRANSITION_RECORD_SIZE = 12;

}  // namespace velk_ol

#endif  // VELK_OL_VELK_OL_FORMAT_H
