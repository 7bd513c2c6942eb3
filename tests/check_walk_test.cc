// The check's walk over plain ASCII text: a word is tokenized as the lexicon
// is walked, and every word the walk cannot finish alone (a non-ASCII or
// unknown byte, a symbol of several bytes, epsilons, flags, a choice of
// transitions, the identity and unknown symbols) gets the answer, the
// input and the alphabets that the general preparation and search give.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/speller_fixtures.h"

namespace {

using velk_build::Automaton;
using velk_ol::Speller;
using velk_ol::SymbolNumberVector;
using velk_test::copy_model;
using velk_test::load_transducer;
using velk_test::SpellerFixture;

std::vector<char> c_string(const std::string& s) {
  std::vector<char> v(s.begin(), s.end());
  v.push_back('\0');
  return v;
}

struct Arc {
  uint32_t from;
  const char* input;
  const char* output;
  uint32_t to;
  float weight = 0.0f;
};

Automaton automaton(uint32_t states, const std::vector<Arc>& arcs,
                    const std::vector<uint32_t>& finals) {
  Automaton a;
  for (uint32_t i = 0; i < states; ++i) a.add_state();
  for (const Arc& arc : arcs)
    a.add_arc(arc.from, arc.input, arc.output, arc.to, arc.weight);
  for (uint32_t f : finals) a.set_final(f);
  return a;
}

const char kIdentity[] = "@_IDENTITY_SYMBOL_@";
const char kUnknown[] = "@_UNKNOWN_SYMBOL_@";

// Each lexicon below mixes deterministic stretches with what the walk
// leaves to the general search.
//
// Epsilons and flags: "ab" through an epsilon after a, "cd" through a flag
// pair around d, and "xy" deterministic all the way.
Automaton epsilon_and_flag_lexicon() {
  return automaton(9,
                   {{0, "a", "a", 1},
                    {1, "", "", 2},
                    {2, "b", "b", 3},
                    {0, "c", "c", 4},
                    {4, "@P.F.X@", "@P.F.X@", 5},
                    {5, "d", "d", 6},
                    {6, "@R.F.X@", "@R.F.X@", 3},
                    {0, "x", "x", 7},
                    {7, "y", "y", 8}},
                   {3, 8});
}

// A choice of transitions on one symbol: "ab" and "ac" through two arcs on
// a, and "bb" deterministic.
Automaton ambiguous_lexicon() {
  return automaton(6,
                   {{0, "a", "a", 1},
                    {0, "a", "a", 2},
                    {1, "b", "b", 3},
                    {2, "c", "c", 3},
                    {0, "b", "b", 4},
                    {4, "b", "b", 5}},
                   {3, 5});
}

// The identity and unknown symbols: "a" then any character the alphabet
// lacks (identity), "b" then such a character through either symbol (a
// choice), and "ät" deterministic, ä through the encoder's trie.
Automaton run_time_lexicon() {
  return automaton(7,
                   {{0, "a", "a", 1},
                    {1, kIdentity, kIdentity, 2},
                    {0, "b", "b", 3},
                    {3, kUnknown, "u", 4},
                    {3, kIdentity, kIdentity, 4},
                    {0, "\xC3\xA4", "\xC3\xA4", 5},
                    {5, "t", "t", 6}},
                   {2, 4, 6});
}

// Symbols of several bytes: "qu" is one symbol (q alone is none, so the
// encoder finds qu in its trie), "ab" is one too but a and b are symbols of
// their own, which the encoder always prefers. (No word has a q without u:
// the check would add q to the alphabets, and from then on the encoder
// would read q before qu.)
Automaton multi_byte_lexicon() {
  return automaton(5,
                   {{0, "qu", "qu", 1},
                    {1, "a", "a", 2},
                    {0, "ab", "ab", 3},
                    {0, "a", "a", 4},
                    {4, "b", "b", 3}},
                   {2, 3});
}

// Weights the check's fast walk passes over (0 to 2^100) and those it
// leaves to the walk that adds them: "ab" and "ac" of weights 1 and 2^100,
// "ad" and "aee" whose heavy weight (3e38) stays below the limit after
// light ones, "aff" whose weights overflow it, "ag" of a negative weight,
// "ah" of a weight that is not a number, "annn" whose heavy weights that
// overflow the limit lie on states of one transition after light steps;
// and a loop of a's after l.
Automaton weighted_lexicon() {
  const float kHeavy = 3e38f;
  return automaton(12,
                   {{0, "a", "a", 1, 1.0f},
                    {1, "b", "b", 2, 1.0f},
                    {1, "c", "c", 2, 1.2676506e30f},
                    {1, "d", "d", 2, kHeavy},
                    {1, "e", "e", 3, 1.0f},
                    {3, "e", "e", 2, kHeavy},
                    {1, "f", "f", 4, kHeavy},
                    {4, "f", "f", 2, kHeavy},
                    {1, "g", "g", 2, -1.0f},
                    {1, "h", "h", 2, std::numeric_limits<float>::quiet_NaN()},
                    {1, "n", "n", 10, 1.0f},
                    {10, "n", "n", 11, kHeavy},
                    {11, "n", "n", 2, kHeavy},
                    {0, "l", "l", 9},
                    {9, "a", "a", 9, 1.0f}},
                   {2, 9});
}

// Where the check learns whether a state is final: states of several
// input groups (0, 1, 4) live in the index table, whose steps keep their
// targets, the others (2, 3, 5, 6) in the transition table. "a" ends on a
// final index state with transitions, "c" on one that is not final, "b" on
// a transition state that is not final, "d" on one that is final and has a
// transition; every arc has a weight.
Automaton finality_lexicon() {
  return automaton(7,
                   {{0, "a", "a", 1, 0.5f},
                    {0, "b", "b", 2, 1.0f},
                    {0, "c", "c", 4, 2.0f},
                    {0, "d", "d", 5, 0.25f},
                    {1, "b", "b", 6, 3.0f},
                    {1, "c", "c", 4, 1.0f},
                    {2, "d", "d", 3, 1.5f},
                    {4, "e", "e", 3, 0.5f},
                    {4, "f", "f", 1, 0.75f},
                    {5, "g", "g", 6, 2.0f}},
                   {1, 3, 5, 6});
}

// A lexicon whose index states share the table's records, so that a state
// meets records, and kept targets, of other states.
const std::vector<std::string> kCrowdedWords = {
    "ab", "abc", "abd", "ac", "acb", "ad",  "ba",  "bab", "bac",  "bb",
    "bc", "bca", "bd",  "ca", "cab", "cb",  "cba", "cc",  "cd",   "cdb",
    "da", "db",  "dba", "dc", "dd",  "ddd", "a",   "b",   "abcd", "dcba"};
Automaton crowded_lexicon() {
  return velk_test::word_list_lexicon(kCrowdedWords);
}

// Every text of up to `length` letters of `letters`, with whether it is
// one of `words`.
std::vector<std::pair<std::string, bool>> every_text(
    const std::string& letters, size_t length,
    const std::vector<std::string>& words) {
  std::vector<std::pair<std::string, bool>> out = {{"", false}};
  for (size_t from = 0; from < out.size(); ++from) {
    if (out[from].first.size() == length) continue;
    for (char c : letters) out.push_back({out[from].first + c, false});
  }
  for (auto& text : out) {
    text.second =
        std::find(words.begin(), words.end(), text.first) != words.end();
  }
  return out;
}

struct WalkCase {
  const char* what;
  Automaton (*lexicon)();
  std::vector<std::string> error_model_alphabet;  // empty: no error model
  // Words with their answers; each is checked twice, so that a character a
  // first check adds to the alphabets is walked the second time.
  std::vector<std::pair<std::string, bool>> words;
};

TEST(CheckWalk, AgreesWithTheGeneralPreparationAndSearch) {
  const std::vector<WalkCase> cases = {
      {"epsilons and flags",
       epsilon_and_flag_lexicon,
       {"a", "b", "c", "d", "x", "y"},
       {{"ab", true},
        {"a", false},
        {"abb", false},
        {"cd", true},
        {"c", false},
        {"xy", true},
        {"x", false},
        {"xyy", false},
        {"", false}}},
      {"epsilons and flags, no error model",
       epsilon_and_flag_lexicon,
       {},
       {{"ab", true}, {"cd", true}, {"xy", true}, {"xa", false}}},
      {"a choice of transitions",
       ambiguous_lexicon,
       {"a", "b", "c"},
       {{"ab", true},
        {"ac", true},
        {"aa", false},
        {"bb", true},
        {"bc", false},
        {"b", false}}},
      {"identity and unknown symbols",
       run_time_lexicon,
       {"a", "b", "t", "\xC3\xA4"},
       {{"a#", true},
        {"a#", true},
        {"a\xE2\x82\xAC", true},
        {"b%", true},
        {"b\xE2\x82\xAC", true},
        {"aa", false},
        {"a", false},
        {"\xC3\xA4t", true},
        {"\xC3\xA4", false},
        {"#", false},
        {"a\xC3", false}}},
      {"identity and unknown symbols, no error model",
       run_time_lexicon,
       {},
       {{"a#", true}, {"b%", true}, {"ab", false}, {"\xC3\xA4t", true}}},
      {"weights",
       weighted_lexicon,
       {"a", "b", "c", "d", "e", "f", "g", "h", "l", "n"},
       {{"ab", true},
        {"ac", true},
        {"ad", true},
        {"aee", true},
        {"aff", false},
        {"ag", true},
        {"ah", false},
        {"annn", false},
        {"ann", false},
        {"l", true},
        {"l" + std::string(1000, 'a'), true},
        {"l" + std::string(1000, 'a') + "b", false}}},
      // Each word ending on a kept target first passes through it, then
      // ends there while its finality is unknown, then once it is known.
      {"finality of kept targets",
       finality_lexicon,
       {"a", "b", "c", "d", "e", "f", "g"},
       {{"ab", true},  {"a", true},   {"a", true},    {"acf", true},
        {"ac", false}, {"ac", false}, {"ce", true},   {"c", false},
        {"c", false},  {"cf", true},  {"cfc", false}, {"bd", true},
        {"b", false},  {"b", false},  {"dg", true},   {"d", true},
        {"d", true},   {"ag", false}, {"e", false},   {"", false}}},
      {"finality of kept targets, no error model",
       finality_lexicon,
       {},
       {{"ab", true}, {"a", true}, {"cf", true}, {"c", false}, {"d", true}}},
      {"index states that share records",
       crowded_lexicon,
       {"a", "b", "c", "d"},
       every_text("abcd", 4, kCrowdedWords)},
      {"symbols of several bytes",
       multi_byte_lexicon,
       {"a", "b", "qu"},
       {{"qua", true}, {"ab", true}, {"abb", false}, {"quu", false}}},
  };
  for (const WalkCase& c : cases) {
    const Automaton lexicon = c.lexicon();
    const Automaton model = copy_model(c.error_model_alphabet);
    const Automaton* error_model =
        c.error_model_alphabet.empty() ? nullptr : &model;
    SpellerFixture checked(error_model, lexicon);
    SpellerFixture reference(error_model, lexicon);
    for (int round = 0; round < 2; ++round) {
      for (const auto& word : c.words) {
        const std::string label = std::string(c.what) + ": \"" + word.first +
                                  "\", round " + std::to_string(round);
        EXPECT_EQ(checked.check(word.first), word.second) << label;
        // The analysis walks every accepting path without the check.
        EXPECT_EQ(!reference.analyse(word.first).empty(), word.second) << label;
        // The input and the alphabets are those of the general preparation.
        std::vector<char> text = c_string(word.first);
        EXPECT_TRUE(reference.speller->init_input(text.data()) || !word.second)
            << label;
        EXPECT_EQ(checked.speller->input, reference.speller->input) << label;
        EXPECT_EQ(checked.lexicon->get_key_table()->size(),
                  reference.lexicon->get_key_table()->size())
            << label;
        if (error_model != nullptr) {
          EXPECT_EQ(checked.speller->alphabet_translator,
                    reference.speller->alphabet_translator)
              << label;
        }
      }
    }
  }
}

TEST(CheckWalk, SymbolsAnotherSpellerAddsToASharedErrorModelAreTranslated) {
  // Two lexicons share one error model; the second speller's check adds #
  // to the error model, which the first speller then has to translate to
  // its own lexicon's number before it can walk a word with #.
  const Automaton first_lexicon =
      automaton(3, {{0, "a", "a", 1}, {1, kIdentity, kIdentity, 2}}, {2});
  const Automaton second_lexicon = velk_test::unweighted_lexicon({"ab"});
  std::unique_ptr<velk_ol::Transducer> model =
      load_transducer(copy_model({"a", "b"}));
  std::unique_ptr<velk_ol::Transducer> first = load_transducer(first_lexicon);
  std::unique_ptr<velk_ol::Transducer> second = load_transducer(second_lexicon);
  Speller a(model.get(), first.get());
  Speller b(model.get(), second.get());
  std::vector<char> ab = c_string("ab"), hash = c_string("a#"),
                    b_hash = c_string("b#");
  // b is a symbol of the error model only: a's lexicon reads it through
  // its identity symbol.
  EXPECT_TRUE(a.check(ab.data()));  // fills a's table of plain bytes
  EXPECT_FALSE(b.check(b_hash.data()));
  EXPECT_TRUE(a.check(hash.data()));
  EXPECT_TRUE(a.check(hash.data()));
  EXPECT_TRUE(b.check(ab.data()));
  EXPECT_FALSE(b.check(hash.data()));
  EXPECT_EQ(a.alphabet_translator.size(), model->get_key_table()->size());
}

}  // namespace
