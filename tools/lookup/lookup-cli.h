// lookup-cli.h: the velk-lookup command as a function of its arguments and
// streams, so that tests run it without a process.
//
//   velk-lookup [--memory] [--] FILE
//
// Loads the transducer FILE (through the stream reader, or with --memory by
// reading the whole file and using the bounded memory reader), then looks up
// one input per line of `in`. For each input it writes one line per result,
// INPUT<TAB>OUTPUT<TAB>WEIGHT, lowest weight first, then an empty line; an
// input without results writes INPUT<TAB>+?<TAB>inf and the empty line.
// Exit status as exit-status.h: 1 when FILE cannot be read or is not a
// transducer, or the output cannot be written (one line on `err`).
#ifndef VELK_TOOLS_LOOKUP_CLI_H
#define VELK_TOOLS_LOOKUP_CLI_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace velk_tools {

// `args` are the arguments after the program name.
int RunVelkLookup(const std::vector<std::string>& args, std::istream& in,
                  std::ostream& out, std::ostream& err);

}  // namespace velk_tools

#endif  // VELK_TOOLS_LOOKUP_CLI_H
