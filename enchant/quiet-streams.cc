#include "quiet-streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace velk_enchant {

namespace {

std::mutex& StreamsMutex() {
  static std::mutex mutex;
  return mutex;
}

// A copy of `descriptor` above the standard three, closed in programs the
// host starts; -1 when `descriptor` is not open.
int SaveDescriptor(int descriptor) {
  return fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
}

// Points `descriptor` back at `saved` and closes `saved`.
void Restore(int descriptor, int saved) {
  if (saved < 0) return;
  while (dup2(saved, descriptor) < 0 && errno == EINTR) {
  }
  close(saved);
}

}  // namespace

QuietStandardStreams::QuietStandardStreams() : lock_(StreamsMutex()) {
  std::fflush(stdout);
  std::fflush(stderr);
  // A closed stream stays closed, and is quiet already.
  saved_output_ = SaveDescriptor(STDOUT_FILENO);
  saved_error_ = SaveDescriptor(STDERR_FILENO);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0 && null <= STDERR_FILENO) {
    // It took the number of a closed standard stream; move it out of the way.
    const int moved = SaveDescriptor(null);
    close(null);
    null = moved;
  }
  if (null < 0) {
    Restore(STDOUT_FILENO, saved_output_);
    Restore(STDERR_FILENO, saved_error_);
    saved_output_ = saved_error_ = -1;
    return;
  }
  if (saved_output_ >= 0) dup2(null, STDOUT_FILENO);
  if (saved_error_ >= 0) dup2(null, STDERR_FILENO);
  close(null);
}

QuietStandardStreams::~QuietStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  Restore(STDOUT_FILENO, saved_output_);
  Restore(STDERR_FILENO, saved_error_);
}

}  // namespace velk_enchant
