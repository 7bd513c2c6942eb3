// make-seeds: writes the seed corpora of the harnesses, one folder each,
// from valid files made by the writer (and, for the archive harness, by the
// test suite's archive writer), plus a few near-valid variants.
//   velk-make-seeds OUTPUT_DIR
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz-fixtures.h"
#include "support/archive_writer.h"
#include "support/speller_fixtures.h"
#include "zip-writer.h"
#ifdef VELK_FUZZ_HAVE_BUILDER
#include "fst-bridge.h"
#endif

namespace {

// Creates one level only, so the parent must exist. A path that is already there counts as
// success, which lets a second run write over an earlier corpus.
bool make_dir(const std::string& path) {
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool write_file(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that the file is closed after a short write too. It
  // also flushes the buffer, so a full disk may only show up here.
  return std::fclose(f) == 0 && ok;
}

// Failures are gathered rather than reported one by one: a seeds function adds all its files and
// returns ok() once at the end.
class Corpus {
 public:
  Corpus(const std::string& root, const std::string& name)
      : dir_(root + "/" + name), ok_(make_dir(dir_)) {}
  void add(const std::string& name, const std::string& bytes) {
    // write_file stands left of the && so that it still runs after an earlier failure; ok_ never
    // returns to true once it is false.
    ok_ = write_file(dir_ + "/" + name, bytes) && ok_;
  }
  bool ok() const { return ok_; }

 private:
  // Must stay declared before ok_: members are initialized in declaration order, and ok_ is
  // computed from dir_.
  std::string dir_;
  bool ok_;
};

// A one-state acceptor of the empty string, and a transducer whose
// transitions that consume no input form a cycle.
velk_build::Automaton tiny() {
  velk_build::Automaton a;
  a.set_final(a.add_state(), 0.0f);
  return a;
}

// From s0, "a" leads through s1 to s2 and gives "bc" at 0.5 + 0.25 + 1.0 = 1.75. Each further turn
// s2, s1, s2 reads nothing, appends another "c" and adds 0.5, so one input has endlessly many
// outputs.
velk_build::Automaton epsilon_cycle() {
  velk_build::Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state(), s2 = a.add_state();
  a.add_arc(s0, "a", "b", s1, 0.5f);
  a.add_arc(s1, "", "c", s2, 0.25f);
  a.add_arc(s2, "", "", s1, 0.25f);
  a.add_arc(s2, "a", "a", s0);
  a.set_final(s2, 1.0f);
  return a;
}

bool transducer_seeds(const std::string& root) {
  Corpus c(root, "transducer");
  const std::vector<std::pair<std::string, velk_build::Automaton>> automata = {
      {"words", velk_fuzz::word_lexicon()},
      // A one-edit model over three letters: large edit models give so many
      // outputs per lookup that the harness would spend its time on them.
      {"edits", velk_test::edit_distance_model({"a", "b", "c"}, 1)},
      {"flags", velk_fuzz::flag_lexicon()},
      {"flag-edits", velk_fuzz::flag_error_model()},
      {"tiny", tiny()},
      {"cycle", epsilon_cycle()},
  };
  // Three files per automaton: serialize's default flags, then its second argument off, then its
  // third off. The transducer harness skips inputs above 4096 bytes, so a larger automaton added
  // here would give seeds that are never loaded.
  for (const auto& entry : automata) {
    c.add(entry.first + ".velk3", velk_fuzz::serialize(entry.second));
    c.add(entry.first + ".bare",
          velk_fuzz::serialize(entry.second, false, true));
    c.add(entry.first + ".unweighted",
          velk_fuzz::serialize(entry.second, true, false));
  }
  return c.ok();
}

bool metadata_seeds(const std::string& root) {
  Corpus c(root, "metadata");
  c.add("full.xml", velk_fuzz::index_xml());
  c.add("minimal.xml", "<velkspeller velkversion=\"3\" dtdversion=\"1.0\"/>");
  // Besides the unknown elements foo, bar and baz, this repeats locale, leaves a lang attribute
  // empty, and has an id, "a..b", with nothing between its dots.
  c.add("unknown-children.xml",
        "<velkspeller velkversion=\"3\" dtdversion=\"1.0\"><foo/>"
        "<info><bar/><locale>de</locale><locale>sv</locale>"
        "<title>t</title><description lang=\"\">d</description></info>"
        "<acceptor id=\"a..b\"><type/><title lang=\"x\"/></acceptor>"
        "<errmodel id=\"e.x.y\"><model/><type type=\"t\"/><baz/></errmodel>"
        "</velkspeller>");
  // Two acceptors whose ids share the middle part "default", each with only some of the details,
  // and the same errmodel id given twice.
  c.add("merge.xml",
        "<velkspeller velkversion=\"3\" dtdversion=\"1.0\">"
        "<acceptor id=\"a.default.x\" type=\"t1\"><title>one</title>"
        "</acceptor><acceptor id=\"b.default.y\" trtype=\"w\">"
        "<description>two</description></acceptor>"
        "<errmodel id=\"e.d.f\"/><errmodel id=\"e.d.f\"/></velkspeller>");
  // Differs from minimal.xml only in velkversion: "3.0" instead of "3".
  c.add("bad-version.xml",
        "<velkspeller velkversion=\"3.0\" dtdversion=\"1.0\"/>");
  // By the XML rules the title reads as a less-than sign, €, A and a double quote, while the CDATA
  // section carries its less-than sign unescaped.
  c.add("entities.xml",
        "<?xml version=\"1.0\"?><!-- c --><velkspeller velkversion=\"3\" "
        "dtdversion=\"1.0\"><info><title>&lt;&#x20AC;&#65;&quot;</title>"
        "<producer><![CDATA[x<y]]></producer></info></velkspeller>");
  return c.ok();
}

bool archive_seeds(const std::string& root) {
  using velk_test::ArchiveFormat;
  using velk_test::ArchiveMember;
  Corpus c(root, "archive");
  const std::string words = velk_fuzz::serialize(velk_fuzz::word_lexicon());
  // One edit over the letters of the harness's words: every suggest call of
  // the harness stays fast, so the fuzzer's time goes to the loading code.
  const std::string edits = velk_fuzz::serialize(
      velk_test::edit_distance_model({"a", "i", "k", "s", "ä", "ö"}, 1));
  const std::string flags = velk_fuzz::serialize(velk_fuzz::flag_lexicon());
  const std::string flag_edits =
      velk_fuzz::serialize(velk_fuzz::flag_error_model());
  const std::vector<ArchiveMember> full = {
      {"index.xml", velk_fuzz::index_xml()},
      {"acceptor.default.velk", words},
      {"errmodel.default.velk", edits},
  };
  const std::vector<std::pair<const char*, ArchiveFormat>> formats = {
      {"zip-stored", ArchiveFormat::kZipStored},
      {"zip-deflated", ArchiveFormat::kZipDeflated},
      {"tar", ArchiveFormat::kTar},
      {"tar-gz", ArchiveFormat::kTarGz},
  };
  // The same three members in every container, so these seeds differ only in packaging and
  // compression.
  for (const auto& format : formats) {
    c.add(std::string("full.") + format.first,
          velk_test::make_archive(format.second, full));
  }
  c.add("flags.zip-stored",
        velk_test::make_archive(ArchiveFormat::kZipStored,
                                {{"acceptor.default.flags", flags},
                                 {"errmodel.default.flags", flag_edits}}));
  c.add("lexicon-only.tar",
        velk_test::make_archive(ArchiveFormat::kTar,
                                {{"acceptor.default.velk", flags}}));
  // As velk-build writes them: stored, the transducers aligned, loaded in
  // place.
  c.add("full.velk-build",
        velk_build::stored_zip({{"index.xml", velk_fuzz::index_xml(), false},
                                {"acceptor.default.velk", words, true},
                                {"errmodel.default.velk", edits, true}}));
  c.add("flags.velk-build",
        velk_build::stored_zip({{"acceptor.default.flags", flags, true},
                                {"errmodel.default.flags", flag_edits, true}}));
  // A fallback error model asked above a threshold, as the English
  // spellers hold one.
  std::string with_fallback = velk_fuzz::index_xml();
  // Cuts the index at its closing tag and appends the extra errmodel followed by a new closing
  // tag. index_xml() must contain that exact tag: otherwise find gives npos and replace throws
  // std::out_of_range.
  with_fallback.replace(with_fallback.find("</velkspeller>"), std::string::npos,
                        "  <errmodel id=\"errmodel.fallback.velk\">\n"
                        "    <model>fallback-above=0.5</model>\n"
                        "  </errmodel>\n"
                        "</velkspeller>\n");
  c.add("second-model.velk-build",
        velk_build::stored_zip({{"index.xml", with_fallback, false},
                                {"acceptor.default.velk", words, true},
                                {"errmodel.default.velk", edits, true},
                                {"errmodel.fallback.velk", flag_edits, true}}));
  // No index.xml, an unrelated text member, and transducers whose names lack the usual "default"
  // part.
  c.add("fallback.zip-stored",
        velk_test::make_archive(ArchiveFormat::kZipStored,
                                {{"readme.txt", "not a speller"},
                                 {"acceptor.b.velk", words},
                                 {"errmodel.a.velk", flag_edits}}));
  return c.ok();
}

bool speller_seeds(const std::string& root) {
  Corpus c(root, "speller");
  struct Seed {
    uint8_t speller;
    int32_t nbest;
    float max_weight, beam, time_cutoff;
    const char* word;
  };
  // The harness picks the pair by speller % 2 and drops the error model when bit 1 is set: 3 means
  // the flag lexicon alone, 2 the word lexicon alone. A negative max_weight sets no weight limit,
  // and an nbest of -1 must yield no suggestions. The last word is invalid UTF-8.
  const Seed seeds[] = {
      {0, 5, -1.0f, -1.0f, 0.05f, "kisa"},
      {0, 0, 3.0f, -1.0f, 0.0f, "kissa"},
      {0, 3, 4.0f, 1.0f, 0.05f, "taloo"},
      {0, -1, -1.0f, -1.0f, 0.0f, "koira"},
      {0, 2, -1.0f, 0.0f, 0.0f, "äti"},
      {0, 10, -1.0f, -1.0f, 0.01f, ""},
      {0, 1, -1.0f, -1.0f, 0.0f, "a"},
      {1, 5, -1.0f, -1.0f, 0.05f, "kissat"},
      {1, 0, -1.0f, -1.0f, 0.0f, "kissan"},
      {1, 4, 6.0f, 2.0f, 0.05f, "äö€"},
      {1, 0, -1.0f, -1.0f, 0.0f, "𝄞"},
      {1, 2, -1.0f, -1.0f, 0.0f, "xyz"},
      {3, 0, -1.0f, -1.0f, 0.0f, "kissa"},
      {2, 3, -1.0f, -1.0f, 0.0f, "kissa"},
      {0, 5, -1.0f, -1.0f, 0.05f, "\xff\xfe kis\xc3"},
  };
  int n = 0;
  for (const Seed& s : seeds) {
    velk_fuzz::SpellerInput in;
    in.speller = s.speller;
    in.nbest = s.nbest;
    in.max_weight = s.max_weight;
    in.beam = s.beam;
    in.time_cutoff = s.time_cutoff;
    in.word = s.word;
    // Names follow the position in the table, so a row inserted in the middle renames every later
    // seed; append new rows instead.
    c.add("seed-" + std::to_string(n++), velk_fuzz::encode_speller_input(in));
  }
  return c.ok();
}

bool att_seeds(const std::string& root) {
  Corpus c(root, "att");
  c.add("acceptor.att", "0\t1\ta\n1\t2\tb\n2\n");
  // Mixes arcs with and without a weight field, and a weighted final state. Reading "ab" costs 0.5
  // on the first arc and 1.5 at state 2, 2.0 in all; each turn of the loop on state 1 adds 0.25.
  c.add("weighted.att",
        "0\t1\ta\tA\t0.5\n1\t1\t@0@\tx\t0.25\n1\t2\tb\t<eps>\n"
        "2\t1.5\n0\t2\t@_EPSILON_SYMBOL_@\t@0@\n");
  // The P flag sets CASE to NOM, so the R flag two arcs later, which requires that value, lets the
  // path through.
  c.add("flags.att",
        "0\t1\t@P.CASE.NOM@\t@P.CASE.NOM@\n1\t2\tk\tk\n"
        "2\t3\t@R.CASE.NOM@\t@R.CASE.NOM@\n3\t4\t@_IDENTITY_SYMBOL_@\t"
        "@_IDENTITY_SYMBOL_@\n4\t4\t@_UNKNOWN_SYMBOL_@\t+N\n4\n");
  // CRLF line ends, a final state with an explicit weight of 0, and a blank last line.
  c.add("crlf.att", "0\t1\tä\t€\r\n1\t0\r\n\r\n");
#ifdef VELK_FUZZ_HAVE_BUILDER
  // Printed by the builder from the harnesses' own automata.
  c.add("words.att", velk_build::print_att(velk_fuzz::word_lexicon()));
  c.add("flag-lexicon.att", velk_build::print_att(velk_fuzz::flag_lexicon()));
  c.add("flag-edits.att", velk_build::print_att(velk_fuzz::flag_error_model()));
#endif
  return c.ok();
}

// Word-list inputs: the options byte of fuzz_wordlist.cc, then the text.
bool wordlist_seeds(const std::string& root) {
  Corpus c(root, "wordlist");
  c.add("plain", std::string(1, '\0') + "kissa\nkoira\näiti\n€uro\r\n");
  // The last entry has no count, so the list mixes lines with and without the second column.
  c.add("counts", std::string(1, '\1') + "kissa\t12\nkoira\t3\ntalo\n");
  c.add("weights", std::string(1, '\2') + "kissa\t1.5\nkoira\t-0.25\n");
  c.add("analyses",
        std::string(1, '\3') + "kissa\tkissa+N+Sg\t0.5\nkissat\tkissa+N+Pl\n");
  // Options byte 4 is bit 2 with form 0, a plain list. The harness splits at the first NUL:
  // "kissa" and "koira" are the list, the rest the frequencies, where "muu" is not a listed word.
  // The NUL is added as its own std::string because inside a literal it would end the text.
  c.add("frequencies", std::string(1, '\4') + "kissa\nkoira\n" +
                           std::string(1, '\0') + "kissa\t10\nmuu\t2\n");
  // 8 | 3 = 11: bit 3 makes the first line the symbol declarations, and bits 0-1 select the
  // analyses form. The harness removes that line before parsing the entries.
  c.add("multichar", std::string(1, char(8 | 3)) +
                         "+N,+Sg,+Pl\nkissa\tkissa+N+Sg\nkissat\tkissa+N+Pl\n");
  return c.ok();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velk-make-seeds OUTPUT_DIR\n");
    return 2;
  }
  const std::string root = argv[1];
  // For "out/seeds" this is "out". Without a slash rfind gives npos and substr returns the whole
  // of root, hence the comparison below; for "/seeds" it is empty. Only this one level above root
  // is created.
  const std::string parent = root.substr(0, root.rfind('/'));
  if (!parent.empty() && parent != root) make_dir(parent);
  // Stops at the first failing step, so later corpora are not written. A failure to create the
  // parent needs no check of its own, since make_dir(root) then fails.
  if (!make_dir(root) || !transducer_seeds(root) || !metadata_seeds(root) ||
      !archive_seeds(root) || !speller_seeds(root) || !att_seeds(root) ||
      !wordlist_seeds(root)) {
    std::fprintf(stderr, "velk-make-seeds: cannot write under %s\n",
                 root.c_str());
    return 1;
  }
  return 0;
}
