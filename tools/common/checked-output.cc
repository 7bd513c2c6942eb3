/*
 * Collects output in memory and writes it to a descriptor, keeping the first write error. Bytes
 * reach the descriptor through Drain, which runs when the buffer is full, on a flush and on
 * destruction. A failure during destruction can no longer be reported, so the result has to be
 * asked for with FlushChecked before that.
 */
#include "checked-output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velk_tools {

namespace {

// Large enough that the tools' output costs few system calls; the pipe
// protocol flushes after every answer anyway.
constexpr size_t kOutputBufferBytes = 1 << 16;

}  // namespace

FdOutputBuffer::FdOutputBuffer(int fd) : fd_(fd), buffer_(kOutputBufferBytes) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

FdOutputBuffer::~FdOutputBuffer() { Drain(); }

bool FdOutputBuffer::Drain() {
  const char* at = pbase();
  const char* end = pptr();
  while (at < end && error_ == 0) {
    ssize_t n = ::write(fd_, at, static_cast<size_t>(end - at));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
    } else {
      at += n;
    }
  }
  // The buffer is emptied even after a failure: the unwritten bytes are dropped and error_ keeps
  // the reason.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  // An eof argument asks only for a drain; not_eof turns it into a value that does not read as
  // failure.
  return traits_type::not_eof(c);
}

std::streamsize FdOutputBuffer::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    if (error_ != 0) return done;
    std::streamsize room = epptr() - pptr();
    if (room == 0) {
      if (!Drain()) return done;
      continue;
    }
    std::streamsize take = std::min(room, n - done);
    std::memcpy(pptr(), s + done, static_cast<size_t>(take));
    pbump(static_cast<int>(take));
    done += take;
  }
  return done;
}

int FdOutputBuffer::sync() { return Drain() ? 0 : -1; }

StandardOutput::StandardOutput() : buffer_(STDOUT_FILENO), stream_(&buffer_) {}

void GuardStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number, and the lower descriptors were handled first, so this is
    // normally fd itself and no dup2 is needed.
    int opened = open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

std::string WriteFailureReason(const std::ostream& out) {
  const auto* checked = dynamic_cast<const FdOutputBuffer*>(out.rdbuf());
  if (checked != nullptr && checked->error() != 0)
    return std::strerror(checked->error());
  return "write error";
}

bool FlushChecked(std::ostream& out, const std::string& tool,
                  const std::string& name, std::ostream& err) {
  out.flush();
  const auto* checked = dynamic_cast<const FdOutputBuffer*>(out.rdbuf());
  // The kept error is checked beside the stream state because clear() on the stream would reset
  // the state but not the error.
  if (out.good() && (checked == nullptr || checked->error() == 0)) return true;
  err << tool << ": " << name << ": cannot write: " << WriteFailureReason(out)
      << "\n";
  err.flush();
  return false;
}

}  // namespace velk_tools
