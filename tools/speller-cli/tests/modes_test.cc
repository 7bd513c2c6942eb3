/*
 * Runs the pipe, list and word modes over in-memory streams against a fake speller and compares
 * their output, warnings and exit status exactly. A test first adjusts the shared options or the
 * speller's canned answers, then calls Run, which hands the mode pointers to that same state.
 * Word-mode tests also read back which words the speller was asked, since that shows case folding
 * and skipped queries that the output may hide.
 */
#include "modes.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fake-checker.h"

namespace velk_speller {
namespace {

using velk_speller_test::FakeChecker;

// Run fills this by position, so the order of the fields is part of its contract: two of them are
// strings, and swapping them would still compile.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// GoogleTest builds a new fixture for each test, so options and canned answers set in one test
// never reach another.
class ModesTest : public ::testing::Test {
 protected:
  // The words are lower case except "Paris", so "Hello" passes only when a mode folds case, while
  // "paris" must fail because lower case cannot stand for a proper name.
  ModesTest() : tokenizer_("en-US") {
    speller_.words = {"hello", "this", "is", "a", "test", "world", "Paris"};
    speller_.suggestions["wrld"] = {{"world", 1.0f}, {"weld", 2.0f}};
    speller_.suggestions["tset"] = {{"test", 1.0f}};
    speller_.suggestions["helo"] = {{"hello", 1.0f}};
  }

  // Takes the mode as a function pointer, so the three modes share one driver and must keep one
  // signature. Two calls within a test use the same speller and tokenizer, so whatever those
  // record or remember carries over.
  Outcome Run(int (*mode)(const ModeContext&, std::istream&, std::ostream&,
                          std::ostream&),
              const std::string& input) {
    ModeContext context{&speller_, "en-US", &tokenizer_, &options_};
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    int status = mode(context, in, out, err);
    return {status, out.str(), err.str()};
  }

  FakeChecker speller_;
  Tokenizer tokenizer_;
  Options options_;
};

TEST_F(ModesTest, PipeModeAnswersEachLineAsTheIspellProtocolDoes) {
  // Mixes text with protocol commands, and the order matters. "!" makes answers terse, so "hello
  // wrld" gets no "*" for its first word, until "%" undoes it; "*Zork" and "@glorp " must come
  // before the lines that use those words. The blank after "glorp" must not become part of the
  // accepted word.
  const std::string input =
      "Hello wrld, this is a tset.\n"
      "\n"
      "xqzt\n"
      "^helo\n"
      "!\n"
      "hello wrld\n"
      "%\n"
      "*Zork\n"
      "ZORK zork\n"
      "@glorp \n"
      "glorp\n"
      "#\n"
      "+\n"
      "-\n"
      "12 http://wrld.example/tset helo\n";
  Outcome got = Run(RunPipeMode, input);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "");
  // A checked line is closed by a blank line, even when it is empty or all its words are right,
  // whereas command lines answer nothing at all. In the last line the single "*" belongs to the
  // number 12; the URL gets no answer but still counts for offsets: 3 + 24 + 1 puts "helo" at 28.
  EXPECT_EQ(got.out, PipeBanner() +
                         "\n"
                         // Hello wrld, this is a tset.
                         "*\n"
                         "& wrld 2 6: world, weld\n"
                         "*\n"
                         "*\n"
                         "*\n"
                         "& tset 1 22: test\n"
                         "\n"
                         // (empty line)
                         "\n"
                         // xqzt
                         "# xqzt 0\n"
                         "\n"
                         // ^helo: offsets count the escape character
                         "& helo 1 1: hello\n"
                         "\n"
                         // hello wrld, tersely
                         "& wrld 2 6: world, weld\n"
                         "\n"
                         // ZORK zork, after *Zork: the session's word is
                         // offered
                         "*\n"
                         "& zork 1 5: Zork\n"
                         "\n"
                         // glorp, after @glorp
                         "*\n"
                         "\n"
                         // 12 http://wrld.example/tset helo
                         "*\n"
                         "& helo 1 28: hello\n"
                         "\n");
}

// A byte that is not UTF-8 is one character that no word goes through: the
// words around it are checked at their offsets, and one warning is given.
TEST_F(ModesTest, PipeModeChecksTheValidWordsOfALineWithBadBytes) {
  Outcome got = Run(RunPipeMode, "wrld\n\xC3( helo\nwrld\xFF\xFEhelo wrld\n");
  EXPECT_EQ(got.out, PipeBanner() +
                         "\n& wrld 2 0: world, weld\n\n"
                         "& helo 1 3: hello\n\n"
                         "& wrld 2 0: world, weld\n"
                         "& helo 1 6: hello\n"
                         "& wrld 2 11: world, weld\n\n");
  EXPECT_EQ(got.err,
            "velk-speller: line 2: bytes that are not UTF-8 are read as "
            "U+FFFD (reported once)\n");
}

TEST_F(ModesTest, PipeModeCapsSuggestionsAtTheQueueLimit) {
  // "weld" is cut by the limit of 1, and the remaining "world" takes the capital of the word that
  // was typed.
  options_.limits.queue_limit = 1;
  Outcome got = Run(RunPipeMode, "Wrld\n");
  EXPECT_EQ(got.out, PipeBanner() + "\n& Wrld 1 0: World\n\n");
}

TEST_F(ModesTest, ListModePrintsEachMisspellingOncePerOccurrence) {
  Outcome got = Run(RunListMode,
                    "Hello wrld, wrld and WRLD.\n"
                    "\xFF bad\xFFline\n"
                    "a well-knwn tset 42 at http://tset.example/\n"
                    "this is paris in PARIS\n");
  // "and", "at" and "in" are listed simply because the fake does not know them. "well-knwn" is
  // unknown as a whole, so its unknown parts are listed one by one; 42 and the URL yield nothing.
  // "paris" is listed but "PARIS" is not, since all capitals may stand for "Paris".
  EXPECT_EQ(got.out,
            "wrld\nwrld\nand\nWRLD\n"
            "bad\nline\n"
            "well\nknwn\ntset\nat\n"
            "paris\nin\n");
  EXPECT_EQ(got.err,
            "velk-speller: line 2: bytes that are not UTF-8 are read as "
            "U+FFFD (reported once)\n");
  // Neither misspellings nor bad bytes make the run fail.
  EXPECT_EQ(got.status, 0);
}

TEST_F(ModesTest, WordModeAnswersOneReadableLinePerWord) {
  // Blanks and the carriage return around "wrld" are trimmed, and the empty line gets no answer.
  Outcome got = Run(RunWordMode,
                    "hello\n"
                    "  wrld\t\r\n"
                    "\n"
                    "HELO\n"
                    "xqzt\n"
                    "PARIS\n");
  EXPECT_EQ(got.out,
            "hello: correct\n"
            "wrld: incorrect: world (1), weld (2)\n"
            "HELO: incorrect: HELLO (1)\n"
            "xqzt: incorrect, no suggestions\n"
            "PARIS: correct\n");
  // A correct word is not sent for suggestions.
  EXPECT_EQ(speller_.suggested,
            (std::vector<std::string>{"wrld", "HELO", "helo", "Helo", "xqzt"}));
}

TEST_F(ModesTest, AByteOrderMarkIsNoPartOfAWordButCountsAsACharacter) {
  const std::string input = "\xEF\xBB\xBFhello wrld\n\xEF\xBB\xBFwrld\n";
  // As hunspell counts it, also on the first line.
  EXPECT_EQ(Run(RunListMode, input).out, "wrld\nwrld\n");
  // The mark is three bytes but one character, so "wrld" moves from 6 to 7 on the first line and
  // from 0 to 1 on the second.
  EXPECT_EQ(Run(RunPipeMode, input).out, PipeBanner() +
                                             "\n*\n& wrld 2 7: world, weld\n\n"
                                             "& wrld 2 1: world, weld\n\n");
  // A word list's mark is dropped.
  options_.raw = true;
  // Raw mode is the strict case here: it passes lines on otherwise unchanged, so a mark left in
  // place would reach the speller and "hello" would not match.
  EXPECT_EQ(Run(RunWordMode, "\xEF\xBB\xBFhello\n").out, "hello: correct\n");
}

TEST_F(ModesTest, WordModeSuggestsForCorrectWordsWhenAlwaysAsked) {
  options_.suggest_always = true;
  // The canned list contains the word itself at weight 0, which makes the filter visible in the
  // output.
  speller_.suggestions["hello"] = {{"hello", 0.0f}, {"hallo", 1.0f}};
  Outcome got = Run(RunWordMode, "hello\n");
  // The word itself is never among its suggestions.
  EXPECT_EQ(got.out, "hello: correct: hallo (1)\n");
}

TEST_F(ModesTest, WordModeWritesJsonWithTheRequestedMembers) {
  options_.json = true;
  options_.analyse = true;
  options_.suggest_analyses = true;
  // Stored under the lower-case form but asked for as "Hello", so the analysis is found only if
  // the lookup folds case as the spelling check does.
  speller_.analyses["hello"] = {{"hello+Interj", 0.5f}};
  speller_.suggestion_analyses["wrld"] = {{"world", "world+N", 0.25f}};
  Outcome got = Run(RunWordMode, "Hello\nwrld\n");
  // A requested member is written even when it is an empty array, so a reader can tell "none
  // found" from "not asked for". "Hello" has no suggestions because it is correct and
  // suggest_always is off.
  EXPECT_EQ(
      got.out,
      "{\"word\": \"Hello\", \"correct\": true, \"suggestions\": [], "
      "\"analyses\": [{\"analysis\": \"hello+Interj\", \"weight\": 0.5}], "
      "\"suggestion_analyses\": []}\n"
      "{\"word\": \"wrld\", \"correct\": false, \"suggestions\": "
      "[{\"word\": \"world\", \"weight\": 1}, "
      "{\"word\": \"weld\", \"weight\": 2}], \"analyses\": [], "
      "\"suggestion_analyses\": [{\"word\": \"world\", \"analysis\": "
      "\"world+N\", \"weight\": 0.25}]}\n");
}

TEST_F(ModesTest, RawModePassesLinesUnchangedAndSkipsNoCaseFolding) {
  options_.raw = true;
  options_.json = true;
  Outcome got = Run(RunWordMode, "Hello\n hello\n\n");
  // One query for each line, as written: the leading space stays, the empty line is sent too, and
  // "Hello" is not retried as "hello", so it counts as wrong.
  EXPECT_EQ(speller_.spelled,
            (std::vector<std::string>{"Hello", " hello", ""}));
  EXPECT_EQ(speller_.suggested,
            (std::vector<std::string>{"Hello", " hello", ""}));
  EXPECT_NE(got.out.find("{\"word\": \"Hello\", \"correct\": false"),
            std::string::npos);
}

TEST_F(ModesTest, WordModeReportsInvalidUtf8WithItsLineNumberAndGoesOn) {
  for (bool raw : {false, true}) {
    options_.raw = raw;
    // The fake's record grows over calls to Run; without this the second round would also see the
    // words of the first.
    speller_.spelled.clear();
    // Word mode drops the whole line, unlike pipe and list mode, which read a bad byte as U+FFFD
    // and check the words around it. The skipped line still counts in the numbering and never
    // reaches the speller.
    Outcome got = Run(RunWordMode, "hello\nbad\xC0\x80\nworld\n");
    EXPECT_EQ(got.out, "hello: correct\nworld: correct\n");
    EXPECT_EQ(got.err, "velk-speller: line 2: invalid UTF-8, skipped\n");
    EXPECT_EQ(speller_.spelled, (std::vector<std::string>{"hello", "world"}));
  }
}

}  // namespace
}  // namespace velk_speller
