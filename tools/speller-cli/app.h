// app.h: velk-speller as a function of its arguments, streams and archive
// search directories, so that the whole program runs inside tests.
#ifndef VELK_SPELLER_CLI_APP_H
#define VELK_SPELLER_CLI_APP_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "exit-status.h"

namespace velk_speller {

// `args` are the arguments after the program name; -d NAME is looked up in
// `search_directories`. Returns an exit status of exit-status.h: 1 when the
// archive cannot be loaded or the output cannot be written.
int RunVelkSpeller(const std::vector<std::string>& args, std::istream& in,
                   std::ostream& out, std::ostream& err,
                   const std::vector<std::string>& search_directories);

}  // namespace velk_speller

#endif  // VELK_SPELLER_CLI_APP_H
