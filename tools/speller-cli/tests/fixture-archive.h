// fixture-archive.h: small speller archives made at test time: a word-list
// lexicon (optionally with analysis tags) and an edit-distance-one error
// model, written with the optimized-lookup writer and zipped with libarchive.
#ifndef VELK_SPELLER_CLI_TESTS_FIXTURE_ARCHIVE_H
#define VELK_SPELLER_CLI_TESTS_FIXTURE_ARCHIVE_H

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ol-writer.h"

namespace velk_speller_test {

struct LexiconWord {
  std::string word;
  float weight = 0.0f;
  // Each tag gives the analysis word + tag; without tags the analysis is the
  // word itself.
  std::vector<std::string> tags = {};
};

struct FixtureOptions {
  bool error_model = true;
  std::string locale = "en-US";
  std::string title = "Fixture speller";
  float edit_weight = 1.0f;  // each substitution, insertion, deletion
  // False leaves the error model's member out while index.xml still names
  // it, as a damaged archive would.
  bool error_model_member = true;
};

// Writes the archive to `path`; throws std::runtime_error on failure.
void WriteFixtureArchive(const std::string& path,
                         const std::vector<LexiconWord>& words,
                         const FixtureOptions& options = {});

// The same with a lexicon of the test's own making, and an error model over
// `alphabet`.
void WriteLexiconArchive(const std::string& path,
                         const velk_build::Automaton& lexicon,
                         const std::set<std::string>& alphabet,
                         const FixtureOptions& options = {});

// Writes a zip archive of (member name, bytes) pairs, in that order.
void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& members);

// Writes `bytes` to `path` as they are.
void WriteFile(const std::string& path, const std::string& bytes);

// A private temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace velk_speller_test

#endif  // VELK_SPELLER_CLI_TESTS_FIXTURE_ARCHIVE_H
