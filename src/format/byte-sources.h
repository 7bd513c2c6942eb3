// byte-sources.h: the three sources of bytes that the format readers read
// from. Each reader (header, alphabet, tables) is written once, as a
// template over a source; the source decides what a read costs and whether
// it can come up short.
//
// Every source offers:
//   kStreamRules  true for the stream. The readers then apply the rules that
//                 only the stream reader has: the VELK3 wrapper's content is
//                 checked, a table of 0 records is refused, and the two
//                 reserved symbols keep their text in the key table.
//   read(out, n)  copies the next n bytes; false when fewer remain.
//   skip(n)       passes over n bytes; false when fewer remain.
//   take_magic()  consumes the VELK3 magic if the bytes begin with it and
//                 returns true; otherwise leaves the source where it was.
//   read_string(&text, &length)
//                 the next NUL-terminated string, its NUL consumed; `text`
//                 stays valid until the next call.
//   read_table(count, record_size, &records)
//                 the next `count` records into `records` (read, copied, or
//                 left in place); false when fewer remain.
// The trusted memory source never comes up short (its buffer is vouched
// for); only the symbol length limit applies to it.
#ifndef VELK_OL_SRC_FORMAT_BYTE_SOURCES_H
#define VELK_OL_SRC_FORMAT_BYTE_SOURCES_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "velk_ol/velk-ol.h"

namespace velk_ol {
namespace format {

enum class StringRead { kRead, kEnded, kTooLong };

// A stream table is read in steps of at most this many bytes, so that a
// forged table size on a short stream costs no more than the stream holds.
const size_t kStreamChunkBytes = size_t(1) << 20;

class StreamSource {
 public:
  static const bool kStreamRules = true;

  explicit StreamSource(FILE* f) : f_(f) {}

  bool read(void* out, size_t n) { return std::fread(out, 1, n, f_) == n; }

  bool skip(size_t n) {
    for (; n > 0; --n) {
      if (std::getc(f_) == EOF) return false;
    }
    return true;
  }

  bool take_magic() {
    // The start is given back by seeking where the stream allows it, so
    // that streams with one byte of push-back work too.
    const long start = std::ftell(f_);
    size_t matched = 0;
    int c = EOF;
    while (matched < VELK3_MAGIC_SIZE) {
      c = std::getc(f_);
      if (c == EOF || char(c) != VELK3_MAGIC[matched]) break;
      ++matched;
    }
    if (matched == VELK3_MAGIC_SIZE) return true;
    if (matched > 0 && start >= 0 && std::fseek(f_, start, SEEK_SET) == 0) {
      return false;
    }
    std::ungetc(c, f_);  // no effect for EOF
    while (matched > 0) {
      --matched;
      std::ungetc((unsigned char)VELK3_MAGIC[matched], f_);
    }
    return false;
  }

  StringRead read_string(const char** text, size_t* length) {
    text_.clear();
    int c;
    while ((c = std::getc(f_)) != 0) {
      if (c == EOF) return StringRead::kEnded;
      if (text_.size() == MAX_SYMBOL_BYTES) return StringRead::kTooLong;
      text_.push_back(char(c));
    }
    *text = text_.data();
    *length = text_.size();
    return StringRead::kRead;
  }

  // The block grows with the data delivered, never ahead of it.
  bool read_table(TableIndex count, size_t record_size, TableRecords* out) {
    const size_t total = size_t(count) * record_size;
    size_t capacity = total < kStreamChunkBytes ? total : kStreamChunkBytes;
    char* data = static_cast<char*>(std::malloc(capacity > 0 ? capacity : 1));
    if (data == nullptr) throw std::bad_alloc();
    size_t have = 0;
    while (true) {
      have += std::fread(data + have, 1, capacity - have, f_);
      if (have == total) {
        out->own(data, count);
        return true;
      }
      if (have < capacity) {
        std::free(data);
        return false;
      }
      const size_t next = capacity * 2 < total ? capacity * 2 : total;
      char* grown = static_cast<char*>(std::realloc(data, next));
      if (grown == nullptr) {
        std::free(data);
        throw std::bad_alloc();
      }
      data = grown;
      capacity = next;
    }
  }

 private:
  FILE* f_;
  std::string text_;  // reused, so that it stops allocating after a while
};

// Copies `bytes` bytes at `from` into a new malloc'ed block (null for 0).
inline char* copy_block(const char* from, size_t bytes) {
  if (bytes == 0) return nullptr;
  char* data = static_cast<char*>(std::malloc(bytes));
  if (data == nullptr) throw std::bad_alloc();
  std::memcpy(data, from, bytes);
  return data;
}

class TrustedMemorySource {
 public:
  static const bool kStreamRules = false;

  explicit TrustedMemorySource(char** cursor) : cursor_(cursor) {}

  bool read(void* out, size_t n) {
    std::memcpy(out, *cursor_, n);
    *cursor_ += n;
    return true;
  }

  bool skip(size_t n) {
    *cursor_ += n;
    return true;
  }

  // Compares byte by byte and stops at the first difference, so nothing
  // past it is read.
  bool take_magic() {
    for (size_t i = 0; i < VELK3_MAGIC_SIZE; ++i) {
      if ((*cursor_)[i] != VELK3_MAGIC[i]) return false;
    }
    *cursor_ += VELK3_MAGIC_SIZE;
    return true;
  }

  StringRead read_string(const char** text, size_t* length) {
    const size_t n = strnlen(*cursor_, MAX_SYMBOL_BYTES + 1);
    if (n > MAX_SYMBOL_BYTES) return StringRead::kTooLong;
    *text = *cursor_;
    *length = n;
    *cursor_ += n + 1;
    return StringRead::kRead;
  }

  bool read_table(TableIndex count, size_t record_size, TableRecords* out) {
    const size_t bytes = size_t(count) * record_size;
    out->own(copy_block(*cursor_, bytes), count);
    *cursor_ += bytes;
    return true;
  }

 private:
  char** cursor_;
};

class BoundedMemorySource {
 public:
  static const bool kStreamRules = false;

  BoundedMemorySource(char** cursor, const char* end,
                      TableStorage storage = TablesCopied)
      : cursor_(cursor), end_(end), storage_(storage) {}

  size_t remaining() const {
    return *cursor_ < end_ ? size_t(end_ - *cursor_) : 0;
  }

  bool read(void* out, size_t n) {
    if (n > remaining()) return false;
    std::memcpy(out, *cursor_, n);
    *cursor_ += n;
    return true;
  }

  bool skip(size_t n) {
    if (n > remaining()) return false;
    *cursor_ += n;
    return true;
  }

  // A buffer that ends inside the magic holds no VELK3 wrapper.
  bool take_magic() {
    const size_t available = remaining();
    for (size_t i = 0; i < VELK3_MAGIC_SIZE; ++i) {
      if (i >= available || (*cursor_)[i] != VELK3_MAGIC[i]) return false;
    }
    *cursor_ += VELK3_MAGIC_SIZE;
    return true;
  }

  // Looks for the NUL no further than one byte past the longest string
  // allowed, so that the outcome is the stream's for the same bytes.
  StringRead read_string(const char** text, size_t* length) {
    const size_t available = remaining();
    const size_t window =
        available < MAX_SYMBOL_BYTES + 1 ? available : MAX_SYMBOL_BYTES + 1;
    const char* nul =
        static_cast<const char*>(std::memchr(*cursor_, 0, window));
    if (nul == nullptr) {
      return available > MAX_SYMBOL_BYTES ? StringRead::kTooLong
                                          : StringRead::kEnded;
    }
    *text = *cursor_;
    *length = size_t(nul - *cursor_);
    *cursor_ += *length + 1;
    return StringRead::kRead;
  }

  // Compares in records so that no product can overflow.
  bool read_table(TableIndex count, size_t record_size, TableRecords* out) {
    if (count > remaining() / record_size) return false;
    const size_t bytes = size_t(count) * record_size;
    if (storage_ == TablesInPlace) {
      out->borrow(*cursor_, count);
    } else {
      out->own(copy_block(*cursor_, bytes), count);
    }
    *cursor_ += bytes;
    return true;
  }

 private:
  char** cursor_;
  const char* end_;
  TableStorage storage_;
};

}  // namespace format
}  // namespace velk_ol

#endif  // VELK_OL_SRC_FORMAT_BYTE_SOURCES_H
