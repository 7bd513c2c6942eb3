// files.h: the files the tools read and write.
//
// Reading: only regular files, pipes and character devices (/dev/stdin, a
// terminal, /dev/null) are read; a directory or any other kind of file is
// refused with a message that says so.
//
// Writing never destroys anything that was there before the output is
// complete:
// - a regular file (or a symbolic link to one, which stays a link) is
//   replaced in one rename by a temporary file with a unique name beside it,
//   written in full first; the replaced file's permissions carry over;
// - a FIFO, a device or another special file is written to as it is, and so
//   is a file with several hard links (replacing it would split them);
// - a path that names the tool's own standard output or standard error (as
//   /dev/stdout does) is written through that descriptor;
// - a temporary file is removed when writing fails, when the output is
//   abandoned, and when SIGINT, SIGTERM or SIGHUP ends the program.
#ifndef VELK_TOOLS_FILES_H
#define VELK_TOOLS_FILES_H

#include <stdexcept>
#include <string>
#include <vector>

namespace velk_tools {

// A file that cannot be read or written; the message is
// "PATH: what was wrong[: the system's reason]".
class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& message)
      : std::runtime_error(message) {}
};

// Reads the whole file at `path`; throws FileError ("PATH: cannot read: Is a
// directory", "... No such file or directory").
std::string ReadWholeFile(const std::string& path);

// Throws FileError when `path` cannot be read as above, without reading it.
void CheckReadable(const std::string& path);

// True when `a` and `b` exist and are the same file (the same device and
// inode, whatever the names).
bool SameFile(const std::string& a, const std::string& b);

// The first of `inputs` that is the same file as `output`, or "" when none
// is.
std::string InputNamedByOutput(const std::string& output,
                               const std::vector<std::string>& inputs);

// An output being written: opened on construction, visible under its name
// only after Commit().
class OutputFile {
 public:
  // Throws FileError when the output cannot be opened.
  explicit OutputFile(const std::string& path);
  // Without a Commit(), removes the temporary file.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Throw FileError on a failed write.
  void Write(const std::string& bytes);
  void Commit();

  // The temporary file being written, "" when writing goes to the target.
  const std::string& temporary_path() const { return temporary_; }

 private:
  void Fail(const std::string& what, int error);

  std::string path_;       // as given, for messages
  std::string target_;     // what a rename replaces
  std::string temporary_;  // "" when writing in place
  int fd_ = -1;
  bool owns_fd_ = true;
  int slot_ = -1;  // in the interrupt cleanup list
  bool committed_ = false;
};

// Writes `bytes` to `path` through an OutputFile.
void WriteFileSafely(const std::string& path, const std::string& bytes);

}  // namespace velk_tools

#endif  // VELK_TOOLS_FILES_H
