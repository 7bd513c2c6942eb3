// rewrite-training.cc: training alignments and the rewrites read off them.
#include "rewrite-training.h"

#include <algorithm>

namespace velk_build {

// Fills a table of edit counts forwards, then walks back from its far corner to recover one
// cheapest path. For "fone" against "phone" the count is 2: the walk matches e, n and o,
// substitutes h for f and inserts p, and the final reversal puts the insertion first.
std::vector<AlignedStep> align_for_training(const std::vector<std::string>& a,
                                            const std::vector<std::string>& b) {
  const size_t n = a.size(), m = b.size();
  // d[x][y]: edits between the first x symbols of a and the first y of b.
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1, 0));
  for (size_t x = 0; x <= n; ++x) d[x][0] = static_cast<int>(x);
  for (size_t y = 0; y <= m; ++y) d[0][y] = static_cast<int>(y);
  // The bounds are tested first because x - 2 and y - 2 would wrap around. The two symbols must
  // differ: swapping a doubled letter changes nothing, and two matches already cover it for free.
  auto transposed = [&](size_t x, size_t y) {
    return x > 1 && y > 1 && a[x - 1] == b[y - 2] && a[x - 2] == b[y - 1] &&
           a[x - 1] != a[x - 2];
  };
  for (size_t x = 1; x <= n; ++x)
    for (size_t y = 1; y <= m; ++y) {
      int best = d[x - 1][y - 1] + (a[x - 1] == b[y - 1] ? 0 : 1);
      best = std::min(best, d[x - 1][y] + 1);
      best = std::min(best, d[x][y - 1] + 1);
      if (transposed(x, y)) best = std::min(best, d[x - 2][y - 2] + 1);
      d[x][y] = best;
    }
  std::vector<AlignedStep> steps;
  size_t x = n, y = m;
  while (x > 0 || y > 0) {
    // The order of these branches is the tie-breaking order, so moving one changes which edits get
    // counted.
    if (x > 0 && y > 0 && a[x - 1] == b[y - 1] && d[x][y] == d[x - 1][y - 1]) {
      steps.push_back({AlignedStep::kMatch, {a[x - 1]}, {b[y - 1]}});
      --x, --y;
    } else if (x > 0 && y > 0 && d[x][y] == d[x - 1][y - 1] + 1) {
      steps.push_back({AlignedStep::kSubstitution, {a[x - 1]}, {b[y - 1]}});
      --x, --y;
    } else if (transposed(x, y) && d[x][y] == d[x - 2][y - 2] + 1) {
      steps.push_back({AlignedStep::kTransposition,
                       {a[x - 2], a[x - 1]},
                       {b[y - 2], b[y - 1]}});
      x -= 2, y -= 2;
    } else if (x > 0 && d[x][y] == d[x - 1][y] + 1) {
      steps.push_back({AlignedStep::kDeletion, {a[x - 1]}, {}});
      --x;
    } else {
      // With y at zero the deletion branch is taken, since d[x][0] is x, so b[y - 1] exists here.
      steps.push_back({AlignedStep::kInsertion, {}, {b[y - 1]}});
      --y;
    }
  }
  std::reverse(steps.begin(), steps.end());
  return steps;
}

void count_rewrites(
    const std::vector<AlignedStep>& steps,
    std::map<std::pair<std::string, std::string>, double>* counts) {
  for (size_t i = 0; i < steps.size();) {
    if (steps[i].kind == AlignedStep::kMatch) {
      ++i;
      continue;
    }
    size_t edits = 0, from_length = 0, to_length = 0;
    std::string from, to;
    // Gathers the run up to the next match or the end. Lengths count symbols, not bytes, so a
    // symbol of several bytes counts once.
    for (; i < steps.size() && steps[i].kind != AlignedStep::kMatch; ++i) {
      ++edits;
      from_length += steps[i].from.size();
      to_length += steps[i].to.size();
      for (const std::string& s : steps[i].from) from += s;
      for (const std::string& s : steps[i].to) to += s;
    }
    // "fone" for "phone" is an insertion beside a substitution, so {"f", "ph"} gains 1. A lone
    // transposition has two symbols on each side but is one edit, and is not counted.
    if (edits >= kMinRewriteEdits && from_length >= 1 && to_length >= 1 &&
        from_length <= kMaxRewriteLength && to_length <= kMaxRewriteLength)
      (*counts)[{from, to}] += 1;
  }
}

}  // namespace velk_build
