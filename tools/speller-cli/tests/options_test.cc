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
  EXPECT_EQ(o.limits.queue_limit, 10u);
  EXPECT_EQ(o.limits.weight_limit, -1.0f);
  EXPECT_EQ(o.limits.beam, -1.0f);
  EXPECT_GT(o.limits.time_cutoff, 0.0f);
  EXPECT_TRUE(o.archive.empty());
  EXPECT_TRUE(o.dictionary.empty());
}

TEST(Options, ParsesEveryOptionInEachSpelling) {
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
      {{"-n", "none", "-w", "none", "-b", "none", "-t", "none"},
       [](const Options& o) {
         return o.limits.queue_limit == 0 && o.limits.weight_limit == -1.0f &&
                o.limits.beam == -1.0f && o.limits.time_cutoff == 0.0f;
       },
       "unlimited"},
      {{"-n", "0", "-w", "0", "-b", "0", "-t", "0"},
       [](const Options& o) {
         return o.limits.queue_limit == 0 && o.limits.weight_limit == 0.0f &&
                o.limits.beam == 0.0f && o.limits.time_cutoff == 0.0f;
       },
       "zero: a limit for the weights, none for the count and the time"},
      {{"-n5", "-w2.5", "-b1", "-t0.25"},
       [](const Options& o) {
         return o.limits.queue_limit == 5 && o.limits.weight_limit == 2.5f &&
                o.limits.beam == 1.0f && o.limits.time_cutoff == 0.25f;
       },
       "attached values"},
      {{"--queue-limit=7", "--weight-limit", "3", "--beam=0.5",
        "--time-cutoff=2"},
       [](const Options& o) {
         return o.limits.queue_limit == 7 && o.limits.weight_limit == 3.0f &&
                o.limits.beam == 0.5f && o.limits.time_cutoff == 2.0f;
       },
       "long names"},
      {{"-n", "2147483647", "-w", "1e38", "-b", "1e38", "-t", "86400"},
       [](const Options& o) {
         return o.limits.queue_limit == 2147483647u &&
                o.limits.weight_limit == 1e38f && o.limits.beam == 1e38f &&
                o.limits.time_cutoff == 86400.0f;
       },
       "every limit at its maximum"},
      {{"-d", "en_US", "-a", "-i", "utf-8"},
       [](const Options& o) {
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
  };
  for (const Case& c : cases) {
    ParseResult parsed = ParseOptions(c.args);
    ASSERT_TRUE(parsed.ok()) << c.what << ": " << parsed.error;
    EXPECT_TRUE(c.holds(parsed.options)) << c.what;
  }
}

TEST(Options, RejectsBadValuesAndCombinations) {
  struct Case {
    std::vector<std::string> args;
    const char* error_part;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"-n"}, "-n needs a value"},
      {{"-n", "3x"}, "got '3x'"},
      {{"-n", ""}, "-n: expects"},
      {{"-w", "heavy"}, "-w: expects a number"},
      {{"-w", "inf"}, "-w: expects a number"},
      {{"-b", "nan"}, "-b: expects a number"},
      {{"-i", "latin1"}, "only UTF-8"},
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
    EXPECT_NE(parsed.error.find(c.error_part), std::string::npos)
        << "got: " << parsed.error;
  }
}

// One rule for every limit: from 0 to its maximum or "none"; negative and
// larger values are usage errors, never "no limit" and never wrapped.
TEST(Options, EveryLimitRefusesNegativeAndHugeValuesAlike) {
  struct Limit {
    const char* option;
    const char* too_large;
    const char* message;
  };
  const Limit limits[] = {
      {"-n", "2147483648",
       "-n: expects a whole number from 0 to 2147483647, got '"},
      {"--queue-limit", "4294967297",
       "--queue-limit: expects a whole number from 0 to 2147483647, got '"},
      {"-w", "1e39", "-w: expects a number from 0 to 1e+38, got '"},
      {"-b", "1e39", "-b: expects a number from 0 to 1e+38, got '"},
      {"-t", "1e308", "-t: expects a number from 0 to 86400, got '"},
      {"--time-cutoff", "86401",
       "--time-cutoff: expects a number from 0 to 86400, got '"},
  };
  for (const Limit& l : limits) {
    for (std::string value :
         {std::string("-5"), std::string("-1"), std::string(l.too_large)}) {
      ParseResult parsed = ParseOptions({l.option, value});
      EXPECT_EQ(parsed.error, l.message + value + "' (or 'none')")
          << l.option << " " << value;
    }
    EXPECT_TRUE(ParseOptions({l.option, "none"}).ok()) << l.option;
  }
}

TEST(Options, UsageDocumentsTheDefaults) {
  const std::string usage = UsageText();
  for (const std::string& part :
       {"default " + std::to_string(kDefaultQueueLimit),
        "default " + FormatWeight(kDefaultTimeCutoffSeconds),
        std::string("-n none -w none -b none -t none"),
        std::string("VELKTRELL_PATH"), std::string("Exit status: 0"),
        std::string(kDefaultDictionary)}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace velk_speller
