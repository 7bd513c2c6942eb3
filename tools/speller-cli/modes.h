// modes.h: the ways velk-speller reads standard input: word mode (readable
// or JSON), the ispell/hunspell pipe protocol (-a) and listing (-l). -a and
// -l check running text the same way (CheckLine), so that -l lists exactly
// the words -a flags.
#ifndef VELK_SPELLER_CLI_MODES_H
#define VELK_SPELLER_CLI_MODES_H

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "options.h"
#include "personal-dictionary.h"
#include "text.h"
#include "user-checker.h"
#include "word-checker.h"

namespace velk_speller {

// What every mode works with; nothing is owned.
struct ModeContext {
  WordChecker* speller;  // the loaded speller, without case handling
  std::string locale;    // the speller's, for its case rules
  Tokenizer* tokenizer;
  const Options* options;
  // Words the user adds with "*" and saves with "#"; null for none.
  PersonalDictionary* personal = nullptr;
  // Whether an analysis stopped at options->limits.analysis_limit since the
  // last call (ZVelkChecker::TakeAnalysisLimitReached); empty when the
  // speller has no such bound.
  std::function<bool()> analyses_cut = nullptr;
};

// The note of word mode for a word whose analyses (or whose suggestions'
// analyses) stopped at `limit`, one line with its line feed.
std::string AnalysisLimitNote(const std::string& word, uint64_t limit,
                              bool of_suggestions);

// The first line of the pipe protocol.
std::string PipeBanner();

// One word of running text as checked: a part of a hyphenated or dotted
// word that fails as a whole is a word of its own.
struct CheckedWord {
  std::string word;
  size_t offset = 0;  // characters from the line start
  bool correct = false;
};

// Checks every token of `line` (valid UTF-8) as the rules of text.h say.
std::vector<CheckedWord> CheckLine(const std::string& line,
                                   Tokenizer* tokenizer, WordChecker* checker);

// Each reads `in` to its end (or until `out` fails) and returns the exit
// status. Bytes that are not UTF-8 (in -a and -l with -i UTF-8) are read as
// U+FFFD, and the first line that has them is reported on `err`; in word
// mode such a line is reported and skipped.
int RunWordMode(const ModeContext& context, std::istream& in, std::ostream& out,
                std::ostream& err);
int RunPipeMode(const ModeContext& context, std::istream& in, std::ostream& out,
                std::ostream& err);
int RunListMode(const ModeContext& context, std::istream& in, std::ostream& out,
                std::ostream& err);

}  // namespace velk_speller

#endif  // VELK_SPELLER_CLI_MODES_H
