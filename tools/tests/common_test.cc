// Tests of the shared tool module: argument parsing, range-checked numbers,
// UTF-8 checks, checked output and the output files that never destroy what
// was there.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "arguments.h"
#include "checked-output.h"
#include "files.h"
#include "numbers.h"
#include "utf8.h"

namespace velk_tools {
namespace {

// ---------------------------------------------------------------------------
// Arguments

const std::vector<OptionSpec> kSpecs = {
    {{"--output", "-o"}, true}, {{"--force"}, false},           {{"-v"}, false},
    {{"-vv"}, false},           {{"--dictionary", "-d"}, true},
};

// Parsed options as "name=value" strings, operands after a "|".
std::string Dump(const ParsedArguments& p) {
  // An option without a value shows as "--force=", and each option is followed by a space, so
  // "--force= |" is one flag and no operands. An empty operand leaves a single space after the
  // bar.
  std::string out;
  for (const ParsedOption& o : p.options) out += o.name + "=" + o.value + " ";
  out += "|";
  for (const std::string& a : p.operands) out += " " + a;
  return out;
}

TEST(Arguments, SplitsOptionsAndOperandsTheSameWayEverywhere) {
  struct Case {
    std::vector<std::string> args;
    std::string parsed;
  };
  // The expected strings fix the rules: an option is reported under the first name of its spec, a
  // value may be attached ("-oout") or follow, and only the first '=' splits, so "--output=x=y"
  // has the value "x=y". A value is taken even if it looks like an option. "-" is an operand, and
  // the first "--" ends the options and is dropped.
  const Case cases[] = {
      {{}, "|"},
      {{"in.txt", "-o", "out"}, "--output=out | in.txt"},
      {{"-oout", "--output=x=y"}, "--output=out --output=x=y |"},
      {{"--dictionary", "en_US", "-den"},
       "--dictionary=en_US --dictionary=en |"},
      {{"-", "--force", "-v", "-vv"}, "--force= -v= -vv= | -"},
      {{"--", "-o", "--force"}, "| -o --force"},
      {{"a", "--", "--"}, "| a --"},
      {{"-o", "--force"}, "--output=--force |"},
      {{""}, "| "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Dump(ParseArguments(c.args, kSpecs)), c.parsed)
        << ::testing::PrintToString(c.args);
  }
  // A repeated option keeps both entries in the list, but Value() gives the last one; its second
  // argument is returned for an option that was not given.
  ParsedArguments last = ParseArguments({"-o", "a", "-o", "b"}, kSpecs);
  EXPECT_EQ(last.Value("--output"), "b");
  EXPECT_TRUE(last.Has("--output"));
  EXPECT_FALSE(last.Has("--force"));
  EXPECT_EQ(last.Value("--dictionary", "none"), "none");
}

TEST(Arguments, RefusesWhatNoToolUnderstands) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Messages name the option as it was typed, "-o" and not "--output". "-v" takes no value, so
  // "-vfoo" is not split into "-v" and "foo" but refused whole.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"-o"}, "-o needs a value"},
      {{"in", "--output"}, "--output needs a value"},
      {{"--force=yes"}, "--force takes no value"},
      {{"-vfoo"}, "unknown option -vfoo"},
  };
  for (const Case& c : cases) {
    try {
      ParseArguments(c.args, kSpecs);
      ADD_FAILURE() << "accepted " << ::testing::PrintToString(c.args);
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// ---------------------------------------------------------------------------
// Numbers

TEST(Numbers, WholeNumbersAreReadWholeAndInRange) {
  struct Case {
    std::string text;
    bool ok;
    uint64_t value;
  };
  // Covers both sides of the upper bound and a number too long for 64 bits. Signs, blanks,
  // trailing letters and exponents are refused, even where a standard conversion function would
  // accept part of the text.
  const Case cases[] = {
      {"0", true, 0},
      {"7", true, 7},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"4294967297", false, 0},  // would wrap to 1 in 32 bits
      {"99999999999999999999999", false, 0},
      {"-3", false, 0},
      {"+3", false, 0},
      {" 3", false, 0},
      {"3x", false, 0},
      {"", false, 0},
      {"1e3", false, 0},
  };
  for (const Case& c : cases) {
    // A value that no case expects, so the check below can tell an untouched output from one set
    // to 0.
    uint64_t v = 12345;
    std::string why;
    EXPECT_EQ(ParseWholeNumber(c.text, 0, 2147483647, &v, &why), c.ok)
        << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    } else {
      EXPECT_EQ(v, 12345u) << "unchanged on failure";
      EXPECT_EQ(why, "expects a whole number from 0 to 2147483647, got '" +
                         c.text + "'");
    }
  }
}

TEST(Numbers, DecimalsAreFiniteAndInRange) {
  struct Case {
    std::string text;
    bool ok;
    double value;
  };
  // "1e308" is finite but out of range, while "1e999" overflows a double. "nan" compares false
  // with both bounds, so a test for "below or above" alone would let it through. Hexadecimal is
  // accepted: "0x10" is 16.
  const Case cases[] = {
      {"0", true, 0},         {"2.5", true, 2.5},    {"1e2", true, 100},
      {"86400", true, 86400}, {"86400.5", false, 0}, {"-5", false, 0},
      {"-0.001", false, 0},   {"1e308", false, 0},   {"1e999", false, 0},
      {"inf", false, 0},      {"nan", false, 0},     {"", false, 0},
      {" 1", false, 0},       {"1 ", false, 0},      {"0x10", true, 16},
  };
  for (const Case& c : cases) {
    double v = -1;
    std::string why;
    EXPECT_EQ(ParseDecimal(c.text, 0, 86400, &v, &why), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      EXPECT_EQ(why, "expects a number from 0 to 86400, got '" + c.text + "'");
    }
  }
  // The shortest usual form is expected, with no padding zeros.
  EXPECT_EQ(FormatDecimal(1e38), "1e+38");
  EXPECT_EQ(FormatDecimal(0.5), "0.5");
}

// ---------------------------------------------------------------------------
// UTF-8

TEST(Utf8, AcceptsWellFormedTextAndStripsTheByteOrderMark) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  // The overlong cases spell '/' in two and three bytes; the surrogate is U+D800 and the last
  // four-byte case U+110000, one past the end of Unicode. When adding cases, mind that a hex
  // escape also swallows following letters a to f, so such text needs a split literal.
  const Case cases[] = {
      {"empty", "", true},
      {"ascii", "hello", true},
      {"two bytes", "na\xC3\xAFve", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"lone continuation", "a\x80", false},
      {"truncated", "caf\xC3", false},
      {"overlong", "\xC0\xAF", false},
      {"overlong three", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"latin-1", "caf\xE9", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.name;
  // The second argument is a byte position. The length is 2 for a whole character there and 0 for
  // one that is cut off.
  EXPECT_EQ(Utf8CharacterLength("a\xC3\xA9", 1), 2u);
  EXPECT_EQ(Utf8CharacterLength("a\xC3", 1), 0u);
  std::string text = "\xEF\xBB\xBFhello";
  EXPECT_TRUE(StripByteOrderMark(&text));
  EXPECT_EQ(text, "hello");
  // With no mark left the call reports false and leaves the text as it is, so a second call does
  // no harm.
  EXPECT_FALSE(StripByteOrderMark(&text));
  EXPECT_EQ(text, "hello");
}

// ---------------------------------------------------------------------------
// Checked output

TEST(CheckedOutput, AFailedWriteIsReportedWithTheSystemsReason) {
  // This device opens normally but fails each write with ENOSPC, which gives a full disk without
  // filling one. Systems that lack it skip the whole test, the pipe part included.
  int fd = open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  FdOutputBuffer buffer(fd);
  std::ostream out(&buffer);
  out << "hello\n";
  std::ostringstream err;
  EXPECT_FALSE(FlushChecked(out, "tool", "standard output", err));
  EXPECT_EQ(err.str(),
            "tool: standard output: cannot write: No space left on device\n");
  EXPECT_EQ(buffer.error(), ENOSPC);
  close(fd);

  // The same check on a descriptor that works: success must leave the error stream empty. 100
  // bytes fit into a pipe's buffer, so the write does not wait for a reader.
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  {
    FdOutputBuffer ok(pipe_fds[1]);
    std::ostream good(&ok);
    good << std::string(100, 'x');
    std::ostringstream quiet;
    EXPECT_TRUE(FlushChecked(good, "tool", "standard output", quiet));
    EXPECT_EQ(quiet.str(), "");
  }
  char got[200];
  // The buffer has room for 200, so getting 100 shows that nothing was written twice. The write
  // end is still open here; had nothing arrived, the read would wait instead of returning 0.
  EXPECT_EQ(read(pipe_fds[0], got, sizeof got), 100);
  close(pipe_fds[0]);
  close(pipe_fds[1]);

  // A descriptor open for reading only, as a closed standard output is made
  // to be, fails every write.
  int read_only = open("/dev/null", O_RDONLY);
  FdOutputBuffer closed(read_only);
  std::ostream to_closed(&closed);
  to_closed << "x";
  std::ostringstream message;
  EXPECT_FALSE(FlushChecked(to_closed, "tool", "standard output", message));
  EXPECT_EQ(message.str(),
            "tool: standard output: cannot write: Bad file descriptor\n");
  close(read_only);
}

// ---------------------------------------------------------------------------
// Files

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "velk-files-XXXXXX";
    // mkdtemp() replaces the X's in place, so it needs a writable buffer that ends in a null
    // character. Each test gets a directory of its own.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name.data();
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Put(const std::string& name, const std::string& text) const {
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the next line of a test runs. An existing file is truncated.
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  // A file that cannot be opened gives an empty string, the same as an empty file; tests that care
  // whether a file exists use Names().
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the directory, sorted.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d)) {
      // Hidden files are kept in the set, so a leftover temporary file shows up whatever its name
      // is.
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
    return names;
  }
  std::string dir_;
};

TEST_F(FilesTest, ReadingRefusesDirectoriesAndNamesTheReason) {
  Put("words.txt", "hello\n");
  EXPECT_EQ(ReadWholeFile(Path("words.txt")), "hello\n");
  // A device is not a regular file, yet it can be read; refusing directories must not refuse this
  // too.
  EXPECT_EQ(ReadWholeFile("/dev/null"), "");
  struct Case {
    std::string path;
    std::string message;
  };
  // Three different system errors: a directory, a name that does not exist, and a path that goes
  // through a regular file as if it were a directory.
  const Case cases[] = {
      {dir_, dir_ + ": cannot read: Is a directory"},
      {Path("missing"),
       Path("missing") + ": cannot read: No such file or directory"},
      {Path("words.txt/x"),
       Path("words.txt/x") + ": cannot read: Not a directory"},
  };
  for (const Case& c : cases) {
    try {
      ReadWholeFile(c.path);
      ADD_FAILURE() << "read " << c.path;
    } catch (const FileError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// Comparing path strings would miss these: "/./" in the path, a symbolic link and a hard link all
// lead to the same file. The answer is the input's name as it was passed in, or an empty string if
// none matches.
TEST_F(FilesTest, AnOutputIsRecognisedAsAnInputUnderAnyName) {
  Put("w.txt", "x");
  ASSERT_EQ(symlink(Path("w.txt").c_str(), Path("link").c_str()), 0);
  ASSERT_EQ(link(Path("w.txt").c_str(), Path("hard").c_str()), 0);
  EXPECT_TRUE(SameFile(Path("w.txt"), dir_ + "/./w.txt"));
  // "other" does not exist, and it must not stop the search before the input that matches.
  EXPECT_EQ(InputNamedByOutput(Path("link"), {Path("other"), Path("w.txt")}),
            Path("w.txt"));
  EXPECT_EQ(InputNamedByOutput(Path("hard"), {Path("w.txt")}), Path("w.txt"));
  EXPECT_EQ(InputNamedByOutput(Path("new"), {Path("w.txt")}), "");
  // A missing file is not the same as anything, not even itself: an output still to be made cannot
  // overwrite an input.
  EXPECT_FALSE(SameFile(Path("missing"), Path("missing")));
}

TEST_F(FilesTest, ARegularFileIsReplacedWholeAndKeepsItsPermissions) {
  Put("out", "old");
  // chmod() sets the mode exactly, whereas the mode of a newly created file depends on the umask.
  ASSERT_EQ(chmod(Path("out").c_str(), 0640), 0);
  // A neighbour with a likely temporary name; the output must choose another one and leave this
  // file alone.
  Put("out.part", "the user's own");
  {
    OutputFile file(Path("out"));
    const std::string temp = file.temporary_path();
    // Finding the prefix at position 0 shows that the temporary file lies beside its target. A
    // rename can replace a file in one step only within one file system.
    EXPECT_EQ(temp.rfind(Path("out."), 0), 0u) << temp;
    EXPECT_NE(temp, Path("out.part"));
    file.Write("new");
    EXPECT_EQ(Get("out"), "old") << "replaced only at the commit";
    file.Commit();
  }
  EXPECT_EQ(Get("out"), "new");
  EXPECT_EQ(Get("out.part"), "the user's own");
  struct stat st;
  ASSERT_EQ(stat(Path("out").c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and keeps the permissions with the set-id and
  // sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), (std::set<std::string>{"out", "out.part"}));

  WriteFileSafely(Path("fresh"), "made");
  EXPECT_EQ(Get("fresh"), "made");
}

TEST_F(FilesTest, LinksAndSpecialFilesAreWrittenThrough) {
  Put("target", "old");
  // The link's text is relative, so it is resolved from the directory that holds the link, not
  // from where the test runs.
  ASSERT_EQ(symlink("target", Path("link").c_str()), 0);
  WriteFileSafely(Path("link"), "via link");
  struct stat st;
  // lstat() looks at the link itself; stat() would follow it and could not tell whether it had
  // been replaced by a regular file.
  ASSERT_EQ(lstat(Path("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  EXPECT_EQ(Get("target"), "via link");

  // Writing through a link whose target is missing creates the target, and the link stays.
  ASSERT_EQ(symlink("not-yet", Path("dangling").c_str()), 0);
  WriteFileSafely(Path("dangling"), "made where it points");
  EXPECT_EQ(Get("not-yet"), "made where it points");

  Put("one", "old");
  ASSERT_EQ(link(Path("one").c_str(), Path("two").c_str()), 0);
  // Renaming a new file over "two" would part the names and leave "one" with the old text. Reading
  // the new text through "one" shows that the shared file itself was written.
  WriteFileSafely(Path("two"), "both names");
  EXPECT_EQ(Get("one"), "both names") << "hard links stay one file";

  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing waits until someone opens it for reading, so the reader needs its
  // own thread. It has to be joined before its string is looked at.
  std::thread reader([&] {
    std::ifstream in(Path("fifo"), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    received = s.str();
  });
  WriteFileSafely(Path("fifo"), "through the pipe");
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  ASSERT_EQ(lstat(Path("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is not replaced";

  // A run as root could really replace the device, hence the check that it is still a character
  // device afterwards.
  WriteFileSafely("/dev/null", "gone");
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  try {
    WriteFileSafely(dir_, "x");
    ADD_FAILURE() << "wrote to a directory";
  } catch (const FileError& e) {
    EXPECT_EQ(e.what(), dir_ + ": cannot write: Is a directory");
  }
  // Only the names made above may remain, so a temporary file left by one of these writes, the
  // refused one included, would fail here.
  EXPECT_EQ(Names(), (std::set<std::string>{"target", "link", "dangling",
                                            "not-yet", "one", "two", "fifo"}));
}

TEST_F(FilesTest, AnAbandonedOrFailedOutputLeavesNothingBehind) {
  Put("out", "old");
  {
    // The inner scope runs the destructor without a Commit(); it has to remove the temporary file
    // and leave the target as it was.
    OutputFile file(Path("out"));
    file.Write("half");
  }  // no commit
  EXPECT_EQ(Get("out"), "old");
  EXPECT_EQ(Names(), (std::set<std::string>{"out"}));

  try {
    WriteFileSafely(Path("no/such/dir"), "x");
    ADD_FAILURE();
  } catch (const FileError& e) {
    EXPECT_EQ(e.what(), Path("no/such/dir") +
                            ": cannot write: No such file or directory");
  }
  // Root is not bound by permission bits, so the write would succeed there and the check is left
  // out.
  if (geteuid() != 0) {
    // Without write permission no file can be added to the directory, though "out" itself stays
    // writable. The write must then fail, not fall back to overwriting "out" in place. The mode is
    // restored below so that TearDown can empty the directory.
    ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
    EXPECT_THROW(WriteFileSafely(Path("out"), "x"), FileError);
    chmod(dir_.c_str(), 0700);
    EXPECT_EQ(Get("out"), "old");
  }
}

// A signal that ends the program while an output is being written removes
// its temporary file; the program still ends by that signal.
TEST_F(FilesTest, AnInterruptRemovesTheTemporaryFile) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    Put("out", "old");
    // The signal ends the process that receives it, so it is raised in a child and the parent
    // looks at what is left.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OutputFile file(Path("out"));
      file.Write(std::string(1 << 20, 'x'));
      raise(signal_number);
      // If the signal did not end the child, this would exit with a plain status, which the parent
      // sees as "not signaled". _exit() also runs no destructors, so the child does not go on into
      // the rest of the test.
      _exit(3);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Ending by the signal is not the same as exiting with a code after catching it: a shell or
    // other parent can tell the two apart, and so does this check.
    EXPECT_TRUE(WIFSIGNALED(status));
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal_number);
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"out"}));
    EXPECT_EQ(Get("out"), "old");
  }
}

}  // namespace
}  // namespace velk_tools
