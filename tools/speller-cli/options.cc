#include "options.h"

#include "arguments.h"
#include "exit-status.h"
#include "numbers.h"

namespace velk_speller {

namespace {

using velk_tools::OptionSpec;
using velk_tools::UsageError;

// The word every limit takes for "no limit", and how the library is told:
// a weight limit or beam below 0, a queue limit or time cutoff of 0.
constexpr const char* kNoLimit = "none";
constexpr float kNoWeightLimit = -1.0f;

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The one rule for every limit: a number from 0 to its maximum, or "none";
// anything negative or larger is refused. For the queue limit and the time
// cutoff 0 is "none" too, as the library reads it.
uint64_t QueueLimit(const std::string& option, const std::string& value) {
  if (value == kNoLimit) return 0;
  uint64_t n = 0;
  std::string why;
  if (!velk_tools::ParseWholeNumber(value, 0, kMaxQueueLimit, &n, &why))
    throw UsageError(option + ": " + why + " (or '" + kNoLimit + "')");
  return n;
}

float RealLimit(const std::string& option, const std::string& value, double max,
                float none) {
  if (value == kNoLimit) return none;
  double x = 0;
  std::string why;
  if (!velk_tools::ParseDecimal(value, 0.0, max, &x, &why))
    throw UsageError(option + ": " + why + " (or '" + kNoLimit + "')");
  return static_cast<float>(x);
}

void SetMode(Mode mode, bool* mode_set, Options* options) {
  if (*mode_set && options->mode != mode)
    throw UsageError("-a, -l and --info cannot be combined");
  *mode_set = true;
  options->mode = mode;
}

void CheckCombination(const Options& o) {
  if (!o.archive.empty() && !o.dictionary.empty())
    throw UsageError("give either ARCHIVE or -d NAME, not both");
  if (o.mode == Mode::kPipe || o.mode == Mode::kList) {
    if (o.json || o.raw || o.analyse || o.suggest_analyses || o.suggest_always)
      throw UsageError(
          "--json, --raw, --analyse, --suggest-analyses and "
          "--suggest-always work only in word mode");
  }
}

const std::vector<OptionSpec>& Specs() {
  static const std::vector<OptionSpec> specs = {
      {{"-a"}, false},
      {{"-l"}, false},
      {{"--info"}, false},
      {{"--json"}, false},
      {{"--analyse"}, false},
      {{"--suggest-analyses"}, false},
      {{"--suggest-always"}, false},
      {{"--raw"}, false},
      {{"--help", "-h"}, false},
      {{"--version"}, false},
      {{"-v"}, false},
      {{"-vv"}, false},
      {{"-B"}, false},
      {{"-C"}, false},
      {{"--queue-limit", "-n"}, true},
      {{"--weight-limit", "-w"}, true},
      {{"--beam", "-b"}, true},
      {{"--time-cutoff", "-t"}, true},
      {{"--dictionary", "-d"}, true},
      {{"--encoding", "-i"}, true},
  };
  return specs;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& options = result.options;
  try {
    velk_tools::ParsedArguments parsed =
        velk_tools::ParseArguments(args, Specs());
    bool mode_set = false;
    for (const velk_tools::ParsedOption& o : parsed.options) {
      const std::string& name = o.name;
      const std::string& v = o.value;
      if (name == "-a") {
        SetMode(Mode::kPipe, &mode_set, &options);
      } else if (name == "-l") {
        SetMode(Mode::kList, &mode_set, &options);
      } else if (name == "--info") {
        SetMode(Mode::kInfo, &mode_set, &options);
      } else if (name == "--json") {
        options.json = true;
      } else if (name == "--analyse") {
        options.analyse = true;
      } else if (name == "--suggest-analyses") {
        options.suggest_analyses = true;
      } else if (name == "--suggest-always") {
        options.suggest_always = true;
      } else if (name == "--raw") {
        options.raw = true;
      } else if (name == "--help") {
        options.help = true;
      } else if (name == "--version") {
        options.version = true;
      } else if (name == "-v" || name == "-vv") {
        options.ispell_version = true;
      } else if (name == "-B" || name == "-C") {
        // Editors' ispell settings may pass these run-together word
        // switches; every word is checked on its own, so they change
        // nothing.
        options.ignored = true;
      } else if (name == "--queue-limit") {
        options.limits.queue_limit = QueueLimit(o.spelling, v);
      } else if (name == "--weight-limit") {
        options.limits.weight_limit =
            RealLimit(o.spelling, v, kMaxWeightLimit, kNoWeightLimit);
      } else if (name == "--beam") {
        options.limits.beam =
            RealLimit(o.spelling, v, kMaxWeightLimit, kNoWeightLimit);
      } else if (name == "--time-cutoff") {
        options.limits.time_cutoff =
            RealLimit(o.spelling, v, kMaxTimeCutoffSeconds, 0.0f);
      } else if (name == "--dictionary") {
        if (v.empty()) throw UsageError(o.spelling + ": expects a name");
        options.dictionary = v;
      } else if (name == "--encoding") {
        // Editors pass the input encoding; only UTF-8 is read.
        std::string lower = LowerAscii(v);
        if (lower != "utf-8" && lower != "utf8")
          throw UsageError(o.spelling + ": only UTF-8 is read, got '" + v +
                           "'");
      }
    }
    if (parsed.operands.size() > 1)
      throw UsageError("give at most one ARCHIVE, got '" + parsed.operands[1] +
                       "'");
    if (!parsed.operands.empty()) options.archive = parsed.operands[0];
    CheckCombination(options);
  } catch (const UsageError& e) {
    result.error = e.what();
  }
  return result;
}

std::string UsageText() {
  return R"(Usage: velk-speller [OPTIONS] [ARCHIVE]
Checks words with a zvelk speller archive and suggests corrections.

The speller is ARCHIVE, or the archive named by -d; with neither, en-US.

Modes (default: one word a line, a readable answer a line):
  -a                    ispell pipe protocol, for editors
  -l                    print each misspelled word of running text, a line each
  --info                print the archive's metadata and exit
Word mode:
  --json                answer with one JSON object a line
  --analyse             add the word's analyses
  --suggest-analyses    add the analyses of every suggestion
  --suggest-always      suggest for correct words too
  --raw                 pass each line to the speller as it is: no trimming,
                        no case handling
Search limits (defaults suit interactive use):
  -n, --queue-limit N   at most N suggestions (default 10; at most
                        2147483647)
  -w, --weight-limit W  no suggestion heavier than W (default none; at most
                        1e38)
  -b, --beam B          no suggestion heavier than the best plus B
                        (default none; at most 1e38)
  -t, --time-cutoff S   stop a search after S seconds of processor time
                        (default 0.5; at most 86400)
  Every limit takes a number from 0 to its maximum or 'none' (no limit);
  negative and larger numbers are refused. -n 0 and -t 0 mean 'none' too.
  -n none -w none -b none -t none searches without any limit.
Speller:
  -d, --dictionary NAME use NAME.zvelk from the directories of VELKTRELL_PATH
                        (separated by ':'), then the installed data directory,
                        then the build tree's; a NAME with '/' is a path
  -i, --encoding ENC    input encoding; only UTF-8 is accepted
  -v, -vv               show the version as the pipe protocol's banner
  -B, -C                accepted for editors, no effect
  -h, --help            show this text
  --version             show the version

A Title or UPPER case word that is not accepted as written is also checked,
and searched for suggestions, in lower case (UPPER: and in Title case), so
its search time can be up to three times the cutoff.

Lines that are not valid UTF-8 are reported on standard error and skipped.
)" + std::string(velk_tools::kExitStatusHelp);
}

}  // namespace velk_speller
