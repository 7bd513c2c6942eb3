// archive_writer.h: builds real archives at test time with libarchive's
// writer, so tests can hand the loader zip (stored or deflated), tar and
// tar.gz files holding members of their own making.
#ifndef VELK_TESTS_SUPPORT_ARCHIVE_WRITER_H
#define VELK_TESTS_SUPPORT_ARCHIVE_WRITER_H

#include <string>
#include <vector>

namespace velk_test {

enum class ArchiveFormat {
  kZipStored,    // zip, members stored without compression
  kZipDeflated,  // zip, members deflated
  kTar,          // plain ustar (its headers are easy to patch in a test)
  kTarGz,        // ustar through the gzip filter
};

// Short name for test names and messages ("zip-stored", ...).
const char* archive_format_name(ArchiveFormat format);

struct ArchiveMember {
  std::string name;  // path name as stored in the archive
  std::string data;  // the member's bytes, any content
};

// Returns the bytes of an archive that holds `members` in the given order,
// each a regular file with fixed mode and time (the output is reproducible).
// Throws std::runtime_error when libarchive refuses.
std::string make_archive(ArchiveFormat format,
                         const std::vector<ArchiveMember>& members);

// A path in a private temporary directory; the file (if any) and the
// directory are removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const std::string& file_name = "archive.zvelk");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  // Replaces the file's content with `bytes`.
  void write(const std::string& bytes) const;

 private:
  std::string dir_;
  std::string path_;
};

// Writes an archive of `members` to `file` and returns its path.
const std::string& write_archive(const TempFile& file, ArchiveFormat format,
                                 const std::vector<ArchiveMember>& members);

}  // namespace velk_test

#endif  // VELK_TESTS_SUPPORT_ARCHIVE_WRITER_H
