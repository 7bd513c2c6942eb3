// tables.cc: the index and transition tables, each read once over any byte
// source; their records are owned (read or copied) or left in the buffer
// they came from.

#include <cstdlib>

#include "byte-sources.h"
#include "format-errors.h"
#include "velk_ol/velk-ol.h"

namespace velk_ol {

using format::BoundedMemorySource;
using format::StreamSource;
using format::TrustedMemorySource;

namespace {

// Reads `size` records of `record_size` bytes into `records`; false when the
// source holds fewer. A stream refuses an empty table: a read of zero bytes
// counts as failed there.
template <class Source>
bool read_table(Source& source, unsigned int size, size_t record_size,
                TableRecords& records) {
  records.clear();
  if (Source::kStreamRules && size == 0) {
    return false;
  }
  return source.read_table(size, record_size, &records);
}

}  // namespace

TableRecords::~TableRecords() { std::free(owned); }

void TableRecords::own(char* block, TableIndex record_count) {
  std::free(owned);
  owned = block;
  records = block;
  count = record_count;
}

void TableRecords::borrow(const char* block, TableIndex record_count) {
  std::free(owned);
  owned = nullptr;
  records = block;
  count = record_count;
}

// ---------------------------------------------------------------------------
// Index table.

IndexTable::IndexTable(FILE* f, unsigned int size) { read(f, size); }

IndexTable::IndexTable(char** cursor, unsigned int size) { read(cursor, size); }

IndexTable::IndexTable(char** cursor, const char* end, unsigned int size,
                       TableStorage storage) {
  read(cursor, end, size, storage);
}

void IndexTable::read(FILE* f, unsigned int size) {
  StreamSource source(f);
  if (!read_table(source, size, INDEX_RECORD_SIZE, indices)) {
    format::throw_index_table(__LINE__);
  }
}

void IndexTable::read(char** cursor, unsigned int size) {
  TrustedMemorySource source(cursor);
  read_table(source, size, INDEX_RECORD_SIZE, indices);
}

void IndexTable::read(char** cursor, const char* end, unsigned int size,
                      TableStorage storage) {
  BoundedMemorySource source(cursor, end, storage);
  if (!read_table(source, size, INDEX_RECORD_SIZE, indices)) {
    format::throw_index_table(__LINE__);
  }
}

// ---------------------------------------------------------------------------
// Transition table.

TransitionTable::TransitionTable(FILE* f, unsigned int size) { read(f, size); }

TransitionTable::TransitionTable(char** cursor, unsigned int size) {
  read(cursor, size);
}

TransitionTable::TransitionTable(char** cursor, const char* end,
                                 unsigned int size, TableStorage storage) {
  read(cursor, end, size, storage);
}

void TransitionTable::read(FILE* f, unsigned int size) {
  StreamSource source(f);
  if (!read_table(source, size, TRANSITION_RECORD_SIZE, transitions)) {
    format::throw_transition_table(__LINE__);
  }
}

void TransitionTable::read(char** cursor, unsigned int size) {
  TrustedMemorySource source(cursor);
  read_table(source, size, TRANSITION_RECORD_SIZE, transitions);
}

void TransitionTable::read(char** cursor, const char* end, unsigned int size,
                           TableStorage storage) {
  BoundedMemorySource source(cursor, end, storage);
  if (!read_table(source, size, TRANSITION_RECORD_SIZE, transitions)) {
    format::throw_transition_table(__LINE__);
  }
}

}  // namespace velk_ol
