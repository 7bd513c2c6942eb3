// cli.h: the velk-build command line as a testable function. The program's
// main() only forwards its arguments here.
#ifndef VELK_BUILD_CLI_H
#define VELK_BUILD_CLI_H

#include <ostream>
#include <string>
#include <vector>

namespace velk_build {

// Runs one subcommand: args[0] is the subcommand (lexicon, errmodel, att,
// print, archive, speller). Data goes to `out` (print without -o), messages
// and the one-line summary to `err`. Returns the exit status: 0 on success,
// 1 on bad input (nothing written), 2 on bad usage.
int run_velk_build(const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err, bool show_progress = false);

// Writes `bytes` to `path` through a temporary file and a rename, so that a
// failure leaves no partial file; throws BuildError.
void write_output_file(const std::string& path, const std::string& bytes);

}  // namespace velk_build

#endif  // VELK_BUILD_CLI_H
