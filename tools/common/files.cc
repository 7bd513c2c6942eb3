/*
 * Reads input files whole, and writes outputs either in place or through a temporary file that is
 * renamed once complete. The OutputFile constructor makes that choice, Write fills the chosen
 * descriptor, and Commit finishes the output. An empty temporary_ marks the in-place case for the
 * later calls. Temporary paths are also kept in g_pending, which the signal handler reads, until
 * the rename or the cleanup.
 */
#include "files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace velk_tools {

namespace {

// Outputs written at once by one program; a tool writes one or two. An
// output beyond these is still removed on every path but a signal.
constexpr int kMaxPendingOutputs = 8;

// Temporary files to remove when a signal ends the program. The handler may
// only read plain memory and call unlink, so the paths live in fixed slots.
struct PendingOutput {
  volatile sig_atomic_t used;
  char path[PATH_MAX];
};
PendingOutput g_pending[kMaxPendingOutputs];

void RemovePendingOutputs(int signal_number) {
  for (PendingOutput& p : g_pending)
    if (p.used) unlink(p.path);
  // Then end as the signal would have ended the program.
  std::signal(signal_number, SIG_DFL);
  // The signal is blocked while its own handler runs, so this one is delivered with the default
  // action when the handler returns.
  std::raise(signal_number);
}

void InstallInterruptCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    if (sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
      continue;  // an ignored signal (nohup) stays ignored
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemovePendingOutputs;
    sigemptyset(&action.sa_mask);
    sigaction(s, &action, nullptr);
  }
}

int RegisterPending(const std::string& path) {
  // On -1 the output is still written as usual; only the removal on a signal is lost.
  if (path.size() >= PATH_MAX) return -1;
  InstallInterruptCleanup();
  for (int i = 0; i < kMaxPendingOutputs; ++i) {
    if (g_pending[i].used) continue;
    std::memcpy(g_pending[i].path, path.c_str(), path.size() + 1);
    // Marked after the path is copied, since the handler unlinks the path of every marked slot.
    g_pending[i].used = 1;
    return i;
  }
  return -1;
}

void UnregisterPending(int slot) {
  if (slot >= 0) g_pending[slot].used = 0;
}

std::string Reason(int error) { return std::strerror(error); }

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // "a.txt" gives ".", "/a.txt" gives "/", and "dir/a.txt" gives "dir".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

mode_t NewFileMode() {
  // umask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void CheckReadable(const std::string& path) {
  struct stat st;
  // Only stat is used, so a FIFO is not opened here and cannot block the check.
  if (stat(path.c_str(), &st) != 0)
    throw FileError(path + ": cannot read: " + Reason(errno));
  if (S_ISDIR(st.st_mode))
    throw FileError(path + ": cannot read: " + Reason(EISDIR));
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
    throw FileError(path + ": cannot read: not a regular file");
}

std::string ReadWholeFile(const std::string& path) {
  CheckReadable(path);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(path + ": cannot read: " + Reason(errno));
  std::string data;
  struct stat st;
  // The size is only a hint to save reallocations. Reading goes on to end of file, since a pipe
  // has no size and a file may grow meanwhile.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    data.reserve(static_cast<size_t>(st.st_size));
  char block[1 << 16];
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may change errno.
      int error = errno;
      close(fd);
      throw FileError(path + ": cannot read: " + Reason(error));
    }
    data.append(block, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // stat follows symbolic links, so a link and its target count as the same file. A path that does
  // not exist yet matches nothing.
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
         SameInode(sa, sb);
}

std::string InputNamedByOutput(const std::string& output,
                               const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs)
    if (SameFile(output, input)) return input;
  return "";
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path.empty()) throw FileError("cannot write to an empty file name");
  struct stat st;
  mode_t mode = 0;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      throw FileError(path + ": cannot write: " + Reason(EISDIR));
    // Comparing inodes finds the tool's own output under whatever name it was given. That
    // descriptor is shared with the rest of the program, so owns_fd_ is cleared and it is never
    // closed here.
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
      struct stat own;
      if (fstat(fd, &own) == 0 && SameInode(own, st)) {
        fd_ = fd;
        owns_fd_ = false;
        return;
      }
    }
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
      // A regular file is truncated so that shorter new content leaves no old tail behind.
      const int flags = S_ISREG(st.st_mode) ? O_WRONLY | O_TRUNC : O_WRONLY;
      fd_ = open(path.c_str(), flags | O_CLOEXEC);
      if (fd_ < 0) throw FileError(path + ": cannot write: " + Reason(errno));
      return;
    }
    char resolved[PATH_MAX];
    // rename would replace a symbolic link itself, so the link is resolved and its target is
    // replaced instead.
    if (realpath(path.c_str(), resolved) == nullptr)
      throw FileError(path + ": cannot write: " + Reason(errno));
    target_ = resolved;
    mode = st.st_mode & 07777;
  } else {
    if (errno != ENOENT)
      throw FileError(path + ": cannot write: " + Reason(errno));
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      // A link to nothing yet: the file is made where the link points.
      fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd_ < 0) throw FileError(path + ": cannot write: " + Reason(errno));
      return;
    }
    target_ = path;
    mode = NewFileMode();
  }
  // The temporary file sits in the target's directory because rename cannot cross file systems.
  std::string pattern =
      DirectoryOf(target_) + "/" + BaseOf(target_) + ".XXXXXX.part";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // The 5 is the length of ".part", which mkstemps leaves alone while it replaces the six X's
  // before it.
  fd_ = mkstemps(name.data(), 5);
  if (fd_ < 0) throw FileError(path + ": cannot write: " + Reason(errno));
  temporary_ = name.data();
  slot_ = RegisterPending(temporary_);
  // mkstemps creates the file with mode 0600, so the wanted mode is set here. The destructor does
  // not run when a constructor throws, which is why Fail does the whole cleanup itself.
  if (fchmod(fd_, mode) != 0) Fail("cannot write", errno);
}

OutputFile::~OutputFile() {
  if (committed_) return;
  if (fd_ >= 0 && owns_fd_) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
  UnregisterPending(slot_);
}

// Cleans up, then always throws. The error comes as an argument because close and unlink may
// overwrite errno.
void OutputFile::Fail(const std::string& what, int error) {
  if (fd_ >= 0 && owns_fd_) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  UnregisterPending(slot_);
  slot_ = -1;
  // This also makes a later Write throw and a later Commit return at once.
  committed_ = true;  // nothing is left to clean up
  throw FileError(path_ + ": " + what + ": " + Reason(error));
}

void OutputFile::Write(const std::string& bytes) {
  if (committed_) throw FileError(path_ + ": written after it was finished");
  const char* at = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // write may accept only part of the bytes, so the loop moves on by the count it returns.
    ssize_t n = ::write(fd_, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write", errno);
    }
    at += n;
    left -= static_cast<size_t>(n);
  }
}

void OutputFile::Commit() {
  if (committed_) return;
  if (temporary_.empty()) {
    if (owns_fd_ && close(fd_) != 0) {
      // Ownership is dropped so that Fail does not close the same descriptor a second time.
      owns_fd_ = false;
      Fail("cannot write", errno);
    }
    committed_ = true;
    return;
  }
  // On disk before the rename, so that a crash leaves the old file or the
  // new one, never an empty one.
  if (fsync(fd_) != 0 && errno != EINVAL) Fail("cannot write", errno);
  int closed = close(fd_);
  // Cleared before the result is checked, again so that Fail cannot close it twice.
  fd_ = -1;
  if (closed != 0) Fail("cannot write", errno);
  if (rename(temporary_.c_str(), target_.c_str()) != 0)
    Fail("cannot write", errno);
  committed_ = true;
  // Released only after the rename: a signal in between unlinks a name that is already gone, which
  // does no harm.
  UnregisterPending(slot_);
}

void WriteFileSafely(const std::string& path, const std::string& bytes) {
  // If Write or Commit throws, the temporary file is already removed and the old target is still
  // in place.
  OutputFile file(path);
  file.Write(bytes);
  file.Commit();
}

}  // namespace velk_tools
