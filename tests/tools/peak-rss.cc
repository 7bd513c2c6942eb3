// Runs a command and reports the most memory it held and how long it ran:
//   velk_peak_rss OUT COMMAND [ARGUMENT...]
// writes the command's peak resident set size in KiB and its wall time in
// microseconds (one line: two numbers) to the file OUT, and exits with the
// command's status (128 plus the signal's number when a signal ended it;
// 127 when it cannot start). The command inherits the standard streams.
//
// A program of its own because the peak that Linux reports for a process
// includes the memory of the process it was forked from: started from this
// small one, the command's figure is its own, not that of a test or a
// benchmark that has held hundreds of megabytes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: velk_peak_rss OUT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 127;
  const long long microseconds =
      std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - start)
          .count();
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 127;
  std::fprintf(out, "%ld %lld\n", usage.ru_maxrss, microseconds);
  std::fclose(out);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
