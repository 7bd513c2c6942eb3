// Tests of the velk-build command line: help, usage errors, refusal of bad
// input with nothing written, the summary line, and each command's output.
#include "cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "exit-status.h"
#include "fst-bridge.h"
#include "test-util.h"
#include "velk_ol/zvelk-treller.h"

namespace velk_build {
namespace {

using testing_util::exists;
using testing_util::slurp;
using testing_util::TempDir;

// What one call of the command line left behind: its exit status and the full text of both output
// streams.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs the tool inside the test process with string streams and an empty standard input. Relative
// paths in `args` therefore resolve against the test's own working directory, which
// DoubleDashEndsTheOptions changes for a while.
Outcome run(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  int status = RunVelkBuild(args, in, out, err);
  return Outcome{status, out.str(), err.str()};
}

// A small Hunspell pair for the hunspell command's cases.
const char kAff[] = "SET UTF-8\nSFX S Y 1\nSFX S 0 s .\n";
// The first line is the entry count. Flag S adds an "s", so the pair accepts cat, cats and dog,
// seven different letters in all.
const char kDic[] = "2\ncat/S\ndog\n";

TEST(Cli, EveryCommandHasHelp) {
  for (const char* c : {"lexicon", "errmodel", "att", "print", "archive",
                        "speller", "hunspell"}) {
    Outcome r = run({c, "--help"});
    EXPECT_EQ(r.status, 0) << c;
    // rfind with position 0 can match only at the start, so this is a prefix test; the same idiom
    // is used throughout these tests.
    EXPECT_EQ(r.out.rfind(std::string("velk-build ") + c, 0), 0u) << r.out;
    // Every help ends with the exit statuses.
    const std::string end = velk_tools::kExitStatusHelp;
    // Has to be an ASSERT: with a shorter output the subtraction below would wrap around to a huge
    // position and substr would throw.
    ASSERT_GT(r.out.size(), end.size()) << c;
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << c;
    EXPECT_EQ(r.err, "") << c;
  }
  Outcome all = run({"--help"});
  EXPECT_EQ(all.status, 0);
  EXPECT_NE(all.out.find("speller WORDS"), std::string::npos);
}

// Status 2 stands for a wrong command line; bad content in an input file gives status 1, as
// MalformedInputWritesNothing checks.
TEST(Cli, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The file names are made up, so a row passes only if the complaint comes before any file is
  // opened. 18446744073709551618 is 2^64 + 2: a 64-bit parser that wrapped around would take it
  // for 2 threads, which is inside the range. Note that --counts is a plain flag for lexicon but
  // takes a file for hunspell, hence the opposite messages.
  const Case cases[] = {
      {{}, "usage: velk-build"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"lexicon", "w.txt"}, "lexicon needs -o FILE"},
      {{"lexicon", "-o", "x"}, "lexicon takes 1 file argument"},
      {{"lexicon", "w", "-o", "x", "--bogus"}, "unknown option --bogus"},
      {{"lexicon", "w", "-o"}, "-o needs a value"},
      {{"lexicon", "w", "-o", "x", "--counts", "--weights"},
       "--counts, --weights and --analyses exclude each other"},
      {{"errmodel", "-o", "x"}, "errmodel needs --alphabet or --alphabet-from"},
      {{"errmodel", "-o", "x", "--alphabet", "ab", "--edits", "9"},
       "--edits: expects a whole number from 1 to 5, got '9'"},
      {{"errmodel", "-o", "x", "--alphabet", "ab", "--edits", "2.0"},
       "--edits: expects a whole number from 1 to 5, got '2.0'"},
      {{"errmodel", "-o", "x", "--alphabet", "ab", "--keyboard", "dvorak"},
       "--keyboard: expects qwerty or none, got 'dvorak'"},
      {{"archive", "-o", "x"}, "archive needs --acceptor FILE"},
      // Refused before any file is read: the files need not exist.
      {{"archive", "-o", "x", "--acceptor", "l", "--errmodel", "e",
        "--fallback-above", "1"},
       "--fallback-above needs --fallback-errmodel"},
      {{"archive", "-o", "x", "--acceptor", "l", "--fallback-errmodel", "f"},
       "--fallback-errmodel needs --errmodel"},
      {{"archive", "-o", "x", "--acceptor", "l", "--errmodel", "e",
        "--fallback-errmodel", "f", "--id", "fallback"},
       "--id 'fallback' is the fallback error model's id"},
      {{"archive", "-o", "x", "--acceptor", "l", "--errmodel", "e",
        "--fallback-errmodel", "f", "--fallback-above", "1000001"},
       "--fallback-above: expects a number from 0 to 1000000, got '1000001'"},
      {{"archive", "-o", "x", "--acceptor", "l", "--errmodel", "e",
        "--fallback-errmodel", "f", "--fallback-above", "-1"},
       "--fallback-above: expects a number from 0 to 1000000, got '-1'"},
      {{"archive", "-o", "x", "--acceptor", "l", "--errmodel", "e",
        "--fallback-errmodel", "f", "--fallback-above", "nan"},
       "--fallback-above: expects a number from 0 to 1000000, got 'nan'"},
      {{"speller", "w", "-o", "x", "--id", "a.b"},
       "--id must not contain '.' or '/'"},
      {{"lexicon", "w", "-o", "x", "--counts=yes"}, "--counts takes no value"},
      // The hunspell command's options: nothing is read, the files need
      // not exist.
      {{"hunspell"}, "hunspell takes 2 file arguments"},
      {{"hunspell", "a.aff"}, "hunspell takes 2 file arguments"},
      {{"hunspell", "a.aff", "a.dic"}, "hunspell needs -o FILE"},
      {{"hunspell", "a.aff", "a.dic", "-o", "x", "--bogus"},
       "unknown option --bogus"},
      {{"hunspell", "a.aff", "a.dic", "-o", "x", "--keyboard", "qwerty"},
       "unknown option --keyboard"},
      {{"hunspell", "a.aff", "a.dic", "-o", "x", "--counts"},
       "--counts needs a value"},
      {{"hunspell", "a.aff", "a.dic", "-o", "x", "--counts="},
       "--counts needs a FILE"},
      {{"hunspell", "a.aff", "a.dic", "-o", "x", "--no-errmodel=yes"},
       "--no-errmodel takes no value"},
      {{"hunspell", "a.aff", "a.dic", "-o", "x", "--threads", "0"},
       "--threads: expects a whole number from 1 to 64, got '0'"},
      {{"hunspell", "a.aff", "a.dic", "-o", "x", "--threads", "65"},
       "--threads: expects a whole number from 1 to 64, got '65'"},
      {{"hunspell", "a.aff", "a.dic", "-o", "x",
        "--threads=18446744073709551618"},
       "--threads: expects a whole number from 1 to 64, got "
       "'18446744073709551618'"},
      {{"hunspell", "a.aff", "a.dic", "-o", "x", "--threads", "2.0"},
       "--threads: expects a whole number from 1 to 64, got '2.0'"},
      {{"hunspell", "a.aff", "a.dic", "-o", "x", "--edits", "9"},
       "--edits: expects a whole number from 1 to 5, got '9'"},
      {{"hunspell", "a.aff", "a.dic", "-o", "x", "--missing-count", "0"},
       "--missing-count needs a positive number"},
      {{"hunspell", "a.aff", "a.dic", "-o", "x", "--id", "a.b"},
       "--id must not contain '.' or '/'"},
  };
  for (const auto& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The empty argument list is tested first because args[0] would not exist. For the other
    // commands a row's message may be a fragment; for hunspell it must be the complete reason, as
    // the whole error text is compared below, including the hint line.
    if (c.args.empty() || c.args[0] != "hunspell") continue;
    EXPECT_EQ(r.err, "velk-build hunspell: " + c.message +
                         "\ntry 'velk-build hunspell --help'\n");
  }
}

// Every weight option of errmodel and hunspell takes a number from 0 to
// kMaxWeightSetting and refuses anything else as a usage error: 1e300 would
// turn into an infinite weight in the format's floats.
TEST(Cli, WeightOptionsTakeAFiniteRange) {
  // The seven edit weights shared by errmodel, speller and hunspell. With errmodel's two and
  // hunspell's six own options this makes 7 * 3 + 2 + 6 = 29 pairs, each tried with nine bad
  // values.
  const std::vector<std::string> edit_weights = {"--insertion",
                                                 "--deletion",
                                                 "--substitution",
                                                 "--transposition",
                                                 "--keyboard-substitution",
                                                 "--case-substitution",
                                                 "--first-letter"};
  std::vector<std::pair<std::string, std::string>> options;  // command, option
  for (const std::string& o : edit_weights) {
    options.emplace_back("errmodel", o);
    options.emplace_back("speller", o);
    options.emplace_back("hunspell", o);
  }
  for (const char* o : {"--doubling", "--undoubling"})
    options.emplace_back("errmodel", o);
  for (const char* o : {"--affix-weight", "--compound-weight", "--break-weight",
                        "--rep-weight", "--map-weight", "--try-weight"})
    options.emplace_back("hunspell", o);
  const std::string range = "expects a number from 0 to 1000000, got '";
  for (const auto& [command, option] : options) {
    std::vector<std::string> args = {command};
    // The command's required arguments are supplied so that the bad weight is the only thing left
    // to complain about. The named input files do not exist, so the weight must be refused before
    // they are read.
    if (command == "errmodel") args.insert(args.end(), {"--alphabet", "ab"});
    if (command == "speller") args.push_back("w.txt");
    if (command == "hunspell") args.insert(args.end(), {"a.aff", "a.dic"});
    args.insert(args.end(), {"-o", "never-written", option});
    // 1e300 fits a double but not a float, and 1e999 fits neither. 1000000.5 lies just past the
    // upper end. nan compares false with everything, so a check written as "below 0 or above the
    // maximum" would let it through. "3x" begins with a good number, and the last value is empty.
    for (const char* value : {"1e300", "1000000.5", "-1", "-0.5", "inf", "nan",
                              "1e999", "3x", ""}) {
      std::vector<std::string> with_value = args;
      with_value.push_back(value);
      Outcome r = run(with_value);
      EXPECT_EQ(r.status, 2) << command << " " << option << " " << value;
      // Compares the whole error text, so exactly one complaint and one hint are printed, and the
      // value is quoted as it was typed.
      EXPECT_EQ(r.err, "velk-build " + command + ": " + option + ": " + range +
                           value + "'\ntry 'velk-build " + command +
                           " --help'\n");
      // A relative name, so this looks in the test's working directory.
      EXPECT_FALSE(exists("never-written"));
    }
  }
}

// The weights the range allows reach the model as they are: 0 and the
// largest, with every arc finite.
TEST(Cli, WeightsAtTheEndsOfTheRangeAreBuilt) {
  TempDir dir;
  // 1000000 and 1e6 are the same number in two spellings; both must be accepted. Each round
  // overwrites em.velk, so the model read back is that of the current value.
  for (const char* value : {"0", "1000000", "1e6"}) {
    const std::string out = dir.file("em.velk");
    Outcome r = run({"errmodel", "--alphabet", "ab", "--edits", "1",
                     "--insertion", value, "--deletion", value, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    Automaton a = automaton_from_optimized_lookup(slurp(out), "em");
    for (const State& state : a.states)
      for (const Arc& arc : state.arcs)
        EXPECT_TRUE(std::isfinite(arc.weight)) << value;
    // From the start state, the one arc that writes "a" reading nothing.
    float insertion = -1;
    // An insertion reads epsilon (index 0) and writes a letter. `insertion` starts at -1, a weight
    // the options refuse, so a model without such an arc fails the comparison below even when the
    // value is 0.
    for (const Arc& arc : a.states[0].arcs)
      if (arc.input == 0 && a.symbols[arc.output] == "a")
        insertion = arc.weight;
    // An exact comparison is fine here: 0 and 1000000 are both exact in a float.
    EXPECT_EQ(insertion, std::stof(value)) << value;
  }
}

// Bad input: status 1, "file:line: reason", and no output file at all.
TEST(Cli, MalformedInputWritesNothing) {
  TempDir dir;
  // IN, OUT and MISSING in `args` and `message` are placeholders, replaced in the loop once the
  // temporary paths are known.
  struct Case {
    std::vector<std::string> args;
    std::string file, text, message;
  };
  const Case cases[] = {
      {{"lexicon", "IN", "-o", "OUT"},
       "w.txt",
       "good\nbad\xc3\n",
       "velk-build lexicon: IN:2: line is not valid UTF-8"},
      {{"lexicon", "IN", "--counts", "-o", "OUT"},
       "w.txt",
       "a\t1\nb\tmany\n",
       "velk-build lexicon: IN:2: count 'many' is not a non-negative number"},
      {{"att", "IN", "-o", "OUT"},
       "a.att",
       "0\t1\ta\tb\n1\t2\tc\td\n4\tx\n",
       "velk-build att: IN:3: weight 'x' is not a number"},
      {{"speller", "IN", "-o", "OUT"},
       "w.txt",
       "ok\nno\tno\n",
       "velk-build speller: IN:2: expected one word"},
      {{"print", "IN"},
       "x.velk",
       "not a transducer",
       "velk-build print: IN: not an optimized-lookup transducer"},
      {{"errmodel", "--alphabet", "ab", "--weights-file", "IN", "-o", "OUT"},
       "s.txt",
       "edits=2\nsubstitution: 3\n",
       "velk-build errmodel: IN:2: expected name=value"},
      {{"lexicon", "MISSING", "-o", "OUT"},
       "w.txt",
       "",
       "velk-build lexicon: MISSING: cannot read"},
  };
  for (const auto& c : cases) {
    // Written for the MISSING row too, though unused there. No row creates missing.txt, so that
    // path stays unreadable.
    std::string in = dir.write(c.file, c.text);
    std::string out = dir.file("out.bin");
    std::vector<std::string> args;
    // Only an argument that is exactly a placeholder is replaced; options and other values pass
    // through.
    for (const auto& a : c.args)
      args.push_back(a == "IN"        ? in
                     : a == "OUT"     ? out
                     : a == "MISSING" ? dir.file("missing.txt")
                                      : a);
    Outcome r = run(args);
    std::string want = c.message;
    // MISSING has to come first because it contains "IN": replacing IN first would put a path into
    // the middle of the longer word.
    for (std::string key : {"MISSING", "IN"}) {
      size_t at = want.find(key);
      if (at != std::string::npos)
        want.replace(at, key.size(),
                     key == "IN" ? in : dir.file("missing.txt"));
    }
    EXPECT_EQ(r.status, 1) << r.err;
    // Only the start is compared, so a reason from the system may follow, as after "cannot read".
    EXPECT_EQ(r.err.rfind(want, 0), 0u) << r.err;
    // Exactly one line: unlike a usage error, bad input brings no "try ... --help" hint.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(exists(out));
    // The partial file has to be gone as well, not just the final name absent.
    EXPECT_FALSE(exists(out + ".part"));
  }
}

// An output that is one of the inputs (by any name) is refused before
// anything is read or written, so the input survives.
TEST(Cli, RefusesAnOutputThatIsAnInput) {
  TempDir dir;
  std::string words = dir.write("w.txt", "cat\ncar\n");
  std::string lex = dir.file("lex.velk");
  // A real lexicon is needed here because several rows below pass it as a transducer; its bytes
  // are kept to be compared again at the end.
  ASSERT_EQ(run({"lexicon", words, "-o", lex}).status, 0);
  const std::string lexicon_bytes = slurp(lex);
  std::string att = dir.write("a.att", "0\t1\ta\ta\n1\n");
  std::string settings = dir.write("s.conf", "edits = 1\n");
  // A symbolic link is a second name that resolving the path uncovers.
  ASSERT_EQ(symlink(words.c_str(), dir.file("alias").c_str()), 0);
  const std::string aff = dir.write("t.aff", kAff);
  const std::string dic = dir.write("t.dic", kDic);
  const std::string counts = dir.write("counts.tsv", "cats\t2\n");
  // A hard link has no target to resolve: hard.dic and t.dic are two equal names of one file, so
  // comparing paths cannot show that they are the same.
  ASSERT_EQ(link(dic.c_str(), dir.file("hard.dic").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    // The file that must keep its content, or empty where two outputs of one command collide and
    // no input is at risk.
    std::string victim;
  };
  // --save-weights names an output too, so it may match neither an input nor the -o file. In the
  // archive row with a fallback, `settings` is no transducer; the row still expects the usage
  // status, so the clash must be found before the file is looked into.
  const Case cases[] = {
      {{"lexicon", words, "-o", words}, words},
      {{"lexicon", words, "-o", dir.file("alias")}, words},
      {{"lexicon", words, "--output=" + dir.file("./w.txt")}, words},
      {{"speller", words, "-o", words}, words},
      {{"att", att, "-o", att}, att},
      {{"print", lex, "-o", lex}, lex},
      {{"archive", "--acceptor", lex, "-o", lex}, lex},
      {{"archive", "--acceptor", lex, "--errmodel", lex, "--fallback-errmodel",
        settings, "-o", settings},
       settings},
      {{"errmodel", "--alphabet-from", lex, "-o", lex}, lex},
      {{"errmodel", "--alphabet", "ab", "--weights-file", settings, "-o",
        settings},
       settings},
      {{"errmodel", "--alphabet", "ab", "--save-weights", settings,
        "--weights-file", settings, "-o", dir.file("em")},
       settings},
      {{"errmodel", "--alphabet", "ab", "--save-weights", dir.file("same"),
        "-o", dir.file("same")},
       ""},
      {{"hunspell", aff, dic, "-o", aff}, aff},
      {{"hunspell", aff, dic, "-o", dir.file("hard.dic")}, dic},
      {{"hunspell", aff, dic, "--output", dir.file("./t.aff")}, aff},
      {{"hunspell", aff, dic, "--counts", counts, "-o", counts}, counts},
  };
  for (const Case& c : cases) {
    const std::string before = c.victim.empty() ? "" : slurp(c.victim);
    Outcome r = run(c.args);
    // Status 2: the fault lies in the arguments, not in what the files contain.
    EXPECT_EQ(r.status, 2) << r.err;
    // Two wordings are possible: an output that is an input, and an output that is another output.
    EXPECT_TRUE(r.err.find("is the input") != std::string::npos ||
                r.err.find("names another output") != std::string::npos)
        << r.err;
    if (!c.victim.empty()) {
      EXPECT_EQ(slurp(c.victim), before) << c.victim;
    }
  }
  // The lexicon also serves as a plain input in rows where another file is the victim, so it is
  // checked once more after all of them.
  EXPECT_EQ(slurp(lex), lexicon_bytes);
  EXPECT_FALSE(exists(dir.file("same")));
}

// A directory given where a file is read: status 1, the directory named with
// the system's reason, nothing written.
TEST(Cli, RefusesDirectoriesAsInputs) {
  TempDir dir;
  const std::string aff = dir.write("t.aff", kAff);
  const std::string dic = dir.write("t.dic", kDic);
  // An empty name gives the path of the temporary directory itself.
  const std::string folder = dir.file("");
  const std::string out = dir.file("d.velk");
  struct Case {
    std::vector<std::string> args;
    std::string command;
  };
  // The hunspell rows put the directory in place of the affix file, the dictionary and the counts
  // file in turn, with the other inputs good, so each of the three readers is reached.
  const Case cases[] = {
      {{"lexicon", folder, "-o", out}, "lexicon"},
      {{"hunspell", folder, dic, "-o", out}, "hunspell"},
      {{"hunspell", aff, folder, "-o", out}, "hunspell"},
      {{"hunspell", aff, dic, "--counts", folder, "-o", out}, "hunspell"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    // On Linux a directory can be opened for reading and only the read itself fails, so a reader
    // that checks the opening alone would take it for an empty file. The full comparison also
    // shows that no usage hint follows.
    EXPECT_EQ(r.err, "velk-build " + c.command + ": " + folder +
                         ": cannot read: Is a directory\n");
    EXPECT_FALSE(exists(out));
  }
}

// After "--" every argument is a file, also one that starts with '-';
// without it such a name is an unknown option.
TEST(Cli, DoubleDashEndsTheOptions) {
  TempDir dir;
  dir.write("-w.txt", "cat\n");
  dir.write("-t.aff", kAff);
  dir.write("-t.dic", kDic);
  const std::string out = dir.file("out.velk");
  // The options and the files are kept apart so that the loop can join them with and without "--".
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{"lexicon", "-o", out}, {"-w.txt"}},
      {{"hunspell", "-o", out}, {"-t.aff", "-t.dic"}},
  };
  // The working directory belongs to the whole process, so it is saved here and restored at the
  // end for the tests that follow.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The files must be given as bare names: an absolute path begins with "/" and would never be
  // mistaken for an option.
  ASSERT_EQ(chdir(dir.file("").c_str()), 0);
  for (const Case& c : cases) {
    std::vector<std::string> with = c.options, without = c.options;
    with.push_back("--");
    with.insert(with.end(), c.files.begin(), c.files.end());
    without.insert(without.end(), c.files.begin(), c.files.end());
    // Both rows write to the same path; removing it first makes the check below prove that this
    // very run created the file.
    std::remove(out.c_str());
    Outcome r = run(with);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists(out)) << c.options[0];
    Outcome refused = run(without);
    EXPECT_EQ(refused.status, 2);
    // Only the first file is named, since parsing stops at the first unknown option.
    EXPECT_NE(refused.err.find("unknown option " + c.files[0]),
              std::string::npos)
        << refused.err;
  }
  // The checks in the loop are EXPECTs, which do not leave the function, so a failing row still
  // gets here and the directory is restored.
  ASSERT_EQ(chdir(cwd), 0);
}

// `count` distinct CJK ideographs, three bytes each.
std::string ideographs(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char32_t c = 0x4E00 + i;
    text += char(0xE0 | (c >> 12));
    text += char(0x80 | ((c >> 6) & 0x3F));
    text += char(0x80 | (c & 0x3F));
  }
  return text;
}

// 1,500 symbols at 4 edits come to about 18 million arcs, past the cap.
const int kTooManySymbols = 1500;

TEST(Cli, ErrorModelsPastTheSizeCapNeedForce) {
  TempDir dir;
  const std::string alphabet = ideographs(kTooManySymbols);
  const std::string out = dir.file("out");
  // The hunspell command learns the alphabet from TRY (before the lexicon
  // is built) and from the lexicon's letters (after).
  const std::string big_try =
      dir.write("try.aff", "SET UTF-8\nTRY " + alphabet + "\n");
  // A .dic file begins with its entry count, followed by one word per line. Here each word is a
  // single ideograph, so the loop steps through the text three bytes at a time.
  std::string many_letters = std::to_string(kTooManySymbols) + "\n";
  for (size_t i = 0; i < alphabet.size(); i += 3)
    many_letters += alphabet.substr(i, 3) + "\n";
  const std::string big_dic = dir.write("letters.dic", many_letters);
  // This affix file has no TRY line, so in the third row the many letters can come only from the
  // dictionary.
  const std::string aff = dir.write("t.aff", kAff);
  const std::string dic = dir.write("t.dic", kDic);
  const struct {
    std::vector<std::string> args;
    const char* command;
    // Tells when the check was made: the count in the message shows which letters were known at
    // that moment.
    int symbols;  // in the message
  } cases[] = {
      {{"errmodel", "--alphabet", alphabet, "--edits", "4"},
       "errmodel",
       kTooManySymbols},
      // Refused before the lexicon is built: over TRY's letters alone, not
      // with the lexicon's seven (c, a, t, s, d, o, g).
      {{"hunspell", big_try, dic, "--edits", "4"}, "hunspell", kTooManySymbols},
      // Refused once the lexicon is built: its letters and the hyphen of
      // the default BREAK joins.
      {{"hunspell", aff, big_dic, "--edits", "4"},
       "hunspell",
       kTooManySymbols + 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", out});
    Outcome r = run(args);
    // Status 1 and not 2: the options are well formed, it is the model they ask for that is too
    // large.
    EXPECT_EQ(r.status, 1);
    const std::string head =
        std::string("velk-build ") + c.command + ": an error model of " +
        std::to_string(c.symbols) + " symbols and 4 edits would have ";
    // After the warning that 4 edits slow searches down.
    EXPECT_NE(r.err.find(head), std::string::npos) << r.err;
    // The message has to name the ways out, --force among them.
    EXPECT_NE(r.err.find("cap; use fewer --edits or a smaller alphabet, or "
                         "--force\n"),
              std::string::npos)
        << r.err;
    // The rows share one output path and all must fail, so a file left by any row is caught here
    // or in a later round.
    EXPECT_FALSE(exists(out));
  }
  // Below the cap nothing is said, and --force is accepted.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"errmodel", "--alphabet", "abc"},
        std::vector<std::string>{"hunspell", aff, dic}}) {
    // --force must be harmless where it is not needed: the small models build as usual and the cap
    // is not mentioned.
    args.insert(args.end(), {"--force", "-o", out});
    Outcome small = run(args);
    EXPECT_EQ(small.status, 0) << small.err;
    EXPECT_EQ(small.err.find("cap"), std::string::npos) << small.err;
  }
}

TEST(Cli, ThreeOrMoreEditsWarnThatSearchesSlowDown) {
  TempDir dir;
  const std::string out = dir.file("out");
  const std::string aff = dir.write("t.aff", kAff);
  const std::string dic = dir.write("t.dic", kDic);
  // The number of edits can also come from a settings file, so the warning has to look at the
  // final value and not just at the --edits option.
  const std::string settings = dir.write("s.conf", "edits = 4\n");
  const std::string words = dir.write("w.txt", "cat\n");
  // The rows lie on both sides of the limit: 2 edits stay silent and 3 warn. The alphabets are
  // kept tiny so that even 5 edits build without --force.
  const struct {
    std::vector<std::string> args;
    int edits;  // the warning's, 0 for none
  } cases[] = {
      {{"errmodel", "--alphabet", "abc", "--edits", "1"}, 0},
      {{"errmodel", "--alphabet", "abc", "--edits", "2"}, 0},
      {{"errmodel", "--alphabet", "abc", "--edits", "3"}, 3},
      {{"errmodel", "--alphabet", "abc", "--edits", "5"}, 5},
      {{"speller", words, "--weights-file", settings}, 4},
      {{"hunspell", aff, dic}, 0},
      {{"hunspell", aff, dic, "--edits", "2"}, 0},
      {{"hunspell", aff, dic, "--edits", "3"}, 3},
      {{"hunspell", aff, dic, "--edits", "4"}, 4},
      // Without an error model the edits mean nothing.
      {{"hunspell", aff, dic, "--edits", "4", "--no-errmodel"}, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", out});
    // The rows differ only in their arguments, so a failure is reported together with them.
    SCOPED_TRACE(::testing::PrintToString(args));
    Outcome r = run(args);
    // It is a warning only: the command still succeeds.
    ASSERT_EQ(r.status, 0) << r.err;
    // Built for the silent rows too, where it is not used.
    const std::string warning =
        "velk-build " + args[0] + ": warning: with " + std::to_string(c.edits) +
        " edits a suggestion search takes many times longer, and under the "
        "speller's default time cutoff it may stop before it finds the best "
        "suggestions; try a longer --time-cutoff with velk-speller, or fewer "
        "edits\n";
    if (c.edits == 0) {
      EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    } else {
      // Once, first.
      EXPECT_EQ(r.err.rfind(warning, 0), 0u) << r.err;
      // The search starts behind the first warning, so it finds only a second one.
      EXPECT_EQ(r.err.find("warning", warning.size()), std::string::npos);
    }
  }
}

// The speller summary gives each step its own time: a large word list with a
// tiny alphabet takes far longer for the lexicon than for the error model.
TEST(Cli, SpellerSummaryTimesEachStep) {
  TempDir dir;
  std::string text;
  // Writes i + 1 in base 3, lowest digit first, with a, b and c as digits: i = 4 gives 5, whose
  // digits 2 and 1 make "cb". Different numbers have different digits, so all 60000 words are
  // distinct. The longest have 11 letters, since 3^10 = 59049 is still in range.
  for (int i = 0; i < 60000; ++i) {
    std::string w;
    for (int n = i + 1; n > 0; n /= 3) w += char('a' + n % 3);
    text += w + "\n";
  }
  std::string words = dir.write("w.txt", text);
  Outcome r = run({"speller", words, "-o", dir.file("s.zvelk")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The first " bytes, " belongs to the lexicon. The second is looked for only from the errmodel
  // part onwards; if that part is absent, the search starts at npos and finds nothing, which the
  // ASSERT below catches.
  size_t lex_at = r.err.find(" bytes, ");
  size_t em_at = r.err.find(" bytes, ", r.err.find("; errmodel: "));
  ASSERT_NE(lex_at, std::string::npos) << r.err;
  ASSERT_NE(em_at, std::string::npos) << r.err;
  // " bytes, " is 8 characters long, so this points at the number of seconds; atof stops at the
  // text behind it.
  double lexicon_seconds = std::atof(r.err.c_str() + lex_at + 8);
  double errmodel_seconds = std::atof(r.err.c_str() + em_at + 8);
  // Compares the two times with each other and not with a fixed limit, so the speed of the machine
  // hardly matters. If the error model's time included the lexicon's, or both showed the total,
  // this would fail.
  EXPECT_LT(errmodel_seconds, lexicon_seconds) << r.err;
}

TEST(Cli, LexiconPrintsOneSummaryLine) {
  TempDir dir;
  // The expected counts follow from sharing: cat, cats and dog have no common prefix but c-a-t,
  // and "cats" and "dog" end in the same state. That leaves the start, c, ca, cat, d, do and the
  // shared end, 7 states, with one arc for each of the 7 letters. Epsilon makes 8 symbols.
  std::string words = dir.write("w.txt", "cat\ncats\ndog\n");
  std::string out = dir.file("lex.velk");
  Outcome r = run({"lexicon", words, "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  // "lexicon: 7 states, 7 arcs, 8 symbols, index fill F%, B bytes, T s ->
  // PATH": the counts are fixed, the fill, size and time vary.
  const std::string head = "lexicon: 7 states, 7 arcs, 8 symbols, index fill ";
  EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
  double fill = 0, seconds = 0;
  size_t bytes = 0;
  char path[512] = {0};
  // "%%" matches the percent sign, and the blank before the comma matches no space as well as
  // several. %511s leaves room for the closing NUL in path[512] and stops at white space, so the
  // path must not contain any. Four conversions mean that every field was read.
  EXPECT_EQ(std::sscanf(r.err.c_str() + head.size(),
                        "%lf%% , %zu bytes, %lf s -> %511s", &fill, &bytes,
                        &seconds, path),
            4)
      << r.err;
  EXPECT_GT(fill, 0.0);
  EXPECT_LE(fill, 100.0);
  // The size in the summary has to be that of the file on disk.
  EXPECT_EQ(bytes, slurp(out).size());
  EXPECT_EQ(path, out);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  // The summary goes to standard error, so standard output stays free for data such as the text
  // that print writes.
  EXPECT_EQ(r.out, "");
  // print: AT&T text on standard output that reads back.
  Outcome p = run({"print", out});
  ASSERT_EQ(p.status, 0);
  // print must give the same text as reading the file and printing it through the library
  // functions directly.
  EXPECT_EQ(p.out, print_att(automaton_from_optimized_lookup(slurp(out), "x")));
  // For print the summary leaves out the index fill but keeps the counts and the size.
  const std::string print_head = "print: 7 states, 7 arcs, 8 symbols, " +
                                 std::to_string(slurp(out).size()) + " bytes, ";
  EXPECT_EQ(p.err.rfind(print_head, 0), 0u) << p.err;
  EXPECT_EQ(p.err.back(), '\n');
}

TEST(Cli, OptionsOverrideTheSettingsFile) {
  TempDir dir;
  // The file sets both weights and the command line only the deletion: 1.25 for the substitution
  // must survive, while 0.75 has to replace 4. The comment line and the blanks around "=" are
  // accepted as well.
  std::string settings =
      dir.write("s.txt", "# tuned\nsubstitution = 1.25\ndeletion=4\n");
  std::string out = dir.file("em.velk");
  Outcome r =
      run({"errmodel", "--alphabet", "ab", "--edits", "1", "--weights-file",
           settings, "--deletion", "0.75", "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  Automaton a = automaton_from_optimized_lookup(slurp(out), "em");
  const State& start = a.states[0];
  // -1 marks "not found"; the checks below fail if it is still there.
  float sub = -1, del = -1;
  for (const Arc& arc : start.arcs) {
    const std::string &in = a.symbols[arc.input], &o = a.symbols[arc.output];
    // A substitution reads one letter and writes another, here a to b.
    if (in == "a" && o == "b") sub = arc.weight;
    // Matches arcs that read a, write nothing and leave the start state. Several arcs can fit and
    // the last one wins, so `del` is tested only for existence; the deletion's weight is found as
    // a minimum below.
    if (in == "a" && o.empty() && arc.target != 0) del = arc.weight;
  }
  EXPECT_FLOAT_EQ(sub, 1.25f);
  // Deletion and the first half of a transposition both read a and write
  // nothing; the cheaper nonzero one is the deletion.
  float best = 1e9f;
  for (const Arc& arc : start.arcs)
    if (a.symbols[arc.input] == "a" && arc.output == 0 && arc.weight > 0)
      best = std::min(best, arc.weight);
  EXPECT_FLOAT_EQ(best, 0.75f);
  EXPECT_GE(del, 0.0f);
}

TEST(Cli, SpellerAndArchiveBuildLoadableArchives) {
  TempDir dir;
  // "caz" is one substitution away from both words, so the counts are what separates them.
  std::string words = dir.write("w.txt", "cat\t5\ncar\t1\n");
  std::string one = dir.file("one.zvelk");
  Outcome r = run({"speller", words, "--counts", "-o", one, "--locale", "en-US",
                   "--edits", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  velk_ol::ZVelkTreller z;
  z.read_zvelk(one);
  EXPECT_TRUE(z.spell("car"));
  auto q = z.suggest("caz");
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q.top().first, "cat") << "the more frequent word ranks first";

  // The second way to the same kind of archive: lexicon and error model are built as separate
  // files and then packed. The error model takes its alphabet from the finished lexicon, which
  // therefore has to be built first.
  std::string lex = dir.file("lex.velk"), em = dir.file("em.velk");
  ASSERT_EQ(run({"lexicon", words, "--counts", "-o", lex}).status, 0);
  ASSERT_EQ(run({"errmodel", "--alphabet-from", lex, "-o", em}).status, 0);
  std::string two = dir.file("two.zvelk");
  Outcome a = run({"archive", "-o", two, "--acceptor", lex, "--errmodel", em,
                   "--id", "en", "--title", "English"});
  ASSERT_EQ(a.status, 0) << a.err;
  velk_ol::ZVelkTreller y;
  ::testing::internal::CaptureStderr();
  y.read_zvelk(two);
  std::string warnings = ::testing::internal::GetCapturedStderr();
  // cat and car share c-a and end in one common state, which gives 4 states, 4 arcs and, with
  // epsilon, 5 symbols. The archive command reads these counts from the lexicon file, as it is
  // given no word list.
  EXPECT_EQ(a.err.rfind("archive: acceptor 4 states, 4 arcs, 5 symbols, ", 0),
            0u)
      << a.err;
  EXPECT_NE(a.err.find("; errmodel "), std::string::npos) << a.err;
  EXPECT_TRUE(y.spell("cat"));
  // The id given on the command line becomes the key of the acceptor.
  EXPECT_EQ(y.get_metadata().acceptor.count("en"), 1u);
  EXPECT_EQ(warnings.find("Unknown file"), std::string::npos) << warnings;

  // A file that is no transducer is refused before anything is written.
  std::string junk = dir.write("junk.velk", "junk");
  // Used by both refusals below, so neither may create it.
  std::string three = dir.file("three.zvelk");
  EXPECT_EQ(run({"archive", "-o", three, "--acceptor", junk}).status, 1);
  EXPECT_FALSE(exists(three));
  // The acceptor and the main model are good here, so only a check of the fallback itself can
  // refuse the archive.
  Outcome bad_fallback = run({"archive", "-o", three, "--acceptor", lex,
                              "--errmodel", em, "--fallback-errmodel", junk});
  EXPECT_EQ(bad_fallback.status, 1) << bad_fallback.err;
  EXPECT_FALSE(exists(three));
}

// The fallback error model goes into the archive as errmodel.fallback.velk,
// with its threshold in index.xml, and the library asks it.
TEST(Cli, ArchiveWithAFallbackErrorModel) {
  TempDir dir;
  // The two words are chosen for the queries below: "cot" is one edit from cat but two from cart,
  // and "cxxxt" is three from either.
  std::string words = dir.write("w.txt", "cat\t5\ncart\t1\n");
  std::string lex = dir.file("lex.velk"), em = dir.file("em.velk"),
              wide = dir.file("wide.velk");
  ASSERT_EQ(run({"lexicon", words, "--counts", "-o", lex}).status, 0);
  // The main model reaches one edit and the fallback three, so whether cart is suggested for "cot"
  // tells which of them answered.
  ASSERT_EQ(run({"errmodel", "--alphabet-from", lex, "--edits", "1", "-o", em})
                .status,
            0);
  ASSERT_EQ(
      run({"errmodel", "--alphabet-from", lex, "--edits", "3", "-o", wide})
          .status,
      0);
  struct Case {
    std::vector<std::string> threshold;  // options after the fallback
    std::vector<std::string> models;     // the fallback's <model> texts
    // Whether "cot" goes to the fallback although the main model already has cat for it.
    bool one_edit_asks_fallback;
  };
  // Without a threshold the fallback is not asked for "cot", since the main model has an answer.
  // The weight of that answer lies above 0.5 and below 1000000, so the first two thresholds bring
  // the fallback in and the last does not. 1e6 must also reach the metadata written out in digits.
  const Case cases[] = {
      {{}, {}, false},
      {{"--fallback-above", "0.5"}, {"fallback-above=0.5"}, true},
      {{"--fallback-above", "0"}, {"fallback-above=0"}, true},
      {{"--fallback-above", "1e6"}, {"fallback-above=1000000"}, false},
  };
  for (const Case& c : cases) {
    const std::string out = dir.file("f.zvelk");
    std::vector<std::string> args = {
        "archive", "-o",         out, "--acceptor",
        lex,       "--errmodel", em,  "--fallback-errmodel",
        wide};
    // The threshold may come after the fallback it belongs to; the row without one adds nothing.
    args.insert(args.end(), c.threshold.begin(), c.threshold.end());
    Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("; fallback errmodel "), std::string::npos) << r.err;

    velk_ol::ZVelkTreller z;
    ::testing::internal::CaptureStderr();
    z.read_zvelk(out);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const auto& meta = z.get_metadata();
    // The main model comes first and the fallback second, so index 1 below is the fallback.
    ASSERT_EQ(meta.errmodel.size(), 2u);
    EXPECT_EQ(meta.errmodel[1].id, "errmodel.fallback.velk");
    // No description is given for the fallback, so the command makes one from the path; "und" is
    // the key as no locale was set.
    EXPECT_EQ(meta.errmodel[1].description.at("und"),
              "fallback error model from " + wide);
    EXPECT_EQ(meta.errmodel[1].model, c.models);

    // Three edits away from both words: only the fallback reaches them.
    auto far = z.suggest("cxxxt");
    std::vector<std::string> reached;
    for (; !far.empty(); far.pop()) reached.push_back(far.top().first);
    // The order counts too: cat has to come before cart.
    EXPECT_EQ(reached, (std::vector<std::string>{"cat", "cart"}));
    // One edit away from cat: the main model's answer has one suggestion;
    // the fallback's (three edits) has cart too.
    EXPECT_EQ(z.suggest("cot").size(), c.one_edit_asks_fallback ? 2u : 1u);
    // An error model only adds suggestions; a word that the fallback can correct is still not
    // accepted as spelled right.
    EXPECT_FALSE(z.spell("cxxxt"));
  }
}

}  // namespace
}  // namespace velk_build
