/*
 * Turns a word list into a zipped speller archive. The words become a lexicon automaton, which is
 * serialized to bytes in memory along with an optional error model, and WriteZip stores those
 * bytes beside a generated index.xml. WriteFixtureArchive builds the lexicon and alphabet itself,
 * then hands over to WriteLexiconArchive, where a test can also enter with its own automaton. A
 * failed libarchive call ends in a std::runtime_error.
 */
#include "fixture-archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "ol-writer.h"

namespace velk_speller_test {

namespace {

// Splits UTF-8 text by the length its lead byte announces: 0xC3 gives 2, so "\xC3\xA9" stays one
// symbol. A stray continuation byte counts as one character, and substr shortens a sequence cut
// off at the end.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0) {
      n = 4;
    } else if (lead >= 0xE0) {
      n = 3;
    } else if (lead >= 0xC0) {
      n = 2;
    }
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// Builds a trie from state 0, the first state added. `children` maps a state and character to the
// next state, so shared prefixes are stored once: "cat" and "car" need five states, not seven.
velk_build::Automaton Lexicon(const std::vector<LexiconWord>& words) {
  velk_build::Automaton lexicon;
  lexicon.add_state();
  std::map<std::pair<uint32_t, std::string>, uint32_t> children;
  for (const LexiconWord& entry : words) {
    uint32_t state = 0;
    for (const std::string& c : Characters(entry.word)) {
      auto found = children.find({state, c});
      if (found == children.end()) {
        uint32_t next = lexicon.add_state();
        lexicon.add_arc(state, c, c, next);
        found = children.emplace(std::make_pair(state, c), next).first;
      }
      state = found->second;
    }
    if (entry.tags.empty()) {
      lexicon.set_final(state, entry.weight);
    }
    // The tag arc reads nothing and outputs the tag, so "cat" with tag "+N" gives "cat+N". The
    // weight sits on the final state and is counted once per analysis.
    for (const std::string& tag : entry.tags) {
      uint32_t tagged = lexicon.add_state();
      lexicon.add_arc(state, "", tag, tagged);
      lexicon.set_final(tagged, entry.weight);
    }
  }
  return lexicon;
}

// Only arcs from `exact` to `edited` cost anything, and none lead back, so a path holds at most
// one edit. An alphabet of 3 gives 18 arcs: 6 loops, 3 deletions, 3 insertions and 6
// substitutions. Swapping two neighbouring letters takes two edits and is not covered.
velk_build::Automaton EditDistanceOne(const std::set<std::string>& alphabet,
                                      float edit_weight) {
  velk_build::Automaton model;
  const uint32_t exact = model.add_state();
  const uint32_t edited = model.add_state();
  model.set_final(exact);
  model.set_final(edited);
  for (const std::string& a : alphabet) {
    model.add_arc(exact, a, a, exact);
    model.add_arc(edited, a, a, edited);
    model.add_arc(exact, a, "", edited, edit_weight);
    model.add_arc(exact, "", a, edited, edit_weight);
    for (const std::string& b : alphabet) {
      if (a != b) model.add_arc(exact, a, b, edited, edit_weight);
    }
  }
  return model;
}

// Locale and title are inserted as they are, so they must already be valid XML text. The ids have
// to match the member names in WriteLexiconArchive.
std::string IndexXml(const FixtureOptions& options) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<velkspeller velkversion=\"3\" dtdversion=\"1.0\">\n"
      "  <info>\n"
      "    <locale>" +
      options.locale +
      "</locale>\n"
      "    <title lang=\"en\">" +
      options.title +
      "</title>\n"
      "    <version vcsrev=\"1\">1.0</version>\n"
      "    <producer>velk-speller tests</producer>\n"
      "  </info>\n"
      "  <acceptor type=\"general\" id=\"acceptor.default.velk\">\n"
      "    <title lang=\"en\">Word list</title>\n"
      "  </acceptor>\n";
  if (options.error_model) {
    xml +=
        "  <errmodel id=\"errmodel.default.velk\">\n"
        "    <title lang=\"en\">One edit</title>\n"
        "    <model>edit1</model>\n"
        "  </errmodel>\n";
  }
  return xml + "</velkspeller>\n";
}

// Anything but ARCHIVE_OK throws, warnings included.
void Check(archive* a, int status, const char* what) {
  if (status != ARCHIVE_OK) {
    const char* reason = archive_error_string(a);
    throw std::runtime_error(std::string(what) + ": " +
                             (reason ? reason : "failed"));
  }
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path);
}

}  // namespace

void WriteFixtureArchive(const std::string& path,
                         const std::vector<LexiconWord>& words,
                         const FixtureOptions& options) {
  std::set<std::string> alphabet;
  for (const LexiconWord& entry : words) {
    // Tags stay out of the alphabet, and a typo using a character found in no word has no path
    // through the error model.
    for (const std::string& c : Characters(entry.word)) alphabet.insert(c);
  }
  WriteLexiconArchive(path, Lexicon(words), alphabet, options);
}

void WriteLexiconArchive(const std::string& path,
                         const velk_build::Automaton& lexicon,
                         const std::set<std::string>& alphabet,
                         const FixtureOptions& options) {
  std::vector<std::pair<std::string, std::string>> members;
  members.emplace_back("index.xml", IndexXml(options));
  members.emplace_back("acceptor.default.velk",
                       velk_build::write_optimized_lookup(lexicon));
  if (options.error_model && options.error_model_member) {
    members.emplace_back("errmodel.default.velk",
                         velk_build::write_optimized_lookup(
                             EditDistanceOne(alphabet, options.edit_weight)));
  }
  WriteZip(path, members);
}

void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& members) {
  archive* a = archive_write_new();
  if (!a) throw std::runtime_error("archive_write_new failed");
  try {
    Check(a, archive_write_set_format_zip(a), "zip format");
    Check(a, archive_write_open_filename(a, path.c_str()), "open");
    for (const auto& member : members) {
      archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname(entry, member.first.c_str());
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, 0644);
      archive_entry_set_size(entry,
                             static_cast<la_int64_t>(member.second.size()));
      int status = archive_write_header(a, entry);
      // Freed before the status is checked, so a throw cannot leak the entry.
      archive_entry_free(entry);
      Check(a, status, "member header");
      if (archive_write_data(a, member.second.data(), member.second.size()) !=
          static_cast<la_ssize_t>(member.second.size()))
        Check(a, ARCHIVE_FATAL, "member data");
    }
    // Closing explicitly lets errors from finishing the zip reach Check; the result of
    // archive_write_free is ignored.
    Check(a, archive_write_close(a), "close");
  } catch (...) {
    archive_write_free(a);
    throw;
  }
  archive_write_free(a);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/velk-speller-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  // FTW_DEPTH visits contents before their directory, which remove can delete only when empty.
  // FTW_PHYS keeps the walk from following symbolic links out of the tree.
  nftw(path_.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
}

}  // namespace velk_speller_test
