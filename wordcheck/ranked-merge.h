// ranked-merge.h: merges suggestion lists gathered from several searches.
#ifndef VELK_WORDCHECK_RANKED_MERGE_H
#define VELK_WORDCHECK_RANKED_MERGE_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace velk_speller {

// Keeps the lowest weight of every key, then ranks by weight; equal weights
// keep the order in which they were first seen. `cap` 0 keeps them all.
template <class Entry, class Key>
std::vector<Entry> MergeRanked(std::vector<Entry> entries, Key key,
                               uint64_t cap) {
  std::vector<Entry> merged;
  if (entries.empty()) return merged;
  std::map<decltype(key(entries[0])), size_t> seen;
  for (Entry& entry : entries) {
    auto found = seen.emplace(key(entry), merged.size());
    if (found.second) {
      merged.push_back(std::move(entry));
    } else if (entry.weight < merged[found.first->second].weight) {
      merged[found.first->second].weight = entry.weight;
    }
  }
  std::stable_sort(
      merged.begin(), merged.end(),
      [](const Entry& a, const Entry& b) { return a.weight < b.weight; });
  if (cap > 0 && merged.size() > cap) merged.resize(cap);
  return merged;
}

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_RANKED_MERGE_H
