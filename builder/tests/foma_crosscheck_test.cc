// Cross-check against an independent toolkit: foma compiles regular
// expressions and a lexc lexicon with flag diacritics and writes them as
// AT&T text; velk-build converts them, and velk-lookup must give the same
// set of outputs as foma's flookup for every input string.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "test-util.h"
#include "text-input.h"

namespace velk_build {
namespace {

using testing_util::slurp;
using testing_util::TempDir;

// flookup -i applies a net from its upper side (the AT&T input column) to
// its lower side, as velk-lookup does.
const char kScript[] =
    "regex [c|d|t] [a|e|i|o|u]+ (s) ;\n"
    "write att r1.att\nsave stack r1.foma\nclear stack\n"
    "regex a -> b || c _ d ;\n"
    "write att r2.att\nsave stack r2.foma\nclear stack\n"
    "regex [a:b|b:a|c]* [d:0 | 0:e] ;\n"
    "write att r3.att\nsave stack r3.foma\nclear stack\n"
    "regex [a b]+ @-> x ;\n"
    "write att r4.att\nsave stack r4.foma\nclear stack\n"
    "read lexc lex.lexc\n"
    "write att gen.att\nsave stack gen.foma\n"
    "invert net\n"
    "write att ana.att\nsave stack ana.foma\n";

// The flags decide which paths survive. Only stems entered through @P.NUM.PL@ pass @R.NUM.PL@,
// giving "cat+N+Pl" to "cats", and those fail @D.NUM.PL@, while @C.NUM@ clears the feature and
// lets the singular through either way. Verbs set G to F, so @U.G.M@ conflicts and "walk+V+Past"
// must have no output; a lookup that ignored flags would return "walked".
const char kLexc[] =
    "Multichar_Symbols +N +V +Pl +Sg +Past @P.NUM.PL@ @R.NUM.PL@ @D.NUM.PL@ "
    "@U.G.M@ @U.G.F@ @C.NUM@\n"
    "LEXICON Root\n@P.NUM.PL@ Stems ;\nStems ;\n@U.G.F@ Verbs ;\n"
    "LEXICON Stems\ncat Tail ;\ndog Tail ;\nbird Tail ;\nox Tail ;\n"
    "LEXICON Tail\n@R.NUM.PL@ Pl ;\n@D.NUM.PL@ Sg ;\n@C.NUM@ Sg ;\n"
    "LEXICON Pl\n+N+Pl:s # ;\n"
    "LEXICON Sg\n+N+Sg:0 # ;\n"
    "LEXICON Verbs\nwalk VTail ;\ntalk VTail ;\n"
    "LEXICON VTail\n@U.G.F@+V:0 # ;\n@U.G.M@+V+Past:ed # ;\n";

// Every string of 1 to `max_len` symbols over `alphabet`.
std::vector<std::string> all_strings(const std::vector<std::string>& alphabet,
                                     size_t max_len) {
  // The layer holds the strings of the current length and starts from the empty string, which is
  // itself never output. Four symbols up to length 5 give 4 + 16 + 64 + 256 + 1024 = 1364 strings.
  std::vector<std::string> out, layer{""};
  for (size_t len = 1; len <= max_len; ++len) {
    std::vector<std::string> next;
    for (const auto& s : layer)
      for (const auto& a : alphabet) next.push_back(s + a);
    out.insert(out.end(), next.begin(), next.end());
    layer.swap(next);
  }
  return out;
}

// input -> outputs, from "INPUT<TAB>OUTPUT[<TAB>...]" lines; "+?" means
// none.
std::map<std::string, std::set<std::string>> results(const std::string& text) {
  std::map<std::string, std::set<std::string>> r;
  for (const auto& line : split_lines(text)) {
    if (line.empty()) continue;
    auto f = split_fields(line);
    if (f.size() < 2) continue;
    // Creates the entry even when the result is "+?", so the size of the map tells how many inputs
    // were answered, and an empty set means no output. Outputs gather in a set, so their order and
    // repeats do not matter.
    auto& outs = r[f[0]];
    if (f[1] != "+?") outs.insert(f[1]);
  }
  return r;
}

bool have_foma() {
  // The shell returns 0 only if both programs are found, since either one alone cannot make the
  // comparison.
  return std::system(
             "command -v foma >/dev/null 2>&1 && "
             "command -v flookup >/dev/null 2>&1") == 0;
}

int sh(const std::string& command) { return std::system(command.c_str()); }

TEST(FomaCrossCheck, LookupAgreesWithFlookup) {
  if (!have_foma()) GTEST_SKIP() << "foma is not installed";
  TempDir dir;
  dir.write("script.foma", kScript);
  dir.write("lex.lexc", kLexc);
  // The script reads and writes bare file names, so foma has to run inside the temporary
  // directory.
  ASSERT_EQ(
      sh("cd '" + dir.file("") + "' && foma -f script.foma >foma.log 2>&1"), 0)
      << slurp(dir.file("foma.log"));

  // Splits by byte, which is enough for the ASCII alphabets below.
  auto letters = [](const char* s) {
    std::vector<std::string> v;
    for (; *s; ++s) v.emplace_back(1, *s);
    return v;
  };
  std::vector<std::string> lex_inputs, ana_inputs;
  // Impossible tag sequences such as "+N+Pl+Sg", like the broken stems "ca" and "walkk", are there
  // on purpose: both tools must also agree on what they reject.
  const std::vector<std::string> tags = {"",    "+N",      "+N+Pl", "+N+Sg",
                                         "+V",  "+V+Past", "+Pl",   "+N+Pl+Sg",
                                         "+Sg", "+Past",   "+V+Pl"};
  for (const char* stem :
       {"cat", "dog", "bird", "ox", "walk", "talk", "ca", "do", "walkk"}) {
    for (const auto& t : tags) lex_inputs.push_back(stem + t);
    for (const char* suffix : {"", "s", "ed", "d", "es", "sed"})
      ana_inputs.push_back(std::string(stem) + suffix);
  }
  struct Net {
    const char* name;
    std::vector<std::string> inputs;
  };
  // The first four nets get every short string over their letters; "gen" takes analyses and "ana",
  // its inverse, takes surface words. The inputs of a net must be distinct for the count check
  // below to hold.
  const Net nets[] = {
      {"r1", all_strings(letters("cdtaeis"), 4)},
      {"r2", all_strings(letters("abcd"), 5)},
      {"r3", all_strings(letters("abcde"), 5)},
      {"r4", all_strings(letters("abx"), 6)},
      {"gen", lex_inputs},
      {"ana", ana_inputs},
  };
  size_t compared = 0, with_output = 0;
  for (const auto& net : nets) {
    SCOPED_TRACE(net.name);
    const std::string base = dir.file(net.name);
    std::string inputs;
    for (const auto& s : net.inputs) inputs += s + "\n";
    dir.write(std::string(net.name) + ".in", inputs);
    // Both tools start from the same net: velk-build converts its AT&T text, and flookup reads
    // foma's own saved form. Standard error goes to a log that is shown if the conversion fails.
    ASSERT_EQ(sh(std::string(VELK_BUILD_EXE) + " att '" + base + ".att' -o '" +
                 base + ".velk' 2>'" + base + ".build.log'"),
              0)
        << slurp(base + ".build.log");
    ASSERT_EQ(sh(std::string(VELK_LOOKUP_EXE) + " '" + base + ".velk' <'" +
                 base + ".in' >'" + base + ".velk.out'"),
              0);
    ASSERT_EQ(sh("flookup -i '" + base + ".foma' <'" + base + ".in' >'" + base +
                 ".foma.out'"),
              0);
    auto ours = results(slurp(base + ".velk.out"));
    auto theirs = results(slurp(base + ".foma.out"));
    // Results are keyed by input, so this fails if velk-lookup leaves any input unanswered.
    // Without it, a missing answer would look like an empty one in the loop below.
    ASSERT_EQ(ours.size(), net.inputs.size());
    for (const auto& s : net.inputs) {
      // An input absent from either map reads as an empty set, the same as no output.
      EXPECT_EQ(ours[s], theirs[s]) << "input " << s;
      ++compared;
      if (!theirs[s].empty()) ++with_output;
    }
  }
  // These floors keep the test from passing on empty or fruitless input: two tools that reject
  // everything would agree too. The lists above hold 9314 inputs in all, 2800 of them for r1.
  EXPECT_GT(compared, 2000u);
  EXPECT_GT(with_output, 200u) << "the inputs must reach accepting paths";
}

}  // namespace
}  // namespace velk_build
