// Speller against a brute-force reference: many random small lexicon and
// error-model pairs (fixed seeds), every combination of limits.
//
// The reference enumerates every complete path of the composition directly
// on the in-memory automata (no table format involved), keeps each
// suggestion at its lowest weight, filters by maximum weight and beam, and
// takes the n best with ties broken by string order. Weights are multiples
// of 1/4, so every sum is exact in float; results are still compared with a
// small tolerance.
//
// Transitions that consume no input only go to higher-numbered states, so
// the reference ends without any guard; consuming transitions go anywhere.
//
// A second family of pairs has cycles of transitions that consume no input:
// epsilons and flag diacritics of the lexicon, epsilons and insertions of
// the error model, anywhere. Its reference drops a step that returns, since
// the path last consumed input, to the same states, flag state and output,
// as the search may; every cycle that produces output holds an insertion of
// weight 0.5 or more, so under a weight limit the reference ends, and the
// search must return exactly what it returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/speller_fixtures.h"

namespace {

using velk_build::Arc;
using velk_build::Automaton;
using velk_test::SpellerFixture;

typedef std::vector<std::pair<std::string, float>> Results;
typedef std::map<std::string, float> BestWeights;

const std::vector<std::string> kLetters = {"a", "b", "c"};
// Enough letters that an edit state's run on one letter (its copy, its
// deletion and its substitutions) and its run of insertions are as long as
// the runs the correction regroups by the labels they write; "d" stays a
// character that neither transducer knows.
const std::vector<std::string> kManyLetters = {"a", "b", "c", "e", "f",
                                               "g", "h", "i", "j"};
const float kWeights[] = {0.0f, 0.25f, 0.5f, 1.0f, 1.5f};
const float kTolerance = 1e-4f;

int pick(std::mt19937& rng, int n) {
  return std::uniform_int_distribution<int>(0, n - 1)(rng);
}

bool chance(std::mt19937& rng, int percent) { return pick(rng, 100) < percent; }

float weight(std::mt19937& rng) { return kWeights[pick(rng, 5)]; }

Automaton random_lexicon(std::mt19937& rng) {
  const std::vector<std::string> epsilon_outputs = {"", "+N", "X"};
  const std::vector<std::string> outputs = {"a", "b", "c", "X", ""};
  Automaton a;
  int states = 2 + pick(rng, 5);
  for (int i = 0; i < states; ++i) a.add_state();
  for (int i = 0; i < states; ++i) {
    int arcs = 1 + pick(rng, 4);
    for (int k = 0; k < arcs; ++k) {
      const std::string& in = kLetters[pick(rng, 3)];
      // Mostly the input itself, sometimes an analysis-like output.
      const std::string& out =
          chance(rng, 70) ? in : outputs[pick(rng, int(outputs.size()))];
      a.add_arc(uint32_t(i), in, out, uint32_t(pick(rng, states)), weight(rng));
    }
    if (i + 1 < states && chance(rng, 35)) {
      a.add_arc(uint32_t(i), "", epsilon_outputs[pick(rng, 3)],
                uint32_t(i + 1 + pick(rng, states - i - 1)), weight(rng));
    }
    if (chance(rng, 60)) a.set_final(uint32_t(i), weight(rng));
  }
  return a;
}

Automaton random_error_model(std::mt19937& rng) {
  const std::vector<std::string> outputs = {"a", "b", "c", ""};
  Automaton a;
  int states = 1 + pick(rng, 3);
  for (int i = 0; i < states; ++i) a.add_state();
  for (int i = 0; i < states; ++i) {
    for (const std::string& x : kLetters) {
      if (chance(rng, 90)) a.add_arc(uint32_t(i), x, x, uint32_t(i), 0.0f);
      if (chance(rng, 60)) {
        a.add_arc(uint32_t(i), x, outputs[pick(rng, 4)],
                  uint32_t(pick(rng, states)), weight(rng) + 0.25f);
      }
    }
    if (i + 1 < states && chance(rng, 50)) {
      a.add_arc(uint32_t(i), "", outputs[pick(rng, 4)],
                uint32_t(i + 1 + pick(rng, states - i - 1)), weight(rng));
    }
    if (chance(rng, 75)) a.set_final(uint32_t(i), weight(rng));
  }
  a.set_final(uint32_t(states - 1), 0.0f);
  return a;
}

// A word list over the letters (which may hold the empty word) with
// random weights.
Automaton random_word_list(std::mt19937& rng,
                           const std::vector<std::string>& letters = kLetters) {
  velk_test::WeightedWords words;
  int count = 4 + pick(rng, 12);
  for (int k = 0; k < count; ++k) {
    std::string w;
    int length = pick(rng, 5);
    for (int i = 0; i < length; ++i) {
      w += letters[pick(rng, int(letters.size()))];
    }
    words.emplace_back(w, weight(rng));
  }
  return velk_test::word_list_lexicon(words);
}

// An edit-distance model (at most one or two edits) whose edit arcs are
// each present by chance (`percent`) and weigh 0.25 or more.
Automaton random_edit_model(std::mt19937& rng,
                            const std::vector<std::string>& letters = kLetters,
                            int percent = 70) {
  Automaton a;
  int edits = 1 + pick(rng, 2);
  for (int e = 0; e <= edits; ++e) {
    a.set_final(a.add_state(), chance(rng, 20) ? weight(rng) : 0.0f);
  }
  for (int e = 0; e <= edits; ++e) {
    uint32_t here = uint32_t(e);
    for (const std::string& x : letters) {
      a.add_arc(here, x, x, here, 0.0f);
      if (e == edits) continue;
      uint32_t there = here + 1;
      if (chance(rng, percent)) {
        a.add_arc(here, x, "", there, weight(rng) + 0.25f);
      }
      if (chance(rng, percent)) {
        a.add_arc(here, "", x, there, weight(rng) + 0.25f);
      }
      for (const std::string& y : letters) {
        if (y != x && chance(rng, percent)) {
          a.add_arc(here, x, y, there, weight(rng) + 0.25f);
        }
      }
    }
  }
  return a;
}

// An edit-distance model whose edits of two symbols pass through states of
// their own, as a built model's do, each present by chance (`percent`): a
// transposition xy -> yx deletes x into a state per x that copies the next
// symbol into a state that writes x; a doubling x -> xx copies x into a
// state per x that writes x without reading; an undoubling xx -> x copies x
// into a state per x that deletes the next x. So many nodes of a search stand
// in the middle of an edit, and their lexicon state often cannot take it on.
Automaton random_edit_model_with_chains(std::mt19937& rng,
                                        const std::vector<std::string>& letters,
                                        int percent) {
  Automaton a = random_edit_model(rng, letters, percent);
  const uint32_t levels = uint32_t(a.states.size());
  for (uint32_t here = 0; here + 1 < levels; ++here) {
    const uint32_t there = here + 1;
    for (const std::string& x : letters) {
      if (chance(rng, percent)) {
        const uint32_t swapping = a.add_state();
        const uint32_t writing = a.add_state();
        a.add_arc(here, x, "", swapping, 0.0f);
        for (const std::string& y : letters) {
          if (y != x && chance(rng, percent)) {
            a.add_arc(swapping, y, y, writing, weight(rng) + 0.25f);
          }
        }
        a.add_arc(writing, "", x, there, 0.0f);
      }
      if (chance(rng, percent)) {
        const uint32_t doubling = a.add_state();
        a.add_arc(here, x, x, doubling, 0.0f);
        a.add_arc(doubling, "", x, there, weight(rng) + 0.25f);
      }
      if (chance(rng, percent)) {
        const uint32_t undoubling = a.add_state();
        a.add_arc(here, x, x, undoubling, 0.0f);
        a.add_arc(undoubling, x, "", there, weight(rng) + 0.25f);
      }
    }
  }
  return a;
}

// Half of the seeds give free-form automata, half a word list with an
// edit-distance model.
std::pair<Automaton, Automaton> random_pair(std::mt19937& rng, int seed) {
  if (seed % 2 == 0) {
    Automaton lex = random_word_list(rng);
    return {lex, random_edit_model(rng)};
  }
  Automaton lex = random_lexicon(rng);
  return {lex, random_error_model(rng)};
}

void keep_best(BestWeights& best, const std::string& s, float w) {
  auto it = best.find(s);
  if (it == best.end() || w < it->second) best[s] = w;
}

// Every suggestion for `word` (a sequence of characters) at its lowest
// weight.
BestWeights reference_suggestions(const Automaton& err, const Automaton& lex,
                                  const std::vector<std::string>& word) {
  BestWeights best;
  std::function<void(uint32_t, uint32_t, size_t, const std::string&, float)>
      walk;
  // The lexicon steps on `symbol`, emitted by an error-model step to `m`.
  auto feed = [&](uint32_t m, uint32_t l, size_t i, const std::string& s,
                  float w, const std::string& symbol) {
    for (const Arc& arc : lex.states[l].arcs) {
      if (lex.symbols[arc.input] == symbol) {
        walk(m, arc.target, i, s + symbol, w + arc.weight);
      }
    }
  };
  walk = [&](uint32_t m, uint32_t l, size_t i, const std::string& s, float w) {
    if (i == word.size() && err.states[m].final && lex.states[l].final) {
      keep_best(best, s,
                w + lex.states[l].final_weight + err.states[m].final_weight);
    }
    for (const Arc& arc : lex.states[l].arcs) {
      if (arc.input == 0) walk(m, arc.target, i, s, w + arc.weight);
    }
    for (const Arc& arc : err.states[m].arcs) {
      const std::string& in = err.symbols[arc.input];
      const std::string& out = err.symbols[arc.output];
      bool consumes = !in.empty();
      if (consumes && (i >= word.size() || in != word[i])) continue;
      size_t next = consumes ? i + 1 : i;
      if (out.empty()) {
        walk(arc.target, l, next, s, w + arc.weight);
      } else {
        feed(arc.target, l, next, s, w + arc.weight, out);
      }
    }
  };
  walk(0, 0, 0, "", 0.0f);
  return best;
}

// Every analysis of `word` (output strings of accepting lexicon paths) at
// its lowest weight.
BestWeights reference_analyses(const Automaton& lex,
                               const std::vector<std::string>& word) {
  BestWeights best;
  std::function<void(uint32_t, size_t, const std::string&, float)> walk =
      [&](uint32_t l, size_t i, const std::string& out, float w) {
        if (i == word.size() && lex.states[l].final) {
          keep_best(best, out, w + lex.states[l].final_weight);
        }
        for (const Arc& arc : lex.states[l].arcs) {
          const std::string& in = lex.symbols[arc.input];
          const std::string& o = lex.symbols[arc.output];
          if (in.empty()) {
            walk(arc.target, i, out + o, w + arc.weight);
          } else if (i < word.size() && in == word[i]) {
            walk(arc.target, i + 1, out + o, w + arc.weight);
          }
        }
      };
  walk(0, 0, "", 0.0f);
  return best;
}

Results sorted(Results r) {
  std::sort(r.begin(), r.end(),
            [](const std::pair<std::string, float>& a,
               const std::pair<std::string, float>& b) {
              if (a.second != b.second) return a.second < b.second;
              return a.first < b.first;
            });
  return r;
}

// The suggestions that `correct` must return under the given limits.
Results apply_limits(const BestWeights& all, int nbest, float max_weight,
                     float beam) {
  if (nbest < 0) return Results();
  float best = velk_ol::INFINITE_WEIGHT;
  for (const auto& e : all) best = std::min(best, e.second);
  Results kept;
  for (const auto& e : all) {
    if (max_weight >= 0.0f && e.second > max_weight) continue;
    if (beam >= 0.0f && e.second > best + beam) continue;
    kept.push_back(e);
  }
  kept = sorted(kept);
  if (nbest > 0 && kept.size() > size_t(nbest)) kept.resize(size_t(nbest));
  return kept;
}

std::string describe(const Results& r) {
  std::string out;
  for (const auto& e : r) {
    out += "  " + e.first + " " + std::to_string(e.second) + "\n";
  }
  return out.empty() ? "  (none)\n" : out;
}

// Equal strings in the same order, weights within the tolerance.
::testing::AssertionResult same_results(const Results& expected,
                                        const Results& actual) {
  bool same = expected.size() == actual.size();
  for (size_t i = 0; same && i < expected.size(); ++i) {
    same = expected[i].first == actual[i].first &&
           std::fabs(expected[i].second - actual[i].second) <= kTolerance;
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected\n"
                                       << describe(expected) << "actual\n"
                                       << describe(actual);
}

std::string join(const std::vector<std::string>& chars) {
  std::string s;
  for (const std::string& c : chars) s += c;
  return s;
}

std::vector<std::string> random_word(
    std::mt19937& rng, const std::vector<std::string>& letters = kLetters) {
  std::vector<std::string> word;
  int length = pick(rng, 5);
  for (int i = 0; i < length; ++i) {
    // Now and then a character that neither transducer knows.
    word.push_back(chance(rng, 5) ? "d"
                                  : letters[pick(rng, int(letters.size()))]);
  }
  return word;
}

struct Limits {
  int nbest;
  float max_weight;
  float beam;
};

std::vector<Limits> every_limit_combination() {
  std::vector<Limits> all;
  for (int nbest : {-1, 0, 1, 2, 3}) {
    for (float max_weight : {-1.0f, 0.0f, 0.75f, 1.5f, 3.0f}) {
      for (float beam : {-1.0f, 0.0f, 0.5f, 1.25f}) {
        all.push_back({nbest, max_weight, beam});
      }
    }
  }
  return all;
}

const int kPairs = 600;
const int kWordsPerPair = 10;

// f's corrections of `word` under the first `count` of `limits`, shuffled
// first, against the brute-force reference of the same pair.
::testing::AssertionResult corrections_match_reference(
    SpellerFixture& f, const Automaton& err, const Automaton& lex,
    const std::vector<std::string>& word, std::vector<Limits>& limits,
    size_t count, std::mt19937& rng) {
  BestWeights all = reference_suggestions(err, lex, word);
  std::shuffle(limits.begin(), limits.end(), rng);
  for (size_t k = 0; k < count && k < limits.size(); ++k) {
    const Limits& l = limits[k];
    Results expected = apply_limits(all, l.nbest, l.max_weight, l.beam);
    Results actual =
        sorted(f.correct(join(word), l.nbest, l.max_weight, l.beam));
    ::testing::AssertionResult same = same_results(expected, actual);
    if (!same) {
      return same << " word \"" << join(word) << "\" nbest " << l.nbest
                  << " max " << l.max_weight << " beam " << l.beam;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(SpellerDifferential, CorrectMatchesTheBruteForceReference) {
  std::vector<Limits> limits = every_limit_combination();
  for (int seed = 1; seed <= kPairs; ++seed) {
    std::mt19937 rng(seed);
    std::pair<Automaton, Automaton> pair = random_pair(rng, seed);
    const Automaton& lex = pair.first;
    const Automaton& err = pair.second;
    // One speller for all words and limits, so cache entries filled under
    // one set of limits serve the others.
    SpellerFixture f(&err, lex);
    for (int w = 0; w < kWordsPerPair; ++w) {
      std::vector<std::string> word = random_word(rng);
      ASSERT_TRUE(corrections_match_reference(f, err, lex, word, limits,
                                              limits.size(), rng))
          << "seed " << seed;
    }
  }
}

// Corrections of random words over many letters, through the error models
// `make_model` builds, against the reference: 150 pairs, 12 limit
// combinations a word.
void expect_many_letter_corrections_match(
    const std::function<Automaton(std::mt19937&, int seed)>& make_model) {
  std::vector<Limits> limits = every_limit_combination();
  const int kPairs = 150;
  const size_t kLimitsPerWord = 12;
  for (int seed = 1; seed <= kPairs; ++seed) {
    std::mt19937 rng(seed);
    const Automaton lex = random_word_list(rng, kManyLetters);
    const Automaton err = make_model(rng, seed);
    SpellerFixture f(&err, lex);
    for (int w = 0; w < kWordsPerPair; ++w) {
      std::vector<std::string> word = random_word(rng, kManyLetters);
      ASSERT_TRUE(corrections_match_reference(f, err, lex, word, limits,
                                              kLimitsPerWord, rng))
          << "seed " << seed;
    }
  }
}

// The same over many letters: an edit state then expands its long runs
// from the labels of the lexicon state, skipping the labels whose states
// cannot go on with the word and the edits into a copy state whose walk
// cannot take its first step.
TEST(SpellerDifferential, GroupedRunsMatchTheBruteForceReference) {
  expect_many_letter_corrections_match([](std::mt19937& rng, int) {
    return random_edit_model(rng, kManyLetters, 90);
  });
}

// The same with edits that pass through states of their own: a node in
// the middle of such an edit whose lexicon state cannot take it on is
// dropped before it is expanded.
TEST(SpellerDifferential, EditsThroughStatesOfTheirOwnMatchTheReference) {
  expect_many_letter_corrections_match([](std::mt19937& rng, int seed) {
    return random_edit_model_with_chains(rng, kManyLetters, seed % 2 ? 90 : 60);
  });
}

TEST(SpellerDifferential, AnalyseAndCheckMatchTheBruteForceReference) {
  for (int seed = 1; seed <= kPairs; ++seed) {
    std::mt19937 rng(seed);
    std::pair<Automaton, Automaton> pair = random_pair(rng, seed);
    const Automaton& lex = pair.first;
    const Automaton& err = pair.second;
    SpellerFixture with_model(&err, lex);
    SpellerFixture without_model(nullptr, lex);
    for (int w = 0; w < kWordsPerPair; ++w) {
      std::vector<std::string> word = random_word(rng);
      BestWeights all = reference_analyses(lex, word);
      Results expected = sorted(Results(all.begin(), all.end()));
      // An unrelated correction with tight limits first: the analysis
      // must not inherit its limit.
      with_model.correct(join(random_word(rng)), 1, 0.25f, 0.0f);
      for (SpellerFixture* f : {&with_model, &without_model}) {
        ASSERT_TRUE(same_results(expected, sorted(f->analyse(join(word)))))
            << "seed " << seed << " word \"" << join(word) << "\""
            << (f == &without_model ? " without error model" : "");
        EXPECT_EQ(f->check(join(word)), !expected.empty())
            << "seed " << seed << " word \"" << join(word) << "\"";
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Cyclic pairs.

// Flag diacritics on one feature, with and without values.
const std::vector<std::string> kFlags = {"@P.F.V@", "@P.F.W@", "@N.F.V@",
                                         "@R.F.V@", "@R.F@",   "@D.F.W@",
                                         "@D.F@",   "@C.F@",   "@U.F.W@"};

Automaton random_cyclic_lexicon(std::mt19937& rng) {
  const std::vector<std::string> outputs = {"a", "b", "c", "X", ""};
  Automaton a;
  int states = 2 + pick(rng, 4);
  for (int i = 0; i < states; ++i) a.add_state();
  for (int i = 0; i < states; ++i) {
    int arcs = 1 + pick(rng, 3);
    for (int k = 0; k < arcs; ++k) {
      const std::string& in = kLetters[pick(rng, 3)];
      const std::string& out =
          chance(rng, 70) ? in : outputs[pick(rng, int(outputs.size()))];
      a.add_arc(uint32_t(i), in, out, uint32_t(pick(rng, states)), weight(rng));
    }
    // Epsilons and flags to any state: cycles that consume nothing and
    // write nothing.
    if (chance(rng, 30)) {
      a.add_arc(uint32_t(i), "", "", uint32_t(pick(rng, states)), weight(rng));
    }
    if (chance(rng, 30)) {
      const std::string& flag = kFlags[pick(rng, int(kFlags.size()))];
      a.add_arc(uint32_t(i), flag, flag, uint32_t(pick(rng, states)),
                chance(rng, 50) ? 0.0f : weight(rng));
    }
    if (chance(rng, 50)) a.set_final(uint32_t(i), weight(rng));
  }
  return a;
}

Automaton random_cyclic_error_model(std::mt19937& rng) {
  const float kInsertions[] = {0.5f, 0.75f, 1.0f};
  Automaton a;
  int states = 1 + pick(rng, 3);
  for (int i = 0; i < states; ++i) a.add_state();
  for (int i = 0; i < states; ++i) {
    for (const std::string& x : kLetters) {
      if (chance(rng, 90)) a.add_arc(uint32_t(i), x, x, uint32_t(i), 0.0f);
      if (chance(rng, 40)) {
        const std::string& y =
            chance(rng, 30) ? std::string() : kLetters[pick(rng, 3)];
        a.add_arc(uint32_t(i), x, y, uint32_t(pick(rng, states)),
                  weight(rng) + 0.25f);
      }
      // Insertions anywhere, so that they can loop.
      if (chance(rng, 15)) {
        a.add_arc(uint32_t(i), "", x, uint32_t(pick(rng, states)),
                  kInsertions[pick(rng, 3)]);
      }
    }
    if (chance(rng, 25)) {
      a.add_arc(uint32_t(i), "", "", uint32_t(pick(rng, states)),
                chance(rng, 50) ? 0.0f : weight(rng));
    }
    if (chance(rng, 75)) a.set_final(uint32_t(i), weight(rng));
  }
  a.set_final(uint32_t(states - 1), 0.0f);
  return a;
}

// The flag state of the reference: the one feature, 0 when unset.
struct FlagEval {
  // Applies flag symbol `text` to `value`; false when incompatible.
  static bool apply(const std::string& text, int* value) {
    const char op = text[1];
    const bool has_value = text.size() > 5;
    const int v = !has_value ? 0 : text[5] == 'V' ? 1 : 2;
    switch (op) {
      case 'P':
        *value = v;
        return true;
      case 'N':
        *value = -v;
        return true;
      case 'R':
        return v == 0 ? *value != 0 : *value == v;
      case 'D':
        return v == 0 ? *value == 0 : *value != v;
      case 'C':
        *value = 0;
        return true;
      case 'U':
        if (*value == 0 || *value == v || (*value < 0 && -*value != v)) {
          *value = v;
          return true;
        }
        return false;
    }
    return false;
  }
};

bool is_flag(const std::string& text) {
  return text.size() > 2 && text[0] == '@' && text[2] == '.';
}

// A configuration on the reference's path since its last consumed input.
struct Visit {
  uint32_t m, l;
  int flags;
  std::string out;
  bool operator==(const Visit& o) const {
    return m == o.m && l == o.l && flags == o.flags && out == o.out;
  }
};

// Every suggestion for `word` of weight up to max_weight, at its lowest
// weight, following cycles as long as they produce output.
BestWeights reference_cyclic_suggestions(const Automaton& err,
                                         const Automaton& lex,
                                         const std::vector<std::string>& word,
                                         float max_weight) {
  BestWeights best;
  std::vector<Visit> stretch;
  std::function<void(const Visit&, size_t, float)> walk;
  // Goes on to `next` unless it is over the limit or returns to a visit of
  // the stretch; `consumed` starts a new stretch.
  auto step = [&](const Visit& from, const Visit& next, size_t i, float w,
                  bool consumed) {
    if (w > max_weight) return;
    if (consumed) {
      std::vector<Visit> saved;
      saved.swap(stretch);
      walk(next, i, w);
      stretch.swap(saved);
      return;
    }
    if (next == from) return;
    for (const Visit& v : stretch) {
      if (v == next) return;
    }
    stretch.push_back(from);
    walk(next, i, w);
    stretch.pop_back();
  };
  // The lexicon steps on `symbol`, written by an error-model step to `m`.
  auto feed = [&](const Visit& from, uint32_t m, size_t i, float w,
                  const std::string& symbol, bool consumed) {
    for (const Arc& arc : lex.states[from.l].arcs) {
      if (lex.symbols[arc.input] == symbol) {
        step(from, Visit{m, arc.target, from.flags, from.out + symbol}, i,
             w + arc.weight, consumed);
      }
    }
  };
  walk = [&](const Visit& at, size_t i, float w) {
    if (i == word.size() && err.states[at.m].final && lex.states[at.l].final) {
      const float total =
          (w + lex.states[at.l].final_weight) + err.states[at.m].final_weight;
      if (total <= max_weight) keep_best(best, at.out, total);
    }
    for (const Arc& arc : lex.states[at.l].arcs) {
      const std::string& in = lex.symbols[arc.input];
      if (!in.empty() && !is_flag(in)) continue;
      int flags = at.flags;
      if (is_flag(in) && !FlagEval::apply(in, &flags)) continue;
      step(at, Visit{at.m, arc.target, flags, at.out}, i, w + arc.weight,
           false);
    }
    for (const Arc& arc : err.states[at.m].arcs) {
      const std::string& in = err.symbols[arc.input];
      const std::string& out = err.symbols[arc.output];
      const bool consumes = !in.empty();
      if (consumes && (i >= word.size() || in != word[i])) continue;
      const size_t next = consumes ? i + 1 : i;
      if (out.empty()) {
        step(at, Visit{arc.target, at.l, at.flags, at.out}, next,
             w + arc.weight, consumes);
      } else {
        feed(at, arc.target, next, w + arc.weight, out, consumes);
      }
    }
  };
  walk(Visit{0, 0, 0, ""}, 0, 0.0f);
  return best;
}

// Every analysis of `word`: outputs of the accepting lexicon paths, with
// flags, at their lowest weight (no cycle of these lexicons writes output
// without consuming input).
BestWeights reference_cyclic_analyses(const Automaton& lex,
                                      const std::vector<std::string>& word) {
  BestWeights best;
  std::vector<Visit> stretch;
  std::function<void(const Visit&, size_t, float)> walk = [&](const Visit& at,
                                                              size_t i,
                                                              float w) {
    if (i == word.size() && lex.states[at.l].final) {
      keep_best(best, at.out, w + lex.states[at.l].final_weight);
    }
    for (const Arc& arc : lex.states[at.l].arcs) {
      const std::string& in = lex.symbols[arc.input];
      const std::string& o = lex.symbols[arc.output];
      if (in.empty() || is_flag(in)) {
        int flags = at.flags;
        if (is_flag(in) && !FlagEval::apply(in, &flags)) continue;
        const Visit next{0, arc.target, flags, at.out + (is_flag(o) ? "" : o)};
        if (next == at) continue;
        bool seen = false;
        for (const Visit& v : stretch) seen = seen || v == next;
        if (seen) continue;
        stretch.push_back(at);
        walk(next, i, w + arc.weight);
        stretch.pop_back();
      } else if (i < word.size() && in == word[i]) {
        std::vector<Visit> saved;
        saved.swap(stretch);
        walk(Visit{0, arc.target, at.flags, at.out + o}, i + 1, w + arc.weight);
        stretch.swap(saved);
      }
    }
  };
  walk(Visit{0, 0, 0, ""}, 0, 0.0f);
  return best;
}

std::vector<std::string> random_known_word(std::mt19937& rng) {
  std::vector<std::string> word;
  int length = pick(rng, 5);
  for (int i = 0; i < length; ++i) word.push_back(kLetters[pick(rng, 3)]);
  return word;
}

const int kCyclicPairs = 500;
const int kCyclicWordsPerPair = 8;

TEST(SpellerDifferential, CyclicCorrectMatchesTheReferenceUnderWeightLimits) {
  // Every combination with a weight limit (a negative count switches every
  // limit off; the acyclic pairs cover it).
  std::vector<Limits> limits;
  for (int nbest : {0, 1, 2, 3}) {
    for (float max_weight : {0.75f, 1.5f, 2.5f}) {
      for (float beam : {-1.0f, 0.0f, 0.75f}) {
        limits.push_back({nbest, max_weight, beam});
      }
    }
  }
  for (int seed = 1; seed <= kCyclicPairs; ++seed) {
    std::mt19937 rng(seed + 100000);
    const Automaton lex = random_cyclic_lexicon(rng);
    const Automaton err = random_cyclic_error_model(rng);
    SpellerFixture f(&err, lex);
    for (int w = 0; w < kCyclicWordsPerPair; ++w) {
      std::vector<std::string> word = random_known_word(rng);
      std::shuffle(limits.begin(), limits.end(), rng);
      std::map<float, BestWeights> all;
      for (const Limits& l : limits) {
        if (!all.count(l.max_weight)) {
          all[l.max_weight] =
              reference_cyclic_suggestions(err, lex, word, l.max_weight);
        }
        Results expected =
            apply_limits(all[l.max_weight], l.nbest, l.max_weight, l.beam);
        Results actual =
            sorted(f.correct(join(word), l.nbest, l.max_weight, l.beam));
        ASSERT_TRUE(same_results(expected, actual))
            << "seed " << seed << " word \"" << join(word) << "\" nbest "
            << l.nbest << " max " << l.max_weight << " beam " << l.beam;
      }
    }
  }
}

TEST(SpellerDifferential, CyclicAnalyseCheckAndLookupMatchTheReference) {
  for (int seed = 1; seed <= kCyclicPairs; ++seed) {
    std::mt19937 rng(seed + 200000);
    const Automaton lex = random_cyclic_lexicon(rng);
    const Automaton err = random_cyclic_error_model(rng);
    SpellerFixture with_model(&err, lex);
    SpellerFixture without_model(nullptr, lex);
    std::unique_ptr<velk_ol::Transducer> alone =
        velk_test::load_transducer(lex);
    for (int w = 0; w < kCyclicWordsPerPair; ++w) {
      std::vector<std::string> word = random_known_word(rng);
      BestWeights all = reference_cyclic_analyses(lex, word);
      Results expected = sorted(Results(all.begin(), all.end()));
      for (SpellerFixture* f : {&with_model, &without_model}) {
        ASSERT_TRUE(same_results(expected, sorted(f->analyse(join(word)))))
            << "seed " << seed << " word \"" << join(word) << "\""
            << (f == &without_model ? " without error model" : "");
        EXPECT_EQ(f->check(join(word)), !expected.empty())
            << "seed " << seed << " word \"" << join(word) << "\"";
      }
      std::string text = join(word);
      std::vector<char> c(text.begin(), text.end());
      c.push_back('\0');
      ASSERT_TRUE(same_results(
          expected, sorted(velk_test::drain(alone->lookup(c.data())))))
          << "seed " << seed << " word \"" << text << "\" lookup";
    }
  }
}

}  // namespace
