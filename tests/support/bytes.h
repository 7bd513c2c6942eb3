// bytes.h: building raw little-endian byte strings for reader tests, mostly
// malformed ones that the writer would never produce, and handing them to
// the readers as streams.
#ifndef VELK_TESTS_SUPPORT_BYTES_H
#define VELK_TESTS_SUPPORT_BYTES_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace velk_test {

// Appends fixed-width little-endian fields and strings to a byte string.
class Bytes {
 public:
  Bytes& u8(uint8_t v) {
    data_.push_back(char(v));
    return *this;
  }
  Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
  Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
  Bytes& f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
  }
  // The string and its terminating NUL.
  Bytes& cstr(const std::string& s) {
    data_ += s;
    return u8(0);
  }
  // The bytes of `s`, no terminator.
  Bytes& raw(const std::string& s) {
    data_ += s;
    return *this;
  }
  Bytes& append(const Bytes& other) { return raw(other.data_); }
  const std::string& str() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

// A VELK3 wrapper around nothing: magic, length, NUL, payload.
inline Bytes velk3_wrapper(const std::string& payload) {
  Bytes b;
  b.raw(std::string("VELK\0", 5)).u16(uint16_t(payload.size())).u8(0);
  return b.raw(payload);
}

// The 56-byte transducer header. `properties` is a bit set over the nine
// properties in file order; a set bit writes the word `true_word`.
inline Bytes transducer_header(uint16_t input_symbols, uint16_t symbols,
                               uint32_t index_size, uint32_t target_size,
                               unsigned properties = 0,
                               uint32_t true_word = 1) {
  Bytes b;
  b.u16(input_symbols).u16(symbols).u32(index_size).u32(target_size);
  b.u32(0).u32(0);
  for (int i = 0; i < 9; ++i) {
    b.u32((properties >> i) & 1u ? true_word : 0);
  }
  return b;
}

// One index record: input symbol, target (or a final weight's bits).
inline Bytes& index_record(Bytes& b, uint16_t input, uint32_t target) {
  return b.u16(input).u32(target);
}

// One transition record.
inline Bytes& transition_record(Bytes& b, uint16_t input, uint16_t output,
                                uint32_t target, float weight) {
  return b.u16(input).u16(output).u32(target).f32(weight);
}

// The bits of a float as a 32-bit word (a final weight in an index record).
inline uint32_t float_word(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// A seekable stream holding exactly `data`, positioned at its start. The
// caller closes it.
inline FILE* stream_of(const std::string& data) {
  FILE* f = std::tmpfile();
  if (f == nullptr) {
    return nullptr;
  }
  if (!data.empty()) {
    std::fwrite(data.data(), 1, data.size(), f);
  }
  std::rewind(f);
  return f;
}

// The read end of a pipe holding `data` (at most a pipe's capacity): a
// stream that cannot seek. Null on failure; the caller closes it.
inline FILE* pipe_of(const std::string& data) {
  int fds[2];
  if (pipe(fds) != 0) {
    return nullptr;
  }
  ssize_t written = write(fds[1], data.data(), data.size());
  close(fds[1]);
  if (written != ssize_t(data.size())) {
    close(fds[0]);
    return nullptr;
  }
  return fdopen(fds[0], "rb");
}

// A mutable NUL-padded copy of `data` for the memory readers, which take
// char*; the padding keeps unchecked readers of a truncated test buffer
// inside the allocation.
inline std::vector<char> buffer_of(const std::string& data,
                                   size_t padding = 0) {
  std::vector<char> buffer(data.begin(), data.end());
  buffer.resize(data.size() + padding, '\0');
  if (buffer.empty()) {
    buffer.push_back('\0');
  }
  return buffer;
}

}  // namespace velk_test

#endif  // VELK_TESTS_SUPPORT_BYTES_H
