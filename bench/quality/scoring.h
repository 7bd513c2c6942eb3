// scoring.h: the measures of the side-by-side quality benchmark, kept apart
// from the engines so that they can be tested on small hand-made cases.
//
// A misspellings file has one pair a line: the misspelling, a tab, and one or
// more corrections separated by commas. A suggestion list scores at rank k
// when its k-th entry (1-based) is one of the listed corrections.
#ifndef VELK_BENCH_QUALITY_SCORING_H
#define VELK_BENCH_QUALITY_SCORING_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk_bench {

struct Misspelling {
  std::string word;
  std::vector<std::string> corrections;
};

// Calls `handle(line, fail)` for every line of `in` that is neither empty
// nor a comment ('#'), without its line end; `fail(why)` throws
// std::runtime_error naming `source` and the line number.
template <class Handle>
void for_each_data_line(std::istream& in, const std::string& source,
                        Handle handle) {
  std::string line;
  size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto fail = [&](const char* why) {
      throw std::runtime_error(source + ":" + std::to_string(number) + ": " +
                               why);
    };
    handle(line, fail);
  }
}

// Reads misspelling pairs. Empty lines and lines starting with '#' are
// skipped; any other line without a tab, with an empty side or with an empty
// correction throws std::runtime_error naming `source` and the line number.
inline std::vector<Misspelling> read_misspellings(std::istream& in,
                                                  const std::string& source) {
  std::vector<Misspelling> pairs;
  for_each_data_line(in, source, [&](const std::string& line, auto fail) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos)
      fail("no tab between misspelling and correction");
    Misspelling pair;
    pair.word = line.substr(0, tab);
    if (pair.word.empty()) fail("empty misspelling");
    std::string rest = line.substr(tab + 1);
    size_t start = 0;
    while (true) {
      size_t comma = rest.find(',', start);
      std::string correction =
          rest.substr(start, comma == std::string::npos ? std::string::npos
                                                        : comma - start);
      // Tolerate a space after the comma ("their, there").
      while (!correction.empty() && correction.front() == ' ')
        correction.erase(0, 1);
      while (!correction.empty() && correction.back() == ' ')
        correction.pop_back();
      if (correction.empty()) fail("empty correction");
      pair.corrections.push_back(correction);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    pairs.push_back(std::move(pair));
  });
  return pairs;
}

// 1-based position of the first listed correction in `suggestions`, or 0
// when none is listed.
inline size_t correction_rank(const Misspelling& pair,
                              const std::vector<std::string>& suggestions) {
  for (size_t i = 0; i < suggestions.size(); ++i) {
    if (std::find(pair.corrections.begin(), pair.corrections.end(),
                  suggestions[i]) != pair.corrections.end())
      return i + 1;
  }
  return 0;
}

// The deepest rank the table reports.
constexpr size_t kMaxRank = 10;

// What is scored of an engine's answer: its first kMaxRank distinct
// suggestions other than the query itself (a speller that accepts the query
// may list it first, and it is never the correction of itself).
inline std::vector<std::string> comparable_suggestions(
    const std::string& query, const std::vector<std::string>& suggestions) {
  std::vector<std::string> kept;
  for (const std::string& s : suggestions) {
    if (kept.size() == kMaxRank) break;
    if (s == query || std::find(kept.begin(), kept.end(), s) != kept.end())
      continue;
    kept.push_back(s);
  }
  return kept;
}

// Counts of correct answers by rank, and of empty suggestion lists.
class RankTally {
 public:
  // `rank` is what correction_rank returned; `empty` whether the list was.
  void add(size_t rank, bool empty) {
    ++words_;
    if (empty) ++empty_;
    if (rank >= 1 && rank <= kMaxRank) ++at_rank_[rank];
  }
  size_t words() const { return words_; }
  size_t empty() const { return empty_; }
  // Words whose correction is among the first k suggestions (k ≤ kMaxRank).
  size_t within(size_t k) const {
    size_t sum = 0;
    for (size_t r = 1; r <= std::min(k, kMaxRank); ++r) sum += at_rank_[r];
    return sum;
  }
  double accuracy(size_t k) const {
    return words_ ? double(within(k)) / double(words_) : 0.0;
  }

 private:
  size_t words_ = 0;
  size_t empty_ = 0;
  size_t at_rank_[kMaxRank + 1] = {};
};

// Nearest-rank percentile (p in [0, 100]) of `values`; 0 for no values. The
// median of an even count is the lower middle value.
inline double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  double rank = std::ceil(p / 100.0 * double(values.size()));
  size_t index = rank < 1.0 ? 0 : size_t(rank) - 1;
  if (index >= values.size()) index = values.size() - 1;
  return values[index];
}

}  // namespace velk_bench

#endif  // VELK_BENCH_QUALITY_SCORING_H
