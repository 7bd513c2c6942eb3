// exit-status.h: the exit statuses that velk-build, velk-lookup and
// velk-speller share, so that scripts can tell a mistake in the command line
// from a failure of the work itself.
#ifndef VELK_TOOLS_EXIT_STATUS_H
#define VELK_TOOLS_EXIT_STATUS_H

namespace velk_tools {

// 0: the work is done and every output was written.
constexpr int kExitSuccess = 0;
// 1: the work failed: an input that cannot be read or is malformed, a speller
// that cannot be loaded, an output that cannot be written, no memory left.
constexpr int kExitFailure = 1;
// 2: the command line is wrong: an unknown option, a missing or
// out-of-range value, an output that names an input. Nothing was read or
// written.
constexpr int kExitUsage = 2;

// The paragraph each tool's --help ends with.
constexpr const char* kExitStatusHelp =
    "Exit status: 0 on success, 1 when the work fails (an input cannot be\n"
    "read or is malformed, an output cannot be written), 2 for a usage\n"
    "error. '--' ends the options; every argument after it is a file.\n";

}  // namespace velk_tools

#endif  // VELK_TOOLS_EXIT_STATUS_H
