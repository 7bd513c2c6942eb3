/*
 * Adds the words accepted in a session to the suggestions of the base checker. Suggest() measures
 * each accepted word against the typed one with EditDistance(), keeps the near ones, folds the
 * base list into them and sorts by weight. The distance works on whole characters, which
 * CodePoints() splits off, so an accented letter counts as one edit.
 */
#include "session-checker.h"

#include <algorithm>

namespace velk_speller {

namespace {

// The code points of UTF-8 text, byte by byte where it is not UTF-8.
std::vector<uint32_t> CodePoints(const std::string& text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + len > text.size()) len = 1;
    uint32_t c = 0;
    // The bytes are packed, not decoded: "é" (C3 A9) becomes 0xC3A9. That is enough, since the
    // values are only compared for equality.
    for (size_t k = 0; k < len; ++k)
      c = c << 8 | static_cast<unsigned char>(text[i + k]);
    out.push_back(c);
    i += len;
  }
  return out;
}

}  // namespace

size_t EditDistance(const std::string& a_text, const std::string& b_text,
                    size_t limit) {
  const std::vector<uint32_t> a = CodePoints(a_text), b = CodePoints(b_text);
  const size_t n = a.size(), m = b.size();
  // Each edit changes the length by at most one, so the difference in length is a lower bound.
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  // Three rows of the optimal-string-alignment table.
  std::vector<size_t> before(m + 1), previous(m + 1), row(m + 1);
  for (size_t j = 0; j <= m; ++j) previous[j] = j;
  for (size_t i = 1; i <= n; ++i) {
    row[0] = i;
    size_t best = row[0];
    for (size_t j = 1; j <= m; ++j) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] =
          std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
      // A swap builds on the row two back: "ab" to "ba" costs before[0] + 1 = 1, where two
      // substitutions cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
      best = std::min(best, row[j]);
    }
    // Later rows cannot get back under the limit. A swap skips this row, but the row before is at
    // most one lower and the swap adds one.
    if (best > limit) return limit + 1;
    // Rotates the buffers: this row becomes `previous`, the last one `before`, and the oldest is
    // overwritten next.
    before.swap(previous);
    previous.swap(row);
  }
  return std::min(previous[m], limit + 1);
}

std::vector<Suggestion> SessionChecker::Suggest(const std::string& word) {
  std::vector<Suggestion> suggestions = base_->Suggest(word);
  std::vector<Suggestion> own;
  for (const std::string& accepted : accepted_) {
    if (accepted == word) continue;
    size_t d = EditDistance(word, accepted, kMaxSessionSuggestionEdits);
    if (d <= kMaxSessionSuggestionEdits)
      own.push_back({accepted, static_cast<float>(d)});
  }
  if (own.empty()) return suggestions;
  for (Suggestion& s : suggestions) {
    auto same = std::find_if(own.begin(), own.end(), [&](const Suggestion& o) {
      return o.word == s.word;
    });
    // Accepted words stand first in `own`, so the stable sort puts them ahead of base suggestions
    // of equal weight.
    if (same == own.end()) {
      own.push_back(std::move(s));
    } else {
      same->weight = std::min(same->weight, s.weight);
    }
  }
  std::stable_sort(own.begin(), own.end(),
                   [](const Suggestion& x, const Suggestion& y) {
                     return x.weight < y.weight;
                   });
  return own;
}

}  // namespace velk_speller
