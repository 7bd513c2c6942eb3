// hunspell-command.h: "velk-build hunspell AFF DIC -o OUT.zvelk": a Hunspell
// dictionary as a speller archive (lexicon, error model, index.xml).
#ifndef VELK_BUILD_HUNSPELL_COMMAND_H
#define VELK_BUILD_HUNSPELL_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

namespace velk_build {

// Runs the subcommand; args[0] is "hunspell". Messages and the one-line
// summary go to `err`, --help to `out`. Returns 0 on success, 1 on bad input
// (nothing written), 2 on bad usage.
int run_hunspell_command(const std::vector<std::string>& args,
                         std::ostream& out, std::ostream& err,
                         bool show_progress);

// The locale a dictionary's file name suggests: "/x/de_DE.aff" -> "de-DE".
std::string locale_of_dictionary(const std::string& aff_path);

}  // namespace velk_build

#endif  // VELK_BUILD_HUNSPELL_COMMAND_H
