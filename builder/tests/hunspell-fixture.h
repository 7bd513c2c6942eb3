// hunspell-fixture.h: a small Hunspell dictionary written to a temporary
// directory, built into a speller with "velk-build hunspell", and checked
// both through the library and by the real hunspell program, which is the
// reference for what the dictionary accepts.
#ifndef VELK_BUILD_TESTS_HUNSPELL_FIXTURE_H
#define VELK_BUILD_TESTS_HUNSPELL_FIXTURE_H

#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "test-util.h"
#include "velk_ol/zvelk-treller.h"

namespace velk_build {
namespace testing_util {

// The lines of `words` that `hunspell -d DICT -L` prints, i.e. refuses.
// Every word goes on a line of its own; hunspell reads them as text, so a
// word must be one token for it (letters and the dictionary's WORDCHARS).
inline std::set<std::string> hunspell_refuses(
    const TempDir& dir, const std::string& dictionary,
    const std::vector<std::string>& words) {
  std::string input;
  for (const std::string& w : words) input += w + "\n";
  const std::string in = dir.write("hunspell-input.txt", input);
  const std::string out = dir.file("hunspell-output.txt");
  const std::string command = "hunspell -i utf-8 -d '" + dictionary +
                              "' -L < '" + in + "' > '" + out + "'";
  if (std::system(command.c_str()) != 0) return {"<hunspell failed>"};
  std::set<std::string> refused;
  std::istringstream lines(slurp(out));
  for (std::string line; std::getline(lines, line);) refused.insert(line);
  return refused;
}

class HunspellFixture {
 public:
  // Builds NAME.aff and NAME.dic into NAME.zvelk with `options` added to
  // the command line; status() and messages() tell how it went.
  HunspellFixture(const std::string& aff, const std::string& dic,
                  const std::vector<std::string>& options = {}) {
    dir_.write("t.aff", aff);
    dir_.write("t.dic", dic);
    std::vector<std::string> args{"hunspell", dir_.file("t.aff"),
                                  dir_.file("t.dic"), "-o", archive()};
    args.insert(args.end(), options.begin(), options.end());
    std::istringstream in;
    std::ostringstream out, err;
    status_ = RunVelkBuild(args, in, out, err);
    messages_ = err.str();
    if (status_ == 0) {
      speller_.reset(new velk_ol::ZVelkTreller());
      speller_->read_zvelk(archive());
    }
  }

  int status() const { return status_; }
  const std::string& messages() const { return messages_; }
  std::string archive() const { return dir_.file("t.zvelk"); }
  velk_ol::ZVelkTreller& speller() { return *speller_; }

  bool accepts(const std::string& word) { return speller_->spell(word); }

  // The words on which the library and hunspell disagree, each marked with
  // the side that accepts it.
  std::vector<std::string> disagreements(
      const std::vector<std::string>& words) {
    const std::set<std::string> refused =
        hunspell_refuses(dir_, dir_.file("t"), words);
    std::vector<std::string> out;
    for (const std::string& w : words) {
      const bool reference = refused.count(w) == 0;
      if (accepts(w) != reference)
        out.push_back(w + (reference ? " (hunspell only)" : " (ours only)"));
    }
    return out;
  }

 private:
  TempDir dir_;
  int status_ = -1;
  std::string messages_;
  std::unique_ptr<velk_ol::ZVelkTreller> speller_;
};

}  // namespace testing_util
}  // namespace velk_build

#endif  // VELK_BUILD_TESTS_HUNSPELL_FIXTURE_H
