// cli.h: the velk-build command line as a testable function. The program's
// main() only forwards its arguments here.
#ifndef VELK_BUILD_CLI_H
#define VELK_BUILD_CLI_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace velk_build {

// Runs one subcommand: args[0] is the subcommand (lexicon, errmodel, att,
// print, archive, speller). Data goes to `out` (print without -o), messages
// and the one-line summary to `err`; `in` is not read (files are named). The
// exit status follows exit-status.h: 1 on bad input or a failed write
// (nothing written), 2 on bad usage.
int RunVelkBuild(const std::vector<std::string>& args, std::istream& in,
                 std::ostream& out, std::ostream& err,
                 bool show_progress = false);

}  // namespace velk_build

#endif  // VELK_BUILD_CLI_H
