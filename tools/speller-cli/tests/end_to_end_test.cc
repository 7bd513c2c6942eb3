// Runs velk-speller over archives built at test time: in process through
// RunSpeller, and as the built program for exit statuses and the
// environment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app.h"
#include "archive-lookup.h"
#include "fixture-archive.h"
#include "modes.h"
#include "search-limits.h"
#include "support/ambiguous_lexicon.h"

namespace velk_speller {
namespace {

using velk_speller_test::FixtureOptions;
using velk_speller_test::LexiconWord;
using velk_speller_test::TempDir;
using velk_speller_test::WriteFile;
using velk_speller_test::WriteFixtureArchive;

// The weights decide the order of suggestions, as one edit adds 1: "wrld" gives "world" at 0.5 + 1
// = 1.5 and "weld" at 1 + 1 = 2, while "word" is two edits away and is not offered. The third
// field holds analysis tags, which follow the word, as in "cats+N+Pl". Several words are left out
// on purpose for the tests below, such as "café", "again" and "times"; adding a word can change
// their expected answers.
const std::vector<LexiconWord>& Words() {
  static const std::vector<LexiconWord> words = {
      {"hello", 0.5f},
      {"world", 0.5f},
      {"weld", 1.0f},
      {"word", 0.25f},
      {"this", 0.0f},
      {"is", 0.0f},
      {"a", 0.0f},
      {"test", 0.0f},
      {"set", 0.5f},
      {"the", 0.0f},
      {"URL", 0.0f},
      {"skipped", 0.0f},
      {"cafe", 0.0f},
      {"caf\xC3\xA9s", 0.0f},
      {"and", 0.0f},
      {"well", 0.0f},
      {"known", 0.0f},
      {"words", 0.0f},
      {"don't", 0.0f},
      {"cant", 0.5f},
      {"zonk", 0.0f},
      {"numbers", 0.0f},
      {"Paris", 0.0f},
      {"cats", 0.0f, {"+N+Pl", "+V+Sg3"}},
      {"cat", 0.5f, {"+N+Sg"}},
  };
  return words;
}

// What one run gave, whether in process or as a program; `status` is the exit status.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Each test gets its own directory with a newly written archive, so files that one test adds are
// not seen by another.
class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = dir_.File("fixture.zvelk");
    WriteFixtureArchive(archive_, Words());
  }

  // `search` is the list of directories for dictionary names. It is empty by default, so a test
  // that gives no list has to name an archive in `args`.
  Outcome Run(std::vector<std::string> args, const std::string& input,
              const std::vector<std::string>& search = {}) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    int status = RunVelkSpeller(args, in, out, err, search);
    return {status, out.str(), err.str()};
  }

  // Lifts the search limits, above all the time cutoff, so that the answers do not depend on the
  // speed of the machine. The archive goes last as the operand, so `args` must hold neither
  // another operand nor -d, or the run ends with a usage error.
  std::vector<std::string> Unlimited(std::vector<std::string> args) {
    std::vector<std::string> all = {"--queue-limit", "none",   "--weight-limit",
                                    "none",          "--beam", "none",
                                    "--time-cutoff", "none"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(archive_);
    return all;
  }

  TempDir dir_;
  std::string archive_;
};

// Follows the case rules both ways. "Hello" is accepted through "hello" and "PARIS" through
// "Paris", but "paris" is not raised to "Paris": it is wrong, with that word as a suggestion at 0
// + 1 = 1. The suggestions for "Wrld" are those for "wrld" put in Title case, with the same
// weights.
TEST_F(EndToEndTest, WordModeGivesRankedWeightedSuggestionsInTheWordsCase) {
  Outcome got = Run(Unlimited({}), "wrld\nHello\nWrld\nPARIS\nparis\nxqzvk\n");
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out,
            "wrld: incorrect: world (1.5), weld (2)\n"
            "Hello: correct\n"
            "Wrld: incorrect: World (1.5), Weld (2)\n"
            "PARIS: correct\n"
            "paris: incorrect: Paris (1)\n"
            "xqzvk: incorrect, no suggestions\n");
}

// The two candidates weigh 1.5 and 2, and each limit is chosen to fall between them: a queue of 1
// keeps the best, 1.75 lies between the two, and a beam of 0.25 allows up to 1.5 + 0.25 = 1.75.
// The last run shows that both come back without limits.
TEST_F(EndToEndTest, LimitsReachTheSearch) {
  Outcome one = Run({"--queue-limit", "1", archive_}, "wrld\n");
  EXPECT_EQ(one.out, "wrld: incorrect: world (1.5)\n");
  Outcome light = Run({"--weight-limit", "1.75", archive_}, "wrld\n");
  EXPECT_EQ(light.out, "wrld: incorrect: world (1.5)\n");
  Outcome beam = Run({"--beam", "0.25", archive_}, "wrld\n");
  EXPECT_EQ(beam.out, "wrld: incorrect: world (1.5)\n");
  Outcome all = Run(Unlimited({}), "wrld\n");
  EXPECT_EQ(all.out, "wrld: incorrect: world (1.5), weld (2)\n");
}

TEST_F(EndToEndTest, JsonCarriesAnalysesAndSuggestionAnalyses) {
  Outcome got = Run(Unlimited({"--json", "--analyse", "--suggest-analyses"}),
                    "Cats\ncata\n");
  ASSERT_EQ(got.status, 0) << got.err;
  std::istringstream lines(got.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  nlohmann::json cats = nlohmann::json::parse(line);
  EXPECT_EQ(cats["word"], "Cats");
  EXPECT_EQ(cats["correct"], true);
  EXPECT_TRUE(cats["suggestions"].empty());
  ASSERT_EQ(cats["analyses"].size(), 2u);
  // Compared as a set because both analyses weigh the same, so their order is not part of what is
  // tested.
  std::set<std::string> analyses = {cats["analyses"][0]["analysis"],
                                    cats["analyses"][1]["analysis"]};
  EXPECT_EQ(analyses, (std::set<std::string>{"cats+N+Pl", "cats+V+Sg3"}));
  EXPECT_TRUE(cats["suggestion_analyses"].empty());

  ASSERT_TRUE(std::getline(lines, line));
  nlohmann::json cata = nlohmann::json::parse(line);
  EXPECT_EQ(cata["correct"], false);
  // "cats" is one replaced letter away, 0 + 1 = 1, and "cat" one deleted letter, 0.5 + 1 = 1.5, so
  // the heavier lexicon word comes second.
  ASSERT_EQ(cata["suggestions"].size(), 2u);
  EXPECT_EQ(cata["suggestions"][0]["word"], "cats");
  EXPECT_EQ(cata["suggestions"][0]["weight"], 1.0);
  EXPECT_EQ(cata["suggestions"][1]["word"], "cat");
  EXPECT_EQ(cata["suggestions"][1]["weight"], 1.5);
  // Two analyses belong to "cats" and one to "cat". They follow the order of the suggestions, so
  // the one at index 2 is that of "cat". Its weight is 0.5, the lexicon's own, without the 1 for
  // the edit that the suggestion carries.
  ASSERT_EQ(cata["suggestion_analyses"].size(), 3u);
  EXPECT_EQ(cata["suggestion_analyses"][2]["word"], "cat");
  EXPECT_EQ(cata["suggestion_analyses"][2]["analysis"], "cat+N+Sg");
  EXPECT_EQ(cata["suggestion_analyses"][2]["weight"], 0.5);
  EXPECT_FALSE(std::getline(lines, line));
}

// The bound on the analyses of a word: a^12 has 4,096 analyses in the
// ambiguous lexicon, and a^13 is one deletion away from it.
TEST(AnalysisLimit, CutsEachWordsAnalysesAtTheBoundAndSaysSoOnce) {
  const int kLength = 12;
  // Each of the 12 letters can be analysed as "a" or "b", which gives 2 to the power 12, or 4,096.
  // That has to stay above kDefaultAnalysisLimit, or the cases that use the default would have
  // nothing to cut.
  const size_t kAll = size_t(1) << kLength;
  const std::string word(kLength, 'a');
  const std::string misspelling(kLength + 1, 'a');
  TempDir dir;
  const std::string archive = dir.File("ambiguous.zvelk");
  velk_speller_test::WriteLexiconArchive(
      archive, velk_test::ambiguous_lexicon(kLength), {"a"});
  // Spells out the whole note instead of calling AnalysisLimitNote, so that a change of its
  // wording shows up here. Standard error is compared in full, which also catches a note printed
  // twice.
  auto note = [&](const std::string& w, const std::string& bound) {
    return "velk-speller: " + w + ": more than " + bound + " analyses; " +
           bound +
           " of them are shown (--analysis-limit N or none raises "
           "the bound)\n";
  };
  auto suggestion_note = [&](const std::string& w, const std::string& bound) {
    return "velk-speller: " + w + ": a suggestion has more than " + bound +
           " analyses; " + bound +
           " of each are shown (--analysis-limit N "
           "or none raises the bound)\n";
  };
  const std::string kDefault = std::to_string(kDefaultAnalysisLimit);
  struct Case {
    std::vector<std::string> options;
    std::string input;
    std::vector<size_t> counts;  // analyses of each word shown, in order
    std::string err;
  };
  // The pair kAll - 1 and kAll tests the edge: with a bound of 4,095 one analysis is lost and a
  // note is due, while a bound of exactly 4,096 loses nothing and has to stay silent. "none" and
  // "0" have to behave alike.
  const Case cases[] = {
      {{"--analyse"},
       word + "\n",
       {kDefaultAnalysisLimit},
       note(word, kDefault)},
      {{"--analyse", "--analysis-limit", "10"},
       word + "\n",
       {10},
       note(word, "10")},
      {{"--analyse", "--analysis-limit", std::to_string(kAll - 1)},
       word + "\n",
       {kAll - 1},
       note(word, std::to_string(kAll - 1))},
      {{"--analyse", "--analysis-limit", std::to_string(kAll)},
       word + "\n",
       {kAll},
       ""},
      {{"--analyse", "--analysis-limit", "none"}, word + "\n", {kAll}, ""},
      {{"--analyse", "--analysis-limit", "0"}, word + "\n", {kAll}, ""},
      // One note per word, naming it as given: the Title-case word is
      // analysed in lower case after its own form gave nothing; "a" has
      // no analyses.
      {{"--analyse", "--analysis-limit", "3"},
       word + "\na\nA" + word.substr(1) + "\n" + word + "\n",
       {3, 0, 3, 3},
       note(word, "3") + note("A" + word.substr(1), "3") + note(word, "3")},
      // The suggestion of a^24, "a^12 a^12", is weighed by the analyses of
      // its halves, which a bound of 3 cuts: no note, since the word's own
      // analyses (none) were not cut.
      {{"--analyse", "--analysis-limit", "3"}, word + word + "\n", {0}, ""},
      {{"--suggest-analyses", "--analysis-limit", "10"},
       misspelling + "\n",
       {10},
       suggestion_note(misspelling, "10")},
      {{"--suggest-analyses"},
       misspelling + "\n",
       {kDefaultAnalysisLimit},
       suggestion_note(misspelling, kDefault)},
      {{"--suggest-analyses", "--analysis-limit", "none"},
       misspelling + "\n",
       {kAll},
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    // JSON makes the analyses countable, and without a time cutoff a slow machine cannot shorten
    // the lists.
    args.insert(args.end(), {"--json", "--time-cutoff", "none", archive});
    SCOPED_TRACE(::testing::PrintToString(args));
    std::istringstream in(c.input);
    std::ostringstream out, err;
    ASSERT_EQ(RunVelkSpeller(args, in, out, err, {}), 0) << err.str();
    EXPECT_EQ(err.str(), c.err);
    std::istringstream lines(out.str());
    std::string line;
    for (size_t expected : c.counts) {
      ASSERT_TRUE(std::getline(lines, line));
      const nlohmann::json report = nlohmann::json::parse(line);
      // A case asks either for the word's own analyses or for those of its suggestions, so the
      // member that is present says which list to count. The lookup on a const object needs the
      // key to exist, so a new case has to ask for one of the two.
      const bool own = report.contains("analyses");
      const nlohmann::json& shown =
          own ? report["analyses"] : report["suggestion_analyses"];
      EXPECT_EQ(shown.size(), expected);
      std::set<std::string> distinct;
      // Checks the content as well as the count. An analysis is 12 letters of "a" and "b", even
      // for the 13-letter misspelling, whose suggestion has 12, and it weighs as much as it has
      // "b"s: three of them make 3. The set then shows that no analysis was given twice to fill
      // the count.
      for (const nlohmann::json& a : shown) {
        const std::string analysis = a["analysis"];
        EXPECT_EQ(analysis.size(), size_t(kLength));
        EXPECT_EQ(analysis.find_first_not_of("ab"), std::string::npos);
        EXPECT_EQ(a["weight"],
                  std::count(analysis.begin(), analysis.end(), 'b'));
        if (!own) {
          EXPECT_EQ(a["word"], word);
        }
        distinct.insert(analysis);
      }
      EXPECT_EQ(distinct.size(), shown.size());
    }
    // The counts cover the whole output: a further line would mean that an input line was answered
    // twice.
    EXPECT_FALSE(std::getline(lines, line));
  }
}

// With --raw the word is looked up just as written, so "Hello" fails here although word mode
// accepts it through "hello". A word already in lower case gets the same answer either way.
TEST_F(EndToEndTest, RawModeShowsTheLibrarysOwnAnswers) {
  Outcome got = Run(Unlimited({"--raw"}), "Hello\nwrld\n");
  EXPECT_EQ(got.out,
            "Hello: incorrect, no suggestions\n"
            "wrld: incorrect: world (1.5), weld (2)\n");
}

TEST_F(EndToEndTest, ListModeFindsMisspellingsInRunningText) {
  Outcome got = Run({"-l", archive_},
                    "Hello wrld, the URL http://wrld.example/ is skipped.\n"
                    "A well-knwn test; wrld again, 42 times.\n");
  // A word is listed once for each time it occurs, so "wrld" comes twice. Of "well-knwn" only the
  // part that fails is listed, the address and the number give nothing, and "again" and "times"
  // are here because the lexicon lacks them.
  EXPECT_EQ(got.out, "wrld\nknwn\nwrld\nagain\ntimes\n");
}

TEST_F(EndToEndTest, InfoPrintsTheMetadataAFieldALine) {
  Outcome got = Run({"--info", archive_}, "");
  EXPECT_EQ(got.status, 0);
  // The whole output is compared, so the order of the fields and the indentation of the lines
  // below a model are fixed too.
  EXPECT_EQ(got.out,
            "locale: en-US\n"
            "version: 1.0\n"
            "vcsrev: 1\n"
            "producer: velk-speller tests\n"
            "title [en]: Fixture speller\n"
            "acceptor default: id acceptor.default.velk, type general\n"
            "  title [en]: Word list\n"
            "errmodel default: id errmodel.default.velk\n"
            "  title [en]: One edit\n"
            "  model: edit1\n");
}

TEST_F(EndToEndTest, DictionaryNamesAreLookedUpInTheSearchDirectories) {
  TempDir other;
  WriteFixtureArchive(dir_.File("en-US.zvelk"), Words());
  // Both directories hold an en-US archive, but this one knows only the word "only". The answer to
  // "hello" therefore tells which of the two was opened.
  WriteFixtureArchive(other.File("en-US.zvelk"), {{"only", 0.0f}});
  const std::vector<std::string> first_other = {other.path(), dir_.path()};
  const std::vector<std::string> first_dir = {dir_.path(), other.path()};
  // The first directory that holds the name wins; with no name, en-US.
  EXPECT_EQ(Run({}, "hello\n", first_dir).out, "hello: correct\n");
  EXPECT_EQ(Run({}, "hello\n", first_other).out,
            "hello: incorrect, no suggestions\n");
  // Editors pass locale names with '_'.
  EXPECT_EQ(Run({"-d", "en_US"}, "hello\n", first_dir).out, "hello: correct\n");
  // The first directory has no "fixture", so the search has to go on to the second.
  EXPECT_EQ(Run({"-d", "fixture"}, "hello\n", first_other).out,
            "hello: correct\n");

  // A name with a slash is a path, with or without the suffix.
  EXPECT_EQ(Run({"-d", dir_.File("fixture")}, "hello\n", first_other).out,
            "hello: correct\n");
  EXPECT_EQ(Run({"-d", archive_}, "hello\n", first_other).out,
            "hello: correct\n");
  // A path is not looked for in the search directories, and the message shows it with the suffix
  // that was added.
  Outcome no_path = Run({"-d", "./nowhere/x"}, "hello\n", first_dir);
  EXPECT_EQ(no_path.status, velk_tools::kExitFailure);
  EXPECT_EQ(no_path.err,
            "velk-speller: ./nowhere/x.zvelk: no such speller archive\n");

  // "fi" is also the start of "fixture", which is in the first directory: a name has to match in
  // full. The message lists the directories in the order they were searched.
  Outcome missing = Run({"-d", "fi"}, "hello\n", first_dir);
  EXPECT_EQ(missing.status, velk_tools::kExitFailure);
  EXPECT_EQ(missing.err,
            "velk-speller: fi.zvelk: no speller archive of that "
            "name in " +
                dir_.path() + ":" + other.path() + "\n");
}

TEST(SearchDirectories, PutsVelktrellPathFirstThenTheDataDirectories) {
  // The empty piece between the two colons is dropped and the slash at the end of "/b/" is kept.
  // An empty path adds nothing, so the list then starts with the installed directory.
  EXPECT_EQ(SearchDirectories("/a::/b/", "/usr/share/velktrell", "/build/data"),
            (std::vector<std::string>{"/a", "/b/", "/usr/share/velktrell",
                                      "/build/data"}));
  EXPECT_EQ(SearchDirectories("", "/i", "/b"),
            (std::vector<std::string>{"/i", "/b"}));
}

// ---------------------------------------------------------------------------
// The program itself.

class ProgramTest : public EndToEndTest {
 protected:
  // Runs the built program through the shell. `args` goes into the command as it is, so callers
  // quote paths themselves, and `environment` is a list of NAME=value words placed after the
  // defaults, where it can override them. The input and output files are overwritten by each call,
  // but the home directory stays the same within a test, so a second call finds what the first one
  // saved.
  Outcome Program(const std::string& args, const std::string& input,
                  const std::string& environment = "") {
    const std::string in = dir_.File("stdin");
    const std::string out = dir_.File("stdout");
    const std::string err = dir_.File("stderr");
    WriteFile(in, input);
    // The user's own files (personal dictionaries, dictionary descriptions)
    // go into the test's directory.
    const std::string home =
        "HOME='" + dir_.path() + "' XDG_DATA_HOME= " + "XDG_CACHE_HOME= ";
    const std::string command = home + environment + " " VELK_SPELLER_BINARY +
                                " " + args + " <" + in + " >" + out + " 2>" +
                                err;
    int raw = std::system(command.c_str());
    // std::system returns a wait status, not an exit status, so it has to be unpacked; -1 stands
    // for a shell that did not end normally.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Read(out), Read(err)};
  }

  // A file that cannot be opened gives an empty string, so the comparisons that follow fail
  // instead of the helper.
  static std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

TEST_F(ProgramTest, AnArchiveThatCannotBeLoadedGivesOneLineThatSaysWhy) {
  const std::string garbage = dir_.File("garbage.zvelk");
  WriteFile(garbage, std::string(300, '\x07'));
  const std::string empty_zip = dir_.File("empty.zvelk");
  // A zip without any member (only the end-of-directory record).
  WriteFile(empty_zip, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  const std::string directory = dir_.path();
  const std::string truncated = dir_.File("truncated.zvelk");
  // The zip itself is whole, but the member ends inside its header, so the failure comes from
  // reading the transducer and the message has to name the member.
  velk_speller_test::WriteZip(truncated, {{"acceptor.default.x", "VELK3\x01"}});
  const std::string bad_index = dir_.File("bad-index.zvelk");
  velk_speller_test::WriteZip(bad_index, {{"index.xml", "<oops>"}});
  const std::string wrong_root = dir_.File("wrong-root.zvelk");
  velk_speller_test::WriteZip(wrong_root, {{"index.xml", "<other/>"}});
  struct Case {
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {dir_.File("missing.zvelk"), "cannot read: No such file or directory"},
      {directory, "cannot read: Is a directory"},
      {garbage,
       "not a zip archive, or a damaged one (Unrecognized archive format)"},
      {empty_zip, "no lexicon in the archive (no member named acceptor.*)"},
      {truncated,
       "damaged transducer acceptor.default.x in the archive "
       "(HeaderParsingException: Header ended unexpectedly)"},
      {bad_index, "index.xml is not well-formed XML"},
      {wrong_root,
       "index.xml: could not find <velkspeller> root from XML file"},
  };
  for (const Case& c : cases) {
    Outcome got = Program("'" + c.path + "'", "hello\n");
    EXPECT_EQ(got.status, 1) << c.path;
    EXPECT_EQ(got.out, "");
    // Standard error is compared as a whole, which also proves that the reason takes one line and
    // that nothing follows it.
    EXPECT_EQ(got.err, "velk-speller: " + c.path + ": " + c.reason + "\n");
  }
  if (geteuid() != 0) {  // root reads every file
    const std::string locked = dir_.File("locked.zvelk");
    WriteFixtureArchive(locked, Words());
    // Mode 0 takes read permission from the owner as well, so the file exists but cannot be
    // opened.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    Outcome got = Program("'" + locked + "'", "hello\n");
    EXPECT_EQ(got.err,
              "velk-speller: " + locked + ": cannot read: Permission denied\n");
  }
}

TEST_F(ProgramTest, WarnsOnceWhenIndexXmlNamesAMissingErrorModel) {
  // The fixture's own index.xml names errmodel.default.velk; the archive is
  // written again without that member.
  const std::string lexicon_only = dir_.File("lexicon-only.zvelk");
  // Here index.xml names no error model, so having no suggestions is what the archive says about
  // itself, and nothing is reported.
  FixtureOptions no_model;
  no_model.error_model = false;
  WriteFixtureArchive(lexicon_only, Words(), no_model);
  Outcome plain = Program("'" + lexicon_only + "'", "wrld\nwrld\n");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "") << "index.xml names no error model: no warning";

  const std::string broken = dir_.File("broken.zvelk");
  // Here index.xml names a model whose member is left out. That contradiction is what the warning
  // is about, and words are still checked.
  FixtureOptions member_missing;
  member_missing.error_model_member = false;
  WriteFixtureArchive(broken, Words(), member_missing);
  Outcome got = Program("'" + broken + "'", "wrld\nhello\nwrld\n");
  EXPECT_EQ(got.status, 0);
  // Two of the three words would have needed the model, yet the warning appears once: it belongs
  // to the archive and not to a word.
  EXPECT_EQ(got.err,
            "velk-speller: " + broken +
                ": warning: index.xml names the error model "
                "errmodel.default.velk, which the archive does not hold: no "
                "word will get suggestions\n");
  EXPECT_EQ(got.out,
            "wrld: incorrect, no suggestions\nhello: correct\n"
            "wrld: incorrect, no suggestions\n");
}

TEST_F(ProgramTest, FindsTheDefaultSpellerThroughVelktrellPath) {
  WriteFixtureArchive(dir_.File("en-US.zvelk"), Words());
  Outcome got =
      Program("", "wrld\n", "VELKTRELL_PATH=/nonexistent:" + dir_.path());
  EXPECT_EQ(got.status, 0) << got.err;
  // rfind with position 0 asks whether the text starts this way. The best suggestion is fixed, and
  // the rest of the line is left open.
  EXPECT_EQ(got.out.rfind("wrld: incorrect: world (1.5)", 0), 0u) << got.out;
}

TEST_F(ProgramTest, UsageErrorsGiveStatusTwo) {
  Outcome got = Program("--bogus", "");
  // Status 2 tells a wrong command line from a failure such as an archive that cannot be loaded,
  // which gives 1.
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(got.err,
            "velk-speller: unknown option --bogus\n"
            "Try 'velk-speller --help'.\n");
  EXPECT_EQ(Program("--help", "").status, 0);
}

TEST_F(ProgramTest, AnswersTheEditorsVersionProbeWithoutLoadingASpeller) {
  // No archive is given and the search path leads nowhere, so the check shows that the banner does
  // not depend on finding a speller.
  Outcome got = Program("-vv", "", "VELKTRELL_PATH=/nonexistent");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out.rfind("@(#) International Ispell Version 3.2.06 ", 0), 0u)
      << got.out;
  // The first line feed is also the last character, so the banner is exactly one line. Empty
  // output would pass this check, as both sides would be npos, but the check before it catches
  // that.
  EXPECT_EQ(got.out.find('\n'), got.out.size() - 1);
}

TEST_F(ProgramTest, InvalidUtf8IsReportedAndTheRestIsChecked) {
  Outcome got = Program("'" + archive_ + "'", "hello\n\xFF\xFE\nwrld\n");
  EXPECT_EQ(got.status, 0);
  // Lines are counted from 1, and the bad one still counts. It gets no answer on standard output,
  // so the answers to its neighbours follow each other directly.
  EXPECT_EQ(got.err, "velk-speller: line 2: invalid UTF-8, skipped\n");
  EXPECT_EQ(got.out.rfind("hello: correct\nwrld: incorrect", 0), 0u);
}

// ---------------------------------------------------------------------------
// The pipe protocol, line for line against the structure of Hunspell's
// answers to the same text (when Hunspell and its en_US dictionary are
// installed).

struct PipeLine {
  char kind;  // '*', '&', '#', or ' ' for the empty line ending an input line
  std::string word;
  // Kept as text and left empty for the kinds without an offset, so it is compared exactly as it
  // was printed.
  std::string offset;
  // EXPECT_EQ on vectors of lines needs this operator, and the one below lets a failed comparison
  // print lines that can be read.
  bool operator==(const PipeLine& o) const {
    return kind == o.kind && word == o.word && offset == o.offset;
  }
};

std::ostream& operator<<(std::ostream& os, const PipeLine& line) {
  return os << "{" << line.kind << " " << line.word << " " << line.offset
            << "}";
}

// Drops the banner (checking its form) and what may differ between spellers:
// suggestion counts and lists.
std::vector<PipeLine> Structure(const std::string& output) {
  std::vector<PipeLine> lines;
  std::istringstream in(output);
  std::string line;
  // Takes the banner off before the loop, so that it is not read as an answer. If it is missing,
  // the check fails and parsing still goes on.
  std::getline(in, line);
  EXPECT_EQ(line.rfind("@(#) International Ispell Version ", 0), 0u) << line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    PipeLine parsed{line.empty() ? ' ' : line[0], "", ""};
    std::string kind;
    std::string count;
    if (parsed.kind == '&') {
      // For "& wrld 2 6: world, weld" the fields are "&", "wrld", "2" and "6:". The count is read
      // only to get past it, and the colon is removed so that the offset equals that of a "#"
      // line.
      fields >> kind >> parsed.word >> count >> parsed.offset;
      if (!parsed.offset.empty() && parsed.offset.back() == ':')
        parsed.offset.pop_back();
    } else if (parsed.kind == '#') {
      // This form has no count, so the offset is the third field: "# xqzvkwjp 11".
      fields >> kind >> parsed.word >> parsed.offset;
    }
    lines.push_back(parsed);
  }
  return lines;
}

TEST_F(ProgramTest, PipeModeMatchesTheStructureOfHunspellsAnswers) {
  const std::string input =
      "Hello wrld, this is a tset.\n"
      "The URL http://example.com/tset is skipped.\n"
      "caf\xC3\xA9 wrld and well-knwn words\n"
      "don't ca'nt\n"
      "\n"
      "^tset wrld\n"
      "!\n"
      "hello wrld\n"
      "%\n"
      "*Zork\n"
      "Zork zork\n"
      "@Glorp\n"
      "Glorp\n"
      "#\n"
      "12 numbers xqzvkwjp\n";
  Outcome ours = Program("-a '" + archive_ + "'", input);
  ASSERT_EQ(ours.status, 0) << ours.err;
  // Offsets count characters: after "café" the word "wrld" is at 5, where bytes would give 6. The
  // "^" counts too, so "tset" is at 1. After "!" correct words get no line, so "hello wrld" gives
  // just the "&" and the empty line, until "%" ends that. The lines "*Zork", "@Glorp" and "#" have
  // no answer at all, not even an empty line. Adding "Zork" does not accept "zork". The number 12
  // counts as correct and gets its own "*".
  const std::vector<PipeLine> expected = {
      {'*', "", ""},
      {'&', "wrld", "6"},
      {'*', "", ""},
      {'*', "", ""},
      {'*', "", ""},
      {'&', "tset", "22"},
      {' ', "", ""},
      {'*', "", ""},
      {'*', "", ""},
      {'*', "", ""},
      {'*', "", ""},
      {' ', "", ""},
      {'&', "caf\xC3\xA9", "0"},
      {'&', "wrld", "5"},
      {'*', "", ""},
      {'*', "", ""},
      {'&', "knwn", "19"},
      {'*', "", ""},
      {' ', "", ""},
      {'*', "", ""},
      {'&', "ca'nt", "6"},
      {' ', "", ""},
      {' ', "", ""},
      {'&', "tset", "1"},
      {'&', "wrld", "6"},
      {' ', "", ""},
      {'&', "wrld", "6"},
      {' ', "", ""},
      {'*', "", ""},
      {'&', "zork", "5"},
      {' ', "", ""},
      {'*', "", ""},
      {' ', "", ""},
      {'*', "", ""},
      {'*', "", ""},
      {'#', "xqzvkwjp", "11"},
      {' ', "", ""},
  };
  // Compared before looking for Hunspell, so these answers are tested on machines without it as
  // well.
  EXPECT_EQ(Structure(ours.out), expected) << ours.out;

  const char* dictionary = "/usr/share/hunspell/en_US.dic";
  if (std::system("command -v hunspell >/dev/null 2>&1") != 0 ||
      !std::ifstream(dictionary)) {
    GTEST_SKIP() << "hunspell with en_US is not installed";
  }
  const std::string in = dir_.File("hunspell-in");
  const std::string out = dir_.File("hunspell-out");
  WriteFile(in, input);
  // This command does not get the home directory that Program sets, so -p sends the words that "*"
  // and "#" save to a file of the test and not to the user's own dictionary.
  ASSERT_EQ(std::system(("LC_ALL=C.UTF-8 hunspell -a -d en_US -i utf-8 -p " +
                         dir_.File("personal") + " <" + in + " >" + out)
                            .c_str()),
            0);
  // Spellers may suggest different words, so the kinds, words and offsets are compared, and the
  // lists are not.
  EXPECT_EQ(Structure(Read(out)), Structure(ours.out));
}

// What Emacs asks first in hunspell mode: the dictionaries, as hunspell
// lists them on standard error, each with a description file that exists.
TEST_F(ProgramTest, ListsTheDictionariesAsHunspellDoes) {
  // A directory of its own, so that fixture.zvelk is not among the archives found through
  // VELKTRELL_PATH.
  TempDir archives;
  WriteFixtureArchive(archives.File("en-US.zvelk"), Words());
  WriteFixtureArchive(archives.File("fi.zvelk"), Words());
  Outcome got =
      Program("-D -a /dev/null", "", "VELKTRELL_PATH=" + archives.path());
  EXPECT_EQ(got.status, 0);
  // With no input, -a prints just the banner on standard output; the list goes to standard error.
  // The operand /dev/null has to be dropped under -D, or it would be taken for an archive.
  EXPECT_EQ(got.out, PipeBanner() + "\n");
  // XDG_CACHE_HOME is empty in Program, so the descriptions go to .cache under the test's home
  // directory.
  const std::string described = dir_.path() + "/.cache/velktrell/hunspell/";
  // The pieces are looked for one by one, not as a whole text, because directories and
  // dictionaries installed on the machine may be listed as well. The line feeds around a name make
  // it match a full line.
  for (const std::string& line :
       {std::string("SEARCH PATH:\n") + archives.path() + ":",
        std::string("\nAVAILABLE DICTIONARIES (path is not mandatory for -d "
                    "option):\n"),
        "\n" + described + "en-US\n", "\n" + described + "fi\n",
        "\nLOADED DICTIONARY:\n" + described + "en-US.aff\n" +
            archives.File("en-US.zvelk") + "\n"}) {
    EXPECT_NE(got.err.find(line), std::string::npos) << line << "\n" << got.err;
  }
  std::ifstream aff(described + "en-US.aff");
  std::string text((std::istreambuf_iterator<char>(aff)),
                   std::istreambuf_iterator<char>());
  // A description that was listed but not written would give an empty text here, so this also
  // shows that the file exists.
  EXPECT_NE(text.find("\nSET UTF-8\nWORDCHARS "), std::string::npos) << text;
  // -d picks the dictionary that is loaded.
  Outcome fi =
      Program("-D -d fi -a /dev/null", "", "VELKTRELL_PATH=" + archives.path());
  // -d together with an operand is normally a usage error; it passes here because -D clears the
  // operands first.
  EXPECT_NE(fi.err.find("LOADED DICTIONARY:\n" + described + "fi.aff\n"),
            std::string::npos)
      << fi.err;
}

TEST_F(ProgramTest, KeepsThePersonalDictionaryBetweenRuns) {
  const std::string args = "-a '" + archive_ + "'";
  // "*" adds, "#" saves; a later run accepts the word.
  Outcome first = Program(args, "^Zorkx wrld\n*Zorkx\n#\n^Zorkx\n");
  EXPECT_EQ(first.err, "");
  // The first "^Zorkx" comes before the word is added and has to be reported, at offset 1 because
  // of the "^".
  EXPECT_NE(first.out.find(" Zorkx 1"), std::string::npos) << first.out;
  Outcome second = Program(args, "^Zorkx\n^Zorkz\n");
  // Both runs share one home directory, so the second reads the file that the first saved. "Zorkx"
  // gets "*", and "Zorkz" is reported with one suggestion at offset 1.
  EXPECT_EQ(second.out, PipeBanner() + "\n*\n\n& Zorkz 1 1: Zorkx\n\n")
      << "accepted, and offered for a near word";
  std::ifstream saved(dir_.path() +
                      "/.local/share/velktrell/personal/en-US.dic");
  std::string words((std::istreambuf_iterator<char>(saved)),
                    std::istreambuf_iterator<char>());
  // The file is named after the language en-US and not after the archive, which is fixture.zvelk.
  // It holds one word a line.
  EXPECT_EQ(words, "Zorkx\n");
  // -p names another file; "@" accepts for the session only.
  const std::string own = dir_.File("own.dic");
  Outcome named = Program("-p '" + own + "' " + args,
                          "*Glorp\n@Blorp\n#\n^Glorp Blorp Glorpx\n");
  // "Glorp" starts at 1, "Blorp" at 7 and "Glorpx" at 13. Both added words are suggested, the
  // nearer first: "Glorp" is one edit away and "Blorp" two.
  EXPECT_EQ(named.out,
            PipeBanner() + "\n*\n*\n& Glorpx 2 13: Glorp, Blorp\n\n");
  std::ifstream own_file(own);
  std::string own_words((std::istreambuf_iterator<char>(own_file)),
                        std::istreambuf_iterator<char>());
  // "Blorp" was accepted with "@" and must not be saved, and "Zorkx" from the default file must
  // not turn up here either.
  EXPECT_EQ(own_words, "Glorp\n");
}

// -l lists exactly the words -a flags, one a line, in the same order.
TEST_F(ProgramTest, ListModeFlagsExactlyWhatPipeModeFlags) {
  // Picks text where the two modes could split words differently: an abbreviation, hyphens, an
  // address, a path, an underscore, a curly apostrophe and a byte that is not UTF-8.
  const std::string text =
      "Hello wrld, e.g. this is a tset (http://wrld.example/x).\n"
      "A well-knwn wrld-class test; don\xE2\x80\x99t wrld_x /usr/wrld 42.\n"
      "bad \xFF bytes wrld\n";
  Outcome list = Program("-l '" + archive_ + "'", text);
  std::string escaped;
  std::istringstream lines(text);
  // The "^" keeps -a from reading the first character of a line as a command. It moves the offsets
  // by one, which does not matter, as only the words are compared.
  for (std::string line; std::getline(lines, line);)
    escaped += "^" + line + "\n";
  Outcome pipe = Program("-a '" + archive_ + "'", escaped);
  std::string flagged;
  for (const PipeLine& line : Structure(pipe.out))
    if (line.kind == '&' || line.kind == '#') flagged += line.word + "\n";
  // The first check compares the modes with each other, and the second fixes the words, since two
  // empty lists would also be equal. "e.g." fails as a whole and leaves "e" and "g", "wrld-class"
  // leaves both its parts, and "don’t" is accepted although the lexicon spells it with a straight
  // apostrophe. "wrld_x" and "/usr/wrld" give nothing.
  EXPECT_EQ(list.out, flagged);
  EXPECT_EQ(list.out,
            "wrld\ne\ng\ntset\nknwn\nwrld\nclass\nbad\nbytes\nwrld\n");
}

}  // namespace
}  // namespace velk_speller
