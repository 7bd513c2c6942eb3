// zip-writer.h: zip archives whose members are stored uncompressed, for
// speller archives that the library loads in place: it maps the archive and
// uses each stored transducer member where it lies.
//
// A member can be aligned: its data then starts at a multiple of
// kZipAlignment bytes from the start of the file (the local header's extra
// field is padded to get there), so that the member can also be mapped on
// its own. Members get a fixed time stamp and mode, so that equal members
// give equal archives.
#ifndef VELK_BUILD_ZIP_WRITER_H
#define VELK_BUILD_ZIP_WRITER_H

#include <cstddef>
#include <string>
#include <vector>

namespace velk_build {

// The page size of the machines we build for.
constexpr size_t kZipAlignment = 4096;

struct ZipMember {
  std::string name;
  std::string data;
  bool aligned = false;
};

// The bytes of a zip archive holding `members` in order. Throws
// std::length_error when the archive would need zip64 (a member or the
// archive of 4 GiB or more, or more than 65,535 members).
std::string stored_zip(const std::vector<ZipMember>& members);

// CRC-32 as zip uses it (polynomial 0xEDB88320).
unsigned long zip_crc32(const std::string& data);

}  // namespace velk_build

#endif  // VELK_BUILD_ZIP_WRITER_H
