// modes.h: the three ways velk-speller reads standard input: word mode
// (readable or JSON), the ispell pipe protocol (-a) and listing (-l).
#ifndef VELK_SPELLER_CLI_MODES_H
#define VELK_SPELLER_CLI_MODES_H

#include <istream>
#include <ostream>
#include <string>

#include "options.h"
#include "text.h"
#include "word-checker.h"

namespace velk_speller {

// What every mode works with; nothing is owned.
struct ModeContext {
  WordChecker* speller;  // the loaded speller, without case handling
  std::string locale;    // the speller's, for its case rules
  Tokenizer* tokenizer;
  const Options* options;
};

// The first line of the pipe protocol.
std::string PipeBanner();

// Each reads `in` to its end and returns the exit status. A line that is not
// valid UTF-8 is reported on `err` with its number and skipped.
int RunWordMode(const ModeContext& context, std::istream& in, std::ostream& out,
                std::ostream& err);
int RunPipeMode(const ModeContext& context, std::istream& in, std::ostream& out,
                std::ostream& err);
int RunListMode(const ModeContext& context, std::istream& in, std::ostream& out,
                std::ostream& err);

}  // namespace velk_speller

#endif  // VELK_SPELLER_CLI_MODES_H
