// hunspell-command.h: what "velk-build hunspell AFF DIC -o OUT.zvelk" builds:
// a Hunspell dictionary as a speller archive (lexicon, error model,
// index.xml). Its command line is read in cli.cc, like every subcommand's.
#ifndef VELK_BUILD_HUNSPELL_COMMAND_H
#define VELK_BUILD_HUNSPELL_COMMAND_H

#include <string>

#include "hunspell/hunspell-errmodel.h"
#include "hunspell/hunspell-lexicon.h"
#include "progress.h"
#include "zvelk-writer.h"

namespace velk_build {

// The build's inputs and settings, as the command line gives them.
struct HunspellSpellerSettings {
  std::string aff_path;
  std::string dic_path;
  std::string counts_path;  // word<TAB>count lines; "" for none
  hunspell::HunspellLexiconOptions lexicon;  // its counts are read here
  hunspell::HunspellErrorModelSettings errmodel;
  bool with_errmodel = true;
  // The automata's descriptions are filled in here.
  SpellerMetadata metadata;
};

struct HunspellSpeller {
  std::string archive;  // the archive's bytes
  // The summary line up to the archive's size and the time: "hunspell: N
  // stems, M forms (...); lexicon ...[; errmodel ...][; approximated: ...]".
  std::string summary;
};

// Reads the affix file, the dictionary and the counts, and builds the
// archive. Throws BuildError for what it cannot read ("FILE:LINE: reason")
// and for an error model past the size cap (check_error_model_size): over
// the TRY letters before the lexicon is built, over all of its letters
// after.
HunspellSpeller build_hunspell_speller(const HunspellSpellerSettings& settings,
                                       Progress* progress);

// The locale a dictionary's file name suggests: "/x/de_DE.aff" -> "de-DE".
std::string locale_of_dictionary(const std::string& aff_path);

}  // namespace velk_build

#endif  // VELK_BUILD_HUNSPELL_COMMAND_H
