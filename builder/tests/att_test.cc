// Tests of AT&T text reading and printing, and of reading files back
// through the library.
#include <fst/script/print-impl.h>
#include <gtest/gtest.h>

#include <sstream>

#include "build-error.h"
#include "fst-bridge.h"
#include "ol-writer.h"
#include "test-util.h"
#include "velk_ol/loading-limits.h"

namespace velk_build {
namespace {

using testing_util::Loaded;

TEST(Att, RefusesMalformedLines) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The bad line is the second in the first case, which shows that numbering starts at 1 and that
  // a good line before it does not hide the error. "inf" is refused although number parsers
  // commonly accept it. The last case uses spaces instead of tabs, so the whole line is one field
  // and is taken for a state number.
  const Case cases[] = {
      {"0\t1\ta\tb\nx\t1\ta\ta\n", "in.att:2: state 'x' is not a number"},
      {"0\t1\ta\tb\t1.5kg\n", "in.att:1: weight '1.5kg' is not a number"},
      {"0\tinf\n", "in.att:1: weight 'inf' is not a number"},
      {"0\t1\ta\tb\t1\t2\n",
       "in.att:1: expected 1, 2, 3, 4 or 5 tab-separated fields, found 6"},
      {"0\t1\t\tb\n", "in.att:1: empty symbol"},
      {"0\t1\ta\xff\tb\n", "in.att:1: line is not valid UTF-8"},
      {"0 1 a b\n", "in.att:1: state '0 1 a b' is not a number"},
  };
  for (const auto& c : cases) {
    try {
      parse_att(c.text, "in.att");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const BuildError& e) {
      // The whole message is compared, so the file name, the line number and the reason are all
      // fixed by this test.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// Every epsilon spelling, flags, reserved symbols, weights, a start state
// that is not numbered 0, and an acceptor arc.
TEST(Att, ReadsEveryLineFormAndLooksUpThroughTheLibrary) {
  // State 5 starts because it is named first. The flag leads to 2, c writes C at 0.5, and three
  // epsilon spellings then lead from 3 to 4, writing +a, +b or nothing. State 4 is final, and d
  // goes on to 7, which is final at 0.25. State 8 is a dead end.
  const std::string text =
      "5\t2\t@P.F.x@\t@P.F.x@\n"
      "2\t3\tc\tC\t0.5\n"
      "3\t4\t@0@\t+a\n"
      "3\t4\t<eps>\t+b\t1\n"
      "3\t4\t@_EPSILON_SYMBOL_@\t@0@\t2\n"
      "4\t6\t@R.F.x@\t@R.F.x@\n"
      "6\t7\td\n"
      "7\t0.25\n"
      "4\n"
      "2\t8\t@_IDENTITY_SYMBOL_@\t@_IDENTITY_SYMBOL_@\n";
  AttResult r = parse_att(text, "in.att");
  EXPECT_TRUE(r.has_weights);
  // The numbers used are 2 to 8, seven states in all, with no gaps filled in for the unused 0 and
  // 1.
  ASSERT_EQ(r.automaton.states.size(), 7u);
  EXPECT_EQ(r.automaton.states[0].arcs.size(), 1u)
      << "first line's state starts";
  Loaded t(write_optimized_lookup(r.automaton));
  // The arc weight 0.5 is added to the 0, 1 and 2 of the three epsilon arcs.
  EXPECT_EQ(t.lookup("c"), (std::map<std::string, float>{
                               {"C+a", 0.5f}, {"C+b", 1.5f}, {"C", 2.5f}}));
  // The same three paths, each with the final weight 0.25 of state 7 on top. The d line has three
  // fields, so d is also its output.
  EXPECT_EQ(t.lookup("cd"),
            (std::map<std::string, float>{
                {"C+ad", 0.75f}, {"C+bd", 1.75f}, {"Cd", 2.75f}}));
  EXPECT_TRUE(t.lookup("x").empty());
}

TEST(Att, EmptyTextIsTheEmptyLanguage) {
  AttResult r = parse_att("", "in.att");
  // One state is kept even for empty input because the writer refuses an automaton without states.
  // It is not final, so nothing is accepted, not even the empty string.
  ASSERT_EQ(r.automaton.states.size(), 1u);
  EXPECT_FALSE(r.automaton.states[0].final);
  EXPECT_EQ(print_att(r.automaton), "");
}

// att -> binary -> print gives text that reads back to the same automaton,
// and printing that again gives the same text.
TEST(Att, PrintRoundTripsThroughTheBinaryFormat) {
  // Has loops, a flag, epsilon on either side and final states with and without a weight. Each
  // loop reads a letter, so lookups end.
  const std::string text =
      "0\t1\ta\tb\t0.5\n"
      "0\t2\t@0@\tx\n"
      "1\t1\ta\ta\t0.125\n"
      "1\t2\t@U.F.v@\t@U.F.v@\n"
      "2\t0\tb\t@0@\n"
      "2\t1.5\n"
      "1\n";
  Automaton a = parse_att(text, "in.att").automaton;
  // The binary may number states differently from the text, so the second print is compared with
  // the first print and not with the original.
  std::string printed = print_att(
      automaton_from_optimized_lookup(write_optimized_lookup(a), "x"));
  Automaton b = parse_att(printed, "printed.att").automaton;
  EXPECT_EQ(print_att(automaton_from_optimized_lookup(write_optimized_lookup(b),
                                                      "y")),
            printed);
  Loaded ta(write_optimized_lookup(a)), tb(write_optimized_lookup(b));
  // Lookups compare the meaning independently of state numbers, with accepted and refused inputs.
  // For example, "b" goes from 0 to 2, back to 0 and again to 2, which writes "xx" at weight 1.5.
  for (const char* s : {"", "a", "aa", "ab", "aab", "abb", "b", "aaa"})
    EXPECT_EQ(ta.lookup(s), tb.lookup(s)) << s;
  // Every line of the original appears, up to state numbering: same counts.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'),
            std::count(text.begin(), text.end(), '\n'));
  EXPECT_NE(printed.find("@U.F.v@\t@U.F.v@"), std::string::npos)
      << "flag names come from the file's symbol table";
}

TEST(FileSymbols, RefusesBytesThatAreNoTransducer) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  // The explicit lengths matter: a plain literal would end at its first NUL byte. The oversized
  // symbol is one byte past the limit, the shortest length that must be refused.
  const Case cases[] = {
      // The library's own reasons.
      {"",
       "f: not an optimized-lookup transducer: HeaderParsingException: "
       "Header ended unexpectedly"},
      {std::string("VELK\0\x02", 6),
       "f: not an optimized-lookup transducer: HeaderParsingException: "
       "Found broken VELK3 header"},
      {std::string(56, '\0').replace(2, 1, "\x03"),
       "f: not an optimized-lookup transducer: AlphabetParsingException"},
      {std::string(56, '\0').replace(2, 1, "\x02") + std::string(1, '\0') +
           std::string(velk_ol::MAX_SYMBOL_BYTES + 1, 's'),
       "f: not an optimized-lookup transducer: AlphabetParsingException: "
       "Symbol longer than " +
           std::to_string(velk_ol::MAX_SYMBOL_BYTES) + " bytes"},
  };
  for (const auto& c : cases) {
    try {
      read_file_symbols(c.bytes, "f");
      ADD_FAILURE();
    } catch (const BuildError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // A single state without arcs is the smallest automaton the writer takes. Losing three bytes at
  // the end must be noticed when it is read back.
  Automaton a;
  a.add_state();
  std::string good = write_optimized_lookup(a);
  EXPECT_THROW(
      automaton_from_optimized_lookup(good.substr(0, good.size() - 3), "f"),
      BuildError);
}

}  // namespace
}  // namespace velk_build

namespace velk_build {
namespace {

// OpenFst's own printer (as fstprint writes, "<eps>" for epsilon, weights
// after the labels, acceptor lines of three fields) reads back to the
// automaton that OpenFst holds.
TEST(Att, ReadsOpenFstPrinterOutput) {
  // Acceptor lines carry one label, so in that round both labels of an arc are made equal; the
  // other round uses different outputs and an epsilon output.
  for (bool acceptor : {false, true}) {
    SCOPED_TRACE(acceptor ? "acceptor" : "transducer");
    fst::SymbolTable syms;
    syms.AddSymbol("<eps>", 0);
    syms.AddSymbol("a", 1);
    syms.AddSymbol("b", 2);
    syms.AddSymbol("+Tag", 3);
    fst::StdVectorFst f;
    for (int i = 0; i < 4; ++i) f.AddState();
    // A start state other than 0 checks that the reader takes the start from the first printed
    // line, where the printer puts it, and not from the number.
    f.SetStart(2);
    f.AddArc(2, fst::StdArc(1, acceptor ? 1 : 3, 0.5f, 0));
    f.AddArc(0, fst::StdArc(2, acceptor ? 2 : 0, 1.25f, 1));
    f.AddArc(0, fst::StdArc(0, 0, 2.0f, 3));
    f.AddArc(1, fst::StdArc(1, 1, 0.0f, 0));
    f.SetFinal(1, 0.75f);
    f.SetFinal(3, 0.0f);
    std::ostringstream text;
    // The false leaves zero weights off the lines, so the arc from 1 to 0 and the final state 3
    // are printed without a weight field.
    fst::FstPrinter<fst::StdArc> printer(f, &syms, &syms, nullptr, acceptor,
                                         false, "\t");
    printer.Print(text, "f");
    AttResult r = parse_att(text.str(), "f.txt");
    EXPECT_TRUE(r.has_weights);
    // The position of a name must equal its label number in the symbol table above.
    const std::vector<std::string> names{"", "a", "b", "+Tag"};
    // Printing both sides compares symbols by name, which does not depend on how either automaton
    // indexes them.
    EXPECT_EQ(print_att(r.automaton), print_att(automaton_from_fst(f, names)))
        << text.str();
  }
}

}  // namespace
}  // namespace velk_build
