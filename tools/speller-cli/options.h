// options.h: the command line of velk-speller, parsed into Options.
#ifndef VELK_SPELLER_CLI_OPTIONS_H
#define VELK_SPELLER_CLI_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

namespace velk_speller {

// Interactive defaults: ten suggestions, found within half a second of
// processor time per search, with no weight limit and no beam. The values
// "-n 0 -w -1 -b -1 -t 0" lift every limit.
constexpr uint64_t kDefaultQueueLimit = 10;
constexpr float kDefaultWeightLimit = -1.0f;
constexpr float kDefaultBeam = -1.0f;
constexpr float kDefaultTimeCutoffSeconds = 0.5f;

// The archive used when neither ARCHIVE nor -d is given.
constexpr const char* kDefaultDictionary = "en-US";

struct SearchLimits {
  uint64_t queue_limit = kDefaultQueueLimit;
  float weight_limit = kDefaultWeightLimit;
  float beam = kDefaultBeam;
  float time_cutoff = kDefaultTimeCutoffSeconds;
};

enum class Mode {
  kWords,  // one word a line, readable or JSON answers
  kPipe,   // -a: the ispell pipe protocol
  kList,   // -l: misspelled words of running text
  kInfo,   // --info: the archive's metadata
};

struct Options {
  Mode mode = Mode::kWords;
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
  bool ignored = false;         // -B, -C
};

struct ParseResult {
  Options options;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Parses the arguments after the program name.
ParseResult ParseOptions(const std::vector<std::string>& args);

// The --help text.
std::string UsageText();

}  // namespace velk_speller

#endif  // VELK_SPELLER_CLI_OPTIONS_H
