// Tests of the velk-lookup command through its testable entry point: output
// format, ordering, the two loading modes, and the error paths.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lookup-cli.h"
#include "ol-writer.h"
#include "support/ambiguous_lexicon.h"

namespace {

// A file under the test temporary directory, removed on destruction.
class ScratchFile {
 public:
  // mkstemp fills in the XXXXXX inside the buffer it is given, so the pattern is copied into a
  // writable vector with its own terminating zero.
  explicit ScratchFile(const std::string& contents) {
    std::string pattern = testing::TempDir() + "velk-lookup-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    // Read back after mkstemp, because the buffer now holds the real name instead of the pattern.
    path_ = name.data();
    if (fd >= 0) {
      ssize_t written = write(fd, contents.data(), contents.size());
      (void)written;
      close(fd);
    }
  }
  // The result of the removal is ignored, so a file that has already been moved away does no harm
  // here.
  ~ScratchFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Calls the command in this process with string streams in place of the standard ones. `args`
// holds what follows the program name on a command line, and `input` is the complete standard
// input.
RunResult run(const std::vector<std::string>& args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out, err;
  RunResult r;
  r.status = velk_tools::RunVelkLookup(args, in, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Returns the bytes of a two-state transducer. The input "a" has three results, whose weights 0.1,
// 2.5 and -1 are added out of order so that the sorting shows in the output. The start state is
// final too, with weight 3, which gives the empty input a result of its own.
std::string sample_file() {
  velk_build::Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state();
  a.add_arc(s0, "a", "A", s1, 0.1f);
  a.add_arc(s0, "a", "B", s1, 2.5f);
  a.add_arc(s0, "a", "C", s1, -1.0f);
  a.set_final(s1, 0.0f);
  a.set_final(s0, 3.0f);
  return velk_build::write_optimized_lookup(a);
}

TEST(VelkLookupTool, PrintsResultsLowestFirstAndMarksMisses) {
  ScratchFile file(sample_file());
  // One block per input line, closed by an empty line. The empty input matches through the final
  // start state, so its line is an empty input, an empty output and 3, not the +? line that the
  // unknown "zz" gets.
  const std::string expected =
      "a\tC\t-1\n"
      "a\tA\t0.100000001\n"
      "a\tB\t2.5\n"
      "\n"
      "\t\t3\n"
      "\n"
      "zz\t+?\tinf\n"
      "\n"
      "a\tC\t-1\n"
      "a\tA\t0.100000001\n"
      "a\tB\t2.5\n"
      "\n";
  // The last line has no newline and is still looked up.
  const std::string input = "a\n\nzz\na";
  // "stream" is just a label for the trace: it is not passed on, since that mode is what the
  // command does without an option.
  for (const char* mode : {"stream", "--memory"}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> args = {file.path()};
    if (std::string(mode) == "--memory") {
      args.insert(args.begin(), mode);
    }
    RunResult r = run(args, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
  }
  // %.9g round-trips the float exactly.
  EXPECT_EQ(std::strtof("0.100000001", nullptr), 0.1f);
}

TEST(VelkLookupTool, MemoryModeLoadsThroughTheMemoryReader) {
  // The two readers differ in one visible way: only a stream-read key table
  // keeps the text of a reserved symbol, so only then does it tokenize.
  velk_build::Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state();
  a.add_arc(s0, "@_IDENTITY_SYMBOL_@", "x", s1, 0.5f);
  // No weight is given here, and the expected total is the 0.5 of the arc alone.
  a.set_final(s1);
  ScratchFile file(velk_build::write_optimized_lookup(a));
  const struct {
    std::vector<std::string> extra;
    std::string expected;
  } cases[] = {
      {{}, "@_IDENTITY_SYMBOL_@\tx\t0.5\n\n"},
      {{"--memory"}, "@_IDENTITY_SYMBOL_@\t+?\tinf\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra.empty() ? "stream" : "memory");
    std::vector<std::string> args = c.extra;
    args.push_back(file.path());
    RunResult r = run(args, "@_IDENTITY_SYMBOL_@\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.expected);
  }
}

TEST(VelkLookupTool, UnreadableAndMalformedFilesExitWithOneLine) {
  std::string data = sample_file();
  ScratchFile truncated(data.substr(0, 30));  // inside the 56-byte header
  // Losing three bytes at the end leaves the header whole, so loading gets past it and fails in
  // the transition table instead.
  ScratchFile body_cut(data.substr(0, data.size() - 3));
  // The parenthesis opened here is closed by each case's own message.
  const std::string not_transducer = ": not an optimized-lookup transducer (";
  const struct {
    const char* name;
    std::string path;
    std::vector<std::string> extra;
    std::string message;
  } cases[] = {
      {"missing",
       truncated.path() + ".none",
       {},
       ": cannot read: No such file or directory"},
      {"missing, memory",
       truncated.path() + ".none",
       {"--memory"},
       ": cannot read: No such file or directory"},
      {"directory", testing::TempDir(), {}, ": cannot read: Is a directory"},
      {"header",
       truncated.path(),
       {},
       not_transducer + "HeaderParsingException: Header ended unexpectedly)"},
      {"header, memory",
       truncated.path(),
       {"--memory"},
       not_transducer + "HeaderParsingException: Header ended unexpectedly)"},
      {"tables",
       body_cut.path(),
       {},
       not_transducer + "TransitionTableReadingException)"},
      {"tables, memory",
       body_cut.path(),
       {"--memory"},
       not_transducer + "TransitionTableReadingException)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.extra;
    args.push_back(c.path);
    // There is a line to look up, so the empty output checked below shows that a failed load stops
    // the command before it prints a result, even a +? line.
    RunResult r = run(args, "a\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "velk-lookup: " + c.path + c.message + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// a^n has 2^n results in the ambiguous lexicon: each input prints at most
// the bound's number, and an input cut says so once, naming the bound.
TEST(VelkLookupTool, ResultsPerInputStopAtTheBoundWithANote) {
  // Eleven letters give 2^11 = 2048 results. The first case below needs this to be above
  // kDefaultResultLimit; if the default is raised to 2048 or more, kLength must grow with it.
  const int kLength = 11;
  const size_t kAll = size_t(1) << kLength;
  ScratchFile file(velk_build::write_optimized_lookup(
      velk_test::ambiguous_lexicon(kLength)));
  const std::string word(kLength, 'a');
  // Builds the whole expected note. The bound appears twice because the number of results shown
  // equals the bound.
  auto note = [&](const std::string& bound) {
    return "velk-lookup: " + word + ": more than " + bound + " results; " +
           bound +
           " of them are shown (--result-limit N or none raises the "
           "bound)\n";
  };
  const std::string kDefault = std::to_string(velk_tools::kDefaultResultLimit);
  // The cases close in on the edge: a bound of 2047 cuts one result and gives a note, while 2048
  // fits exactly and must give none. Both "none" and 0 lift the bound.
  const struct {
    std::vector<std::string> options;
    size_t shown;
    std::string err;  // for each cut input
  } cases[] = {
      {{}, velk_tools::kDefaultResultLimit, note(kDefault)},
      {{"--result-limit", "7"}, 7, note("7")},
      {{"--result-limit=" + std::to_string(kAll - 1)},
       kAll - 1,
       note(std::to_string(kAll - 1))},
      {{"--result-limit", std::to_string(kAll)}, kAll, ""},
      {{"--result-limit", "none"}, kAll, ""},
      {{"--result-limit", "0"}, kAll, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    for (bool memory : {false, true}) {
      std::vector<std::string> args = c.options;
      if (memory) args.push_back("--memory");
      args.push_back(file.path());
      // The input that is no word of the lexicon gets no note.
      RunResult r = run(args, word + "\nb\n" + word + "\n");
      EXPECT_EQ(r.status, 0);
      // The ambiguous word is looked up twice, so a cut note comes twice, which shows that the
      // count starts afresh with the second input. Without a cut both halves are empty.
      EXPECT_EQ(r.err, c.err + c.err);
      std::istringstream lines(r.out);
      std::string line;
      // Follows the order of the input lines: the word, then b, then the word again. The inner
      // loop reads one block and stops at its empty line.
      for (bool known : {true, false, true}) {
        std::set<std::string> outputs;
        size_t count = 0;
        while (std::getline(lines, line) && !line.empty()) {
          ++count;
          // Drops the input field up to the first tab; the next line cuts at the second tab, which
          // leaves the output without its weight.
          const std::string output = line.substr(line.find('\t') + 1);
          outputs.insert(output.substr(0, output.find('\t')));
        }
        if (!known) {
          EXPECT_EQ(count, 1u);  // b<TAB>+?<TAB>inf
          continue;
        }
        EXPECT_EQ(count, c.shown);
        // A set drops duplicates, so an equal size means that the results shown are all different.
        EXPECT_EQ(outputs.size(), c.shown);
        for (const std::string& o : outputs) {
          EXPECT_EQ(o.size(), size_t(kLength)) << o;
          EXPECT_EQ(o.find_first_not_of("ab"), std::string::npos) << o;
        }
      }
    }
  }
}

TEST(VelkLookupTool, HelpAndUsageErrors) {
  RunResult help = run({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(
      help.out.find("Usage: velk-lookup [--memory] [--result-limit N] [--] "
                    "FILE"),
      std::string::npos);
  EXPECT_NE(help.out.find("default " +
                          std::to_string(velk_tools::kDefaultResultLimit)),
            std::string::npos);
  EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The files named here need not exist, as these errors are expected from the arguments alone.
  // 2147483647 is the largest signed 32-bit value, and 2147483648 is the first number beyond it.
  const Case cases[] = {
      {{}, "velk-lookup: needs a transducer FILE\n"},
      {{"--bogus", "x"}, "velk-lookup: unknown option --bogus\n"},
      {{"a", "b"}, "velk-lookup: takes one FILE, got 'b' too\n"},
      {{"--memory=yes", "a"}, "velk-lookup: --memory takes no value\n"},
      {{"--result-limit", "-1", "a"},
       "velk-lookup: --result-limit: expects a whole number from 0 to "
       "2147483647, got '-1' (or 'none')\n"},
      {{"--result-limit", "2147483648", "a"},
       "velk-lookup: --result-limit: expects a whole number from 0 to "
       "2147483647, got '2147483648' (or 'none')\n"},
      {{"--result-limit=1e3", "a"},
       "velk-lookup: --result-limit: expects a whole number from 0 to "
       "2147483647, got '1e3' (or 'none')\n"},
      {{"a", "--result-limit"}, "velk-lookup: --result-limit needs a value\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args, "");
    EXPECT_EQ(r.status, 2) << c.message;
    // rfind with position 0 tests for a prefix, so more text may follow the message.
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
  }
}

TEST(VelkLookupTool, DoubleDashEndsTheOptions) {
  // A file whose name starts with a dash is reached after "--".
  ScratchFile file(sample_file());
  // Keeps the trailing slash, so that a file name can be appended directly.
  const std::string dir = file.path().substr(0, file.path().rfind('/') + 1);
  const std::string dashed = dir + "-dashed.velk";
  ASSERT_EQ(std::rename(file.path().c_str(), dashed.c_str()), 0);
  std::string relative = "-dashed.velk";
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // A full path begins with the directory, not with a dash. Working from inside the directory lets
  // the bare name be the argument.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  RunResult r = run({"--", relative}, "a\n");
  RunResult refused = run({relative}, "a\n");
  // The working directory belongs to the whole process, so it is restored before the results are
  // checked and other tests run.
  ASSERT_EQ(chdir(cwd), 0);
  // Gives the file its first name back, so that the destructor of `file` finds it and removes it.
  std::rename(dashed.c_str(), file.path().c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("a\tC\t-1\n", 0), 0u);
  EXPECT_EQ(refused.status, 2);
}

}  // namespace
