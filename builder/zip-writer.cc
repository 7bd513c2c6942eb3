// zip-writer.cc: local headers, stored data, the central directory and its
// end record, as the zip format lays them out (no zip64, no data
// descriptors: every size is known before its member is written).
#include "zip-writer.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace velk_build {

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr size_t kLocalHeaderBytes = 30;
// Version 1.0: stored members. Made by: Unix (3), version 2.0.
constexpr uint16_t kVersionNeeded = 10;
constexpr uint16_t kVersionMadeBy = (3 << 8) | 20;
// Bit 11: names are UTF-8.
constexpr uint16_t kUtf8Names = 0x0800;
constexpr uint16_t kStored = 0;
// 2000-01-01 00:00:00 in MS-DOS form: ((year - 1980) << 9 | month << 5 |
// day) and (hour << 11 | minute << 5 | second / 2).
constexpr uint16_t kDosDate = (20 << 9) | (1 << 5) | 1;
constexpr uint16_t kDosTime = 0;
// A regular file, mode 0644, in the upper half of the external attributes.
constexpr uint32_t kUnixRegularFile0644 = 0100644u << 16;
// The extra field that pads a local header: id, size, then the alignment
// and zeros. Readers skip extra fields they do not know.
constexpr uint16_t kAlignmentExtraId = 0xD935;
constexpr size_t kAlignmentExtraMin = 6;  // id, size, alignment

constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
constexpr size_t kMaxMembers = std::numeric_limits<uint16_t>::max();

void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

uint32_t checked32(uint64_t v) {
  if (v > kMax32)
    throw std::length_error("zip archive needs zip64 (4 GiB or more)");
  return static_cast<uint32_t>(v);
}

// Padding that makes the data after a local header at `header_at` with a
// name of `name_bytes` start at a multiple of kZipAlignment; 0 or at least
// kAlignmentExtraMin bytes.
size_t alignment_padding(size_t header_at, size_t name_bytes) {
  const size_t data_at = header_at + kLocalHeaderBytes + name_bytes;
  size_t pad = (kZipAlignment - data_at % kZipAlignment) % kZipAlignment;
  if (pad != 0 && pad < kAlignmentExtraMin) pad += kZipAlignment;
  return pad;
}

struct CrcTable {
  uint32_t entries[256];
  CrcTable() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
  }
};

}  // namespace

unsigned long zip_crc32(const std::string& data) {
  static const CrcTable crc;
  const uint32_t* table = crc.entries;
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) c = table[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string stored_zip(const std::vector<ZipMember>& members) {
  if (members.size() > kMaxMembers)
    throw std::length_error("zip archive needs zip64 (too many members)");
  std::string out;
  std::string central;
  for (const ZipMember& m : members) {
    const uint32_t header_at = checked32(out.size());
    const uint32_t size = checked32(m.data.size());
    const uint32_t crc = static_cast<uint32_t>(zip_crc32(m.data));
    const size_t pad =
        m.aligned ? alignment_padding(out.size(), m.name.size()) : 0;
    // The fields that the local and the central header share.
    std::string common;
    put16(common, kVersionNeeded);
    put16(common, kUtf8Names);
    put16(common, kStored);
    put16(common, kDosTime);
    put16(common, kDosDate);
    put32(common, crc);
    put32(common, size);  // compressed
    put32(common, size);  // uncompressed
    put16(common, static_cast<uint16_t>(checked32(m.name.size())));

    put32(out, kLocalHeaderSignature);
    out += common;
    put16(out, static_cast<uint16_t>(pad));
    out += m.name;
    if (pad != 0) {
      put16(out, kAlignmentExtraId);
      put16(out, static_cast<uint16_t>(pad - 4));
      put16(out, static_cast<uint16_t>(kZipAlignment));
      out.append(pad - kAlignmentExtraMin, '\0');
    }
    out += m.data;

    put32(central, kCentralHeaderSignature);
    put16(central, kVersionMadeBy);
    central += common;
    put16(central, 0);  // extra field
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, kUnixRegularFile0644);
    put32(central, header_at);
    central += m.name;
  }
  const uint32_t central_at = checked32(out.size());
  const uint32_t central_size = checked32(central.size());
  out += central;
  checked32(out.size());
  put32(out, kEndSignature);
  put16(out, 0);  // this disk
  put16(out, 0);  // the disk with the central directory
  put16(out, static_cast<uint16_t>(members.size()));
  put16(out, static_cast<uint16_t>(members.size()));
  put32(out, central_size);
  put32(out, central_at);
  put16(out, 0);  // comment
  return out;
}

}  // namespace velk_build
