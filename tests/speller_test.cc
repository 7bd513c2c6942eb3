// Speller: alphabet translation, input preparation, check, correction with
// its limits, time budget and first-symbol cache, analysis, termination on
// cyclic transducers, and robustness against untrusted tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "search/search-core.h"
#include "support/archive_writer.h"
#include "support/speller_fixtures.h"
#include "support/transducer_loading.h"
#include "velk_ol/zvelk-treller.h"

namespace {

using velk_build::Automaton;
using velk_ol::INFINITE_WEIGHT;
using velk_ol::LimitKind;
using velk_ol::NO_SYMBOL;
using velk_ol::Speller;
using velk_ol::SymbolId;
using velk_test::copy_model;
using velk_test::edit_distance_model;
using velk_test::SpellerFixture;
using velk_test::unweighted_lexicon;
using velk_test::WeightedWords;
using velk_test::word_list_lexicon;

typedef std::vector<std::pair<std::string, float>> Results;

std::vector<std::string> strings_of(const Results& r) {
  std::vector<std::string> out;
  for (const auto& e : r) out.push_back(e.first);
  return out;
}

std::vector<char> c_string(const std::string& s) {
  std::vector<char> v(s.begin(), s.end());
  v.push_back('\0');
  return v;
}

SymbolId lexicon_number(velk_ol::Transducer* t, const std::string& s) {
  auto* map = t->get_alphabet()->get_string_to_symbol();
  auto it = map->find(s);
  return it == map->end() ? NO_SYMBOL : it->second;
}

SymbolId tokenize_one(velk_ol::Transducer* t, const std::string& s) {
  std::vector<char> text = c_string(s);
  char* p = text.data();
  SymbolId k = t->get_encoder()->find_key(&p);
  return *p == '\0' ? k : NO_SYMBOL;
}

// An error model that copies `alphabet` and, for characters added at run
// time, copies through its identity symbol.
Automaton copy_model_with_identity(const std::vector<std::string>& alphabet) {
  Automaton a = copy_model(alphabet);
  a.add_arc(0, "@_IDENTITY_SYMBOL_@", "@_IDENTITY_SYMBOL_@", 0, 0.0f);
  return a;
}

// A lexicon of "a" followed by any one character:
// 0 -a-> 1 -identity-> 2 (final).
Automaton a_then_any_character() {
  Automaton lex;
  for (int i = 0; i < 3; ++i) lex.add_state();
  lex.add_arc(0, "a", "a", 1);
  lex.add_arc(1, "@_IDENTITY_SYMBOL_@", "@_IDENTITY_SYMBOL_@", 2);
  lex.set_final(2);
  return lex;
}

// ---------------------------------------------------------------------------
// Alphabet translation.

TEST(SpellerTranslation, MapsEveryErrorModelSymbolByItsString) {
  Automaton lex = unweighted_lexicon({"cab", "abc"});
  Automaton err = edit_distance_model({"a", "b", "c"}, 1);
  size_t lexicon_size =
      velk_test::load_transducer(lex)->get_key_table()->size();
  SpellerFixture f(&err, lex);
  const velk_ol::KeyTable& keys = *f.mutator->get_key_table();
  ASSERT_EQ(f.speller->alphabet_translator.size(), keys.size());
  EXPECT_EQ(f.speller->alphabet_translator[0], 0);
  for (size_t i = 1; i < keys.size(); ++i) {
    EXPECT_EQ(f.speller->alphabet_translator[i],
              lexicon_number(f.lexicon.get(), keys[i]))
        << "symbol " << keys[i];
  }
  // Same ordinary symbols on both sides: the lexicon gains nothing.
  EXPECT_EQ(f.lexicon->get_key_table()->size(), lexicon_size);
  EXPECT_EQ(f.speller->cache.size(), keys.size());
}

TEST(SpellerTranslation, GrowsTheLexiconWithSymbolsItLacks) {
  Automaton lex = unweighted_lexicon({"ab"});
  Automaton err = edit_distance_model({"a", "b", "x"}, 1);
  std::unique_ptr<velk_ol::Transducer> mutator =
      velk_test::load_transducer(err);
  std::unique_ptr<velk_ol::Transducer> lexicon =
      velk_test::load_transducer(lex);
  size_t before = lexicon->get_key_table()->size();
  SymbolId x = lexicon_number(mutator.get(), "x");
  ASSERT_NE(x, NO_SYMBOL);
  EXPECT_EQ(tokenize_one(lexicon.get(), "x"), NO_SYMBOL);
  {
    Speller speller(mutator.get(), lexicon.get());
    EXPECT_EQ(speller.alphabet_translator[x], SymbolId(before));
  }
  EXPECT_EQ(lexicon->get_key_table()->size(), before + 1);
  EXPECT_EQ((*lexicon->get_key_table())[before], "x");
  EXPECT_EQ(tokenize_one(lexicon.get(), "x"), SymbolId(before));
  EXPECT_GE(SymbolId(before), lexicon->get_alphabet()->get_orig_symbol_count());
}

TEST(SpellerTranslation, SymbolsWithoutTextShareOneLexiconSymbol) {
  // The error model's flag, identity and unknown symbols. Read from memory
  // all three have an empty key-table string and map to one new lexicon
  // symbol; read from a stream the identity and unknown keep their texts
  // and each becomes a lexicon symbol of its own.
  Automaton err = copy_model({"a", "b"});
  err.add_arc(0, "@P.F.X@", "@P.F.X@", 0);
  err.add_arc(0, "@_IDENTITY_SYMBOL_@", "@_IDENTITY_SYMBOL_@", 0);
  err.add_arc(0, "@_UNKNOWN_SYMBOL_@", "@_UNKNOWN_SYMBOL_@", 0);
  const std::string err_bytes = velk_build::write_optimized_lookup(err);
  const std::string lex_bytes =
      velk_build::write_optimized_lookup(unweighted_lexicon({"ab"}));
  struct Case {
    velk_test::Reader reader;
    std::vector<std::string> gained;  // new lexicon strings, in order
  } cases[] = {
      {velk_test::Reader::kMemory, {""}},
      {velk_test::Reader::kBounded, {""}},
      {velk_test::Reader::kStream,
       {"", "@_IDENTITY_SYMBOL_@", "@_UNKNOWN_SYMBOL_@"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(velk_test::reader_name(c.reader));
    std::unique_ptr<velk_ol::Transducer> mutator =
        velk_test::load_with(c.reader, err_bytes);
    std::unique_ptr<velk_ol::Transducer> lexicon =
        velk_test::load_with(velk_test::Reader::kBounded, lex_bytes);
    const size_t before = lexicon->get_key_table()->size();
    Speller speller(mutator.get(), lexicon.get());
    const velk_ol::KeyTable& lex_keys = *lexicon->get_key_table();
    ASSERT_EQ(lex_keys.size(), before + c.gained.size());
    for (size_t k = 0; k < c.gained.size(); ++k) {
      EXPECT_EQ(lex_keys[before + k], c.gained[k]) << k;
    }
    // Every error-model symbol maps to the lexicon symbol of its string.
    const velk_ol::KeyTable& err_keys = *mutator->get_key_table();
    ASSERT_EQ(speller.alphabet_translator.size(), err_keys.size());
    for (size_t i = 1; i < err_keys.size(); ++i) {
      EXPECT_EQ(speller.alphabet_translator[i],
                lexicon_number(lexicon.get(), err_keys[i]))
          << "symbol " << i << " '" << err_keys[i] << "'";
    }
    const SymbolId empty = SymbolId(before);
    EXPECT_EQ(
        speller.alphabet_translator
            [mutator->get_alphabet()->get_operation_map()->begin()->first],
        empty);
    if (c.gained.size() == 1) {
      EXPECT_EQ(speller.alphabet_translator[mutator->get_identity()], empty);
      EXPECT_EQ(speller.alphabet_translator[mutator->get_unknown()], empty);
    } else {
      // The lexicon's tokenizer now reads the reserved texts as symbols.
      EXPECT_EQ(tokenize_one(lexicon.get(), "@_IDENTITY_SYMBOL_@"),
                speller.alphabet_translator[mutator->get_identity()]);
      EXPECT_EQ(tokenize_one(lexicon.get(), "@_UNKNOWN_SYMBOL_@"),
                speller.alphabet_translator[mutator->get_unknown()]);
    }
    EXPECT_EQ(tokenize_one(lexicon.get(), "ab"), NO_SYMBOL);
    std::vector<char> word = c_string("ab");
    EXPECT_TRUE(speller.check(word.data()));
  }
}

TEST(SpellerTranslation, WithoutErrorModelTableAndCacheStayEmpty) {
  Automaton lex = unweighted_lexicon({"ab"});
  SpellerFixture f(nullptr, lex);
  EXPECT_TRUE(f.speller->alphabet_translator.empty());
  EXPECT_TRUE(f.speller->cache.empty());
  EXPECT_EQ(f.speller->get_state_size(), 0);
  EXPECT_TRUE(f.speller->current.flag_values.empty());
}

// ---------------------------------------------------------------------------
// Input preparation.

TEST(SpellerInput, UnknownCharacterIsAddedToBothTransducers) {
  Automaton lex = unweighted_lexicon({"ab"});
  Automaton err = copy_model({"a", "b"});
  SpellerFixture f(&err, lex);
  size_t table = f.speller->alphabet_translator.size();
  size_t cache = f.speller->cache.size();
  std::vector<char> word = c_string("a\xE2\x82\xAC");  // a€
  ASSERT_TRUE(f.speller->init_input(word.data()));
  SymbolId m = lexicon_number(f.mutator.get(), "\xE2\x82\xAC");
  SymbolId l = lexicon_number(f.lexicon.get(), "\xE2\x82\xAC");
  ASSERT_NE(m, NO_SYMBOL);
  ASSERT_NE(l, NO_SYMBOL);
  EXPECT_EQ(tokenize_one(f.mutator.get(), "\xE2\x82\xAC"), m);
  EXPECT_EQ(tokenize_one(f.lexicon.get(), "\xE2\x82\xAC"), l);
  EXPECT_GE(l, f.lexicon->get_alphabet()->get_orig_symbol_count());
  EXPECT_EQ(f.speller->alphabet_translator.size(), table + 1);
  EXPECT_EQ(f.speller->alphabet_translator[m], l);
  EXPECT_EQ(f.speller->cache.size(), cache + 1);
  ASSERT_EQ(f.speller->input.size(), 2u);
  EXPECT_EQ(f.speller->input[1], m);

  // The second time the character is known: nothing grows.
  ASSERT_TRUE(f.speller->init_input(word.data()));
  EXPECT_EQ(f.speller->alphabet_translator.size(), table + 1);
  EXPECT_EQ(f.speller->input[1], m);
}

TEST(SpellerInput, GrowthDependsOnWhichTransducerKnowsTheCharacter) {
  // The error model reads a and b and writes x (never reads it); the
  // lexicon reads a, b and \xC3\xA4 (a-umlaut).
  Automaton err = copy_model({"a", "b"});
  err.add_arc(0, "a", "x", 0, 1.0f);
  Automaton lex = unweighted_lexicon({"ab", "\xC3\xA4", "x"});
  struct Case {
    const char* character;
    size_t error_model_gains;
    size_t lexicon_gains;
    size_t translator_gains;
  } cases[] = {
      {"a", 0, 0, 0},
      // Unknown to both: a new symbol in each.
      {"\xE2\x82\xAC", 1, 1, 1},
      // Known to the lexicon only: it keeps its own lexicon number.
      {"\xC3\xA4", 1, 0, 1},
      // In the error model's alphabet but not read by its tokenizer: its
      // number is kept and the tokenizer learns it.
      {"x", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    SpellerFixture f(&err, lex);
    Speller& s = *f.speller;
    const size_t err_before = f.mutator->get_key_table()->size();
    const size_t lex_before = f.lexicon->get_key_table()->size();
    const SymbolId lex_known = lexicon_number(f.lexicon.get(), c.character);
    const size_t table_before = s.alphabet_translator.size();
    const size_t cache_before = s.cache.size();
    const bool tokenized =
        tokenize_one(f.mutator.get(), c.character) != NO_SYMBOL;
    std::vector<char> word = c_string(std::string("b") + c.character);
    ASSERT_TRUE(s.init_input(word.data()));
    EXPECT_EQ(f.mutator->get_key_table()->size(),
              err_before + c.error_model_gains);
    EXPECT_EQ(f.lexicon->get_key_table()->size(), lex_before + c.lexicon_gains);
    EXPECT_EQ(s.alphabet_translator.size(), table_before + c.translator_gains);
    // One cache entry for every character the tokenizer did not read.
    EXPECT_EQ(s.cache.size(), cache_before + (tokenized ? 0 : 1));
    EXPECT_GE(s.cache.size(), f.mutator->get_key_table()->size());
    const SymbolId m = lexicon_number(f.mutator.get(), c.character);
    const SymbolId l = lexicon_number(f.lexicon.get(), c.character);
    ASSERT_EQ(s.input.size(), 2u);
    EXPECT_EQ(s.input[1], m);
    EXPECT_EQ(s.alphabet_translator[m], l);
    EXPECT_EQ(tokenize_one(f.mutator.get(), c.character), m);
    EXPECT_EQ(tokenize_one(f.lexicon.get(), c.character), l);
    if (lex_known != NO_SYMBOL) {
      EXPECT_EQ(l, lex_known);
    }
    // The lexicon's own transitions carry a character it knew.
    EXPECT_EQ(f.check(std::string(c.character)),
              lex_known != NO_SYMBOL && std::string(c.character) != "a");
  }
}

TEST(SpellerInput, AdditionsBeforeAnInvalidByteStay) {
  Automaton lex = unweighted_lexicon({"ab"});
  Automaton err = copy_model({"a", "b"});
  SpellerFixture f(&err, lex);
  std::vector<char> word = c_string(
      "a\xE2\x82\xAC\x80"
      "b");
  EXPECT_FALSE(f.speller->init_input(word.data()));
  const SymbolId m = lexicon_number(f.mutator.get(), "\xE2\x82\xAC");
  ASSERT_NE(m, NO_SYMBOL);
  EXPECT_NE(lexicon_number(f.lexicon.get(), "\xE2\x82\xAC"), NO_SYMBOL);
  EXPECT_EQ(f.speller->input, velk_ol::SymbolNumberVector(
                                  {lexicon_number(f.mutator.get(), "a"), m}));
  EXPECT_EQ(f.speller->cache.size(), f.mutator->get_key_table()->size());
}

TEST(SpellerInput, RefusesInvalidAndTruncatedUtf8) {
  struct Case {
    const char* word;
    bool accepted;
  } cases[] = {
      {"ab", true},
      {"", true},
      {"a\xC3\xA4", true},         // a + 2-byte character
      {"\xF0\x9F\x98\x80", true},  // 4-byte character
      {"a\x80", false},            // continuation byte as lead
      {"a\xC3", false},            // 2-byte character cut by the NUL
      {"\xE2\x82", false},         // 3-byte character cut by the NUL
      {"b\xF0\x9F\x98", false},    // 4-byte character cut by the NUL
  };
  Automaton lex = unweighted_lexicon({"ab"});
  Automaton err = copy_model({"a", "b"});
  for (const Case& c : cases) {
    SpellerFixture f(&err, lex);
    std::vector<char> word = c_string(c.word);
    EXPECT_EQ(f.speller->init_input(word.data()), c.accepted) << c.word;
    EXPECT_EQ(f.speller->check(word.data()), std::string(c.word) == "ab")
        << c.word;
    EXPECT_EQ(f.correct(c.word).empty(), std::string(c.word) != "ab") << c.word;
    if (!c.accepted) {
      EXPECT_TRUE(f.analyse(c.word).empty()) << c.word;
    }
  }
}

TEST(SpellerInput, WithoutErrorModelUsesTheLexiconTokenizer) {
  Automaton lex = unweighted_lexicon({"ab"});
  SpellerFixture f(nullptr, lex);
  size_t before = f.lexicon->get_key_table()->size();
  std::vector<char> word = c_string("a\xC3\xA4");
  ASSERT_TRUE(f.speller->init_input(word.data()));
  ASSERT_EQ(f.speller->input.size(), 2u);
  EXPECT_EQ(f.speller->input[0], lexicon_number(f.lexicon.get(), "a"));
  EXPECT_EQ(f.speller->input[1], SymbolId(before));
  EXPECT_EQ(f.lexicon->get_key_table()->size(), before + 1);
  EXPECT_TRUE(f.speller->alphabet_translator.empty());
}

// ---------------------------------------------------------------------------
// Spell check.

TEST(SpellerCheck, AcceptsExactlyTheLexiconWords) {
  Automaton lex = unweighted_lexicon({"cat", "cats", "dog", "d\xC3\xB6g"});
  Automaton err = edit_distance_model({"a", "c", "d", "g", "o", "s", "t"}, 2);
  Automaton copy = copy_model({"a", "c", "d", "g", "o", "s", "t"});
  struct Case {
    const char* word;
    bool correct;
  } cases[] = {{"cat", true},        {"cats", true}, {"dog", true},
               {"d\xC3\xB6g", true}, {"ca", false},  {"catss", false},
               {"", false},          {"xyz", false}, {"dgo", false}};
  for (const Automaton* model :
       {(const Automaton*)&err, (const Automaton*)&copy,
        (const Automaton*)nullptr}) {
    SpellerFixture f(model, lex);
    for (const Case& c : cases) {
      EXPECT_EQ(f.check(c.word), c.correct)
          << c.word << (model ? "" : " (no error model)");
    }
  }
}

TEST(SpellerCheck, EmptyWordIsAcceptedThroughEpsilonsAndFlags) {
  Automaton lex;
  lex.add_state();
  uint32_t s1 = lex.add_state();
  uint32_t s2 = lex.add_state();
  lex.add_arc(0, "", "", s1);
  lex.add_arc(s1, "@P.F.A@", "@P.F.A@", s2);
  lex.add_arc(0, "a", "a", s2);
  lex.set_final(s2);
  Automaton err = copy_model({"a"});
  SpellerFixture f(&err, lex);
  EXPECT_TRUE(f.check(""));
  EXPECT_TRUE(f.check("a"));
  EXPECT_FALSE(f.check("aa"));
}

// Lexicon 0 -P.CASE.NOM-> 1 -a-> 2 -R.CASE.<value>-> 3 (final); and a
// second branch so that a rejected flag leaves the other paths alone.
Automaton flag_lexicon(const std::string& required) {
  Automaton lex;
  for (int i = 0; i < 4; ++i) lex.add_state();
  lex.add_arc(0, "@P.CASE.NOM@", "@P.CASE.NOM@", 1);
  lex.add_arc(1, "a", "a", 2);
  lex.add_arc(2, required, required, 3);
  lex.set_final(3);
  return lex;
}

TEST(SpellerCheck, FlagDiacriticsDecideAcceptance) {
  struct Case {
    const char* require;
    bool accepted;
  } cases[] = {{"@R.CASE.NOM@", true}, {"@R.CASE.GEN@", false},
               {"@R.CASE@", true},     {"@D.CASE@", false},
               {"@D.CASE.GEN@", true}, {"@U.CASE.NOM@", true},
               {"@U.CASE.GEN@", false}};
  Automaton err = copy_model({"a"});
  for (const Case& c : cases) {
    SpellerFixture f(&err, flag_lexicon(c.require));
    EXPECT_EQ(f.check("a"), c.accepted) << c.require;
    EXPECT_EQ(f.analyse("a").size(), c.accepted ? 1u : 0u) << c.require;
    EXPECT_EQ(f.correct("a").size(), c.accepted ? 1u : 0u) << c.require;
  }
}

TEST(SpellerCheck, FlagValuesAreRestoredBetweenSiblingFlags) {
  // From the start state: P.F.B then "a", or D.F.B then "b". The second
  // flag must be tested against the values the node had when popped, in
  // either order of the two arcs.
  for (bool setter_first : {true, false}) {
    Automaton lex;
    for (int i = 0; i < 4; ++i) lex.add_state();
    if (setter_first) lex.add_arc(0, "@P.F.B@", "@P.F.B@", 1);
    lex.add_arc(0, "@D.F.B@", "@D.F.B@", 2);
    if (!setter_first) lex.add_arc(0, "@P.F.B@", "@P.F.B@", 1);
    lex.add_arc(1, "a", "a", 3);
    lex.add_arc(2, "b", "b", 3);
    lex.set_final(3);
    Automaton err = copy_model({"a", "b"});
    SpellerFixture f(&err, lex);
    EXPECT_TRUE(f.check("a")) << setter_first;
    EXPECT_TRUE(f.check("b")) << setter_first;
    EXPECT_EQ(f.speller->get_state_size(), 1);
  }
}

TEST(SpellerCheck, RunTimeCharactersReachTheLexiconIdentity) {
  Automaton lex = a_then_any_character();
  Automaton err = copy_model_with_identity({"a"});
  SpellerFixture f(&err, lex);
  EXPECT_TRUE(f.check("a\xE2\x82\xAC"));
  EXPECT_TRUE(f.check("a\xC3\xA4"));
  EXPECT_FALSE(f.check("a"));
  EXPECT_FALSE(f.check("aa"));  // "a" is a lexicon symbol: no identity
  // The analysis writes the consumed character for the identity output.
  Results analyses = f.analyse("a\xC3\xA4");
  ASSERT_EQ(analyses.size(), 1u);
  EXPECT_EQ(analyses[0].first, "a\xC3\xA4");
}

// ---------------------------------------------------------------------------
// Expansion of one node: the order in which characters added at run time
// are sent through the identity and unknown symbols, and what each task
// collects.

// The error model, at its start state, deletes through its identity (0.5)
// and its unknown (0.25) symbol, inserts q (1.0) and rewrites a to q (2.0).
// The lexicon, which has no q, reads through its unknown symbol writing X
// (4.0) and through its identity (8.0), and reads a.
struct RunTimeFixture {
  Automaton err;
  Automaton lex;
  RunTimeFixture() {
    for (int i = 0; i < 4; ++i) err.set_final(err.add_state());
    err.add_arc(0, "@_IDENTITY_SYMBOL_@", "", 1, 0.5f);
    err.add_arc(0, "@_UNKNOWN_SYMBOL_@", "", 2, 0.25f);
    err.add_arc(0, "", "q", 3, 1.0f);
    err.add_arc(0, "a", "q", 3, 2.0f);
    for (int i = 0; i < 4; ++i) lex.set_final(lex.add_state());
    lex.add_arc(0, "@_UNKNOWN_SYMBOL_@", "X", 1, 4.0f);
    lex.add_arc(0, "@_IDENTITY_SYMBOL_@", "@_IDENTITY_SYMBOL_@", 2, 8.0f);
    lex.add_arc(0, "a", "a", 3);
  }
};

enum class Collected { kNothing, kX, kInputCharacter, kQ };
enum class Expand {
  kLexiconConsume,
  kConsumeInput,
  kMutatorEpsilons,
  kQueueMutatorArcsOnA
};

TEST(SpellerExpansion, RunTimeSymbolsTakeIdentityAndUnknownInOrder) {
  const char kEuro[] = "\xE2\x82\xAC";
  struct Case {
    const char* name;
    const char* word;
    Expand expand;
    velk_ol::SearchTask task;
    // In push order; the stack pops the last first.
    std::vector<float> weights;
    std::vector<Collected> collected;
    unsigned input_index;
  } cases[] = {
      // Lexicon side: unknown before identity. The analysis collects the
      // outputs, the identity standing for the consumed character; the
      // correction collects the character the lexicon read, whichever of
      // the two symbols read it, so that the suggestion spells it.
      {"lexicon, analysis",
       kEuro,
       Expand::kLexiconConsume,
       velk_ol::TaskAnalyse,
       {4.0f, 8.0f},
       {Collected::kX, Collected::kInputCharacter},
       1},
      {"lexicon, check",
       kEuro,
       Expand::kLexiconConsume,
       velk_ol::TaskCheck,
       {4.0f, 8.0f},
       {Collected::kX, Collected::kInputCharacter},
       1},
      {"lexicon, correction",
       kEuro,
       Expand::kLexiconConsume,
       velk_ol::TaskCorrect,
       {4.0f, 8.0f},
       {Collected::kInputCharacter, Collected::kInputCharacter},
       1},
      // Error-model side: identity before unknown.
      {"error model",
       kEuro,
       Expand::kConsumeInput,
       velk_ol::TaskCorrect,
       {0.5f, 0.25f},
       {Collected::kNothing, Collected::kNothing},
       1},
      // A symbol the lexicon gained from the error model, inserted or
      // written for an input symbol, goes to the lexicon's unknown and then
      // its identity symbol; the suggestion spells the symbol written.
      {"insertion",
       kEuro,
       Expand::kMutatorEpsilons,
       velk_ol::TaskCorrect,
       {5.0f, 9.0f},
       {Collected::kQ, Collected::kQ},
       0},
      {"substitution",
       "a",
       Expand::kQueueMutatorArcsOnA,
       velk_ol::TaskCorrect,
       {6.0f, 10.0f},
       {Collected::kQ, Collected::kQ},
       1},
  };
  RunTimeFixture r;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpellerFixture f(&r.err, r.lex);
    Speller& s = *f.speller;
    std::vector<char> word = c_string(c.word);
    ASSERT_TRUE(s.init_input(word.data()));
    s.task = c.task;
    s.current = velk_ol::TreeNode(velk_ol::FlagState(s.get_state_size(), 0));
    s.pending.clear();
    switch (c.expand) {
      case Expand::kLexiconConsume:
        s.lexicon_consume();
        break;
      case Expand::kConsumeInput:
        s.consume_input();
        break;
      case Expand::kMutatorEpsilons:
        s.mutator_epsilons();
        break;
      case Expand::kQueueMutatorArcsOnA:
        s.queue_mutator_arcs(lexicon_number(f.mutator.get(), "a"));
        break;
    }
    ASSERT_EQ(s.pending.size(), c.weights.size());
    for (size_t k = 0; k < c.weights.size(); ++k) {
      const velk_ol::TreeNode& node = s.pending[k];
      EXPECT_EQ(node.path_weight, c.weights[k]) << k;
      EXPECT_EQ(node.input_index, c.input_index) << k;
      velk_ol::SymbolNumberVector expected;
      switch (c.collected[k]) {
        case Collected::kNothing:
          break;
        case Collected::kX:
          expected.push_back(lexicon_number(f.lexicon.get(), "X"));
          break;
        case Collected::kInputCharacter:
          expected.push_back(lexicon_number(f.lexicon.get(), c.word));
          break;
        case Collected::kQ:
          expected.push_back(lexicon_number(f.lexicon.get(), "q"));
          break;
      }
      EXPECT_EQ(node.symbols, expected) << k;
    }
  }
}

TEST(SpellerExpansion, EachTaskCollectsItsSideOfTheLexicon) {
  // 0 -a:x-> 1 -ε:+N-> 2 (final); 0 -b:b-> 3 -identity-> 4 (final). The
  // error model copies a and b, and anything else through its identity.
  Automaton lex;
  for (int i = 0; i < 5; ++i) lex.add_state();
  lex.add_arc(0, "a", "x", 1, 0.5f);
  lex.add_arc(1, "", "+N", 2, 0.25f);
  lex.add_arc(0, "b", "b", 3);
  lex.add_arc(3, "@_IDENTITY_SYMBOL_@", "@_IDENTITY_SYMBOL_@", 4);
  lex.set_final(2, 1.0f);
  lex.set_final(4);
  Automaton err = copy_model_with_identity({"a", "b"});
  SpellerFixture f(&err, lex);
  struct Case {
    const char* word;
    bool accepted;
    Results analyses;
    Results suggestions;
  } cases[] = {
      {"a", true, {{"x+N", 1.75f}}, {{"a", 1.75f}}},
      // The analysis writes the consumed character for the identity, and so
      // does the suggestion: the error model's identity passes ä on, and
      // the lexicon's identity reads it.
      {"b\xC3\xA4", true, {{"b\xC3\xA4", 0.0f}}, {{"b\xC3\xA4", 0.0f}}},
      {"x", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(f.check(c.word), c.accepted);
    EXPECT_EQ(f.analyse(c.word), c.analyses);
    EXPECT_EQ(f.correct(c.word), c.suggestions);
  }
}

// A lexicon that accepts "a" followed by any character, in an archive (the
// memory reader leaves the reserved symbols without text): the suggestion
// for "a" plus a character neither transducer knows spells that character,
// so that spell accepts what suggest offers.
TEST(SpellerIdentity, SuggestionsThroughTheIdentitySpellTheCharacter) {
  Automaton lex = a_then_any_character();
  Automaton err = copy_model_with_identity({"a"});
  velk_test::TempFile file;
  velk_test::write_archive(
      file, velk_test::ArchiveFormat::kZipDeflated,
      {{"acceptor.default.velk", velk_build::write_optimized_lookup(lex)},
       {"errmodel.default.velk", velk_build::write_optimized_lookup(err)}});
  velk_ol::ZVelkTreller speller;
  speller.read_zvelk(file.path());
  for (const std::string& word :
       {std::string("a\xC3\xA9"), std::string("a\xE2\x82\xAC")}) {
    SCOPED_TRACE(word);
    EXPECT_TRUE(speller.spell(word));
    const Results suggestions = velk_test::drain(speller.suggest(word));
    ASSERT_EQ(suggestions, Results({{word, 0.0f}}));
    EXPECT_TRUE(speller.spell(suggestions[0].first));
  }
  // The same through a stream, where the reserved symbols keep their text.
  SpellerFixture f(&err, lex);
  EXPECT_EQ(f.correct("a\xC3\xA9"), Results({{"a\xC3\xA9", 0.0f}}));
}

TEST(SpellerState, EachSearchSetsItsTaskAndOnlyCheckResetsTheLimit) {
  Automaton lex = word_list_lexicon(WeightedWords{{"ab", 1.0f}, {"b", 2.0f}});
  Automaton err = edit_distance_model({"a", "b"}, 1);
  SpellerFixture f(&err, lex);
  Speller& s = *f.speller;
  // A fresh speller.
  EXPECT_EQ(s.current_limit, INFINITE_WEIGHT);
  EXPECT_EQ(s.limiting, velk_ol::NoLimit);
  EXPECT_EQ(s.task, velk_ol::TaskCorrect);
  EXPECT_TRUE(s.pending.empty());
  EXPECT_TRUE(s.input.empty());

  struct Case {
    const char* name;
    std::function<void()> run;
    velk_ol::SearchTask task;
    bool limit_reset;
  } cases[] = {
      {"check", [&] { f.check("ab"); }, velk_ol::TaskCheck, true},
      {"analyse", [&] { f.analyse("ab"); }, velk_ol::TaskAnalyse, false},
      {"correct", [&] { f.correct("ab"); }, velk_ol::TaskCorrect, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.correct("bb", 0, 1.5f);
    ASSERT_EQ(s.limiting, velk_ol::WeightOnly);
    ASSERT_EQ(s.current_limit, 1.5f);
    s.task = velk_ol::TaskCorrect;
    if (c.task == velk_ol::TaskCorrect) s.task = velk_ol::TaskCheck;
    c.run();
    EXPECT_EQ(s.task, c.task);
    if (c.task == velk_ol::TaskCorrect) continue;  // sets its own limits
    EXPECT_EQ(s.current_limit, c.limit_reset ? INFINITE_WEIGHT : 1.5f);
    EXPECT_EQ(s.limiting, velk_ol::WeightOnly);
  }
  // A word that cannot be tokenized still sets the task.
  for (const Case& c : cases) {
    s.task = c.task == velk_ol::TaskCheck ? velk_ol::TaskAnalyse
                                          : velk_ol::TaskCheck;
    std::vector<char> bad = c_string("\x80");
    switch (c.task) {
      case velk_ol::TaskCheck:
        EXPECT_FALSE(s.check(bad.data()));
        break;
      case velk_ol::TaskAnalyse:
        EXPECT_TRUE(s.analyse(bad.data()).empty());
        break;
      case velk_ol::TaskCorrect:
        EXPECT_TRUE(s.correct(bad.data()).empty());
        break;
    }
    EXPECT_EQ(s.task, c.task) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Analysis.

TEST(SpellerAnalyse, CollectsOutputsOfEveryAcceptingPath) {
  // a:a b:b then ε:+N to a final state, which goes on by ε:+Pl to another
  // final state; a second path to "ab+N" is heavier; flags leave no trace.
  Automaton lex;
  for (int i = 0; i < 7; ++i) lex.add_state();
  lex.add_arc(0, "a", "a", 1, 0.25f);
  lex.add_arc(1, "b", "b", 2, 0.25f);
  lex.add_arc(2, "", "+N", 3, 0.5f);
  lex.set_final(3, 0.0f);
  lex.add_arc(3, "", "+Pl", 4, 1.0f);
  lex.set_final(4, 0.0f);
  lex.add_arc(0, "@P.F.X@", "@P.F.X@", 5, 0.0f);
  lex.add_arc(5, "a", "a", 6, 1.0f);
  lex.add_arc(6, "b", "b", 2, 1.0f);
  Automaton err = copy_model({"a", "b"});
  SpellerFixture f(&err, lex);
  Results expected = {{"ab+N", 1.0f}, {"ab+N+Pl", 2.0f}};
  EXPECT_EQ(f.analyse("ab"), expected);
  EXPECT_TRUE(f.analyse("a").empty());
  EXPECT_TRUE(f.analyse("abb").empty());
  // The nbest argument changes nothing.
  for (int nbest : {0, 1, 100}) {
    std::vector<char> word = c_string("ab");
    EXPECT_EQ(velk_test::drain(f.speller->analyse(word.data(), nbest)),
              expected)
        << nbest;
  }
  SpellerFixture plain(nullptr, lex);
  EXPECT_EQ(plain.analyse("ab"), expected);
}

TEST(SpellerAnalyse, IsNotPrunedByAnEarlierCorrection) {
  // "ab" weighs 5 on its arcs; "cc" nothing. Correcting "cb" ends with a
  // limit of at most 1, which must not prune the analysis of "ab".
  Automaton lex = unweighted_lexicon({"ab", "cc"});
  for (velk_build::Arc& arc : lex.states[0].arcs) {
    if (lex.symbols[arc.input] == "a") arc.weight = 5.0f;
  }
  Automaton err = edit_distance_model({"a", "b", "c"}, 1);
  SpellerFixture f(&err, lex);
  Results fresh = f.analyse("ab");
  ASSERT_EQ(fresh, Results({{"ab", 5.0f}}));
  for (int nbest : {0, 1}) {
    for (float max_weight : {-1.0f, 0.5f, 1.0f}) {
      f.correct("cb", nbest, max_weight, 0.0f);
      EXPECT_LE(f.speller->current_limit, 1.0f);
      EXPECT_EQ(f.analyse("ab"), fresh) << nbest << " " << max_weight;
      EXPECT_TRUE(f.check("ab"));
      EXPECT_EQ(f.analyse("ab"), fresh) << nbest << " " << max_weight;
    }
  }
}

// ---------------------------------------------------------------------------
// Correction.

TEST(SpellerCorrect, FindsEditsWithTheirWeights) {
  WeightedWords words = {{"cat", 0.0f},
                         {"cart", 0.5f},
                         {"act", 0.0f},
                         {"at", 0.0f},
                         {"dog", 0.0f}};
  Automaton lex = word_list_lexicon(words);
  Automaton err = edit_distance_model({"a", "c", "d", "g", "o", "r", "t"}, 2);
  SpellerFixture f(&err, lex);
  // cat: itself; cart by one insertion (+0.5 word weight); at by one
  // deletion; act by two substitutions.
  Results expected = {
      {"cat", 0.0f}, {"at", 1.0f}, {"cart", 1.5f}, {"act", 2.0f}};
  EXPECT_EQ(f.correct("cat"), expected);
  EXPECT_EQ(f.correct("cat"), expected);   // again, from the cache
  EXPECT_EQ(f.correct("cqt"), Results());  // q is unknown to the model
  EXPECT_EQ(f.correct("dg"), Results({{"dog", 1.0f}, {"at", 2.0f}}));
}

TEST(SpellerCorrect, QueuePopsTheLowestWeightFirst) {
  WeightedWords words = {{"a", 2.0f}, {"b", 1.0f}, {"c", 3.0f}, {"d", 0.5f}};
  Automaton lex = word_list_lexicon(words);
  Automaton err = edit_distance_model({"a", "b", "c", "d"}, 1, 0.0f);
  SpellerFixture f(&err, lex);
  for (const char* w : {"a", "ab", ""}) {
    std::vector<char> word = c_string(w);
    velk_ol::WeightedStringQueue q = f.speller->correct(word.data());
    ASSERT_FALSE(q.empty()) << w;
    float last = -1.0f;
    while (!q.empty()) {
      EXPECT_LE(last, q.top().second) << w;
      last = q.top().second;
      q.pop();
    }
  }
}

TEST(SpellerCorrect, WithoutErrorModelGivesNoSuggestions) {
  Automaton lex = unweighted_lexicon({"ab"});
  SpellerFixture f(nullptr, lex);
  EXPECT_TRUE(f.correct("ab").empty());
  EXPECT_TRUE(f.correct("").empty());
  EXPECT_TRUE(f.check("ab"));
}

TEST(SpellerCorrect, CopyModelSuggestsTheWordAtItsLexiconWeight) {
  WeightedWords words = {{"ab", 1.5f}, {"b", 0.0f}};
  Automaton lex = word_list_lexicon(words);
  // The arcs on "a" weigh 0.25: path weight plus final weight.
  for (velk_build::Arc& arc : lex.states[0].arcs) {
    if (lex.symbols[arc.input] == "a") arc.weight = 0.25f;
  }
  Automaton err = copy_model({"a", "b"});
  SpellerFixture f(&err, lex);
  EXPECT_EQ(f.correct("ab"), Results({{"ab", 1.75f}}));
  EXPECT_EQ(f.correct("b"), Results({{"b", 0.0f}}));
  EXPECT_TRUE(f.correct("a").empty());
}

TEST(SpellerCorrect, EachSuggestionKeepsItsLowestWeight) {
  // Two error-model paths copy "a": one at 3.0, one at 2.0.
  Automaton err;
  err.add_state();
  for (float w : {3.0f, 2.0f}) {
    uint32_t via = err.add_state();
    err.set_final(via);
    err.add_arc(0, "a", "a", via, w);
    err.add_arc(via, "b", "b", via);
  }
  Automaton lex = unweighted_lexicon({"a", "ab"});
  SpellerFixture f(&err, lex);
  EXPECT_EQ(f.correct("a"), Results({{"a", 2.0f}}));    // from the cache
  EXPECT_EQ(f.correct("ab"), Results({{"ab", 2.0f}}));  // main loop
  for (int nbest : {1, 2}) {
    EXPECT_EQ(f.correct("ab", nbest), Results({{"ab", 2.0f}})) << nbest;
  }
}

TEST(SpellerCorrect, NegativeCountSearchesButKeepsNothing) {
  Automaton lex = word_list_lexicon(WeightedWords{{"ab", 0.5f}, {"bb", 1.0f}});
  Automaton err = edit_distance_model({"a", "b"}, 1);
  SpellerFixture f(&err, lex);
  // A long word (main loop) and a short one (from the cache), each with a
  // first symbol of its own.
  for (const char* word : {"bb", "a"}) {
    SCOPED_TRACE(word);
    const SymbolId first = lexicon_number(f.mutator.get(), {word[0]});
    ASSERT_TRUE(f.speller->cache[first].unfilled);
    // A longer word fills the entry only after some corrections.
    if (word[1] != '\0') {
      for (unsigned k = 0; k < Speller::kCorrectionsBeforeFill; ++k) {
        EXPECT_TRUE(f.correct(word, -1).empty());
      }
      ASSERT_TRUE(f.speller->cache[first].unfilled);
    }
    EXPECT_TRUE(f.correct(word, -1).empty());
    EXPECT_EQ(f.speller->limiting, velk_ol::NoLimit);
    EXPECT_EQ(f.speller->nbest_weights.size(), 0u);
    // The search ran: the cache entry is filled and the best weight found.
    EXPECT_FALSE(f.speller->cache[first].unfilled);
    const float best = f.speller->best_weight;
    EXPECT_EQ(best, f.correct(word).front().second);
  }
}

// ---------------------------------------------------------------------------
// Limits.

TEST(SpellerLimits, SetLimitingBehaviourClassifiesTheArguments) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int nbest;
    float max_weight;
    float beam;
    LimitKind kind;
    float limit;
  } cases[] = {
      {2, 3.0f, 1.0f, velk_ol::WeightCountAndBeam, 3.0f},
      {2, 3.0f, -1.0f, velk_ol::WeightAndCount, 3.0f},
      {0, 3.0f, 0.0f, velk_ol::WeightAndBeam, 3.0f},
      {0, 2.5f, -1.0f, velk_ol::WeightOnly, 2.5f},
      {0, 0.0f, -1.0f, velk_ol::WeightOnly, 0.0f},
      {5, -1.0f, 1.0f, velk_ol::CountAndBeam, INFINITE_WEIGHT},
      {5, -1.0f, -1.0f, velk_ol::CountOnly, INFINITE_WEIGHT},
      {0, -1.0f, 1.0f, velk_ol::BeamOnly, INFINITE_WEIGHT},
      {0, -1.0f, -1.0f, velk_ol::NoLimit, INFINITE_WEIGHT},
      {-1, 2.5f, 1.0f, velk_ol::NoLimit, INFINITE_WEIGHT},
      // A NaN maximum weight or beam matches no row: every limit stays off.
      {0, nan, -1.0f, velk_ol::NoLimit, INFINITE_WEIGHT},
      {3, nan, nan, velk_ol::NoLimit, INFINITE_WEIGHT},
      {0, -1.0f, nan, velk_ol::NoLimit, INFINITE_WEIGHT},
      {0, nan, 1.0f, velk_ol::NoLimit, INFINITE_WEIGHT},
      {2, 1.5f, nan, velk_ol::NoLimit, INFINITE_WEIGHT},
  };
  Automaton lex = unweighted_lexicon({"a"});
  Automaton err = copy_model({"a"});
  SpellerFixture f(&err, lex);
  for (const Case& c : cases) {
    f.speller->best_weight = 0.0f;
    f.speller->set_limiting_behaviour(c.nbest, c.max_weight, c.beam);
    EXPECT_EQ(f.speller->limiting, c.kind)
        << c.nbest << " " << c.max_weight << " " << c.beam;
    EXPECT_EQ(f.speller->current_limit, c.limit)
        << c.nbest << " " << c.max_weight << " " << c.beam;
    EXPECT_EQ(f.speller->best_weight, INFINITE_WEIGHT);
  }
}

TEST(SpellerLimits, AdjustTightensByEveryLimitInForce) {
  // nbest 2, beam 1.0; best weight found 1.5; the two best distinct weights
  // 1.5 and 2.0 (the list is full). Starting limit 10 (or unlimited).
  struct Case {
    LimitKind kind;
    float start;
    float full_limit;   // with two weights known
    float short_limit;  // with one weight (1.5) known
  } cases[] = {
      {velk_ol::NoLimit, INFINITE_WEIGHT, INFINITE_WEIGHT, INFINITE_WEIGHT},
      {velk_ol::WeightOnly, 10.0f, 10.0f, 10.0f},
      {velk_ol::CountOnly, INFINITE_WEIGHT, 2.0f, INFINITE_WEIGHT},
      {velk_ol::BeamOnly, INFINITE_WEIGHT, 2.5f, 2.5f},
      // The beam alone sets the limit to best + beam outright.
      {velk_ol::BeamOnly, 1.0f, 2.5f, 2.5f},
      {velk_ol::WeightAndCount, 10.0f, 2.0f, 10.0f},
      {velk_ol::WeightAndBeam, 10.0f, 2.5f, 2.5f},
      {velk_ol::WeightAndBeam, 2.25f, 2.25f, 2.25f},
      {velk_ol::CountAndBeam, INFINITE_WEIGHT, 2.0f, 2.5f},
      {velk_ol::CountAndBeam, 1.0f, 2.0f, 2.5f},
      {velk_ol::CountOnly, 1.0f, 2.0f, 1.0f},
      {velk_ol::WeightCountAndBeam, 10.0f, 2.0f, 2.5f},
      {velk_ol::WeightCountAndBeam, 1.75f, 1.75f, 1.75f},
  };
  Automaton lex = unweighted_lexicon({"a"});
  Automaton err = copy_model({"a"});
  SpellerFixture f(&err, lex);
  Speller& s = *f.speller;
  for (const Case& c : cases) {
    for (bool full : {true, false}) {
      s.limiting = c.kind;
      s.current_limit = c.start;
      s.best_weight = 1.5f;
      s.nbest_weights = velk_ol::WeightQueue();
      s.nbest_weights.push(1.5f);
      if (full) s.nbest_weights.push(2.0f);
      s.adjust_weight_limits(2, 1.0f);
      EXPECT_EQ(s.current_limit, full ? c.full_limit : c.short_limit)
          << "kind " << c.kind << " start " << c.start << " full " << full;
    }
  }
  // Before any result the beam leaves the limit alone.
  s.limiting = velk_ol::BeamOnly;
  s.current_limit = INFINITE_WEIGHT;
  s.best_weight = INFINITE_WEIGHT;
  s.nbest_weights = velk_ol::WeightQueue();
  s.adjust_weight_limits(0, 1.0f);
  EXPECT_EQ(s.current_limit, INFINITE_WEIGHT);
}

TEST(SpellerLimits, UnderTheLimitKeepsTiesAndRefusesNaN) {
  Automaton lex = unweighted_lexicon({"a"});
  Automaton err = copy_model({"a"});
  SpellerFixture f(&err, lex);
  for (LimitKind kind : {velk_ol::CountOnly, velk_ol::WeightOnly}) {
    f.speller->limiting = kind;
    f.speller->current_limit = 2.0f;
    EXPECT_TRUE(f.speller->is_under_weight_limit(2.0f));
    EXPECT_TRUE(f.speller->is_under_weight_limit(1.0f));
    EXPECT_FALSE(f.speller->is_under_weight_limit(2.5f));
    EXPECT_FALSE(f.speller->is_under_weight_limit(
        std::numeric_limits<float>::quiet_NaN()));
  }
}

TEST(SpellerLimits, LimitFollowsTheResultsAsTheyArrive) {
  // Each step records one more result weight (best_weight falls to the
  // lowest; for a count, the weight joins the n lowest) and adjusts.
  struct Case {
    const char* name;
    int nbest;
    float max_weight;
    float beam;
    std::vector<float> results;
    std::vector<float> limits;  // after each result
  } cases[] = {
      {"beam", 0, -1.0f, 1.0f, {2.0f, 1.5f}, {3.0f, 2.5f}},
      {"weight and count",
       2,
       10.0f,
       -1.0f,
       {3.0f, 1.0f, 2.0f},
       {10.0f, 3.0f, 2.0f}},
      {"count",
       5,
       -1.0f,
       -1.0f,
       {4.0f, 3.0f, 6.0f, 1.0f, 5.0f, 2.0f},
       {INFINITE_WEIGHT, INFINITE_WEIGHT, INFINITE_WEIGHT, INFINITE_WEIGHT,
        6.0f, 5.0f}},
      {"weight", 0, 2.5f, -1.0f, {1.0f, 0.5f}, {2.5f, 2.5f}},
  };
  Automaton lex = unweighted_lexicon({"a"});
  Automaton err = copy_model({"a"});
  SpellerFixture f(&err, lex);
  Speller& s = *f.speller;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.set_limiting_behaviour(c.nbest, c.max_weight, c.beam);
    s.nbest_weights = velk_ol::WeightQueue();
    s.adjust_weight_limits(c.nbest, c.beam);
    EXPECT_EQ(s.current_limit,
              c.max_weight >= 0 ? c.max_weight : INFINITE_WEIGHT);
    for (size_t k = 0; k < c.results.size(); ++k) {
      s.best_weight = std::min(s.best_weight, c.results[k]);
      if (c.nbest > 0) {
        s.nbest_weights.push(c.results[k]);
        if (s.nbest_weights.size() > size_t(c.nbest)) s.nbest_weights.pop();
      }
      s.adjust_weight_limits(c.nbest, c.beam);
      EXPECT_EQ(s.current_limit, c.limits[k]) << k;
    }
  }
}

// Words at distinct weights, all one substitution (weight 1) or less from
// "aa": suggestions for "aa" are the words at word weight + 0 or + 1.
struct RankedFixture {
  Automaton lex;
  Automaton err;
  RankedFixture() {
    // aa: 0.0; ab: 1 + 0.25; ba: 1 + 0.5; ac: 1 + 1.0; ca: 1 + 2.0
    lex = word_list_lexicon(WeightedWords{
        {"aa", 0.0f}, {"ab", 0.25f}, {"ba", 0.5f}, {"ac", 1.0f}, {"ca", 2.0f}});
    err = edit_distance_model({"a", "b", "c"}, 1);
  }
};

TEST(SpellerLimits, EachLimitFiltersTheSuggestions) {
  RankedFixture r;
  const Results all = {
      {"aa", 0.0f}, {"ab", 1.25f}, {"ba", 1.5f}, {"ac", 2.0f}, {"ca", 3.0f}};
  struct Case {
    int nbest;
    float max_weight;
    float beam;
    size_t count;  // the first `count` entries of `all`
  } cases[] = {
      {0, -1.0f, -1.0f, 5}, {-1, -1.0f, -1.0f, 0}, {-3, 10.0f, 10.0f, 0},
      {1, -1.0f, -1.0f, 1}, {2, -1.0f, -1.0f, 2},  {4, -1.0f, -1.0f, 4},
      {9, -1.0f, -1.0f, 5}, {0, 1.5f, -1.0f, 3},   {0, 0.0f, -1.0f, 1},
      {0, -1.0f, 1.5f, 3},  {0, -1.0f, 0.0f, 1},   {0, 2.5f, 1.5f, 3},
      {3, 1.25f, -1.0f, 2}, {2, 10.0f, -1.0f, 2},  {3, -1.0f, 2.0f, 3},
      {2, -1.0f, 2.0f, 2},  {4, 2.0f, 10.0f, 4},   {4, 10.0f, 1.5f, 3},
  };
  SpellerFixture f(&r.err, r.lex);
  for (const Case& c : cases) {
    Results expected(all.begin(), all.begin() + c.count);
    EXPECT_EQ(f.correct("aa", c.nbest, c.max_weight, c.beam), expected)
        << c.nbest << " " << c.max_weight << " " << c.beam;
  }
}

TEST(SpellerLimits, CountKeepsTheNBestDistinctWhateverTheirStringOrder) {
  // The suggestion of weight 1 sorts before the one of weight 2, and many
  // paths reach "ab" at different weights; two distinct suggestions must
  // still come back for nbest 2, in every combination with a maximum
  // weight and a beam that both admit them.
  Automaton lex = word_list_lexicon(
      WeightedWords{{"ab", 0.0f}, {"b", 1.0f}, {"bb", 3.0f}, {"cb", 4.0f}});
  Automaton err = edit_distance_model({"a", "b", "c"}, 2, 1.0f);
  SpellerFixture f(&err, lex);
  // For "b": "b" at 1 (copy), "ab" at 1 (insert a), "bb" at 4, "cb" at 5.
  // For "ba": "ab" at 2 (delete + insert, or two substitutions), "b" at
  // 2 (delete a), "bb" at 4, "cb" at 6.
  for (float max_weight : {-1.0f, 5.0f}) {
    for (float beam : {-1.0f, 3.0f}) {
      EXPECT_EQ(f.correct("ba", 2, max_weight, beam),
                Results({{"ab", 2.0f}, {"b", 2.0f}}))
          << max_weight << " " << beam;
      EXPECT_EQ(f.correct("ba", 3, max_weight, beam),
                Results({{"ab", 2.0f}, {"b", 2.0f}, {"bb", 4.0f}}))
          << max_weight << " " << beam;
      EXPECT_EQ(f.correct("b", 2, max_weight, beam),
                Results({{"ab", 1.0f}, {"b", 1.0f}}))
          << max_weight << " " << beam;
      EXPECT_EQ(f.correct("b", 3, max_weight, beam),
                Results({{"ab", 1.0f}, {"b", 1.0f}, {"bb", 4.0f}}))
          << max_weight << " " << beam;
    }
  }
}

TEST(SpellerLimits, TiesAtTheNthWeightGoByStringOrder) {
  // Four suggestions of weight 1 behind a best one of weight 0.5.
  Automaton lex = word_list_lexicon(WeightedWords{
      {"xd", 0.5f}, {"xc", 1.0f}, {"xa", 1.0f}, {"xe", 1.0f}, {"xb", 1.0f}});
  Automaton err;
  err.add_state();
  uint32_t s1 = err.add_state();
  err.set_final(s1);
  err.add_arc(0, "x", "x", 0);
  for (const char* c : {"a", "b", "c", "d", "e"}) {
    err.add_arc(0, "?", c, s1, 0.0f);
  }
  SpellerFixture f(&err, lex);
  struct Case {
    int nbest;
    float max_weight;
    float beam;
    std::vector<std::string> expected;
  } cases[] = {
      {1, -1.0f, -1.0f, {"xd"}},
      {2, -1.0f, -1.0f, {"xd", "xa"}},
      {3, -1.0f, -1.0f, {"xd", "xa", "xb"}},
      {4, 1.0f, -1.0f, {"xd", "xa", "xb", "xc"}},
      {3, -1.0f, 0.5f, {"xd", "xa", "xb"}},
      {2, 5.0f, 5.0f, {"xd", "xa"}},
      {9, -1.0f, -1.0f, {"xd", "xa", "xb", "xc", "xe"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strings_of(f.correct("x?", c.nbest, c.max_weight, c.beam)),
              c.expected)
        << c.nbest << " " << c.max_weight << " " << c.beam;
  }
}

// A path exactly at the limit is kept: its weight is summed in one order,
// error model then lexicon at each step, both when it is tested against the
// limit and when it is stored. "ab" comes from "ax" by copying a (lexicon
// 1.0) and writing x as b (error model 0.3, lexicon 0.1), "ac" by writing x
// as c (0.4); both weigh 1.4f. Summed as (1.0 + 0.1) + 0.3 the pruning test
// of "ab" rounds one step above 1.4f, which lost it at a limit of 1.4f.
TEST(SpellerLimits, APathExactlyAtTheLimitIsKept) {
  ASSERT_GT((1.0f + 0.1f) + 0.3f, 1.4f);
  ASSERT_EQ((1.0f + 0.3f) + 0.1f, 1.4f);
  ASSERT_EQ((1.0f + 0.4f) + 0.0f, 1.4f);
  Automaton lex;
  for (int i = 0; i < 4; ++i) lex.add_state();
  lex.add_arc(0, "a", "a", 1, 1.0f);
  lex.add_arc(1, "b", "b", 2, 0.1f);
  lex.add_arc(1, "c", "c", 3, 0.0f);
  lex.set_final(2);
  lex.set_final(3);
  Automaton err;
  err.add_state();
  err.set_final(0);
  err.add_arc(0, "a", "a", 0);
  err.add_arc(0, "x", "b", 0, 0.3f);
  err.add_arc(0, "x", "c", 0, 0.4f);
  struct Case {
    int nbest;
    float max_weight;
    float beam;
    Results expected;
  } cases[] = {
      {0, 1.4f, -1.0f, {{"ab", 1.4f}, {"ac", 1.4f}}},
      // At the count, ties at the n-th weight go by string order.
      {1, 1.4f, -1.0f, {{"ab", 1.4f}}},
      {1, -1.0f, -1.0f, {{"ab", 1.4f}}},
      {2, -1.0f, 0.0f, {{"ab", 1.4f}, {"ac", 1.4f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.nbest << " " << c.max_weight << " " << c.beam);
    // A fresh speller and a warm one (whose cache an unlimited call filled).
    SpellerFixture fresh(&err, lex);
    EXPECT_EQ(fresh.correct("ax", c.nbest, c.max_weight, c.beam), c.expected);
    SpellerFixture warm(&err, lex);
    warm.correct("ax");
    EXPECT_EQ(warm.correct("ax", c.nbest, c.max_weight, c.beam), c.expected);
  }
}

TEST(SpellerLimits, FinalLimitReflectsTheResults) {
  RankedFixture r;
  SpellerFixture f(&r.err, r.lex);
  struct Case {
    int nbest;
    float max_weight;
    float beam;
    LimitKind kind;
    float limit;
  } cases[] = {
      {2, -1.0f, -1.0f, velk_ol::CountOnly, 1.25f},
      {3, 10.0f, -1.0f, velk_ol::WeightAndCount, 1.5f},
      {0, -1.0f, 1.0f, velk_ol::BeamOnly, 1.0f},
      {0, 2.5f, 5.0f, velk_ol::WeightAndBeam, 2.5f},
      {4, -1.0f, 1.75f, velk_ol::CountAndBeam, 1.75f},
      {4, 1.75f, 5.0f, velk_ol::WeightCountAndBeam, 1.75f},
      {2, 5.0f, 5.0f, velk_ol::WeightCountAndBeam, 1.25f},
      {0, -1.0f, -1.0f, velk_ol::NoLimit, INFINITE_WEIGHT},
  };
  for (const Case& c : cases) {
    f.correct("aa", c.nbest, c.max_weight, c.beam);
    EXPECT_EQ(f.speller->limiting, c.kind) << c.nbest;
    EXPECT_EQ(f.speller->current_limit, c.limit)
        << c.nbest << " " << c.max_weight << " " << c.beam;
    EXPECT_EQ(f.speller->best_weight, 0.0f);
  }
}

TEST(SpellerLimits, TighteningLimitPrunesTheSearch) {
  // The same best suggestions with fewer expansions: the limit falls as
  // results arrive. A huge time budget only switches the counter on.
  Automaton lex = unweighted_lexicon(
      {"abcab", "abcba", "bacab", "cabca", "abcca", "aabca", "abbca", "ccabc"});
  Automaton err = edit_distance_model({"a", "b", "c"}, 2);
  SpellerFixture f(&err, lex);
  const float kForever = 1e9f;
  Results all = f.correct("abcca", 0, -1.0f, -1.0f, kForever);
  unsigned long long unlimited = f.speller->expansions;
  ASSERT_GE(all.size(), 3u);
  struct Case {
    int nbest;
    float beam;
    size_t kept;
  } cases[] = {{1, -1.0f, 1}, {2, -1.0f, 2}, {0, 0.0f, 1}};
  for (const Case& c : cases) {
    Results limited = f.correct("abcca", c.nbest, -1.0f, c.beam, kForever);
    EXPECT_EQ(limited, Results(all.begin(), all.begin() + c.kept));
    EXPECT_LT(f.speller->expansions, unlimited) << c.nbest << " " << c.beam;
  }
}

// ---------------------------------------------------------------------------
// Time budget.

TEST(SpellerTime, ACutSearchGivesAValidQueue) {
  // A lexicon of every string over {a, b, c} and a model that substitutes
  // freely at weight 1: a 14-letter word has 3^14 suggestions, far more
  // expansions than the first clock reading.
  Automaton lex;
  lex.add_state();
  lex.set_final(0);
  Automaton err;
  err.add_state();
  err.set_final(0);
  const std::vector<std::string> abc = {"a", "b", "c"};
  for (const std::string& x : abc) {
    lex.add_arc(0, x, x, 0);
    for (const std::string& y : abc) err.add_arc(0, x, y, 0, x == y ? 0 : 1);
  }
  SpellerFixture f(&err, lex);
  const std::string word = "abcabcabcabcab";
  Results cut = f.correct(word, 0, -1.0f, -1.0f, 1e-9f);
  EXPECT_TRUE(f.speller->out_of_time);
  EXPECT_FALSE(cut.empty());
  EXPECT_LT(cut.size(), 4782969u);
  std::set<std::string> seen;
  for (const auto& r : cut) {
    ASSERT_EQ(r.first.size(), word.size()) << r.first;
    ASSERT_EQ(r.first.find_first_not_of("abc"), std::string::npos) << r.first;
    int differences = 0;
    for (size_t i = 0; i < word.size(); ++i) {
      differences += r.first[i] != word[i];
    }
    EXPECT_EQ(r.second, float(differences)) << r.first;
    EXPECT_TRUE(seen.insert(r.first).second) << r.first;
  }
  // A short search is never cut, and no cutoff never cuts.
  Results shortened = f.correct("abc", 0, -1.0f, -1.0f, 1e-9f);
  EXPECT_FALSE(f.speller->out_of_time);
  EXPECT_EQ(shortened.size(), 27u);
  // A cutoff of 0 or below sets no budget.
  for (float no_cutoff : {0.0f, -1.0f}) {
    EXPECT_EQ(f.correct(word, 0, 0.5f, -1.0f, no_cutoff).size(), 1u);
    EXPECT_EQ(f.speller->time_budget, 0.0) << no_cutoff;
    EXPECT_FALSE(f.speller->out_of_time);
    EXPECT_EQ(f.correct("abc", 0, -1.0f, -1.0f, no_cutoff), shortened);
  }
}

// ---------------------------------------------------------------------------
// First-symbol cache.

TEST(SpellerCache, FillsOnlyTheFirstSymbolsEntry) {
  Automaton lex = unweighted_lexicon({"ab", "ba", "b", ""});
  Automaton err = edit_distance_model({"a", "b"}, 1);
  SpellerFixture f(&err, lex);
  SymbolId a = lexicon_number(f.mutator.get(), "a");
  SymbolId b = lexicon_number(f.mutator.get(), "b");
  // Searched from the start state, until the correction that fills.
  const Results ab = f.correct("ab");
  for (unsigned k = 1; k < Speller::kCorrectionsBeforeFill; ++k) {
    EXPECT_EQ(f.correct("ab"), ab);
  }
  EXPECT_TRUE(f.speller->cache[a].unfilled);
  EXPECT_EQ(f.correct("ab"), ab);
  for (size_t s = 0; s < f.speller->cache.size(); ++s) {
    EXPECT_EQ(f.speller->cache[s].unfilled, s != a) << s;
  }
  EXPECT_FALSE(f.speller->cache[a].first_step_nodes().empty());
  for (const velk_ol::TreeNode& n : f.speller->cache[a].first_step_nodes()) {
    EXPECT_EQ(n.input_index, 1u);
  }
  f.correct("");
  EXPECT_FALSE(f.speller->cache[0].unfilled);
  EXPECT_TRUE(f.speller->cache[0].first_step_nodes().empty());
  EXPECT_TRUE(f.speller->cache[0].single_symbol_results.empty());
  EXPECT_TRUE(f.speller->cache[b].unfilled);
  // The empty word's results are the same in every entry that holds them.
  f.speller->build_cache(a);
  EXPECT_EQ(f.speller->cache[0].empty_input_results,
            f.speller->cache[a].empty_input_results);
}

TEST(SpellerCache, ShortWordsAreAnsweredFromTheCache) {
  Automaton lex = unweighted_lexicon({"ab", "ba", "b", ""});
  Automaton err = edit_distance_model({"a", "b"}, 1);
  SpellerFixture f(&err, lex);
  SymbolId b = lexicon_number(f.mutator.get(), "b");
  Results one = f.correct("b");
  EXPECT_EQ(one,
            Results({{"b", 0.0f}, {"", 1.0f}, {"ab", 1.0f}, {"ba", 1.0f}}));
  Results none = f.correct("");
  EXPECT_EQ(none, Results({{"", 0.0f}, {"b", 1.0f}}));
  EXPECT_EQ(f.speller->cache[b].single_symbol_results.size(), one.size());
  // With the entries filled no search step is taken (a budget switches the
  // step counter on); a longer word runs the main loop.
  const float kForever = 1e9f;
  for (const char* word : {"b", ""}) {
    EXPECT_EQ(f.correct(word, 0, -1.0f, -1.0f, kForever),
              std::string(word).empty() ? none : one);
    EXPECT_EQ(f.speller->expansions, 0u) << word;
  }
  f.correct("bb", 0, -1.0f, -1.0f, kForever);
  EXPECT_GT(f.speller->expansions, 0u);
  // Replace the stored answers: the next calls must return them.
  f.speller->cache[b].single_symbol_results = {{"zz", 0.5f}};
  f.speller->cache[0].empty_input_results = {{"yy", 0.25f}, {"xx", 9.0f}};
  EXPECT_EQ(f.correct("b"), Results({{"zz", 0.5f}}));
  EXPECT_EQ(f.correct("", 0, 1.0f), Results({{"yy", 0.25f}}));
  EXPECT_EQ(f.correct("", 1), Results({{"yy", 0.25f}}));
}

TEST(SpellerCache, SecondCallGivesTheSameQueueWithTheSameLimits) {
  WeightedWords words = {{"abc", 0.0f},
                         {"abd", 0.5f},
                         {"bcd", 0.25f},
                         {"ab", 0.0f},
                         {"acb", 1.0f}};
  Automaton lex = word_list_lexicon(words);
  Automaton err = edit_distance_model({"a", "b", "c", "d"}, 2);
  struct Limits {
    int nbest;
    float max_weight;
    float beam;
  } limits[] = {
      {0, -1, -1}, {0, 1.0f, -1}, {2, -1, -1}, {0, -1, 0.5f}, {1, 2.0f, 1.0f}};
  for (const Limits& l : limits) {
    for (const char* word : {"abc", "bd", "a", ""}) {
      // Fresh speller: this call fills the cache with the limits in force.
      SpellerFixture fresh(&err, lex);
      Results first = fresh.correct(word, l.nbest, l.max_weight, l.beam);
      // A speller whose cache was filled by an unlimited call.
      SpellerFixture warm(&err, lex);
      warm.correct(word);
      EXPECT_EQ(fresh.correct(word, l.nbest, l.max_weight, l.beam), first)
          << word;
      EXPECT_EQ(warm.correct(word, l.nbest, l.max_weight, l.beam), first)
          << word;
    }
  }
}

TEST(SpellerCache, EntriesHoldTheAnswersOfTheShortWords) {
  Automaton lex = word_list_lexicon(
      WeightedWords{{"ab", 0.0f}, {"b", 0.5f}, {"a", 0.25f}, {"", 2.0f}});
  Automaton err = edit_distance_model({"a", "b"}, 1);
  SpellerFixture f(&err, lex);
  auto as_results = [](const velk_ol::StringWeightVector& v) {
    return velk_test::drain(velk_ol::WeightedStringQueue(v.begin(), v.end()));
  };
  const Results empty_word = f.correct("");
  ASSERT_FALSE(empty_word.empty());
  EXPECT_TRUE(f.speller->cache[0].has_results);
  EXPECT_EQ(as_results(f.speller->cache[0].empty_input_results), empty_word);
  for (const char* c : {"a", "b"}) {
    SCOPED_TRACE(c);
    const SymbolId s = lexicon_number(f.mutator.get(), c);
    // A longer word fills the first-step states only, once its first
    // symbol has begun some corrections.
    for (unsigned k = 0; k <= Speller::kCorrectionsBeforeFill; ++k) {
      f.correct(std::string(c) + "ab");
    }
    ASSERT_FALSE(f.speller->cache[s].unfilled);
    EXPECT_FALSE(f.speller->cache[s].has_results);
    EXPECT_TRUE(f.speller->cache[s].single_symbol_results.empty());
    // The one-symbol word fills its list, in byte-wise string order.
    const Results one = f.correct(c);
    ASSERT_TRUE(f.speller->cache[s].has_results);
    EXPECT_EQ(as_results(f.speller->cache[s].single_symbol_results), one);
    EXPECT_TRUE(
        std::is_sorted(f.speller->cache[s].single_symbol_results.begin(),
                       f.speller->cache[s].single_symbol_results.end()));
    // build_cache fills both lists of a filled entry.
    f.speller->build_cache(s);
    EXPECT_EQ(as_results(f.speller->cache[s].empty_input_results), empty_word);
    EXPECT_EQ(as_results(f.speller->cache[s].single_symbol_results), one);
  }
}

TEST(SpellerCache, FirstSymbolTheModelCannotConsumeGivesNothing) {
  // The edit model reads only a and b and has no identity or unknown
  // symbol: a word starting with a character added at run time cannot be
  // consumed, though insertions still answer the empty word.
  Automaton lex = unweighted_lexicon({"ab", "b", "a"});
  Automaton err = edit_distance_model({"a", "b"}, 1);
  SpellerFixture f(&err, lex);
  const std::string euro = "\xE2\x82\xAC";
  for (const std::string& word : {euro + "ab", euro, euro + "b"}) {
    EXPECT_TRUE(f.correct(word).empty()) << word;
  }
  const SymbolId s = lexicon_number(f.mutator.get(), euro);
  ASSERT_NE(s, NO_SYMBOL);
  const velk_ol::CacheContainer& entry = f.speller->cache[s];
  EXPECT_FALSE(entry.unfilled);
  EXPECT_TRUE(entry.first_step_nodes().empty());
  EXPECT_TRUE(entry.single_symbol_results.empty());
  EXPECT_FALSE(entry.empty_input_results.empty());
}

TEST(SpellerCache, FirstStepNodesHoldEveryStateAfterTheFirstSymbol) {
  // "a" is copied (0.0) or written as b (1.0), or as c (0.5), into a state
  // that only copies b; nothing else follows without input. "x" is copied
  // into a state with an insertion, so it leaves the filling search's stack
  // after its own insertion child.
  Automaton err;
  err.add_state();
  uint32_t rest = err.add_state();
  uint32_t more = err.add_state();
  err.set_final(rest);
  err.set_final(more);
  err.add_arc(0, "a", "a", rest, 0.0f);
  err.add_arc(0, "a", "b", rest, 1.0f);
  err.add_arc(0, "a", "c", rest, 0.5f);
  err.add_arc(rest, "b", "b", rest);
  err.add_arc(0, "x", "x", more, 0.25f);
  err.add_arc(more, "", "b", rest, 2.0f);
  err.add_arc(more, "b", "b", rest);
  Automaton lex = unweighted_lexicon({"ab", "bb", "cb", "xb", "xbb"});
  SpellerFixture f(&err, lex);
  Speller& s = *f.speller;
  struct Expected {
    const char* symbols;
    float weight;
    bool copy_state;
  };
  struct Case {
    const char* first;
    // In order: the nodes the search took off its stack, then those in a
    // copy state in the order it reached them.
    std::vector<Expected> nodes;
  } cases[] = {
      {"a", {{"a", 0.0f, true}, {"b", 1.0f, true}, {"c", 0.5f, true}}},
      {"x", {{"x", 0.25f, false}, {"xb", 2.25f, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    std::vector<char> word = c_string(c.first);
    ASSERT_TRUE(s.init_input(word.data()));
    const SymbolId first = s.input[0];
    s.build_cache(first);
    const std::vector<velk_ol::TreeNode> nodes =
        s.cache[first].first_step_nodes();
    ASSERT_EQ(nodes.size(), c.nodes.size());
    for (size_t k = 0; k < nodes.size(); ++k) {
      SCOPED_TRACE(k);
      std::string text;
      for (SymbolId y : nodes[k].symbols)
        text += (*f.lexicon->get_key_table())[y];
      EXPECT_EQ(text, c.nodes[k].symbols);
      EXPECT_EQ(nodes[k].path_weight, c.nodes[k].weight);
      EXPECT_EQ(nodes[k].input_index, 1u);
      EXPECT_EQ(nodes[k].mutator_position == nodes[0].mutator_position,
                c.nodes[k].copy_state == c.nodes[0].copy_state);
    }
  }
  EXPECT_EQ(f.correct("ab"),
            Results({{"ab", 0.0f}, {"cb", 0.5f}, {"bb", 1.0f}}));
  EXPECT_EQ(f.correct("xb"), Results({{"xb", 0.25f}, {"xbb", 2.25f}}));
}

// The fill takes the labels of most copy seeds from the lexicon state
// summaries that the corrections before it built; the corrections from the
// filled entry skip the seeds whose labels lack the next symbol. An edit
// distance of 2 over ten letters puts seeds behind insertions, deletions
// and substitutions, through runs long enough to be expanded by labels.
TEST(SpellerCache, CorrectionsFromAFilledEntryMatchThoseBeforeTheFill) {
  const std::vector<std::string> words = {
      "badge", "beach", "bead",  "cabbage", "cage",  "deaf",  "decade",
      "each",  "face",  "faded", "gage",    "hedge", "jade",  "jig",
      "abide", "ache",  "aged",  "bag",     "chafe", "child", "dig"};
  Automaton lex = word_list_lexicon(words);
  Automaton err = edit_distance_model(velk_test::alphabet_of(words), 2);
  // Some need both edits before their first symbol is read ("dge": two
  // insertions, then a copy).
  const std::vector<std::string> misspelt = {
      "badeg", "abdge", "aech", "adge", "bage", "cbbage", "ahce",  "baech",
      "bead",  "bed",   "cag",  "achd", "abid", "big",    "bdgae", "dge",
      "ild",   "de",    "ge",   "ead",  "hild", "ace"};
  std::vector<Results> before_fill;
  for (const std::string& w : misspelt) {
    SpellerFixture fresh(&err, lex);
    before_fill.push_back(fresh.correct(w));
    EXPECT_FALSE(before_fill.back().empty()) << w;
  }
  SpellerFixture f(&err, lex);
  for (unsigned round = 0; round < Speller::kCorrectionsBeforeFill + 2;
       ++round) {
    for (size_t k = 0; k < misspelt.size(); ++k) {
      EXPECT_EQ(f.correct(misspelt[k]), before_fill[k])
          << misspelt[k] << " round " << round;
    }
  }
  // The entries were filled, so the later rounds came from them.
  const SymbolId a = lexicon_number(f.mutator.get(), "a");
  const SymbolId b = lexicon_number(f.mutator.get(), "b");
  EXPECT_FALSE(f.speller->cache[a].unfilled);
  EXPECT_FALSE(f.speller->cache[b].unfilled);
}

// A bound on the cache's memory decides which entries are kept, never what
// a correction finds: words whose entry did not fit are searched from the
// start state. Bounds: none kept, room for about one entry, the default.
TEST(SpellerCache, ItsBoundHoldsItsMemoryAndLeavesTheResults) {
  const std::vector<std::string> words = {
      "badge", "beach", "cabbage", "cage", "deaf", "each", "face",
      "hedge", "jade",  "abide",   "ache", "aged", "ah",   "eh"};
  Automaton lex = word_list_lexicon(words);
  Automaton err = edit_distance_model(velk_test::alphabet_of(words), 2);
  // Short words too, which a kept entry answers from its result lists.
  const std::vector<std::string> misspelt = {"badeg", "bech", "cabage", "dea",
                                             "eahc",  "fac",  "hdge",   "jad",
                                             "abd",   "a",    "e",      ""};
  std::vector<Results> unbounded;
  {
    SpellerFixture fresh(&err, lex);
    for (const std::string& w : misspelt) {
      unbounded.push_back(fresh.correct(w));
      EXPECT_FALSE(unbounded.back().empty()) << w;
    }
  }
  // What one entry takes: that of the word "badeg".
  size_t one_entry = 0;
  {
    SpellerFixture probe(&err, lex);
    probe.speller->build_cache(lexicon_number(probe.mutator.get(), "b"));
    one_entry = probe.speller->search_->cache_bytes;
    ASSERT_GT(one_entry, 0u);
  }
  for (const size_t bound :
       {size_t(0), one_entry + one_entry / 2, Speller::kMaxCacheBytes}) {
    SCOPED_TRACE("bound " + std::to_string(bound));
    SpellerFixture f(&err, lex);
    f.speller->set_cache_bound(bound);
    // Enough rounds for every first symbol to be due for its fill.
    for (unsigned round = 0; round < Speller::kCorrectionsBeforeFill + 2;
         ++round) {
      for (size_t k = 0; k < misspelt.size(); ++k) {
        EXPECT_EQ(f.correct(misspelt[k]), unbounded[k])
            << misspelt[k] << " round " << round;
      }
    }
    EXPECT_LE(f.speller->search_->cache_bytes, bound);
    size_t kept = 0, refused = 0;
    for (const velk_ol::CacheContainer& entry : f.speller->cache) {
      kept += entry.unfilled ? 0 : 1;
      refused += entry.uncached ? 1 : 0;
    }
    if (bound == 0) {
      EXPECT_EQ(kept, 0u);
      EXPECT_EQ(f.speller->search_->cache_bytes, 0u);
    } else if (bound == Speller::kMaxCacheBytes) {
      EXPECT_EQ(refused, 0u);
    } else {
      EXPECT_GE(kept, 1u);
      EXPECT_GE(refused, 1u);
    }
    // The entry of every first symbol of the words (eight letters) and the
    // empty word's was either kept or refused.
    EXPECT_EQ(kept + refused, 9u);
  }
}

// How many corrections of a first symbol search from the start state
// before the next one fills its entry is set per speller; the results are
// the same before and after the fill.
TEST(SpellerCache, CorrectionsBeforeTheFillAreSetPerSpeller) {
  Automaton lex = unweighted_lexicon({"ab", "ba", "b", ""});
  Automaton err = edit_distance_model({"a", "b"}, 1);
  for (const unsigned count : {0u, 1u, 3u, Speller::kCorrectionsBeforeFill}) {
    SCOPED_TRACE(count);
    SpellerFixture f(&err, lex);
    f.speller->set_corrections_before_fill(count);
    const SymbolId a = lexicon_number(f.mutator.get(), "a");
    const Results ab = f.correct("ab");
    EXPECT_FALSE(ab.empty());
    for (unsigned k = 1; k < count; ++k) EXPECT_EQ(f.correct("ab"), ab);
    EXPECT_EQ(f.speller->cache[a].unfilled, count > 0);
    EXPECT_EQ(f.correct("ab"), ab);
    EXPECT_FALSE(f.speller->cache[a].unfilled);
  }
  SpellerFixture f(&err, lex);
  f.speller->set_corrections_before_fill(1000);
  EXPECT_EQ(f.speller->corrections_before_fill,
            Speller::kMaxCorrectionsBeforeFill);
}

// A fill releases its own working memory when it ends; the next fill,
// starting from nothing, makes the entry a speller of its own makes.
TEST(SpellerCache, AFillReleasesItsMemory) {
  const std::vector<std::string> words = {"badge", "beach", "cabbage",
                                          "cage",  "abide", "ache"};
  Automaton lex = word_list_lexicon(words);
  Automaton err = edit_distance_model(velk_test::alphabet_of(words), 2);
  SpellerFixture f(&err, lex);
  const velk_ol::search::Scratch& scratch = *f.speller->search_->scratch;
  typedef std::tuple<velk_ol::SymbolNumberVector, unsigned, velk_ol::TableIndex,
                     velk_ol::TableIndex, velk_ol::FlagState, float>
      Node;
  auto nodes_of = [](const velk_ol::CacheContainer& entry) {
    std::vector<Node> nodes;
    for (const velk_ol::TreeNode& n : entry.first_step_nodes()) {
      nodes.emplace_back(n.symbols, n.input_index, n.mutator_position,
                         n.lexicon_position, n.flag_values, n.path_weight);
    }
    return nodes;
  };
  for (const char* first : {"b", "a", "c"}) {
    const SymbolId s = lexicon_number(f.mutator.get(), first);
    f.speller->build_cache(s);
    EXPECT_EQ(scratch.copy_seeds.capacity(), 0u) << first;
    EXPECT_EQ(scratch.copy_seed_slots.capacity(), 0u) << first;
    EXPECT_EQ(scratch.record_hash.capacity(), 0u) << first;
    SpellerFixture own(&err, lex);
    own.speller->build_cache(s);
    ASSERT_FALSE(f.speller->cache[s].unfilled) << first;
    EXPECT_FALSE(f.speller->cache[s].first_step->copy_seeds.empty()) << first;
    EXPECT_EQ(nodes_of(f.speller->cache[s]), nodes_of(own.speller->cache[s]))
        << first;
    EXPECT_EQ(f.speller->cache[s].single_symbol_results,
              own.speller->cache[s].single_symbol_results)
        << first;
  }
}

TEST(SpellerCache, BuildCacheLeavesTheLimitAndIsUnlimited) {
  Automaton lex = word_list_lexicon(WeightedWords{{"a", 5.0f}, {"b", 0.0f}});
  Automaton err = edit_distance_model({"a", "b"}, 1);
  SpellerFixture f(&err, lex);
  SymbolId a = lexicon_number(f.mutator.get(), "a");
  f.speller->current_limit = 0.5f;
  f.speller->build_cache(a);
  EXPECT_EQ(f.speller->current_limit, 0.5f);
  EXPECT_FALSE(f.speller->cache[a].unfilled);
  EXPECT_EQ(f.speller->cache[a].single_symbol_results,
            velk_ol::StringWeightVector({{"a", 5.0f}, {"b", 1.0f}}));
}

// ---------------------------------------------------------------------------
// Termination on cycles of transitions that consume no input.

TEST(SpellerCycles, EverySearchEndsAndKeepsTheAcyclicResults) {
  std::vector<std::string> ab = {"a", "b"};
  // Lexicon with an epsilon cycle 1 -> 2 -> 1 carrying outputs, and a flag
  // cycle 3 -P-> 4 -C-> 3; the word "ab" passes through both.
  Automaton lex;
  for (int i = 0; i < 6; ++i) lex.add_state();
  lex.add_arc(0, "a", "a", 1);
  lex.add_arc(1, "", "+X", 2);
  lex.add_arc(2, "", "+Y", 1);
  lex.add_arc(2, "", "", 3);
  lex.add_arc(3, "@P.F.V@", "@P.F.V@", 4);
  lex.add_arc(4, "@C.F@", "@C.F@", 3);
  lex.add_arc(4, "b", "b", 5);
  lex.set_final(5);
  lex.set_final(2);
  // Error model: copies, with an epsilon cycle 0 -> 1 -> 0 and an
  // insertion loop on both states.
  Automaton err;
  err.add_state();
  err.add_state();
  err.set_final(0);
  err.set_final(1);
  err.add_arc(0, "", "", 1);
  err.add_arc(1, "", "", 0);
  for (const std::string& x : ab) {
    err.add_arc(0, x, x, 0);
    err.add_arc(1, x, x, 1);
    err.add_arc(0, "", x, 0, 1.0f);
    err.add_arc(1, "", x, 1, 1.0f);
  }
  for (const Automaton* model :
       {(const Automaton*)&err, (const Automaton*)nullptr}) {
    SpellerFixture f(model, lex);
    EXPECT_TRUE(f.check("ab"));
    EXPECT_TRUE(f.check("a"));
    EXPECT_FALSE(f.check("b"));
    EXPECT_FALSE(f.check("aab"));
    Results analyses = f.analyse("ab");
    EXPECT_EQ(strings_of(analyses), std::vector<std::string>({"a+Xb"}));
    EXPECT_EQ(strings_of(f.analyse("a")), std::vector<std::string>({"a+X"}));
    if (model == nullptr) continue;
    for (int nbest : {0, 3}) {
      Results r = f.correct("ab", nbest);
      ASSERT_FALSE(r.empty());
      EXPECT_EQ(r[0], std::make_pair(std::string("ab"), 0.0f));
      // Insert "a", pass both cycles, copy "b".
      EXPECT_EQ(f.correct("b", nbest), Results({{"ab", 1.0f}}));
      EXPECT_FALSE(f.correct("", nbest).empty());
    }
  }
}

TEST(SpellerCycles, InsertionLoopStillReachesEveryWordOfAnAcyclicLexicon) {
  Automaton lex = unweighted_lexicon({"a", "aa", "aaa"});
  Automaton err;
  err.add_state();
  err.set_final(0);
  err.add_arc(0, "a", "a", 0);
  err.add_arc(0, "", "a", 0, 1.0f);
  SpellerFixture f(&err, lex);
  EXPECT_EQ(f.correct("a"),
            Results({{"a", 0.0f}, {"aa", 1.0f}, {"aaa", 2.0f}}));
  EXPECT_EQ(f.correct("aa"), Results({{"aa", 0.0f}, {"aaa", 1.0f}}));
  EXPECT_EQ(f.correct(""), Results({{"a", 1.0f}, {"aa", 2.0f}, {"aaa", 3.0f}}));
}

TEST(SpellerCycles, InsertionIntoALoopingLexiconEnds) {
  // Lexicon a*: inserting "a" returns to the same pair of states.
  Automaton lex;
  lex.add_state();
  lex.set_final(0);
  lex.add_arc(0, "a", "a", 0);
  Automaton err;
  err.add_state();
  err.set_final(0);
  err.add_arc(0, "a", "a", 0);
  err.add_arc(0, "", "a", 0, 0.0f);
  SpellerFixture f(&err, lex);
  EXPECT_EQ(f.correct("aa"), Results({{"aa", 0.0f}}));
  EXPECT_EQ(f.correct("a", 1), Results({{"a", 0.0f}}));
  EXPECT_EQ(f.correct(""), Results({{"", 0.0f}}));
  EXPECT_TRUE(f.check("aaaa"));
}

// One final state that copies `letters` and inserts `inserted` at weight
// 1, as often as it likes.
Automaton insertion_loop_model(const std::vector<std::string>& letters,
                               const std::string& inserted) {
  Automaton err;
  err.add_state();
  err.set_final(0);
  for (const std::string& c : letters) err.add_arc(0, c, c, 0);
  err.add_arc(0, "", inserted, 0, 1.0f);
  return err;
}

// A flag set, an epsilon back to the state before it, and a flag that
// requires it: the path returns to state 1 with another flag state, so the
// return is no cycle, and "a" is accepted there.
TEST(SpellerCycles, AReturnWithAnotherFlagStateIsFollowed) {
  Automaton lex;
  for (int i = 0; i < 4; ++i) lex.add_state();
  lex.add_arc(0, "a", "a", 1);
  lex.add_arc(1, "@P.F.X@", "@P.F.X@", 2);
  lex.add_arc(2, "", "", 1);
  lex.add_arc(1, "@R.F.X@", "@R.F.X@", 3);
  lex.set_final(3);
  Automaton err = copy_model({"a"});
  for (const Automaton* model :
       {(const Automaton*)&err, (const Automaton*)nullptr}) {
    SCOPED_TRACE(model != nullptr ? "with error model" : "without");
    SpellerFixture f(model, lex);
    EXPECT_TRUE(f.check("a"));
    EXPECT_EQ(f.analyse("a"), Results({{"a", 0.0f}}));
    EXPECT_FALSE(f.check(""));
    if (model != nullptr) {
      EXPECT_EQ(f.correct("a"), Results({{"a", 0.0f}}));
    }
  }
  std::unique_ptr<velk_ol::Transducer> t = velk_test::load_transducer(lex);
  std::vector<char> word = c_string("a");
  EXPECT_EQ(velk_test::drain(t->lookup(word.data())), Results({{"a", 0.0f}}));
}

// A cycle that produces output under a weight limit: the lexicon accepts
// "aa" followed by any number of x, the error model inserts x at weight 1;
// every insertion returns the path to the same pair of states with more
// output and more weight, and the limit decides where it stops.
TEST(SpellerCycles, ACycleWithOutputRunsToTheLimit) {
  Automaton lex;
  for (int i = 0; i < 3; ++i) lex.add_state();
  lex.add_arc(0, "a", "a", 1);
  lex.add_arc(1, "a", "a", 2);
  lex.add_arc(2, "x", "x", 2);
  lex.set_final(2);
  Automaton err = insertion_loop_model({"a", "x"}, "x");
  struct Case {
    const char* word;
    int nbest;
    float max_weight;
    Results expected;
  } cases[] = {
      {"aa", 0, 2.5f, {{"aa", 0.0f}, {"aax", 1.0f}, {"aaxx", 2.0f}}},
      {"aa", 0, 0.5f, {{"aa", 0.0f}}},
      {"aa", 2, -1.0f, {{"aa", 0.0f}, {"aax", 1.0f}}},
      {"aa", 3, 4.0f, {{"aa", 0.0f}, {"aax", 1.0f}, {"aaxx", 2.0f}}},
      {"aax", 0, 1.0f, {{"aax", 0.0f}, {"aaxx", 1.0f}}},
      // The insertions before the first symbol: the filling search cannot
      // hold states that go on for ever; the correction still ends.
      {"a", 0, 3.0f, {}},
      {"", 0, 3.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.word << " " << c.nbest << " " << c.max_weight);
    SpellerFixture f(&err, lex);
    EXPECT_EQ(f.correct(c.word, c.nbest, c.max_weight), c.expected);
    EXPECT_EQ(f.correct(c.word, c.nbest, c.max_weight), c.expected);
  }
  // Without a limit nothing would end the cycle: the search drops it.
  SpellerFixture f(&err, lex);
  EXPECT_EQ(f.correct("aa"), Results({{"aa", 0.0f}}));
}

// An insertion loop before the first symbol of a lexicon x*ab: the states
// after the first symbol are endless, so the first-symbol cache cannot hold
// them, and the correction searches from the start state instead.
TEST(SpellerCycles, AnEndlessFirstStepLeavesTheEntryUncached) {
  Automaton lex;
  for (int i = 0; i < 3; ++i) lex.add_state();
  lex.add_arc(0, "x", "x", 0);
  lex.add_arc(0, "a", "a", 1);
  lex.add_arc(1, "b", "b", 2);
  lex.set_final(2);
  Automaton err = insertion_loop_model({"a", "b", "x"}, "x");
  SpellerFixture f(&err, lex);
  const Results expected = {{"ab", 0.0f}, {"xab", 1.0f}, {"xxab", 2.0f}};
  // The corrections before the one that tries to fill the entry, and that
  // one.
  for (unsigned k = 0; k <= Speller::kCorrectionsBeforeFill; ++k) {
    EXPECT_EQ(f.correct("ab", 0, 2.0f), expected);
  }
  const SymbolId a = lexicon_number(f.mutator.get(), "a");
  EXPECT_TRUE(f.speller->cache[a].uncached);
  EXPECT_TRUE(f.speller->cache[a].unfilled);
  EXPECT_EQ(f.correct("ab", 0, 2.0f), expected);
  EXPECT_EQ(f.correct("ab", 2), Results({{"ab", 0.0f}, {"xab", 1.0f}}));
  EXPECT_EQ(f.correct("xab", 0, 1.5f),
            Results({{"xab", 0.0f}, {"xxab", 1.0f}}));
}

// ---------------------------------------------------------------------------
// Untrusted tables.

// Rewrites, in a transducer written without the VELK3 header, the output
// symbol of every transition record whose output is `from` to `to`.
std::string patch_outputs(const std::string& bytes, SymbolId from,
                          SymbolId to) {
  std::string out = bytes;
  auto u16 = [&](size_t at) {
    return SymbolId((unsigned char)out[at] | (unsigned char)out[at + 1] << 8);
  };
  auto u32 = [&](size_t at) {
    unsigned v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | (unsigned char)out[at + i];
    return v;
  };
  SymbolId symbols = u16(2);
  unsigned index_size = u32(4);
  unsigned transition_size = u32(8);
  size_t at = velk_ol::TRANSDUCER_HEADER_SIZE;
  for (unsigned k = 0; k < symbols; ++k) at = out.find('\0', at) + 1;
  at += size_t(index_size) * velk_ol::INDEX_RECORD_SIZE;
  for (unsigned r = 0; r < transition_size; ++r, at += 12) {
    if (u16(at) != NO_SYMBOL && u16(at + 2) == from) {
      out[at + 2] = char(to & 0xFF);
      out[at + 3] = char(to >> 8);
    }
  }
  EXPECT_EQ(at, out.size());
  return out;
}

std::unique_ptr<velk_ol::Transducer> load_bytes(const std::string& bytes) {
  std::vector<char> buffer(bytes.begin(), bytes.end());
  return std::unique_ptr<velk_ol::Transducer>(
      new velk_ol::Transducer(buffer.data(), buffer.size()));
}

TEST(SpellerUntrusted, SymbolsOutsideTheAlphabetAreNoMatch) {
  velk_build::WriteOptions plain;
  plain.velk3_header = false;
  Automaton lex = unweighted_lexicon({"ab", "b"});
  Automaton err = edit_distance_model({"a", "b"}, 1);
  std::string lex_bytes = velk_build::write_optimized_lookup(lex, plain);
  std::string err_bytes = velk_build::write_optimized_lookup(err, plain);
  std::unique_ptr<velk_ol::Transducer> probe = load_bytes(err_bytes);
  SymbolId a = lexicon_number(probe.get(), "a");
  SymbolId b_lex = lexicon_number(load_bytes(lex_bytes).get(), "b");
  for (SymbolId bad : {SymbolId(60000), SymbolId(NO_SYMBOL - 1)}) {
    // Every "a" the error model writes, and every "b" the lexicon writes,
    // become numbers that no alphabet holds.
    std::unique_ptr<velk_ol::Transducer> mutator =
        load_bytes(patch_outputs(err_bytes, a, bad));
    std::unique_ptr<velk_ol::Transducer> lexicon =
        load_bytes(patch_outputs(lex_bytes, b_lex, bad));
    Speller speller(mutator.get(), lexicon.get());
    std::vector<char> word = c_string("ab");
    Results suggestions = velk_test::drain(speller.correct(word.data()));
    // Without "a" on the error model's output side only "b" remains.
    EXPECT_EQ(suggestions, Results({{"b", 1.0f}}));
    EXPECT_TRUE(speller.check(word.data()));
    // The lexicon's unknown output contributes nothing to the analysis.
    EXPECT_EQ(velk_test::drain(speller.analyse(word.data())),
              Results({{"a", 0.0f}}));
  }
}

}  // namespace
