// app.h: velk-speller as a function of its arguments, streams and archive
// search directories, so that the whole program runs inside tests.
#ifndef VELK_SPELLER_CLI_APP_H
#define VELK_SPELLER_CLI_APP_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace velk_speller {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitNoSpeller = 2;

// `args` are the arguments after the program name; -d NAME is looked up in
// `search_directories`.
int RunSpeller(const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err,
               const std::vector<std::string>& search_directories);

}  // namespace velk_speller

#endif  // VELK_SPELLER_CLI_APP_H
