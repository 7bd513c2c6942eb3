// archive-bytes.cc: mapping a speller archive and reading its members under
// the loading limits.

#include "archive-bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "velk_ol/loading-limits.h"
#include "velk_ol/velk-ol.h"

namespace velk_ol {

namespace {

// A member read into memory starts in a buffer of at most this many bytes,
// which doubles as data arrives: memory follows the bytes delivered, not a
// size the archive announces.
const size_t kFirstMemberBuffer = size_t(1) << 20;

// What a member of no bytes points at.
const char kNoBytes[] = "";

// Closes a file descriptor on every path.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
};

std::string reason_of(archive* reader) {
  const char* text = archive_error_string(reader);
  return text != nullptr ? text : "no reason given";
}

struct MemberLimit {
  size_t bytes;
  bool by_ratio;  // the inflation ratio, not the absolute limit, decides
};

// The most bytes a member may take: the absolute limit, and the inflation
// ratio times the archive bytes read (all of them when the archive is in
// memory), except that no member is refused for its ratio below the
// exemption.
MemberLimit member_limit(archive* reader, const ArchiveBytes& bytes,
                         size_t absolute) {
  const la_int64_t read = bytes.in_memory() ? la_int64_t(bytes.size())
                                            : archive_filter_bytes(reader, -1);
  const size_t archive_bytes = read > 0 ? size_t(read) : 0;
  size_t by_ratio = archive_bytes > SIZE_MAX / MAX_INFLATION_RATIO
                        ? SIZE_MAX
                        : archive_bytes * MAX_INFLATION_RATIO;
  if (by_ratio < RATIO_EXEMPT_MEMBER_BYTES) {
    by_ratio = RATIO_EXEMPT_MEMBER_BYTES;
  }
  if (by_ratio < absolute) {
    return {by_ratio, true};
  }
  return {absolute, false};
}

// "the L bytes a member may take[ in an archive of N bytes]".
std::string limit_text(const MemberLimit& limit, archive* reader,
                       const ArchiveBytes& bytes) {
  std::string text =
      "the " + std::to_string(limit.bytes) + " bytes a member may take";
  if (limit.by_ratio) {
    text += bytes.in_memory()
                ? " in an archive of " + std::to_string(bytes.size()) + " bytes"
                : " after " + std::to_string(archive_filter_bytes(reader, -1)) +
                      " archive bytes";
  }
  return text;
}

// A malloc'ed buffer that a member is read into, growing with the data.
class GrowingBuffer {
 public:
  ~GrowingBuffer() { std::free(data_); }
  char* data() { return data_; }
  // Makes room for `needed` bytes, doubling from kFirstMemberBuffer, never
  // beyond `most`.
  void reserve(size_t needed, size_t most) {
    if (needed <= capacity_) return;
    size_t capacity = capacity_ > 0 ? capacity_ : kFirstMemberBuffer;
    while (capacity < needed) {
      capacity = capacity > most / 2 ? most : 2 * capacity;
    }
    if (capacity > most) capacity = most;
    if (capacity < needed) capacity = needed;
    resize(capacity);
  }
  // Gives the block up, cut to `size` bytes.
  char* release(size_t size) {
    if (size < capacity_) resize(size);
    char* block = data_;
    data_ = nullptr;
    capacity_ = 0;
    return block;
  }

 private:
  void resize(size_t capacity) {
    char* grown = static_cast<char*>(
        std::realloc(data_, capacity > 0 ? capacity : size_t(1)));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = grown;
    capacity_ = capacity;
  }

  char* data_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace

ArchiveBytes::ArchiveBytes(const std::string& path) : path_(path) {
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat status;
  if (file.fd < 0 || fstat(file.fd, &status) != 0) {
    throw ZVelkZipReadingError(std::string("Archive not OK: ") +
                               std::strerror(errno));
  }
  if (S_ISDIR(status.st_mode)) {
    throw ZVelkZipReadingError(std::string("Archive not OK: ") +
                               std::strerror(EISDIR));
  }
  // Anything else but a regular file (and a file that cannot be mapped) is
  // left to libarchive to stream.
  if (!S_ISREG(status.st_mode) || uint64_t(status.st_size) > SIZE_MAX) {
    return;
  }
  size_ = size_t(status.st_size);
  if (size_ == 0) {
    data_ = kNoBytes;
    in_memory_ = true;
    return;
  }
  void* mapping = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (mapping == MAP_FAILED) {
    size_ = 0;
    return;
  }
  data_ = static_cast<const char*>(mapping);
  in_memory_ = true;
  mapped_ = true;
}

ArchiveBytes::~ArchiveBytes() {
  if (mapped_) {
    munmap(const_cast<char*>(data_), size_);
  }
}

int ArchiveBytes::open(archive* reader, size_t block_size) const {
  if (in_memory_) {
    return archive_read_open_memory(reader, data_, size_);
  }
  return archive_read_open_filename(reader, path_.c_str(), block_size);
}

bool ArchiveBytes::contains(const void* p, size_t n) const {
  if (!in_memory_ || p == nullptr) return false;
  const char* begin = static_cast<const char*>(p);
  return begin >= data_ && n <= size_ && size_t(begin - data_) <= size_ - n;
}

void ArchiveBytes::keep(char* block) { members_.emplace_back(block); }

MemberBytes read_member(archive* reader, archive_entry* entry,
                        const std::string& name, size_t absolute_limit,
                        InPlace in_place_rule, ArchiveBytes& bytes) {
  const MemberLimit limit = member_limit(reader, bytes, absolute_limit);
  const bool size_known = archive_entry_size_is_set(entry) != 0;
  const la_int64_t size_field = archive_entry_size(entry);
  const size_t announced =
      size_known && size_field > 0 ? size_t(size_field) : 0;
  auto refuse_announced = [&]() {
    if (size_known && announced > limit.bytes) {
      throw ZVelkZipReadingError(
          name + ": announces " + std::to_string(announced) +
          " bytes, more than " + limit_text(limit, reader, bytes));
    }
  };
  auto refuse_inflating = [&](size_t size) {
    if (size > limit.bytes) {
      throw ZVelkZipReadingError(name + ": inflates to more than " +
                                 limit_text(limit, reader, bytes));
    }
  };
  // A member that lies in the mapping as it is costs nothing there; unless
  // it is limited even so, it meets the limit only if it has to be copied.
  const bool limited_in_place = in_place_rule == InPlace::kLimited;
  if (limited_in_place || !bytes.in_memory()) {
    refuse_announced();
  }

  const char* in_place = nullptr;  // the bytes so far, where they lie
  GrowingBuffer buffer;            // the bytes so far, once copied
  size_t total = 0;
  // Never more than the member announces.
  while (!size_known || total < announced) {
    const void* block = nullptr;
    size_t length = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(reader, &block, &length, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r == ARCHIVE_RETRY) continue;
    if (r == ARCHIVE_FAILED) {
      throw ZVelkZipReadingError(
          name + ": Archive broken (ARCHIVE_FAILED): " + reason_of(reader));
    }
    if (r < 0) {
      throw ZVelkZipReadingError(name +
                                 ": Archive broken...: " + reason_of(reader));
    }
    if (length == 0) continue;
    if (offset < 0 || size_t(offset) < total) {
      throw ZVelkZipReadingError(name +
                                 ": Archive broken...: data out of order");
    }
    const size_t at = size_t(offset);
    if (size_known) {
      if (at >= announced) break;  // data beyond it is not taken
      if (length > announced - at) length = announced - at;
    }
    const char* data = static_cast<const char*>(block);
    const bool first = total == 0 && buffer.data() == nullptr;
    if (at == total && bytes.contains(data, length) &&
        (first || (in_place != nullptr && data == in_place + total))) {
      // The member lies in the archive as it is, so far.
      if (first) in_place = data;
      total += length;
      if (limited_in_place) refuse_inflating(total);
      continue;
    }
    if (buffer.data() == nullptr) {
      refuse_announced();  // before the first byte is copied
    }
    if (length > SIZE_MAX - at) refuse_inflating(SIZE_MAX);
    refuse_inflating(at + length);
    buffer.reserve(at + length, size_known ? announced : limit.bytes);
    if (in_place != nullptr) {
      std::memcpy(buffer.data(), in_place, total);
      in_place = nullptr;
    }
    std::memset(buffer.data() + total, 0, at - total);  // a sparse gap
    std::memcpy(buffer.data() + at, data, length);
    total = at + length;
  }

  MemberBytes member;
  member.size = total;
  if (in_place != nullptr) {
    member.data = in_place;
    member.in_place = true;
  } else if (total > 0) {
    char* block = buffer.release(total);
    bytes.keep(block);
    member.data = block;
  } else {
    member.data = kNoBytes;
  }
  return member;
}

}  // namespace velk_ol
