// Tests of "velk-build hunspell": small dictionaries, one feature of the
// affix language each, built into spellers and checked word by word through
// the library against the real hunspell program on the same files.
#include <gtest/gtest.h>

#include <algorithm>

#include "hunspell-fixture.h"

namespace velk_build {
namespace {

using testing_util::HunspellFixture;

struct Case {
  const char* name;
  const char* aff;
  const char* dic;
  std::vector<std::string> accepted;
  std::vector<std::string> refused;
};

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
    ASSERT_EQ(f.status(), 0) << f.messages();
    for (const std::string& w : c.accepted) EXPECT_TRUE(f.accepts(w)) << w;
    for (const std::string& w : c.refused) EXPECT_FALSE(f.accepts(w)) << w;
    std::vector<std::string> all = c.accepted;
    all.insert(all.end(), c.refused.begin(), c.refused.end());
    EXPECT_EQ(f.disagreements(all), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace velk_build
