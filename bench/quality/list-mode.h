// list-mode.h: runs a spell checker's list mode as a program of its own, with
// its standard input and output in files, for the detection and false-alarm
// figures of the quality benchmark.
#ifndef VELK_BENCH_QUALITY_LIST_MODE_H
#define VELK_BENCH_QUALITY_LIST_MODE_H

#include <string>
#include <vector>

namespace velk_bench {

// Runs `argv` (argv[0] is looked up in PATH) with `input` on its standard
// input and returns what it printed on its standard output; its standard
// error is discarded. Throws std::runtime_error when the program cannot be
// started or does not exit with status 0.
std::string run_list_mode(const std::vector<std::string>& argv,
                          const std::string& input);

}  // namespace velk_bench

#endif  // VELK_BENCH_QUALITY_LIST_MODE_H
