// The three programs run as a user runs them: one exit-status convention,
// '--' ending the options, and output that cannot be written reported with
// the system's reason and a failing status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one shell command left behind. `status` is the exit status, or -1 when the shell did not
// exit normally.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// The tests share one directory, filled once before the first of them runs. They may add files to
// it, but must leave the word list, the archive and the lexicon as they are, since later tests
// read them.
class ProgramsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = ::testing::TempDir() + "velk-programs-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name.data();
    Put("words.txt", "hello\nworld\nword\n");
    // A tiny Hunspell pair: flag S adds an "s" to a word, so hello/S stands for hello and hellos.
    Put("t.aff", "SET UTF-8\nSFX S Y 1\nSFX S 0 s .\n");
    Put("t.dic", "2\nhello/S\nworld\n");
    // The programs under test also build the fixtures. A failed build ends the setup here, with
    // the fatal assertion, rather than showing up later as a puzzling lookup failure.
    ASSERT_EQ(Shell(std::string(VELK_BUILD_EXE) + " speller " +
                    Path("words.txt") + " --edits 1 -o " + Path("s.zvelk"))
                  .status,
              0);
    ASSERT_EQ(Shell(std::string(VELK_BUILD_EXE) + " lexicon " +
                    Path("words.txt") + " -o " + Path("lex.velk"))
                  .status,
              0);
  }
  static void TearDownTestSuite() {
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  static std::string Path(const std::string& name) { return dir_ + "/" + name; }
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // a program is started on it.
  static void Put(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty string, which Shell relies on when the output
  // was redirected elsewhere.
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs `command` under sh with standard input from /dev/null unless the
  // command redirects it; output and errors are captured unless redirected.
  static Outcome Shell(const std::string& command,
                       const std::string& redirect_out = "") {
    // These two names are reused by each call, so calls must not overlap; the contents are copied
    // into the Outcome before returning.
    const std::string out = Path("stdout"), err = Path("stderr");
    // The parentheses make the redirections apply to the whole command. Without them, in "echo
    // hello | tool" the </dev/null would belong to the tool alone and replace the pipe it should
    // read from.
    std::string full = "(" + command + ") </dev/null 2>" + err +
                       (redirect_out.empty() ? " >" + out : " " + redirect_out);
    // A redirected command does not write this file, so without the removal the output of an
    // earlier call would be returned as its own.
    std::remove(out.c_str());
    int raw = std::system(full.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Get(out), Get(err)};
  }

  static std::string dir_;
};

std::string ProgramsTest::dir_;

// One convention for all three: 0 success, 1 failed work, 2 usage.
TEST_F(ProgramsTest, ShareOneExitStatusConvention) {
  const std::string build = VELK_BUILD_EXE, lookup = VELK_LOOKUP_EXE,
                    speller = VELK_SPELLER_EXE;
  struct Case {
    std::string command;
    int status;
  };
  // The status tells the kinds of failure apart: 2 when the arguments themselves are wrong, 1 when
  // they are well formed but a file is missing or of the wrong kind. words.txt exists but is plain
  // text, so it stands for the second sort. A pipeline's status is that of its last command, here
  // the tool and not echo.
  const Case cases[] = {
      {build + " --help", 0},
      {lookup + " --help", 0},
      {speller + " --help", 0},
      {build + " lexicon --bogus", 2},
      {build + " hunspell --bogus", 2},
      {lookup + " --bogus", 2},
      {speller + " --bogus", 2},
      {build + " lexicon", 2},
      {build + " hunspell " + Path("t.aff"), 2},
      {lookup, 2},
      {speller + " a.zvelk b.zvelk", 2},
      {build + " lexicon " + Path("missing") + " -o " + Path("x"), 1},
      {build + " hunspell " + Path("missing") + " " + Path("t.dic") + " -o " +
           Path("x"),
       1},
      {lookup + " " + Path("missing"), 1},
      {speller + " " + Path("missing"), 1},
      {build + " print " + Path("words.txt"), 1},
      {lookup + " " + Path("words.txt"), 1},
      {speller + " " + Path("words.txt"), 1},
      {"echo hello | " + build + " print " + Path("lex.velk"), 0},
      {"echo hello | " + lookup + " " + Path("lex.velk"), 0},
      {"echo hello | " + speller + " " + Path("s.zvelk"), 0},
  };
  for (const Case& c : cases) {
    Outcome r = Shell(c.command);
    EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.err;
    if (c.status != 0) {
      // A failing program must say something: at least one complete line on standard error.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n') >= 1, true)
          << c.command;
    }
  }
  for (const std::string& help :
       {build + " --help", lookup + " --help", speller + " --help",
        build + " lexicon --help", build + " hunspell --help"}) {
    EXPECT_NE(Shell(help).out.find("Exit status: 0 on success, 1 when the work "
                                   "fails"),
              std::string::npos)
        << help;
  }
}

TEST_F(ProgramsTest, DoubleDashEndsTheOptionsOfEveryTool) {
  // Copies under names that begin with a dash, which look like options unless "--" comes first.
  Put("-lex.velk", Get(Path("lex.velk")));
  Put("-s.zvelk", Get(Path("s.zvelk")));
  // The tools run inside the directory so that the argument itself starts with the dash and not
  // with a path.
  const std::string cd = "cd '" + dir_ + "' && ";
  EXPECT_EQ(Shell(cd + "echo hello | " VELK_LOOKUP_EXE " -- -lex.velk").status,
            0);
  EXPECT_EQ(Shell(cd + "echo hello | " VELK_SPELLER_EXE " -- -s.zvelk").out,
            "hello: correct\n");
  EXPECT_EQ(Shell(cd + VELK_BUILD_EXE " print -- -lex.velk").status, 0);
}

// A write that fails (a full disk, a closed standard output) fails the
// program with the system's reason; nothing is reported as done.
TEST_F(ProgramsTest, FailedWritesFailTheProgram) {
  const std::string build = VELK_BUILD_EXE, lookup = VELK_LOOKUP_EXE,
                    speller = VELK_SPELLER_EXE;
  struct Case {
    std::string command;
    std::string tool;
  };
  const Case cases[] = {
      {"echo hello | " + speller + " " + Path("s.zvelk"), "velk-speller"},
      {"echo 'hello wrld' | " + speller + " -a " + Path("s.zvelk"),
       "velk-speller"},
      {"echo 'hello wrld' | " + speller + " -l " + Path("s.zvelk"),
       "velk-speller"},
      {speller + " --info " + Path("s.zvelk"), "velk-speller"},
      {speller + " --help", "velk-speller"},
      {"echo hello | " + lookup + " " + Path("lex.velk"), "velk-lookup"},
      {build + " print " + Path("lex.velk"), "velk-build print"},
      {build + " --help", "velk-build"},
      {build + " hunspell --help", "velk-build"},
  };
  for (const Case& c : cases) {
    // Two ways to fail: /dev/full can be opened but refuses writes for lack of space, while >&-
    // starts the program with descriptor 1 closed.
    for (const char* where : {">/dev/full", ">&-"}) {
      // Not every system has /dev/full. Where it is missing, the closed descriptor is still
      // tested.
      if (std::string(where) == ">/dev/full" && access("/dev/full", W_OK) != 0)
        continue;
      Outcome r = Shell(c.command, where);
      EXPECT_EQ(r.status, 1) << c.command << " " << where;
      const std::string reason = std::string(where) == ">&-"
                                     ? "Bad file descriptor"
                                     : "No space left on device";
      // The comparison is exact, so a second message, or the reason printed twice, would fail as
      // well.
      EXPECT_EQ(r.err,
                c.tool + ": standard output: cannot write: " + reason + "\n")
          << c.command << " " << where;
    }
  }
  // -o /dev/full: the file's own name in the message.
  if (access("/dev/full", W_OK) != 0) return;
  const Case to_file[] = {
      {build + " print " + Path("lex.velk"), "velk-build print"},
      {build + " hunspell " + Path("t.aff") + " " + Path("t.dic"),
       "velk-build hunspell"},
  };
  for (const Case& c : to_file) {
    Outcome r = Shell(c.command + " -o /dev/full");
    EXPECT_EQ(r.status, 1) << c.command;
    EXPECT_EQ(r.err,
              c.tool + ": /dev/full: cannot write: No space left on device\n")
        << c.command;
  }
}

// -o /dev/stdout writes through standard output instead of replacing the
// device link, also when standard output appends to a file.
TEST_F(ProgramsTest, OutputToDevStdoutGoesThroughTheDescriptor) {
  // The log has a line beforehand, and ">>" opens it for appending, so truncating or replacing the
  // file would lose that line.
  Put("log", "before\n");
  Outcome r = Shell(std::string(VELK_BUILD_EXE) + " print " + Path("lex.velk") +
                        " -o /dev/stdout",
                    ">>" + Path("log"));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string log = Get(Path("log"));
  // The old line must come first, followed directly by the printed lexicon, whose first field is
  // 0.
  EXPECT_EQ(log.rfind("before\n0\t", 0), 0u) << log;
}

}  // namespace
