// options.h: the command line of velk-speller, parsed into Options.
#ifndef VELK_SPELLER_CLI_OPTIONS_H
#define VELK_SPELLER_CLI_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "search-limits.h"
#include "text.h"

namespace velk_speller {

// The archive used when neither ARCHIVE nor -d is given.
constexpr const char* kDefaultDictionary = "en-US";

// The largest value of each limit. The library hands the queue limit to the
// search as a signed 32-bit number; weights are floats, and 1e38 stays
// finite in one; a day of processor time per word is more than any search
// is worth.
constexpr uint64_t kMaxQueueLimit = 2147483647;
// The analysis bound shares the queue limit's range, so that every count of
// velk-speller has the same maximum; far below it memory runs out anyway.
constexpr uint64_t kMaxAnalysisLimit = kMaxQueueLimit;
constexpr double kMaxWeightLimit = 1e38;
constexpr double kMaxTimeCutoffSeconds = 86400;

enum class Mode {
  kWords,  // one word a line, readable or JSON answers
  kPipe,   // -a: the ispell pipe protocol
  kList,   // -l: misspelled words of running text
  kInfo,   // --info: the archive's metadata
};

// How the text of -a and -l is encoded; answers go back in the same.
enum class Encoding {
  kUtf8,
  kLatin1,  // ISO-8859-1
};

struct Options {
  Mode mode = Mode::kWords;
  Markup markup = Markup::kNone;  // -t TeX, -H or -X HTML
  Encoding encoding = Encoding::kUtf8;
  bool list_dictionaries = false;   // -D
  std::string personal_dictionary;  // -p FILE
  bool json = false;
  bool analyse = false;
  bool suggest_analyses = false;
  bool suggest_always = false;
  bool raw = false;
  SearchLimits limits;
  std::string archive;     // ARCHIVE, a path
  std::string dictionary;  // -d NAME
  bool help = false;
  bool version = false;
  bool ispell_version = false;  // -v, -vv: the pipe banner, as editors ask
  bool ignored = false;  // an ispell or hunspell option without effect here
};

struct ParseResult {
  Options options;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Parses the arguments after the program name; a usage error leaves its
// message in `error`.
ParseResult ParseOptions(const std::vector<std::string>& args);

// The --help text.
std::string UsageText();

}  // namespace velk_speller

#endif  // VELK_SPELLER_CLI_OPTIONS_H
