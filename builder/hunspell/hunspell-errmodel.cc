// hunspell-errmodel.cc: error-model settings from an affix file.
#include "hunspell/hunspell-errmodel.h"

#include <algorithm>
#include <map>
#include <set>

#include "text-input.h"

namespace velk_build {
namespace hunspell {

namespace {

// REP patterns may anchor to the word's start or end and write a space as
// "_"; the error model rewrites anywhere, so anchors are dropped.
std::vector<std::string> rep_symbols(std::string s) {
  if (!s.empty() && s.front() == '^') s.erase(0, 1);
  if (!s.empty() && s.back() == '$') s.pop_back();
  std::replace(s.begin(), s.end(), '_', ' ');
  return SymbolSplitter().split(s);
}

}  // namespace

ErrorModelOptions hunspell_error_model_options(
    const AffixFile& aff, const std::vector<std::string>& letters,
    const HunspellErrorModelSettings& settings) {
  ErrorModelOptions o;
  o.edits = settings.edits;
  o.weights = settings.weights;
  const SymbolSplitter split;
  // The alphabet: the lexicon's letters, then TRY letters it lacks.
  std::set<std::string> seen;
  for (const std::string& c : letters)
    if (seen.insert(c).second) o.alphabet.push_back(c);
  const std::vector<std::string> try_chars = split.split(aff.try_chars);
  std::map<std::string, size_t> rank;
  for (const std::string& c : try_chars) {
    rank.emplace(c, rank.size());
    if (seen.insert(c).second) o.alphabet.push_back(c);
  }
  auto write_cost = [&](const std::string& c) {
    auto it = rank.find(c);
    if (it == rank.end() || try_chars.empty()) return settings.try_rank_weight;
    return settings.try_rank_weight * static_cast<double>(it->second) /
           static_cast<double>(try_chars.size());
  };

  std::set<std::pair<std::string, std::string>> near, related;
  for (const std::string& group : aff.key_groups) {
    std::vector<std::string> keys = split.split(group);
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
      near.emplace(keys[i], keys[i + 1]);
      near.emplace(keys[i + 1], keys[i]);
    }
  }
  for (const std::vector<std::string>& group : aff.map)
    for (const std::string& x : group)
      for (const std::string& y : group) {
        if (x == y) continue;
        if (split.split(x).size() == 1 && split.split(y).size() == 1) {
          related.emplace(x, y);
        } else {
          o.rewrites.push_back(
              Rewrite{split.split(x), split.split(y), settings.map_weight});
        }
      }
  for (const Replacement& r : aff.rep) {
    Rewrite w{rep_symbols(r.first), rep_symbols(r.second), settings.rep_weight};
    if (w.from != w.to && !(w.from.empty() && w.to.empty()))
      o.rewrites.push_back(std::move(w));
  }

  // The weights below take memory with the square of the alphabet.
  check_error_model_size(o, settings.force);

  // Every edit weighed explicitly; the identity symbol's edits take the
  // plain substitution weight.
  const EditWeights& w = settings.weights;
  TrainedWeights& t = o.trained_weights;
  o.trained = true;
  t.unseen = w.substitution;
  for (const std::string& a : o.alphabet) {
    t.insertion[a] = w.insertion + write_cost(a);
    t.deletion[a] = w.deletion;
    const std::string other = other_case(a);
    for (const std::string& b : o.alphabet) {
      if (a == b) continue;
      double v = w.substitution + write_cost(b);
      if (near.count({a, b})) v = std::min(v, w.keyboard_substitution);
      if (related.count({a, b})) v = std::min(v, settings.map_weight);
      if (b == other) v = std::min(v, w.case_substitution);
      t.substitution[{a, b}] = v;
      t.transposition[{a, b}] = w.transposition;
    }
  }
  return o;
}

}  // namespace hunspell
}  // namespace velk_build
