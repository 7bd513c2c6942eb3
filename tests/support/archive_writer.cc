// archive_writer.cc: libarchive's writer, with the archive collected in
// memory through the client callbacks.

#include "support/archive_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace velk_test {

namespace {

// Fixed modification time of every member, so equal input gives equal bytes.
const time_t kMemberTime = 1700000000;

// Deleter for the writer in make_archive. archive_write_free also closes an archive that is still
// open, so on an exception it can still call append_to_string.
struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// The `client` pointer is the string that make_archive passed to archive_write_open. Returning the
// full length tells libarchive that the whole block was taken; a smaller count would make it offer
// the rest again.
la_ssize_t append_to_string(archive*, void* client, const void* buffer,
                            size_t length) {
  static_cast<std::string*>(client)->append(static_cast<const char*>(buffer),
                                            length);
  return static_cast<la_ssize_t>(length);
}

// libarchive's error codes are negative and fall with severity, so ARCHIVE_WARN and milder results
// pass, while ARCHIVE_FAILED and ARCHIVE_FATAL throw. The reason is read from `a`, which must
// still be alive here.
void check(archive* a, int status, const char* what) {
  if (status < ARCHIVE_WARN) {
    const char* reason = archive_error_string(a);
    throw std::runtime_error(std::string(what) + ": " +
                             (reason != nullptr ? reason : "unknown error"));
  }
}

// Must run before archive_write_open, which fixes format and filters. Within the zip cases the
// format comes first, because the compression choice is an option of the zip writer already set.
void set_format(archive* a, ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::kZipStored:
      check(a, archive_write_set_format_zip(a), "zip format");
      check(a, archive_write_zip_set_compression_store(a), "zip store");
      break;
    case ArchiveFormat::kZipDeflated:
      check(a, archive_write_set_format_zip(a), "zip format");
      check(a, archive_write_zip_set_compression_deflate(a), "zip deflate");
      break;
    case ArchiveFormat::kTar:
      check(a, archive_write_set_format_ustar(a), "ustar format");
      break;
    case ArchiveFormat::kTarGz:
      check(a, archive_write_set_format_ustar(a), "ustar format");
      check(a, archive_write_add_filter_gzip(a), "gzip filter");
      break;
  }
}

}  // namespace

const char* archive_format_name(ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::kZipStored:
      return "zip-stored";
    case ArchiveFormat::kZipDeflated:
      return "zip-deflated";
    case ArchiveFormat::kTar:
      return "tar";
    case ArchiveFormat::kTarGz:
      return "tar.gz";
  }
  // Reached only by a value outside the enumerators; with no default case, compilers can warn when
  // a new one is not handled.
  return "?";
}

std::string make_archive(ArchiveFormat format,
                         const std::vector<ArchiveMember>& members) {
  // Declared before `writer` so that it is destroyed after it: the callback may append here while
  // the writer is being freed.
  std::string bytes;
  std::unique_ptr<archive, WriterFree> writer(archive_write_new());
  if (!writer) throw std::runtime_error("archive_write_new failed");
  archive* a = writer.get();
  set_format(a, format);
  // No padding of the last block: the archive ends where its data ends.
  check(a, archive_write_set_bytes_in_last_block(a, 1), "last block");
  check(a, archive_write_open(a, &bytes, nullptr, append_to_string, nullptr),
        "open");
  for (const ArchiveMember& member : members) {
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), member.name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_mtime(entry.get(), kMemberTime, 0);
    // The size has to be known before the header is written, since a ustar header precedes the
    // data and records its length.
    archive_entry_set_size(entry.get(),
                           static_cast<la_int64_t>(member.data.size()));
    check(a, archive_write_header(a, entry.get()), "member header");
    if (!member.data.empty()) {
      la_ssize_t written =
          archive_write_data(a, member.data.data(), member.data.size());
      // Catches both a short count and a negative error code; passing ARCHIVE_FATAL makes check
      // throw with libarchive's own message.
      if (written != static_cast<la_ssize_t>(member.data.size())) {
        check(a, ARCHIVE_FATAL, "member data");
      }
    }
    check(a, archive_write_finish_entry(a), "member end");
  }
  // Closing flushes what is still buffered and writes the archive's ending, such as the zip
  // central directory, so it must come before `bytes` is returned.
  check(a, archive_write_close(a), "close");
  return bytes;
}

TempFile::TempFile(const std::string& file_name) {
  // A writable array, because mkdtemp replaces the six X in place with the name it made.
  char pattern[] = "/tmp/velk_test_XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  dir_ = pattern;
  path_ = dir_ + "/" + file_name;
}

// The file goes first, since rmdir removes only an empty directory. If nothing was ever written,
// the failing remove is ignored.
TempFile::~TempFile() {
  std::remove(path_.c_str());
  rmdir(dir_.c_str());
}

void TempFile::write(const std::string& bytes) const {
  FILE* f = std::fopen(path_.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot create " + path_);
  size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (written != bytes.size()) {
    throw std::runtime_error("cannot write " + path_);
  }
}

// The returned reference points into `file` and is valid only as long as that object lives.
const std::string& write_archive(const TempFile& file, ArchiveFormat format,
                                 const std::vector<ArchiveMember>& members) {
  file.write(make_archive(format, members));
  return file.path();
}

}  // namespace velk_test
