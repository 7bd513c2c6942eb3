// hunspell-agreement.h: what the language spellers' tests and the full
// comparison benchmark measure: which words of a list the velk-speller
// program accepts and which the hunspell program accepts, on the words of
// one of Debian's word lists, one-edit corruptions of them (a fixed seed)
// and, for compounding languages, words of the list joined together.
#ifndef VELK_BUILD_TESTS_HUNSPELL_AGREEMENT_H
#define VELK_BUILD_TESTS_HUNSPELL_AGREEMENT_H

#include <cstdint>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hunspell-fixture.h"
#include "text-input.h"

namespace velk_build {
namespace testing_util {

// Non-empty lines of a file.
inline std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  for (std::string& line : split_lines(slurp(path)))
    if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// A letter, or a character that changes with case.
inline bool is_letter(const std::string& c) {
  return !other_case(c).empty() || c == "ß";
}

// `count` distinct words, each one edit away from a word of `words`: a
// letter inserted, deleted, replaced (letters drawn as often as they occur
// in the list) or two neighbours swapped. The same seed gives the same
// words on every machine.
inline std::vector<std::string> one_edit_corruptions(
    const std::vector<std::string>& words, size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  auto below = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  const SymbolSplitter split;
  std::vector<std::string> letters;
  for (size_t i = 0; i < words.size(); i += 97)
    for (const std::string& c : split.split(words[i]))
      if (is_letter(c)) letters.push_back(c);
  const std::set<std::string> known(words.begin(), words.end());
  std::set<std::string> seen;
  std::vector<std::string> out;
  for (size_t tries = 0; out.size() < count && tries < 100 * count; ++tries) {
    std::vector<std::string> w = split.split(words[below(words.size())]);
    const size_t at = below(w.size() + 1);
    switch (below(4)) {
      case 0:
        w.insert(w.begin() + at, letters[below(letters.size())]);
        break;
      case 1:
        if (at == w.size()) continue;
        w.erase(w.begin() + at);
        break;
      case 2:
        if (at == w.size()) continue;
        w[at] = letters[below(letters.size())];
        break;
      default:
        if (at + 1 >= w.size() || w[at] == w[at + 1]) continue;
        std::swap(w[at], w[at + 1]);
    }
    std::string s;
    for (const std::string& c : w) s += c;
    if (s.empty() || known.count(s) || !seen.insert(s).second) continue;
    out.push_back(s);
  }
  return out;
}

// `count` distinct candidates made of two or three words of the list, the
// later ones with their first letter in lower case ("Donau" "Dampf"
// "Schiff" -> "Donaudampfschiff"); most are no compounds at all.
inline std::vector<std::string> joined_words(
    const std::vector<std::string>& words, size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&]() -> const std::string& {
    return words[rng() % words.size()];
  };
  const SymbolSplitter split;
  std::set<std::string> seen;
  std::vector<std::string> out;
  for (size_t tries = 0; out.size() < count && tries < 100 * count; ++tries) {
    std::string s = pick();
    const int parts = rng() % 4 == 0 ? 3 : 2;
    for (int i = 1; i < parts; ++i) {
      std::vector<std::string> chars = split.split(pick());
      if (is_upper_case(chars[0])) chars[0] = other_case(chars[0]);
      for (const std::string& c : chars) s += c;
    }
    if (seen.insert(s).second) out.push_back(s);
  }
  return out;
}

// The words that `velk-speller ARCHIVE` (word mode, its case handling
// included) calls incorrect. The weight limit 0 keeps it from searching for
// suggestions.
inline std::set<std::string> velk_speller_refuses(
    const TempDir& dir, const std::string& program, const std::string& archive,
    const std::vector<std::string>& words) {
  std::string input;
  for (const std::string& w : words) input += w + "\n";
  const std::string in = dir.write("velk-input.txt", input);
  const std::string out = dir.file("velk-output.txt");
  const std::string command =
      "'" + program + "' --queue-limit 1 --weight-limit 0 --time-cutoff 0 '" +
      archive + "' < '" + in + "' > '" + out + "'";
  if (std::system(command.c_str()) != 0) return {"<velk-speller failed>"};
  std::set<std::string> refused;
  std::istringstream lines(slurp(out));
  size_t i = 0;
  for (std::string line; std::getline(lines, line) && i < words.size(); ++i)
    if (line != words[i] + ": correct") refused.insert(words[i]);
  return refused;
}

struct Agreement {
  size_t total = 0, agreed = 0;
  std::vector<std::string> ours_only, hunspell_only;
  double percent() const { return total ? 100.0 * agreed / total : 100.0; }
};

inline Agreement agreement(const std::vector<std::string>& words,
                           const std::set<std::string>& ours_refused,
                           const std::set<std::string>& hunspell_refused) {
  Agreement a;
  for (const std::string& w : words) {
    const bool ours = ours_refused.count(w) == 0;
    const bool reference = hunspell_refused.count(w) == 0;
    ++a.total;
    if (ours == reference) {
      ++a.agreed;
    } else {
      (ours ? a.ours_only : a.hunspell_only).push_back(w);
    }
  }
  return a;
}

}  // namespace testing_util
}  // namespace velk_build

#endif  // VELK_BUILD_TESTS_HUNSPELL_AGREEMENT_H
