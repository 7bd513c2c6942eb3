// list-mode.cc: one list-mode run through temporary files: a pipe in each
// direction would need a second thread to keep both moving.
#include "list-mode.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velk_bench {
namespace {

// A temporary file that is removed with this object.
class TempFile {
 public:
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/velk-list-XXXXXX";
    // mkstemp writes the unique name over the X's, so it needs the string's own writable buffer;
    // it also creates the file, which reserves the name.
    const int fd = mkstemp(&path_[0]);
    if (fd < 0)
      throw std::runtime_error("mkstemp: " + std::string(std::strerror(errno)));
    close(fd);
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::string run_list_mode(const std::vector<std::string>& argv,
                          const std::string& input) {
  if (argv.empty()) throw std::runtime_error("list mode: no program");
  TempFile in_file, out_file;
  {
    // The inner block closes the stream at its end, which puts the buffered input into the file
    // before the child opens it.
    std::ofstream in(in_file.path(), std::ios::binary);
    in << input;
    if (!in) throw std::runtime_error(in_file.path() + ": cannot write");
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0)
    throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (child == 0) {
    const int in = open(in_file.path().c_str(), O_RDONLY);
    const int out = open(out_file.path().c_str(), O_WRONLY | O_TRUNC);
    const int err = open("/dev/null", O_WRONLY);
    // Both 126 here and 127 below are nonzero, so the parent's status check turns a failed setup
    // or a program that cannot be started into an exception. _exit also skips the exit handlers
    // inherited from the parent.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait while the child is still running, so EINTR means waiting
  // again.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR)
      throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
  }
  // The message carries the raw wait status, not the exit code: on Linux an exit with 127 shows as
  // 127 * 256 = 32512.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(argv[0] + ": list mode failed (status " +
                             std::to_string(status) + ")");
  std::ifstream out(out_file.path(), std::ios::binary);
  std::ostringstream text;
  text << out.rdbuf();
  return text.str();
}

}  // namespace velk_bench
