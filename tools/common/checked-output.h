// checked-output.h: standard output that notices when it cannot be written
// (a full disk, a closed descriptor), so that a tool never reports success
// for output that was lost, and can say why it was lost.
#ifndef VELK_TOOLS_CHECKED_OUTPUT_H
#define VELK_TOOLS_CHECKED_OUTPUT_H

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace velk_tools {

// A stream buffer that writes to a file descriptor and keeps the errno of the
// first failed write; after a failure it discards everything.
class FdOutputBuffer : public std::streambuf {
 public:
  explicit FdOutputBuffer(int fd);
  ~FdOutputBuffer() override;
  FdOutputBuffer(const FdOutputBuffer&) = delete;
  FdOutputBuffer& operator=(const FdOutputBuffer&) = delete;

  // 0 while every write succeeded.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool Drain();

  int fd_;
  int error_ = 0;
  std::vector<char> buffer_;
};

// Standard output as a checked stream.
class StandardOutput {
 public:
  StandardOutput();
  std::ostream& stream() { return stream_; }

 private:
  FdOutputBuffer buffer_;
  std::ostream stream_;
};

// Makes sure descriptors 0, 1 and 2 are open before the tool opens any file:
// a closed one is opened on /dev/null (1 and 2 read-only, so that writes to
// them fail as they would have), and no file the tool opens can take its
// number and receive what was meant for the terminal.
void GuardStandardDescriptors();

// The reason a write to `out` failed: the system's text for a stream over an
// FdOutputBuffer, "write error" for any other.
std::string WriteFailureReason(const std::ostream& out);

// Flushes `out`; when any write to it failed, writes
// "TOOL: NAME: cannot write: REASON" to `err` and returns false.
bool FlushChecked(std::ostream& out, const std::string& tool,
                  const std::string& name, std::ostream& err);

}  // namespace velk_tools

#endif  // VELK_TOOLS_CHECKED_OUTPUT_H
