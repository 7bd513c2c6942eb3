// archive-bytes.h: the bytes of a speller archive, held for as long as the
// transducers built from it refer into them, and the reading of one member
// under the loading limits.
//
// A regular file is mapped read-only; a member stored in it uncompressed is
// used where it lies. A member that has to be inflated (or that libarchive
// hands over in pieces) is read into a buffer that the ArchiveBytes keeps.
// A file that is not regular (a pipe, a device) or cannot be mapped is
// streamed through libarchive, and every member is read into a buffer.
#ifndef VELK_OL_SRC_ARCHIVE_ARCHIVE_BYTES_H
#define VELK_OL_SRC_ARCHIVE_ARCHIVE_BYTES_H

#include <archive.h>
#include <archive_entry.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace velk_ol {

class ArchiveBytes {
 public:
  // Opens `path` and maps it when it is a regular file that can be mapped;
  // anything else is streamed by `open`. Throws ZVelkZipReadingError
  // "Archive not OK: reason" when the file cannot be opened.
  explicit ArchiveBytes(const std::string& path);
  ~ArchiveBytes();
  ArchiveBytes(const ArchiveBytes&) = delete;
  ArchiveBytes& operator=(const ArchiveBytes&) = delete;

  // Opens `reader` over the bytes, or over the file when it is streamed.
  // Returns libarchive's status.
  int open(archive* reader, size_t block_size) const;

  // True when the whole file is mapped.
  bool in_memory() const { return in_memory_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  bool contains(const void* p, size_t n) const;

  // Keeps a malloc'ed block (a member read into memory) as long as this
  // object lives.
  void keep(char* block);

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };

  std::string path_;
  const char* data_ = nullptr;
  size_t size_ = 0;
  bool in_memory_ = false;
  bool mapped_ = false;
  std::vector<std::unique_ptr<char, Free>> members_;
};

// The bytes of one member: where they lie in the archive's mapping, or in a
// buffer that the ArchiveBytes keeps.
struct MemberBytes {
  const char* data = nullptr;
  size_t size = 0;
  bool in_place = false;  // inside the archive's own bytes
};

// Whether a member that lies in the mapping as it is meets the limit too
// (index.xml, which the XML parser copies) or is exempt (a transducer,
// whose tables are used there).
enum class InPlace : bool { kExempt, kLimited };

// Reads the data of the member that `reader` stands at. `name` names it in
// messages; `absolute_limit` is MAX_MEMBER_BYTES or MAX_METADATA_BYTES.
// Refuses, with ZVelkZipReadingError "NAME: reason", a member that announces
// or delivers more than the limit (the absolute one, or the inflation ratio
// times the archive's size) before taking those bytes, and a read that
// libarchive reports as failed. Never takes more bytes than the member
// announces.
MemberBytes read_member(archive* reader, archive_entry* entry,
                        const std::string& name, size_t absolute_limit,
                        InPlace in_place_rule, ArchiveBytes& bytes);

}  // namespace velk_ol

#endif  // VELK_OL_SRC_ARCHIVE_ARCHIVE_BYTES_H
