// Tests of "velk-build hunspell": small dictionaries, one feature of the
// affix language each, built into spellers and checked word by word through
// the library against the real hunspell program on the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "cli.h"
#include "hunspell-fixture.h"
#include "hunspell/hunspell-affix.h"

namespace velk_build {
namespace {

using testing_util::HunspellFixture;

// Runs the Hunspell dictionary compiler on tiny affix and stem texts and checks what comes out.
// Most tests construct a HunspellFixture, which writes the texts to a temporary directory, runs
// the command in-process and loads the archive only when the status is 0. A test must therefore
// check status() before it calls accepts() or speller(), which go through a pointer that stays
// null after a failed build. The table of Case rows drives the comparison with the hunspell
// program; the later tests cover error messages, the summary line, analyses, weights, corrections
// and the velk-speller executable.
struct Case {
  const char* name;
  const char* aff;
  const char* dic;
  // Both lists are given to the library and to hunspell. As hunspell reads one token per line, a
  // word with a hyphen, plus sign or apostrophe needs that character in the row's WORDCHARS.
  std::vector<std::string> accepted;
  std::vector<std::string> refused;
};

// Each stem text opens with its number of entries, and the letters after a slash are the flags
// that select affix rules. In the first row fly/S matches [^aeiou]y, so y is stripped and ies
// added, giving flies; boy/S has a vowel before the y and only gains s, which is why flys and
// boies are refused. In the COMPOUNDWORDMAX row aaabbbaaa has three parts and passes, while
// aaabbbaaabbb has four and does not.
const Case kCases[] = {
    {"suffixes strip and test conditions",
     "SET UTF-8\n"
     "SFX S Y 3\n"
     "SFX S y ies [^aeiou]y\n"
     "SFX S 0 s [aeiou]y\n"
     "SFX S 0 s [^y]\n",
     "3\nfly/S\nboy/S\ncat/S\n",
     {"fly", "flies", "boy", "boys", "cat", "cats"},
     {"flys", "boies", "caties", "fl"}},
    {"prefixes combine with suffixes only when both cross",
     "SET UTF-8\n"
     "PFX U Y 1\nPFX U 0 un .\n"
     "PFX R N 1\nPFX R 0 re .\n"
     "SFX D Y 1\nSFX D 0 ed .\n",
     "1\nlock/URD\n",
     {"lock", "unlock", "locked", "unlocked", "relock"},
     {"relocked", "reunlock", "unrelock"}},
    {"a suffix's continuation allows a second suffix",
     "SET UTF-8\n"
     "SFX A Y 1\nSFX A 0 able/B .\n"
     "SFX B Y 1\nSFX B 0 s .\n",
     "1\nread/A\n",
     {"read", "readable", "readables"},
     {"reads", "readabl"}},
    {"NEEDAFFIX stems are words only with an affix",
     "SET UTF-8\n"
     "NEEDAFFIX X\n"
     "SFX S Y 2\nSFX S 0 s .\nSFX S 0 0 .\n"
     "SFX T Y 1\nSFX T 0 er .\n",
     "2\nwalk/XT\nrun/XS\n",
     {"walker", "runs", "run"},
     {"walk", "walks"}},
    {"CIRCUMFIX suffixes need a circumfix prefix",
     "SET UTF-8\n"
     "CIRCUMFIX X\n"
     "PFX P Y 1\nPFX P 0 ge/X .\n"
     "SFX S Y 2\nSFX S 0 t/X .\nSFX S 0 en .\n",
     "1\nmach/PS\n",
     {"mach", "gemacht", "machen", "gemach"},
     {"macht", "gemachen"}},
    {"ONLYINCOMPOUND words only inside compounds",
     "SET UTF-8\n"
     "COMPOUNDFLAG Y\nONLYINCOMPOUND O\nCOMPOUNDMIN 1\n",
     "3\nfoo/Y\nbar/Y\ns/YO\n",
     {"foo", "foobar", "foosbar", "barfoo", "foobarfoo", "sbar", "ss"},
     {"s"}},
    {"COMPOUNDBEGIN, COMPOUNDMIDDLE and COMPOUNDEND place the parts",
     "SET UTF-8\n"
     "COMPOUNDBEGIN B\nCOMPOUNDMIDDLE M\nCOMPOUNDEND E\nCOMPOUNDMIN 2\n",
     "4\naa/B\nmm/M\nee/E\nxx/BE\n",
     {"aa", "mm", "ee", "aaee", "aammee", "aammmmee", "xxxx", "aaxx", "xxee",
      "xxmmxx"},
     {"eeaa", "aamm", "mmee", "aaaaee", "aaeeee", "mmmm"}},
    {"COMPOUNDMIN bounds the parts' length",
     "SET UTF-8\nCOMPOUNDFLAG Y\nCOMPOUNDMIN 3\n",
     "2\nab/Y\ncde/Y\n",
     {"ab", "cde", "cdecde"},
     {"abcde", "cdeab", "abab"}},
    {"COMPOUNDWORDMAX bounds the number of parts",
     "SET UTF-8\nCOMPOUNDFLAG Y\nCOMPOUNDWORDMAX 3\n",
     "2\naaa/Y\nbbb/Y\n",
     {"aaabbb", "aaabbbaaa"},
     {"aaabbbaaabbb", "bbbbbbbbbbbb"}},
    {"COMPOUNDPERMITFLAG lets affixes into compounds",
     "SET UTF-8\n"
     "COMPOUNDFLAG Y\nCOMPOUNDPERMITFLAG P\n"
     "SFX S Y 1\nSFX S 0 s/P .\n"
     "SFX T Y 1\nSFX T 0 t .\n",
     "2\nhaus/YST\nboot/Y\n",
     {"hausboot", "haussboot", "boothaus", "boothauss", "boothaust"},
     {"haustboot"}},
    {"FORBIDDENWORD refuses a word however it is compounded",
     "SET UTF-8\nCOMPOUNDFLAG Y\nFORBIDDENWORD F\n"
     "SFX S Y 1\nSFX S 0 s .\n",
     "4\nfoo/Y\nbar/YS\nfoobar/F\nbaz/FS\n",
     {"foo", "bar", "bars", "barfoo", "foobarfoo", "foofoobar"},
     {"foobar", "baz", "bazs"}},
    {"BREAK joins words at a hyphen, or takes one off either end",
     "SET UTF-8\nWORDCHARS -\n",
     "2\nfoo\nbar\n",
     {"foo-bar", "bar-foo-bar", "-foo", "foo-", "foo--bar", "--foo", "foo--"},
     {"foobar", "foo-baz", "baz-foo", "-"}},
    {"a BREAK table replaces the default one",
     "SET UTF-8\nWORDCHARS -+\nBREAK 1\nBREAK +\n",
     "2\nfoo\nbar\n",
     {"foo+bar"},
     {"foo-bar", "-foo"}},
    {"FLAG long",
     "SET UTF-8\nFLAG long\n"
     "SFX Aa Y 1\nSFX Aa 0 s .\nSFX Bb Y 1\nSFX Bb 0 ed .\n",
     "1\nwalk/AaBb\n",
     {"walk", "walks", "walked"},
     {"walkeds"}},
    {"FLAG num",
     "SET UTF-8\nFLAG num\n"
     "SFX 101 Y 1\nSFX 101 0 s .\nSFX 7 Y 1\nSFX 7 0 ed .\n",
     "1\nwalk/101,7\n",
     {"walk", "walks", "walked"},
     {"walkeds"}},
    {"FLAG UTF-8",
     "SET UTF-8\nFLAG UTF-8\n"
     "SFX é Y 1\nSFX é 0 s .\nSFX ß Y 1\nSFX ß 0 ed .\n",
     "1\nwalk/éß\n",
     {"walk", "walks", "walked"},
     {"walkeds"}},
    {"AF aliases stand for flag sets",
     "SET UTF-8\nAF 2\nAF S\nAF SD\n"
     "SFX S Y 1\nSFX S 0 s .\nSFX D Y 1\nSFX D 0 ed .\n",
     "2\nwalk/2\nrun/1\n",
     {"walks", "walked", "runs"},
     {"runed"}},
    {"ICONV accepts what the input conversion maps",
     "SET UTF-8\nWORDCHARS '’\nICONV 1\nICONV ’ '\n",
     "1\nit's\n",
     {"it's", "it’s"},
     {"its"}},
    {"SET converts an 8-bit dictionary to UTF-8",
     "SET ISO8859-1\nSFX S Y 1\nSFX S 0 s .\n",
     "1\ncaf\xe9/S\n",
     {"caf\xc3\xa9", "caf\xc3\xa9s"},
     {"cafe", "cafes"}},
    {"FULLSTRIP lets a suffix take the whole stem",
     "SET UTF-8\nFULLSTRIP\nSFX S Y 1\nSFX S ab cd ab\n",
     "1\nab/S\n",
     {"ab", "cd"},
     {"abcd"}},
};

TEST(HunspellDictionary, EachFeatureAgreesWithHunspell) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HunspellFixture f(c.aff, c.dic);
    // A failed build leaves no speller to query, so the test stops here, and the rows after the
    // failing one are not run.
    ASSERT_EQ(f.status(), 0) << f.messages();
    for (const std::string& w : c.accepted) EXPECT_TRUE(f.accepts(w)) << w;
    for (const std::string& w : c.refused) EXPECT_FALSE(f.accepts(w)) << w;
    // The refused words go in as well, because disagreements() has to see hunspell turn them down
    // too. If the hunspell command fails, its set of refusals holds none of these words, and the
    // refused ones are then reported as "hunspell only".
    std::vector<std::string> all = c.accepted;
    all.insert(all.end(), c.refused.begin(), c.refused.end());
    EXPECT_EQ(f.disagreements(all), std::vector<std::string>{});
  }
}

using testing_util::exists;

// Bad input: status 1, "file:line: reason", and no archive written.
TEST(HunspellDictionary, RefusesWhatItCannotReadAndWritesNothing) {
  // The message is the part of the error output that must appear, not the whole of it.
  struct Refusal {
    const char* aff;
    const char* dic;
    const char* message;
  };
  const Refusal cases[] = {
      {"SFX S Y 2\nSFX S 0 s .\n", "1\nfoo/S\n",
       "t.aff:2: SFX: the file ends after 1 of 2 entries"},
      {"SFX S Y 1\nPFX S 0 s .\n", "1\nfoo/S\n",
       "t.aff:2: expected entry 1 of 1 of SFX"},
      {"SFX S Y 1\nSFX T 0 s .\n", "1\nfoo/S\n",
       "t.aff:2: expected an entry of SFX S, found one of T"},
      {"FLAG weird\n", "1\nfoo\n", "t.aff:1: unknown flag type 'weird'"},
      {"SFX S Y 1\nSFX S 0 s [ab\n", "1\nfoo/S\n",
       "t.aff:2: condition '[ab' has an unclosed '['"},
      {"FLAG long\nSFX ABC Y 1\nSFX ABC 0 s .\n", "1\nfoo\n",
       "t.aff:2: SFX: long flags 'ABC' are not pairs of characters"},
      {"SET NOPE-9\n", "1\nfoo\n", "t.aff: unknown encoding 'NOPE-9'"},
      {"SET UTF-8\nTRY \xff\n", "1\nfoo\n", "t.aff:2: line is not valid UTF-8"},
      {"REP 2\nREP a b\n", "1\nfoo\n",
       "t.aff:2: REP: the file ends after 1 of 2 entries"},
      {"SET UTF-8\n", "abc\nfoo\n",
       "t.dic:1: expected the number of entries, found 'abc'"},
      {"FLAG num\n", "1\nfoo/x\n",
       "t.dic:2: 'x' is not a flag number from 1 to 65535"},
      {"AF 1\nAF S\n", "1\nfoo/3\n",
       "t.dic:2: '3' is not a flag alias from 1 to 1"},
      {"SET UTF-8\nNEEDAFFIX X\n", "1\nfoo/X\n",
       "the dictionary yields no word"},
  };
  for (const Refusal& r : cases) {
    SCOPED_TRACE(r.message);
    HunspellFixture f(r.aff, r.dic);
    EXPECT_EQ(f.status(), 1);
    // Searching for a substring leaves room for the temporary directory's path in front of the
    // file name.
    EXPECT_NE(f.messages().find(r.message), std::string::npos) << f.messages();
    // Neither the archive nor a file of the same name with .part added may remain after a refusal,
    // so a later step cannot pick up a half-written speller.
    EXPECT_FALSE(exists(f.archive()));
    EXPECT_FALSE(exists(f.archive() + ".part"));
  }
}

TEST(HunspellDictionary, SummaryNamesWhatIsApproximated) {
  // The stem foo/S gives foo and foos, and bar/K gives bar, hence 2 stems and 3 forms. KEEPCASE
  // does not make the build fail; it only has to be named in the summary.
  HunspellFixture f("SET UTF-8\nKEEPCASE K\nSFX S Y 1\nSFX S 0 s .\n",
                    "2\nfoo/S\nbar/K\n");
  ASSERT_EQ(f.status(), 0) << f.messages();
  // With a start position of 0, rfind can match at index 0 alone, so this tests that the text
  // begins with the phrase.
  EXPECT_EQ(f.messages().rfind("hunspell: 2 stems, 3 forms (3 words", 0), 0u)
      << f.messages();
  EXPECT_NE(f.messages().find("approximated: KEEPCASE"), std::string::npos);
  // One newline in all means that the summary is a single line and that nothing else, such as a
  // warning, was printed to the error stream.
  EXPECT_EQ(std::count(f.messages().begin(), f.messages().end(), '\n'), 1);
  // It ends as every summary does: the archive's size, the time, the file.
  const size_t end = f.messages().rfind("; ");
  // This must hold before the scan below, which adds the position to a pointer; npos would take it
  // far outside the string.
  ASSERT_NE(end, std::string::npos) << f.messages();
  size_t bytes = 0;
  double seconds = -1;
  // The width 511 in the scan format leaves one byte for the terminating zero. The %s conversion
  // stops at white space, so the newline that ends the summary is not taken into the path.
  char path[512] = {0};
  EXPECT_EQ(std::sscanf(f.messages().c_str() + end,
                        "; %zu bytes, %lf s -> %511s", &bytes, &seconds, path),
            3)
      << f.messages();
  // The reported size must equal the number of bytes read back from the finished file.
  EXPECT_EQ(bytes, testing_util::slurp(f.archive()).size());
  EXPECT_GE(seconds, 0.0);
  EXPECT_EQ(path, f.archive());
}

TEST(HunspellDictionary, CompoundLastIsCompoundEnd) {
  // The manual's name for the flag; Hunspell's parser knows COMPOUNDEND.
  const hunspell::AffixFile a =
      hunspell::parse_affix_file("COMPOUNDLAST E\n", "t.aff");
  const hunspell::AffixFile b =
      hunspell::parse_affix_file("COMPOUNDEND E\n", "t.aff");
  // Comparing the first result with the literal flag, and not just the two results with each
  // other, keeps the test from passing when both names are ignored and both fields stay unset.
  EXPECT_EQ(a.compoundlast, hunspell::Flag('E'));
  EXPECT_EQ(b.compoundlast, a.compoundlast);
}

// Empties the queue into a vector in the order in which it yields its entries, so index 0 is the
// entry that was on top. The queue is taken by value because reading it means popping it.
std::vector<std::pair<std::string, float>> results(
    velk_ol::WeightedStringQueue q) {
  std::vector<std::pair<std::string, float>> out;
  for (; !q.empty(); q.pop()) out.emplace_back(q.top().first, q.top().second);
  return out;
}

// The analysis of cats is put together from the stem's field and the suffix's, in that order and
// with a space between: po:noun from cat, then is:plural from the rule that adds s. The bare stem
// carries its own field only.
TEST(HunspellDictionary, MorphologicalFieldsBecomeAnalyses) {
  const char* aff = "SET UTF-8\nSFX S Y 1\nSFX S 0 s . is:plural\n";
  const char* dic = "1\ncat/S po:noun\n";
  HunspellFixture f(aff, dic);
  ASSERT_EQ(f.status(), 0) << f.messages();
  EXPECT_NE(f.messages().find("with analyses"), std::string::npos);
  auto a = results(f.speller().analyse("cats"));
  // The size is asserted before a[0] is read, and a size of exactly 1 also rules out a second
  // reading of the word.
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].first, "po:noun is:plural");
  a = results(f.speller().analyse("cat"));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].first, "po:noun");

  // The same texts built without analyses must still accept the inflected form; only the analyses,
  // and their mention in the summary, go away.
  HunspellFixture plain(aff, dic, {"--no-analyses"});
  ASSERT_EQ(plain.status(), 0) << plain.messages();
  EXPECT_EQ(plain.messages().find("with analyses"), std::string::npos);
  EXPECT_TRUE(plain.accepts("cats"));
}

// Weights: from the dictionary's hints (each affix adds its weight), or
// from counts.
TEST(HunspellDictionary, WordWeights) {
  const char* aff = "SET UTF-8\nSFX S Y 1\nSFX S 0 s .\n";
  HunspellFixture hints(aff, "1\ncat/S\n", {"--affix-weight", "0.75"});
  ASSERT_EQ(hints.status(), 0) << hints.messages();
  auto cat = results(hints.speller().analyse("cat"));
  auto cats = results(hints.speller().analyse("cats"));
  ASSERT_EQ(cat.size(), 1u);
  ASSERT_EQ(cats.size(), 1u);
  // Only the difference is tested, so the check does not depend on what weight the stem itself
  // gets: cats has one affix more than cat and must cost 0.75 more.
  EXPECT_NEAR(cats[0].second - cat[0].second, 0.75, 1e-4);

  testing_util::TempDir dir;
  // The counts add up to 7, so cat gets -ln(1/7), about 1.946, and cats -ln(6/7), about 0.154. The
  // more frequent form is the cheaper one, although it carries the affix.
  const std::string counts = dir.write("counts.tsv", "cats\t6\ncat\t1\n");
  // An affix weight of 0 keeps the suffix from adding to the weight of cats, so the values below
  // come from the counts alone.
  HunspellFixture counted(aff, "1\ncat/S\n",
                          {"--counts", counts, "--affix-weight", "0"});
  ASSERT_EQ(counted.status(), 0) << counted.messages();
  EXPECT_NE(counted.messages().find("2 forms counted"), std::string::npos);
  cat = results(counted.speller().analyse("cat"));
  cats = results(counted.speller().analyse("cats"));
  ASSERT_EQ(cat.size(), 1u);
  ASSERT_EQ(cats.size(), 1u);
  EXPECT_NEAR(cat[0].second, -std::log(1.0 / 7), 1e-4);
  EXPECT_NEAR(cats[0].second, -std::log(6.0 / 7), 1e-4);
}

// The error model's tables: REP rewrites, MAP and KEY substitutions, each
// cheaper than the plain edits that would make the same correction.
TEST(HunspellDictionary, ErrorModelTablesWeighCorrections) {
  struct Correction {
    const char* table;
    const char* word;
    const char* misspelling;
    float weight;
  };
  // Each dictionary has a single word, and each misspelling is one table step away from it. For
  // fone, the REP line rewrites f as ph for 1.5; for aqe, q and w are neighbours in the KEY row,
  // which costs 2. The parentheses in the last MAP line make oo one member of the set, so fut
  // becomes foot in one substitution of cost 1 and not in several edits.
  const Correction cases[] = {
      {"REP 1\nREP f ph\n", "phone", "fone", 1.5f},
      {"MAP 1\nMAP eé\n", "café", "cafe", 1.0f},
      {"KEY qwe\n", "awe", "aqe", 2.0f},
      {"MAP 1\nMAP u(oo)\n", "foot", "fut", 1.0f},
  };
  for (const Correction& c : cases) {
    SCOPED_TRACE(c.table);
    // The table line is placed after a TRY line that supplies ordinary edit letters, so plain
    // edits compete with the table and the expected weight shows which of them won.
    HunspellFixture f(std::string("SET UTF-8\nTRY aeiouhnptfcqw\n") + c.table,
                      std::string("1\n") + c.word + "\n");
    ASSERT_EQ(f.status(), 0) << f.messages();
    auto s = results(f.speller().suggest(c.misspelling));
    // Reading s[0] needs at least one suggestion. Others may follow; only the first is checked.
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0].first, c.word);
    EXPECT_NEAR(s[0].second, c.weight, 1e-4);
  }
}

// The layout of the hunspell-spellers target: de_DE.aff and de_DE.dic built
// into de-DE.zvelk in a directory of VELKTRELL_PATH, which "velk-speller -d
// de_DE" finds as an editor names it; compounds are checked, misspelled ones
// corrected.
TEST(HunspellDictionary, VelkSpellerFindsTheSpellerByItsDictionaryName) {
  testing_util::TempDir dir;
  const std::string aff =
      dir.write("de_DE.aff",
                "SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\nCOMPOUNDFLAG Y\n"
                "COMPOUNDMIN 3\n");
  const std::string dic =
      dir.write("de_DE.dic", "4\nDampf/Y\nschiff/Y\nfahrt/Y\nTür/Y\n");
  // The output directory is made before the build, which is asked to write its archive there.
  ASSERT_EQ(std::system(("mkdir '" + dir.file("spellers") + "'").c_str()), 0);
  std::istringstream in;
  std::ostringstream out, err;
  // The archive is named with a hyphen, de-DE, while the speller is later asked for de_DE, so the
  // lookup has to bridge the two spellings.
  ASSERT_EQ(
      RunVelkBuild({"hunspell", aff, dic, "-o",
                    dir.file("spellers/de-DE.zvelk"), "--title", "Deutsch"},
                   in, out, err),
      0)
      << err.str();
  // Dampfschiff is Dampf and schiff, and Dampfschifffahrt adds fahrt, which makes three f in a
  // row. Dampfschiffahrt has only two, so no split into listed stems covers it; Dampfschif lacks
  // its last f, and no affix rule exists to turn Tür into Türe.
  const std::string text = dir.write(
      "text.txt",
      "Dampfschiff Dampfschifffahrt Dampfschiffahrt Dampfschif Tür Türe\n");
  const std::string answers = dir.file("answers.txt");
  // The personal dictionary is looked for in the scratch directory.
  const std::string speller =
      "env HOME='" + dir.file("") + "' XDG_DATA_HOME='" + dir.file("") +
      "' VELKTRELL_PATH=/nonexistent:'" + dir.file("spellers") + "' '" +
      VELK_SPELLER_EXE + "' -d de_DE ";
  // The search path starts with a directory that does not exist, so finding the speller also shows
  // that such an entry is passed over.
  ASSERT_EQ(
      std::system((speller + "-l <'" + text + "' >'" + answers + "'").c_str()),
      0);
  // The whole output is compared: just the three refused words, one per line and in the order of
  // the text.
  EXPECT_EQ(testing_util::slurp(answers),
            "Dampfschiffahrt\nDampfschif\nTüre\n");
  const std::string misspelled = dir.write("misspelled.txt", "Dampfschif\n");
  ASSERT_EQ(
      std::system(
          (speller + "-a <'" + misspelled + "' >'" + answers + "'").c_str()),
      0);
  // In the ispell-style dialogue of -a, a line beginning with & reports a misspelled word that has
  // suggestions. The newline in the pattern requires it to start a line after the first.
  EXPECT_NE(testing_util::slurp(answers).find("\n& Dampfschif "),
            std::string::npos)
      << testing_util::slurp(answers);
  // The suggestions follow the colon, so this pattern requires Dampfschiff to be the first of
  // them, with at least one more after it.
  EXPECT_NE(testing_util::slurp(answers).find(": Dampfschiff, "),
            std::string::npos)
      << testing_util::slurp(answers);
}

}  // namespace
}  // namespace velk_build
