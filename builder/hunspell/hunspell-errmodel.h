// hunspell-errmodel.h: the error model of a Hunspell dictionary: the usual
// edit model over the dictionary's letters, with the affix file's hints
// about likely mistakes: TRY (the letters, most frequent first: edits that
// write a frequent letter weigh a little less), KEY (neighbouring keys
// substitute cheaply), MAP (related characters, "e" and "é", substitute
// cheaply; related strings rewrite) and REP (typical misspellings, "f" for
// "ph", rewrite at a low weight).
#ifndef VELK_BUILD_HUNSPELL_ERRMODEL_H
#define VELK_BUILD_HUNSPELL_ERRMODEL_H

#include <string>
#include <vector>

#include "errmodel-builder.h"
#include "hunspell/hunspell-affix.h"

namespace velk_build {
namespace hunspell {

// Defaults, in the units of the edit weights (EditWeights).
constexpr double kDefaultRepWeight = 1.5;
constexpr double kDefaultMapWeight = 1.0;
// The least frequent TRY letter (and any letter not in TRY) costs this much
// more to write than the most frequent one.
constexpr double kDefaultTryRankWeight = 0.5;

struct HunspellErrorModelSettings {
  int edits = kDefaultEdits;
  EditWeights weights;
  double rep_weight = kDefaultRepWeight;
  double map_weight = kDefaultMapWeight;
  double try_rank_weight = kDefaultTryRankWeight;
  // Build a model estimated past kMaxErrorModelBytes (--force).
  bool force = false;
};

// The error model's options for the letters of a lexicon (see
// lexicon_letters) and the affix file's tables. Throws BuildError, as
// check_error_model_size does, for a model past the size cap (unless
// settings.force), before it weighs the edits between every two letters.
ErrorModelOptions hunspell_error_model_options(
    const AffixFile& aff, const std::vector<std::string>& letters,
    const HunspellErrorModelSettings& settings);

}  // namespace hunspell
}  // namespace velk_build

#endif  // VELK_BUILD_HUNSPELL_ERRMODEL_H
