/*
 * Turns the argument list into Options and supplies the help text. ParseOptions has
 * velk_tools::ParseArguments split the arguments by the table from Specs, then walks the options
 * it found and sets one field after another, so that of two values for the same option the later
 * in that list stays. Operands are handled after that loop, because -D decides whether they count,
 * and CheckCombination comes last, because it judges the finished Options. The helpers refuse a
 * value by throwing UsageError, which ParseOptions turns into ParseResult::error. The limits pass
 * through CountLimit or RealLimit, which also translate "none".
 */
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
// Lies below the range RealLimit accepts, so that 0 remains a real limit for weights: "--beam 0"
// stores 0, while "--beam none" stores -1.
constexpr float kNoWeightLimit = -1.0f;

// Changes the bytes A to Z and leaves all others as they are, whatever the C locale, so the bytes
// of a UTF-8 character pass through unharmed.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The one rule for every limit: a number from 0 to its maximum, or "none";
// anything negative or larger is refused. For the counts and the time
// cutoff 0 is "none" too, as the library reads it.
uint64_t CountLimit(const std::string& option, const std::string& value,
                    uint64_t max) {
  // The match is exact and comes before the number is parsed, so "None" goes on to the number
  // parser. The result is the same 0 that a typed 0 gives, and the caller cannot tell the two
  // apart.
  if (value == kNoLimit) return 0;
  uint64_t n = 0;
  std::string why;
  // The parser puts its reason in `why`; the message sets the option before it and the word "none"
  // after it, so the user sees both ways to give a limit.
  if (!velk_tools::ParseWholeNumber(value, 0, max, &n, &why))
    throw UsageError(option + ": " + why + " (or '" + kNoLimit + "')");
  return n;
}

// Like CountLimit, but the caller says what "none" becomes, because 0 means different things: it
// is a real weight limit or beam, so those pass -1, while a time cutoff of 0 already means no
// cutoff, so that one passes 0.
float RealLimit(const std::string& option, const std::string& value, double max,
                float none) {
  if (value == kNoLimit) return none;
  double x = 0;
  std::string why;
  if (!velk_tools::ParseDecimal(value, 0.0, max, &x, &why))
    throw UsageError(option + ": " + why + " (or '" + kNoLimit + "')");
  // The range was checked in double, and the largest maximum passed here, 1e38, is below the
  // largest float (about 3.4e38), so the narrowing cannot give infinity.
  return static_cast<float>(x);
}

// `mode_set` tells the first mode option from a later one. Repeating a mode is accepted ("-a -a"),
// while a different second one ("-a -l") is refused in either order.
void SetMode(Mode mode, bool* mode_set, Options* options) {
  if (*mode_set && options->mode != mode)
    throw UsageError("-a, -l and --info cannot be combined");
  *mode_set = true;
  options->mode = mode;
}

// Needs the options and the operand in place, so that their order on the command line does not
// matter: "-a --json" and "--json -a" are refused alike. The second rule covers -a and -l; with
// --info the word-mode options pass.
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

// Options of ispell and hunspell that editors and scripts pass and that
// change nothing here: every word is checked on its own (-B, -C, -m), no
// other formats or typical-error modes (-n nroff, -O, -u...), no output
// variants (-1, -G, -L, -s, -S, -r, -w). Those with a value take it.
const std::vector<std::string>& IgnoredFlags() {
  // Built on the first call and kept from then on. Specs reads the list while it builds its own
  // table, which works at any time because both are local statics. The help text repeats these
  // names by hand, so a new flag belongs there too.
  static const std::vector<std::string> flags = {
      "-1", "-B", "-C", "-G", "-L",  "-m",  "-n", "-O",
      "-r", "-s", "-S", "-u", "-u2", "-u3", "-U", "-w"};
  return flags;
}
// These are kept apart from the plain flags because the argument after them has to be consumed: if
// "-T X" were listed as a flag, X would be left as an operand and be taken for ARCHIVE.
const std::vector<std::string>& IgnoredWithValue() {
  static const std::vector<std::string> options = {"-P", "-T", "-W"};
  return options;
}

// The table of everything the command line accepts; the bool says whether the option takes a
// value. ParseOptions compares with the first spelling of a row, so "-d" is handled as
// "--dictionary" and "-h" as "--help". A row without a branch there is not an error: it ends in
// the last else and counts as ignored.
const std::vector<OptionSpec>& Specs() {
  static const std::vector<OptionSpec> specs = [] {
    std::vector<OptionSpec> all = {
        {{"-a"}, false},
        {{"-l"}, false},
        {{"-D"}, false},
        {{"-t"}, false},
        {{"-H"}, false},
        {{"-X"}, false},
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
        {{"--queue-limit"}, true},
        {{"--weight-limit"}, true},
        {{"--beam"}, true},
        {{"--time-cutoff"}, true},
        {{"--analysis-limit"}, true},
        {{"--dictionary", "-d"}, true},
        {{"--personal", "-p"}, true},
        {{"--encoding", "-i"}, true},
    };
    for (const std::string& f : IgnoredFlags()) all.push_back({{f}, false});
    for (const std::string& f : IgnoredWithValue()) all.push_back({{f}, true});
    return all;
  }();
  return specs;
}

// Case, hyphens and underscores are dropped before comparing, so "ISO-8859-1", "iso_8859_1" and
// "iso88591" all become "iso88591". The error message quotes the value as it was typed.
Encoding EncodingNamed(const std::string& option, const std::string& value) {
  std::string name;
  for (char c : LowerAscii(value))
    if (c != '-' && c != '_') name += c;
  if (name == "utf8") return Encoding::kUtf8;
  if (name == "iso88591" || name == "latin1" || name == "l1")
    return Encoding::kLatin1;
  throw UsageError(option + ": UTF-8 and ISO-8859-1 are read, got '" + value +
                   "'");
}

}  // namespace

// After a usage error `options` still holds whatever was set before the throw, so callers have to
// look at ok() before they use it.
ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& options = result.options;
  try {
    velk_tools::ParsedArguments parsed =
        velk_tools::ParseArguments(args, Specs());
    bool mode_set = false;
    for (const velk_tools::ParsedOption& o : parsed.options) {
      // The branches test `name`, the first spelling in Specs, while messages use o.spelling, so
      // that someone who typed "-d" reads about "-d" and not "--dictionary".
      const std::string& name = o.name;
      const std::string& v = o.value;
      if (name == "-a") {
        SetMode(Mode::kPipe, &mode_set, &options);
      } else if (name == "-l") {
        SetMode(Mode::kList, &mode_set, &options);
      } else if (name == "--info") {
        SetMode(Mode::kInfo, &mode_set, &options);
      } else if (name == "-D") {
        options.list_dictionaries = true;
      } else if (name == "-t") {
        options.markup = Markup::kTex;
      } else if (name == "-H" || name == "-X") {
        options.markup = Markup::kHtml;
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
        // Kept apart from --version, since these two ask for the pipe protocol's banner and not
        // for the plain version.
        options.ispell_version = true;
      } else if (name == "--queue-limit") {
        options.limits.queue_limit = CountLimit(o.spelling, v, kMaxQueueLimit);
      } else if (name == "--weight-limit") {
        options.limits.weight_limit =
            RealLimit(o.spelling, v, kMaxWeightLimit, kNoWeightLimit);
      } else if (name == "--beam") {
        options.limits.beam =
            RealLimit(o.spelling, v, kMaxWeightLimit, kNoWeightLimit);
      } else if (name == "--time-cutoff") {
        // Passing 0 as the value of "none" makes "--time-cutoff none" and "--time-cutoff 0" the
        // same setting.
        options.limits.time_cutoff =
            RealLimit(o.spelling, v, kMaxTimeCutoffSeconds, 0.0f);
      } else if (name == "--analysis-limit") {
        options.limits.analysis_limit =
            CountLimit(o.spelling, v, kMaxAnalysisLimit);
      } else if (name == "--dictionary") {
        // Clients may name several dictionaries, "en_US,de_DE": the first
        // is used.
        std::string first = v.substr(0, v.find(','));
        // Refuses both an empty value and one like ",de_DE", where the comma stands at 0 and
        // nothing is left before it. Without a comma find gives npos, and substr keeps the whole
        // value.
        if (first.empty()) throw UsageError(o.spelling + ": expects a name");
        options.dictionary = first;
      } else if (name == "--personal") {
        // The field is empty by default, so an empty file name would look as if -p had not been
        // given.
        if (v.empty()) throw UsageError(o.spelling + ": expects a file");
        options.personal_dictionary = v;
      } else if (name == "--encoding") {
        options.encoding = EncodingNamed(o.spelling, v);
      } else {
        // Reached by the names from IgnoredFlags and IgnoredWithValue; a value that came with one
        // is dropped.
        options.ignored = true;
      }
    }
    // Emacs passes an empty argument where other programs would pass an
    // option; it names nothing.
    std::vector<std::string> operands;
    for (const std::string& operand : parsed.operands)
      if (!operand.empty()) operands.push_back(operand);
    // With -D, hunspell checks the files named after it (clients pass
    // /dev/null); here there is nothing to check.
    if (options.list_dictionaries) operands.clear();
    // Counts what is left after empty arguments, and under -D all operands, were removed. The
    // message names the second operand, the first one too many.
    if (operands.size() > 1)
      throw UsageError("give at most one ARCHIVE, got '" + operands[1] + "'");
    if (!operands.empty()) options.archive = operands[0];
    CheckCombination(options);
  } catch (const UsageError& e) {
    // Catches UsageError alone; an exception of another type passes on to the caller.
    result.error = e.what();
  }
  return result;
}

// The maxima in this text (2147483647, 1e38, 86400) are typed by hand and have to be kept equal to
// the constants in options.h, as the defaults have to match SearchLimits. The exit statuses are
// appended from a shared constant.
std::string UsageText() {
  return R"(Usage: velk-speller [OPTIONS] [ARCHIVE]
Checks words with a zvelk speller archive and suggests corrections. The
command line and the pipe protocol are those of hunspell, so that editors
and other programs that run "hunspell -a" or "hunspell -l" can run this.

The speller is ARCHIVE, or the archive named by -d; with neither, en-US.

Modes (default: one word a line, a readable answer a line):
  -a                    the ispell/hunspell pipe protocol, for editors
  -l                    print each misspelled word of running text, a line each
  -D                    list the dictionaries on standard error, as hunspell
                        does (with -a, then print the banner)
  --info                print the archive's metadata and exit
Running text (-a, -l):
  -t                    TeX/LaTeX: skip commands, math and names
  -H, -X                HTML/XML: skip tags, comments and entities
  -i, --encoding ENC    UTF-8 (default) or ISO-8859-1; answers in the same
  -p, --personal FILE   personal dictionary (default: one per language in
                        $XDG_DATA_HOME/velktrell/personal/, else
                        ~/.local/share/velktrell/personal/)
Word mode:
  --json                answer with one JSON object a line
  --analyse             add the word's analyses
  --suggest-analyses    add the analyses of every suggestion
  --suggest-always      suggest for correct words too
  --raw                 pass each line to the speller as it is: no trimming,
                        no case handling
Search limits (defaults suit interactive use):
  --queue-limit N       at most N suggestions (default 10; at most 2147483647)
  --weight-limit W      no suggestion heavier than W (default none; at most
                        1e38)
  --beam B              no suggestion heavier than the best plus B
                        (default none; at most 1e38)
  --time-cutoff S       stop a search after S seconds of processor time
                        (default 0.5; at most 86400)
  --analysis-limit N    at most N analyses of a word, and of each suggestion
                        (default 1000; at most 2147483647); a word with
                        more is noted on standard error
  Every limit takes a number from 0 to its maximum or 'none' (no limit);
  negative and larger numbers are refused. --queue-limit 0, --time-cutoff 0
  and --analysis-limit 0 mean 'none' too.
Speller:
  -d, --dictionary NAME use NAME.zvelk from the directories of VELKTRELL_PATH
                        (separated by ':'), then the installed data directory,
                        then the build tree's; en_US also finds en-US; a NAME
                        with '/' is a path
  -v, -vv               show the version as the pipe protocol's banner
  -h, --help            show this text
  --version             show the version
Accepted for ispell and hunspell clients, without effect: -1 -B -C -G -L -m
-n -O -r -s -S -u -u2 -u3 -U -w, and -P X, -T X, -W X; an empty argument.

A Title or UPPER case word that is not accepted as written is also checked,
and searched for suggestions, in lower case (UPPER: and in Title case), so
its search time can be up to three times the cutoff.

Bytes that are not UTF-8 are read as U+FFFD (one character each); the first
line with such bytes is reported on standard error.
)" + std::string(velk_tools::kExitStatusHelp);
}

}  // namespace velk_speller
