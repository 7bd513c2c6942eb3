/*
 * Feeds argument lists to the parser and checks either the resulting options or the text of the
 * usage error. Most of it is table-driven: a row holds the arguments and what must be true
 * afterwards, and every row is parsed afresh, so rows cannot affect one another. The limits get a
 * table of their own because they share one rule and one message form. The last test ties the
 * usage text to the constants the parser works with.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <functional>

#include "output.h"

namespace velk_speller {
namespace {

TEST(Options, DefaultsSuitAnInteractiveUser) {
  ParseResult parsed = ParseOptions({});
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const Options& o = parsed.options;
  EXPECT_EQ(o.mode, Mode::kWords);
  EXPECT_FALSE(o.json || o.raw || o.analyse || o.suggest_analyses ||
               o.suggest_always);
  // Written as a literal, so a change of this default has to be repeated here, whereas the
  // analysis limit below follows its constant.
  EXPECT_EQ(o.limits.queue_limit, 10u);
  // Minus one stands for "no limit" for the weight limit and the beam, because 0 is a real limit
  // for them.
  EXPECT_EQ(o.limits.weight_limit, -1.0f);
  EXPECT_EQ(o.limits.beam, -1.0f);
  EXPECT_GT(o.limits.time_cutoff, 0.0f);
  EXPECT_EQ(o.limits.analysis_limit, kDefaultAnalysisLimit);
  EXPECT_TRUE(o.archive.empty());
  EXPECT_TRUE(o.dictionary.empty());
}

TEST(Options, ParsesEveryOptionInEachSpelling) {
  // The predicate looks only at the fields its row is about, so other side effects of an argument
  // go unnoticed unless the row names them. The label identifies the row in a failure message.
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const Options&)> holds;
    const char* what;
  };
  const std::vector<Case> cases = {
      {{"-a"}, [](const Options& o) { return o.mode == Mode::kPipe; }, "-a"},
      {{"-l"}, [](const Options& o) { return o.mode == Mode::kList; }, "-l"},
      {{"--info"},
       [](const Options& o) { return o.mode == Mode::kInfo; },
       "--info"},
      {{"--json", "--analyse", "--suggest-analyses", "--suggest-always"},
       [](const Options& o) {
         return o.json && o.analyse && o.suggest_analyses && o.suggest_always;
       },
       "word mode flags"},
      {{"--raw"}, [](const Options& o) { return o.raw; }, "--raw"},
      {{"--queue-limit", "none", "--weight-limit", "none", "--beam", "none",
        "--time-cutoff", "none", "--analysis-limit", "none"},
       [](const Options& o) {
         // "none" is stored in two ways: 0 for the two counts and the time, -1 for the weight
         // limit and the beam. Code that reads the limits must keep them apart; the next row shows
         // that a typed 0 stays 0.0 for the weights and so still limits them.
         return o.limits.queue_limit == 0 && o.limits.weight_limit == -1.0f &&
                o.limits.beam == -1.0f && o.limits.time_cutoff == 0.0f &&
                o.limits.analysis_limit == 0;
       },
       "unlimited"},
      {{"--queue-limit", "0", "--weight-limit", "0", "--beam", "0",
        "--time-cutoff", "0", "--analysis-limit", "0"},
       [](const Options& o) {
         return o.limits.queue_limit == 0 && o.limits.weight_limit == 0.0f &&
                o.limits.beam == 0.0f && o.limits.time_cutoff == 0.0f &&
                o.limits.analysis_limit == 0;
       },
       "zero: a limit for the weights, none for the counts and the time"},
      {{"-den_US", "-pwords.dic", "-iutf-8"},
       [](const Options& o) {
         // A short option's value may follow its letter directly: "-den_US" is "-d" with "en_US".
         // "-iutf-8" has to parse too, though the predicate does not look at the encoding.
         return o.dictionary == "en_US" && o.personal_dictionary == "words.dic";
       },
       "attached values"},
      {{"--queue-limit=7", "--weight-limit", "3", "--beam=0.5",
        "--time-cutoff=2", "--analysis-limit=20"},
       [](const Options& o) {
         // Long options take their value after "=" or as the next argument, and the two forms can
         // be mixed.
         return o.limits.queue_limit == 7 && o.limits.weight_limit == 3.0f &&
                o.limits.beam == 0.5f && o.limits.time_cutoff == 2.0f &&
                o.limits.analysis_limit == 20;
       },
       "long names"},
      {{"--queue-limit", "2147483647", "--weight-limit", "1e38", "--beam",
        "1e38", "--time-cutoff", "86400", "--analysis-limit", "2147483647"},
       [](const Options& o) {
         // These are the largest accepted values: 2147483647 is the top of a signed 32-bit integer
         // and 86400 seconds is one day. The bounds are inclusive, so an off-by-one in the range
         // check fails here.
         return o.limits.queue_limit == 2147483647u &&
                o.limits.weight_limit == 1e38f && o.limits.beam == 1e38f &&
                o.limits.time_cutoff == 86400.0f &&
                o.limits.analysis_limit == 2147483647u;
       },
       "every limit at its maximum"},
      {{"-d", "en_US", "-a", "-i", "utf-8"},
       [](const Options& o) {
         // Mode switches may stand between options with values, in any order.
         return o.dictionary == "en_US" && o.mode == Mode::kPipe;
       },
       "editor invocation"},
      {{"--dictionary=fi"},
       [](const Options& o) { return o.dictionary == "fi"; },
       "--dictionary="},
      {{"x.zvelk"},
       [](const Options& o) { return o.archive == "x.zvelk"; },
       "archive"},
      {{"--", "-odd.zvelk"},
       [](const Options& o) { return o.archive == "-odd.zvelk"; },
       "archive after --"},
      {{"-h"}, [](const Options& o) { return o.help; }, "-h"},
      {{"--version"}, [](const Options& o) { return o.version; }, "--version"},
      {{"-vv"}, [](const Options& o) { return o.ispell_version; }, "-vv"},
      {{"-a", "-B", "-C"},
       [](const Options& o) { return o.mode == Mode::kPipe; },
       "run-together switches"},
      // What Emacs runs in hunspell mode.
      {{"-a", "", "-d", "en_US", "-i", "UTF-8"},
       [](const Options& o) {
         // An empty argument must be neither an error nor an archive name; taken as an archive it
         // would also clash with "-d". The encoding name is accepted in capitals as well as in
         // lower case.
         return o.mode == Mode::kPipe && o.dictionary == "en_US" &&
                o.archive.empty() && o.encoding == Encoding::kUtf8;
       },
       "the empty argument names nothing"},
      {{"-D", "-a", "/dev/null"},
       [](const Options& o) {
         // Without "-D" a bare argument such as "/dev/null" would become the archive.
         return o.list_dictionaries && o.mode == Mode::kPipe &&
                o.archive.empty();
       },
       "-D ignores the files to check"},
      {{"-a", "-p", "/home/u/.dic", "-d", "en-US,de-DE"},
       [](const Options& o) {
         // The dictionary value is cut at the first comma, so "de-DE" is dropped without an error.
         return o.personal_dictionary == "/home/u/.dic" &&
                o.dictionary == "en-US";
       },
       "-p, and the first of several dictionaries"},
      {{"-l", "-i", "ISO-8859-1"},
       [](const Options& o) { return o.encoding == Encoding::kLatin1; },
       "latin-1"},
      {{"-l", "-i", "latin1"},
       [](const Options& o) { return o.encoding == Encoding::kLatin1; },
       "latin1"},
      {{"-a", "-t"},
       [](const Options& o) { return o.markup == Markup::kTex; },
       "TeX"},
      {{"-l", "-H"},
       [](const Options& o) { return o.markup == Markup::kHtml; },
       "HTML"},
      {{"-a", "-1", "-G",     "-L", "-m",     "-n",  "-O",
        "-r", "-s", "-S",     "-u", "-u2",    "-u3", "-U",
        "-w", "-P", "secret", "-T", "latin1", "-W",  "3"},
       [](const Options& o) {
         // "-P", "-T" and "-W" must swallow the argument after them even though it is not used. If
         // one did not, "secret", "latin1" or "3" would be read as an archive, which the last
         // condition catches. The ignored flag records that such options were given.
         return o.mode == Mode::kPipe && o.ignored && o.archive.empty();
       },
       "options without effect, some with a value"},
  };
  for (const Case& c : cases) {
    ParseResult parsed = ParseOptions(c.args);
    // Options from a failed parse mean nothing, so this ends the test, while a failed predicate
    // below lets the remaining rows run.
    ASSERT_TRUE(parsed.ok()) << c.what << ": " << parsed.error;
    EXPECT_TRUE(c.holds(parsed.options)) << c.what;
  }
}

TEST(Options, RejectsBadValuesAndCombinations) {
  struct Case {
    std::vector<std::string> args;
    const char* error_part;
  };
  // A number must use up its whole argument, so "3x" and the empty string fail, and "inf" and
  // "nan" are refused although common float parsers accept them. Two modes at once, word-mode
  // flags in another mode, and a dictionary together with an archive are errors rather than a
  // matter of which came last.
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--queue-limit"}, "--queue-limit needs a value"},
      {{"--queue-limit", "3x"}, "got '3x'"},
      {{"--queue-limit", ""}, "--queue-limit: expects"},
      {{"--weight-limit", "heavy"}, "--weight-limit: expects a number"},
      {{"--weight-limit", "inf"}, "--weight-limit: expects a number"},
      {{"--beam", "nan"}, "--beam: expects a number"},
      {{"-i", "koi8-r"}, "UTF-8 and ISO-8859-1 are read, got 'koi8-r'"},
      {{"-p"}, "-p needs a value"},
      {{"-a", "-l"}, "cannot be combined"},
      {{"-l", "--info"}, "cannot be combined"},
      {{"-a", "--json"}, "only in word mode"},
      {{"-l", "--raw"}, "only in word mode"},
      {{"-d", "en", "x.zvelk"}, "not both"},
      {{"a.zvelk", "b.zvelk"}, "at most one ARCHIVE"},
      {{"--json=yes"}, "--json takes no value"},
  };
  for (const Case& c : cases) {
    ParseResult parsed = ParseOptions(c.args);
    EXPECT_FALSE(parsed.ok()) << c.error_part;
    // Only a part is matched, so the wording around it may change, but the part must still name
    // the option or the offending value.
    EXPECT_NE(parsed.error.find(c.error_part), std::string::npos)
        << "got: " << parsed.error;
  }
}

// One rule for every limit: from 0 to its maximum or "none"; negative and
// larger values are usage errors, never "no limit" and never wrapped.
TEST(Options, EveryLimitRefusesNegativeAndHugeValuesAlike) {
  struct Limit {
    const char* option;
    // Each value is chosen to expose a careless conversion: 4294967297 is 2^32 + 1 and would wrap
    // to 1 in 32 bits, 1e39 is beyond a float, 1e308 fits a double but not a float, and 2147483648
    // is one above the maximum.
    const char* too_large;
    // Ends with the opening quote, since the check appends the value and the rest. For "--beam"
    // with "-5" the whole error ends in "got '-5' (or 'none')".
    const char* message;
  };
  const Limit limits[] = {
      {"--queue-limit", "4294967297",
       "--queue-limit: expects a whole number from 0 to 2147483647, got '"},
      {"--weight-limit", "1e39",
       "--weight-limit: expects a number from 0 to 1e+38, got '"},
      {"--beam", "1e39", "--beam: expects a number from 0 to 1e+38, got '"},
      {"--time-cutoff", "1e308",
       "--time-cutoff: expects a number from 0 to 86400, got '"},
      {"--analysis-limit", "2147483648",
       "--analysis-limit: expects a whole number from 0 to 2147483647, got "
       "'"},
  };
  for (const Limit& l : limits) {
    // "-1" is the telling case: it equals the stored "no limit" of the weight limit and the beam,
    // so without a range check it would silently switch them off.
    for (std::string value :
         {std::string("-5"), std::string("-1"), std::string(l.too_large)}) {
      // The value is an argument of its own that starts with a dash, so it must be read as the
      // option's value and not as another option.
      ParseResult parsed = ParseOptions({l.option, value});
      EXPECT_EQ(parsed.error, l.message + value + "' (or 'none')")
          << l.option << " " << value;
    }
    EXPECT_TRUE(ParseOptions({l.option, "none"}).ok()) << l.option;
  }
}

TEST(Options, UsageDocumentsTheDefaults) {
  const std::string usage = UsageText();
  // The expected parts are built from the constants, so a default that changes without its help
  // text fails here. The time cutoff goes through FormatWeight because the usage must show the
  // short form of the number.
  for (const std::string& part :
       {"default " + std::to_string(kDefaultQueueLimit),
        "default " + FormatWeight(kDefaultTimeCutoffSeconds),
        "default " + std::to_string(kDefaultAnalysisLimit),
        "at most " + std::to_string(kMaxAnalysisLimit),
        std::string("--queue-limit 0"), std::string("VELKTRELL_PATH"),
        std::string("Exit status: 0"), std::string(kDefaultDictionary)}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace velk_speller
