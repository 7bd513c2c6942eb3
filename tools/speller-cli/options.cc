#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace velk_speller {

namespace {

bool ParseCount(const std::string& text, uint64_t* value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *value = parsed;
  return true;
}

bool ParseNumber(const std::string& text, float* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  float parsed = std::strtof(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// One option that takes a value: its names and what it does with the value.
struct ValueOption {
  const char* short_name;  // "-n", or nullptr
  const char* long_name;   // "--queue-limit"
  std::function<std::string(const std::string&, Options*)> apply;
};

std::vector<ValueOption> ValueOptions() {
  return {
      {"-n", "--queue-limit",
       [](const std::string& v, Options* o) -> std::string {
         if (!ParseCount(v, &o->limits.queue_limit))
           return "expects a whole number of 0 or more";
         return "";
       }},
      {"-w", "--weight-limit",
       [](const std::string& v, Options* o) -> std::string {
         if (!ParseNumber(v, &o->limits.weight_limit))
           return "expects a number";
         return "";
       }},
      {"-b", "--beam",
       [](const std::string& v, Options* o) -> std::string {
         if (!ParseNumber(v, &o->limits.beam)) return "expects a number";
         return "";
       }},
      {"-t", "--time-cutoff",
       [](const std::string& v, Options* o) -> std::string {
         if (!ParseNumber(v, &o->limits.time_cutoff) ||
             o->limits.time_cutoff < 0)
           return "expects a number of seconds, 0 or more";
         return "";
       }},
      {"-d", "--dictionary",
       [](const std::string& v, Options* o) -> std::string {
         if (v.empty()) return "expects a name";
         o->dictionary = v;
         return "";
       }},
      // Editors pass the input encoding; only UTF-8 is read.
      {"-i", "--encoding",
       [](const std::string& v, Options*) -> std::string {
         std::string name = LowerAscii(v);
         if (name != "utf-8" && name != "utf8") return "only UTF-8 is read";
         return "";
       }},
  };
}

std::string SetMode(Mode mode, bool* mode_set, Options* options) {
  if (*mode_set && options->mode != mode)
    return "-a, -l and --info cannot be combined";
  *mode_set = true;
  options->mode = mode;
  return "";
}

std::string CheckCombination(const Options& o) {
  if (!o.archive.empty() && !o.dictionary.empty())
    return "give either ARCHIVE or -d NAME, not both";
  if (o.mode == Mode::kPipe || o.mode == Mode::kList) {
    if (o.json || o.raw || o.analyse || o.suggest_analyses || o.suggest_always)
      return "--json, --raw, --analyse, --suggest-analyses and "
             "--suggest-always work only in word mode";
  }
  return "";
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& options = result.options;
  const std::vector<ValueOption> value_options = ValueOptions();
  const std::map<std::string, bool Options::*> flags = {
      {"--json", &Options::json},
      {"--analyse", &Options::analyse},
      {"--suggest-analyses", &Options::suggest_analyses},
      {"--suggest-always", &Options::suggest_always},
      {"--raw", &Options::raw},
      {"-h", &Options::help},
      {"--help", &Options::help},
      {"--version", &Options::version},
      {"-v", &Options::ispell_version},
      {"-vv", &Options::ispell_version},
      // Editors' ispell settings may pass these run-together word switches;
      // every word is checked on its own, so they change nothing.
      {"-B", &Options::ignored},
      {"-C", &Options::ignored},
  };
  bool mode_set = false;
  bool options_ended = false;
  std::vector<std::string> positional;

  auto fail = [&result](const std::string& option, const std::string& why) {
    result.error = option.empty() ? why : option + ": " + why;
    return result;
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    auto flag = flags.find(arg);
    if (flag != flags.end()) {
      options.*(flag->second) = true;
      continue;
    }
    std::string mode_error;
    if (arg == "-a") {
      mode_error = SetMode(Mode::kPipe, &mode_set, &options);
    } else if (arg == "-l") {
      mode_error = SetMode(Mode::kList, &mode_set, &options);
    } else if (arg == "--info") {
      mode_error = SetMode(Mode::kInfo, &mode_set, &options);
    } else {
      const ValueOption* matched = nullptr;
      std::string value;
      bool has_value = false;
      for (const ValueOption& candidate : value_options) {
        const std::string long_name = candidate.long_name;
        const std::string short_name =
            candidate.short_name ? candidate.short_name : "";
        if (arg == long_name || arg == short_name) {
          matched = &candidate;
        } else if (arg.compare(0, long_name.size() + 1, long_name + "=") == 0) {
          matched = &candidate;
          value = arg.substr(long_name.size() + 1);
          has_value = true;
        } else if (!short_name.empty() && arg.compare(0, 2, short_name) == 0 &&
                   arg[1] != '-') {
          matched = &candidate;
          value = arg.substr(2);
          has_value = true;
        }
        if (matched) break;
      }
      if (!matched) return fail(arg, "unknown option");
      if (!has_value) {
        if (i + 1 >= args.size()) return fail(arg, "needs a value");
        value = args[++i];
      }
      std::string why = matched->apply(value, &options);
      if (!why.empty()) return fail(arg, why + ", got '" + value + "'");
      continue;
    }
    if (!mode_error.empty()) return fail("", mode_error);
  }
  if (positional.size() > 1)
    return fail("", "give at most one ARCHIVE, got '" + positional[1] + "'");
  if (!positional.empty()) options.archive = positional[0];
  std::string combination = CheckCombination(options);
  if (!combination.empty()) return fail("", combination);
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
  -n, --queue-limit N   at most N suggestions (default 10; 0: no limit)
  -w, --weight-limit W  no suggestion heavier than W (default -1: no limit)
  -b, --beam B          no suggestion heavier than the best plus B
                        (default -1: no limit)
  -t, --time-cutoff S   stop a search after S seconds of processor time
                        (default 0.5; 0: no limit)
  -n 0 -w -1 -b -1 -t 0 searches without any limit.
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

Exit status: 0 on success, 1 for a usage error, 2 when the archive cannot be
loaded. Lines that are not valid UTF-8 are reported on standard error and
skipped.
)";
}

}  // namespace velk_speller
