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

// What the program takes from its environment.
struct SpellerEnvironment {
  // Where -d NAME is looked up (DefaultSearchDirectories).
  std::vector<std::string> search_directories;
  // For the default personal dictionary and the files -D describes the
  // dictionaries in; empty when unset.
  std::string home, xdg_data_home, xdg_cache_home;

  SpellerEnvironment(std::vector<std::string> directories = {})  // NOLINT
      : search_directories(std::move(directories)) {}
};

// `args` are the arguments after the program name. Returns an exit status
// of exit-status.h: 1 when the archive cannot be loaded or the output cannot
// be written.
int RunVelkSpeller(const std::vector<std::string>& args, std::istream& in,
                   std::ostream& out, std::ostream& err,
                   const SpellerEnvironment& environment);

// Where -D writes the descriptions of the dictionaries that hunspell's
// clients read (one NAME.aff a dictionary): $XDG_CACHE_HOME/velktrell/hunspell,
// else ~/.cache/velktrell/hunspell; "" when neither is known.
std::string DescriptionDirectory(const SpellerEnvironment& environment);

}  // namespace velk_speller

#endif  // VELK_SPELLER_CLI_APP_H
