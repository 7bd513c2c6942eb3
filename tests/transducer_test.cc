// Tests of the Transducer runtime: construction from the three readers,
// navigation primitives on a hand-laid file, stringify, and direct lookup
// (edge cases, flag handling, and termination on cycles that consume no
// input).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ol-writer.h"
#include "support/bytes.h"
#include "support/format_errors.h"
#include "support/transducer_loading.h"
#include "velk_ol/speller.h"

namespace {

using velk_build::Automaton;
using velk_ol::NO_POSITION;
using velk_ol::NO_SYMBOL;
using velk_ol::STransition;
using velk_ol::TableIndex;
using velk_ol::TRANSITION_TARGET_TABLE_START;
using velk_test::Bytes;
using velk_test::kAllReaders;
using velk_test::load_with;
using velk_test::lookup_results;
using velk_test::Reader;
using velk_test::reader_name;
using velk_test::Results;

const TableIndex T = TRANSITION_TARGET_TABLE_START;

typedef std::map<std::string, float> Outputs;

// The results as a map, after checking that they come lowest weight first
// and that no output comes twice.
Outputs outputs_of(const Results& results) {
  Outputs out;
  for (size_t i = 0; i < results.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(results[i - 1].second, results[i].second);
    }
    EXPECT_TRUE(out.emplace(results[i].first, results[i].second).second)
        << "duplicate output " << results[i].first;
  }
  return out;
}

void expect_outputs(const Outputs& got, const Outputs& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (const auto& e : expected) {
    auto it = got.find(e.first);
    ASSERT_NE(it, got.end()) << "missing output \"" << e.first << "\"";
    EXPECT_FLOAT_EQ(it->second, e.second) << "output \"" << e.first << "\"";
  }
}

// Lookup of `input` through each reader must give `expected`.
void expect_lookup(const Automaton& a, const std::string& input,
                   const Outputs& expected) {
  std::string data = velk_build::write_optimized_lookup(a);
  for (Reader r : kAllReaders) {
    SCOPED_TRACE(reader_name(r));
    std::unique_ptr<velk_ol::Transducer> t = load_with(r, data);
    expect_outputs(outputs_of(lookup_results(*t, input)), expected);
  }
}

// ---------------------------------------------------------------------------
// A hand-laid transducer for the navigation primitives.
//
// Symbols: 0 "", 1 a, 2 b, 3 @P.F@. Index state 0 is final (0.5) with an
// epsilon/flag run at transition 0 and an a-run at transition 3. Transition
// state T+5 is final (0.75) with one arc b:a back to 0.
std::string navigation_file(unsigned properties) {
  Bytes b = velk_test::transducer_header(4, 4, 5, 7, properties);
  b.cstr("").cstr("a").cstr("b").cstr("@P.F@");
  velk_test::index_record(b, NO_SYMBOL, velk_test::float_word(0.5f));
  velk_test::index_record(b, 0, T + 0);
  velk_test::index_record(b, 1, T + 3);
  velk_test::index_record(b, NO_SYMBOL, NO_POSITION);  // no b-run
  velk_test::index_record(b, NO_SYMBOL, NO_POSITION);  // no flag slot
  velk_test::transition_record(b, 0, 2, T + 5, 0.1f);
  velk_test::transition_record(b, 3, 3, T + 5, 0.2f);
  velk_test::transition_record(b, NO_SYMBOL, NO_SYMBOL, 0, 0.0f);  // marker
  velk_test::transition_record(b, 1, 1, T + 5, 1.0f);
  velk_test::transition_record(b, 1, 2, 0, 2.0f);
  velk_test::transition_record(b, NO_SYMBOL, NO_SYMBOL, 1, 0.75f);
  velk_test::transition_record(b, 2, 1, 0, 0.0f);
  return b.str();
}

void expect_transition(const STransition& t, TableIndex target,
                       velk_ol::SymbolId symbol, float weight) {
  EXPECT_EQ(t.target, target);
  EXPECT_EQ(t.symbol, symbol);
  EXPECT_FLOAT_EQ(t.weight, weight);
}

TEST(TransducerNavigation, IndexStatePrimitives) {
  for (Reader r : kAllReaders) {
    SCOPED_TRACE(reader_name(r));
    std::unique_ptr<velk_ol::Transducer> t = load_with(r, navigation_file(1));
    EXPECT_TRUE(t->is_weighted());
    EXPECT_TRUE(t->is_final(0));
    EXPECT_TRUE(t->final_index(0));
    EXPECT_FLOAT_EQ(t->final_weight(0), 0.5f);
    EXPECT_TRUE(t->has_epsilons_or_flags(0 + 1));
    EXPECT_TRUE(t->has_non_epsilons_or_flags(0 + 1));
    EXPECT_EQ(t->next(0, 0), 0u);
    expect_transition(t->take_epsilons(0), T + 5, 2, 0.1f);
    EXPECT_EQ(t->take_epsilons(1).symbol, NO_SYMBOL);  // a flag
    expect_transition(t->take_epsilons_and_flags(0), T + 5, 2, 0.1f);
    expect_transition(t->take_epsilons_and_flags(1), T + 5, 3, 0.2f);
    EXPECT_EQ(t->take_epsilons_and_flags(2).symbol, NO_SYMBOL);
    EXPECT_EQ(t->transition_input_symbol(1), 3);

    EXPECT_TRUE(t->has_transitions(0 + 1, 1));
    EXPECT_EQ(t->next(0, 1), 3u);
    expect_transition(t->take_non_epsilons(3, 1), T + 5, 1, 1.0f);
    expect_transition(t->take_non_epsilons(4, 1), 0, 2, 2.0f);
    EXPECT_EQ(t->take_non_epsilons(5, 1).symbol, NO_SYMBOL);  // run ends
    EXPECT_FALSE(t->has_transitions(0 + 1, 2));               // empty slot
    EXPECT_FALSE(t->has_transitions(0 + 1, 3));
    EXPECT_FALSE(t->has_transitions(0 + 1, NO_SYMBOL));
    // An empty slot's target wraps into the upper half, where nothing is.
    EXPECT_EQ(t->next(0, 2), NO_POSITION - T);
    EXPECT_EQ(t->take_non_epsilons(t->next(0, 2), 2).symbol, NO_SYMBOL);
    // Beyond the index table.
    EXPECT_FALSE(t->is_final(5));
    EXPECT_FALSE(t->has_epsilons_or_flags(5));
    EXPECT_FALSE(t->has_non_epsilons_or_flags(5));
  }
}

TEST(TransducerNavigation, TransitionStatePrimitives) {
  for (Reader r : kAllReaders) {
    SCOPED_TRACE(reader_name(r));
    std::unique_ptr<velk_ol::Transducer> t = load_with(r, navigation_file(0));
    EXPECT_FALSE(t->is_weighted());
    // An index state's final weight is its target field, weighted or not.
    EXPECT_FLOAT_EQ(t->final_weight(0), 0.5f);
    const TableIndex p = T + 5;
    EXPECT_TRUE(t->is_final(p));
    EXPECT_TRUE(t->final_transition(5));
    EXPECT_FLOAT_EQ(t->final_weight(p), 0.75f);
    for (velk_ol::SymbolId s : {0, 1, 2, 77}) {
      EXPECT_EQ(t->next(p, s), 6u);
    }
    EXPECT_TRUE(t->has_transitions(p + 1, 2));
    EXPECT_FALSE(t->has_transitions(p + 1, 1));
    EXPECT_FALSE(t->has_transitions(p + 1, NO_SYMBOL));
    EXPECT_FALSE(t->has_epsilons_or_flags(p + 1));
    EXPECT_TRUE(t->has_non_epsilons_or_flags(p + 1));
    expect_transition(t->take_non_epsilons(6, 2), 0, 1, 0.0f);
    EXPECT_EQ(t->take_non_epsilons(7, 2).symbol, NO_SYMBOL);  // table end
    EXPECT_EQ(t->take_epsilons(7).symbol, NO_SYMBOL);
    EXPECT_EQ(t->take_epsilons_and_flags(7).symbol, NO_SYMBOL);
    // A record whose input is a flag counts as epsilon-or-flag only.
    EXPECT_TRUE(t->has_epsilons_or_flags(T + 1));
    EXPECT_FALSE(t->has_non_epsilons_or_flags(T + 1));
    EXPECT_FALSE(t->has_non_epsilons_or_flags(T + 2));  // marker record
    EXPECT_FALSE(t->is_final(T + 2));
    EXPECT_FALSE(t->is_final(T + 7));
    EXPECT_EQ(t->final_weight(T + 7), velk_ol::OUT_OF_RANGE_WEIGHT);
    EXPECT_FALSE(t->final_transition(7));
  }
}

TEST(TransducerNavigation, AccessorsAndTokenizer) {
  std::unique_ptr<velk_ol::Transducer> t =
      load_with(Reader::kBounded, navigation_file(0));
  EXPECT_EQ(t->get_key_table(), t->get_alphabet()->get_key_table());
  EXPECT_EQ(t->get_key_table()->size(), 4u);
  EXPECT_EQ(t->get_state_size(), 1);
  EXPECT_EQ(t->get_operations()->size(), 1u);
  EXPECT_TRUE(t->is_flag(3));
  EXPECT_FALSE(t->is_flag(2));
  EXPECT_EQ(t->get_unknown(), NO_SYMBOL);
  EXPECT_EQ(t->get_identity(), NO_SYMBOL);
  char text[] = "ba";
  char* cursor = text;
  EXPECT_EQ(t->find_next_key(&cursor), 2);
  EXPECT_EQ(t->get_encoder()->find_key(&cursor), 1);
  EXPECT_EQ(*cursor, '\0');
}

// ---------------------------------------------------------------------------
// Every navigation primitive, called raw, on both sides of 2^31.
//
// primitives_file(): symbols 0 "", 1 a, 2 b, 3 @P.F@.
//   Index states: A at 0 (final 0.5; slot 0 -> T+1, no a, b -> T+3, and a
//   slot for the flag symbol 3 -> T+2, which a writer would not lay out but
//   the primitives must answer for), B at 5 (not final; epsilons only,
//   slot 0 -> T+1), C at 9 (final 0.0; only the slot of symbol 3, the last
//   symbol, -> T+2). B's slot for symbol 3 is C's own record.
//   Transition records: E at T+0 (final 0.125) followed by an epsilon, a
//   flag and a b record; D at T+4 (final 0.75) with a run of two a records.
// boundary_file(): index state 0 whose epsilon run starts at transition
//   record 0, so that position 2^31 itself addresses an epsilon record.
std::string primitives_file() {
  Bytes b = velk_test::transducer_header(4, 4, 14, 7);
  b.cstr("").cstr("a").cstr("b").cstr("@P.F@");
  const uint32_t none = NO_POSITION;
  const struct {
    velk_ol::SymbolId input;
    uint32_t target;
  } index[] = {
      {NO_SYMBOL, velk_test::float_word(0.5f)},  // 0: A
      {0, T + 1},                                // 1: A, slot 0
      {NO_SYMBOL, none},                         // 2: A, slot a
      {2, T + 3},                                // 3: A, slot b
      {3, T + 2},                                // 4: A, slot 3
      {NO_SYMBOL, none},                         // 5: B
      {0, T + 1},                                // 6: B, slot 0
      {NO_SYMBOL, none},                         // 7
      {NO_SYMBOL, none},                         // 8
      {NO_SYMBOL, velk_test::float_word(0.0f)},  // 9: C
      {NO_SYMBOL, none},                         // 10
      {NO_SYMBOL, none},                         // 11
      {NO_SYMBOL, none},                         // 12
      {3, T + 2},                                // 13: C, slot 3
  };
  for (const auto& r : index) {
    velk_test::index_record(b, r.input, r.target);
  }
  velk_test::transition_record(b, NO_SYMBOL, NO_SYMBOL, 1, 0.125f);  // E
  velk_test::transition_record(b, 0, 1, T + 4, 0.25f);
  velk_test::transition_record(b, 3, 3, T + 4, 0.5f);
  velk_test::transition_record(b, 2, 2, T + 4, 1.0f);
  velk_test::transition_record(b, NO_SYMBOL, NO_SYMBOL, 1, 0.75f);  // D
  velk_test::transition_record(b, 1, 2, 0, 2.0f);
  velk_test::transition_record(b, 1, 1, 5, 3.0f);
  return b.str();
}

std::string boundary_file() {
  Bytes b = velk_test::transducer_header(2, 2, 2, 2);
  b.cstr("").cstr("a");
  velk_test::index_record(b, NO_SYMBOL, NO_POSITION);
  velk_test::index_record(b, 0, T + 0);
  velk_test::transition_record(b, 0, 1, T + 1, 0.25f);
  velk_test::transition_record(b, NO_SYMBOL, NO_SYMBOL, 1, 0.0f);
  return b.str();
}

enum class Primitive {
  kIsFinal,
  kFinalWeight,
  kHasTransitions,
  kHasEpsilonsOrFlags,
  kHasNonEpsilonsOrFlags,
  kNext,
  kTakeEpsilons,
  kTakeEpsilonsAndFlags,
  kTakeNonEpsilons,
};

// The primitive's answer as text: true/false, a weight, a position, or a
// taken transition "(target output weight)" and "none" for no match.
std::string call_primitive(velk_ol::Transducer& t, Primitive p, TableIndex x,
                           velk_ol::SymbolId s) {
  auto position = [](TableIndex v) {
    return v >= T ? "T+" + std::to_string(v - T) : std::to_string(v);
  };
  auto taken = [&position](const STransition& tr) -> std::string {
    if (tr.symbol == NO_SYMBOL) {
      return "none";
    }
    char weight[32];
    std::snprintf(weight, sizeof weight, "%g", double(tr.weight));
    return "(" + position(tr.target) + " " + std::to_string(tr.symbol) + " " +
           weight + ")";
  };
  char text[32];
  switch (p) {
    case Primitive::kIsFinal:
      return t.is_final(x) ? "true" : "false";
    case Primitive::kFinalWeight:
      std::snprintf(text, sizeof text, "%.9g", double(t.final_weight(x)));
      return text;
    case Primitive::kHasTransitions:
      return t.has_transitions(x, s) ? "true" : "false";
    case Primitive::kHasEpsilonsOrFlags:
      return t.has_epsilons_or_flags(x) ? "true" : "false";
    case Primitive::kHasNonEpsilonsOrFlags:
      return t.has_non_epsilons_or_flags(x) ? "true" : "false";
    case Primitive::kNext:
      return position(t.next(x, s));
    case Primitive::kTakeEpsilons:
      return taken(t.take_epsilons(x));
    case Primitive::kTakeEpsilonsAndFlags:
      return taken(t.take_epsilons_and_flags(x));
    case Primitive::kTakeNonEpsilons:
      return taken(t.take_non_epsilons(x, s));
  }
  return "?";
}

TEST(TransducerNavigation, PrimitivesOnBothSidesOfTheTransitionOffset) {
  using P = Primitive;
  const velk_ol::SymbolId kNo = NO_SYMBOL;
  const struct Row {
    bool boundary;  // boundary_file() instead of primitives_file()
    Primitive primitive;
    TableIndex x;
    velk_ol::SymbolId s;
    const char* expected;
  } rows[] = {
      // Final tests take the state position itself.
      {false, P::kIsFinal, 0, 0, "true"},
      {false, P::kFinalWeight, 0, 0, "0.5"},
      {false, P::kIsFinal, 5, 0, "false"},
      {false, P::kIsFinal, 9, 0, "true"},
      {false, P::kFinalWeight, 9, 0, "0"},
      {false, P::kIsFinal, 1, 0, "false"},      // a slot, not a state record
      {false, P::kIsFinal, T - 1, 0, "false"},  // beyond the index table
      {false, P::kFinalWeight, T - 1, 0, "4.2949673e+09"},
      {false, P::kIsFinal, T, 0, "true"},  // transition record 0
      {false, P::kFinalWeight, T, 0, "0.125"},
      {false, P::kIsFinal, T + 1, 0, "false"},
      {false, P::kIsFinal, T + 4, 0, "true"},
      {false, P::kFinalWeight, T + 4, 0, "0.75"},
      {false, P::kIsFinal, T + 7, 0, "false"},  // beyond the table
      {false, P::kFinalWeight, T + 7, 0, "4.2949673e+09"},
      {false, P::kIsFinal, NO_POSITION, 0, "false"},
      // has_transitions(p + 1, s) looks at record p + 1 + s of an index
      // state, and only at the first record after a transition state's own.
      {false, P::kHasTransitions, 0 + 1, 0, "true"},
      {false, P::kHasTransitions, 0 + 1, 1, "false"},
      {false, P::kHasTransitions, 0 + 1, 2, "true"},
      {false, P::kHasTransitions, 0 + 1, 3, "true"},
      {false, P::kHasTransitions, 0 + 1, kNo, "false"},
      {false, P::kHasTransitions, 0, 0, "false"},  // p instead of p + 1
      {false, P::kHasTransitions, 9 + 1, 3, "true"},
      {false, P::kHasTransitions, T + 1, 0, "true"},
      {false, P::kHasTransitions, T + 1, 2, "false"},  // not the first record
      {false, P::kHasTransitions, T + 1, 3, "false"},
      {false, P::kHasTransitions, T + 3, 2, "true"},
      {false, P::kHasTransitions, T + 4, kNo, "false"},  // a NO_SYMBOL record
      {false, P::kHasTransitions, T + 7, kNo, "false"},  // beyond the table
      {false, P::kHasTransitions, T + 5, 1, "true"},
      // Epsilons and flags: an index slot 0 holds both; a slot of a flag
      // symbol is no epsilon slot. A transition record with a flag input
      // counts.
      {false, P::kHasEpsilonsOrFlags, 0 + 1, 0, "true"},
      {false, P::kHasEpsilonsOrFlags, 4, 0, "false"},
      {false, P::kHasEpsilonsOrFlags, 5 + 1, 0, "true"},
      {false, P::kHasEpsilonsOrFlags, 9 + 1, 0, "false"},
      {false, P::kHasEpsilonsOrFlags, 0, 0, "false"},
      {false, P::kHasEpsilonsOrFlags, T + 1, 0, "true"},
      {false, P::kHasEpsilonsOrFlags, T + 2, 0, "true"},
      {false, P::kHasEpsilonsOrFlags, T + 3, 0, "false"},
      {false, P::kHasEpsilonsOrFlags, T + 0, 0, "false"},
      {false, P::kHasEpsilonsOrFlags, T + 7, 0, "false"},
      // The index scan covers the symbols 1 to the last one (flags too);
      // a transition record counts when its input is a real symbol.
      {false, P::kHasNonEpsilonsOrFlags, 0 + 1, 0, "true"},
      {false, P::kHasNonEpsilonsOrFlags, 5 + 1, 0, "false"},
      {false, P::kHasNonEpsilonsOrFlags, 9 + 1, 0, "true"},
      {false, P::kHasNonEpsilonsOrFlags, T + 1, 0, "false"},
      {false, P::kHasNonEpsilonsOrFlags, T + 2, 0, "false"},
      {false, P::kHasNonEpsilonsOrFlags, T + 3, 0, "true"},
      {false, P::kHasNonEpsilonsOrFlags, T + 4, 0, "false"},
      {false, P::kHasNonEpsilonsOrFlags, T + 5, 0, "true"},
      // next(p, s): the target of slot p + 1 + s minus 2^31, or the record
      // after a transition state's own for every s.
      {false, P::kNext, 0, 0, "1"},
      {false, P::kNext, 0, 2, "3"},
      {false, P::kNext, 0, 3, "2"},
      {false, P::kNext, 0, 1, "2147483647"},  // empty slot: NO_POSITION - 2^31
      {false, P::kNext, 5, 0, "1"},
      {false, P::kNext, T, 9, "1"},
      {false, P::kNext, T + 4, 0, "5"},
      {false, P::kNext, T + 4, 1, "5"},
      {false, P::kNext, T + 4, kNo, "5"},
      // Take primitives on raw records.
      {false, P::kTakeEpsilons, 1, 0, "(T+4 1 0.25)"},
      {false, P::kTakeEpsilons, 2, 0, "none"},  // a flag
      {false, P::kTakeEpsilonsAndFlags, 1, 0, "(T+4 1 0.25)"},
      {false, P::kTakeEpsilonsAndFlags, 2, 0, "(T+4 3 0.5)"},
      {false, P::kTakeEpsilonsAndFlags, 3, 0, "none"},
      {false, P::kTakeEpsilonsAndFlags, 0, 0, "none"},  // final marker
      {false, P::kTakeNonEpsilons, 3, 2, "(T+4 2 1)"},
      {false, P::kTakeNonEpsilons, 3, 1, "none"},
      {false, P::kTakeNonEpsilons, 5, 1, "(0 2 2)"},
      {false, P::kTakeNonEpsilons, 6, 1, "(5 1 3)"},
      {false, P::kTakeNonEpsilons, 7, 1, "none"},  // table end
      {false, P::kTakeNonEpsilons, 7, kNo, "none"},
      {false, P::kTakeEpsilons, 7, 0, "none"},
      {false, P::kTakeEpsilonsAndFlags, 7, 0, "none"},
      // Position 2^31 itself is transition record 0.
      {true, P::kHasEpsilonsOrFlags, T, 0, "true"},
      {true, P::kHasTransitions, T, 0, "true"},
      {true, P::kHasNonEpsilonsOrFlags, T, 0, "false"},
      {true, P::kFinalWeight, T, 0, "0.25"},
      {true, P::kIsFinal, T, 0, "false"},
      {true, P::kNext, T, 4, "1"},
      {true, P::kIsFinal, T + 1, 0, "true"},
      {true, P::kNext, 0, 0, "0"},
      {true, P::kTakeEpsilons, 0, 0, "(T+1 1 0.25)"},
  };
  const std::string files[] = {primitives_file(), boundary_file()};
  for (Reader r : kAllReaders) {
    SCOPED_TRACE(reader_name(r));
    std::unique_ptr<velk_ol::Transducer> loaded[] = {load_with(r, files[0]),
                                                     load_with(r, files[1])};
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message()
                   << (row.boundary ? "boundary " : "") << "primitive "
                   << int(row.primitive) << " x=" << row.x << " s=" << row.s);
      EXPECT_EQ(
          call_primitive(*loaded[row.boundary], row.primitive, row.x, row.s),
          row.expected);
    }
  }
}

TEST(TransducerNavigation, LookupFollowsTheHandLaidTables) {
  // Weights: arcs as laid out above, plus the final weights 0.5 and 0.75.
  const struct {
    const char* input;
    Outputs expected;
  } cases[] = {
      {"", {{"", 0.5f}, {"b", 0.85f}}},
      {"a", {{"a", 1.75f}, {"b", 2.5f}, {"bb", 2.85f}}},
      {"ab",
       {{"aa", 1.5f},
        {"aab", 1.85f},
        {"bba", 2.6f},
        {"ba", 2.7f},
        {"bbab", 2.95f},
        {"bab", 3.05f}}},
      // b only after the epsilon or the flag into the transition state.
      {"b", {{"ba", 0.6f}, {"a", 0.7f}, {"bab", 0.95f}, {"ab", 1.05f}}},
      {"x", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    for (Reader r : kAllReaders) {
      SCOPED_TRACE(reader_name(r));
      std::unique_ptr<velk_ol::Transducer> t = load_with(r, navigation_file(1));
      expect_outputs(outputs_of(lookup_results(*t, c.input)), c.expected);
    }
  }
}

TEST(TransducerStringify, KeyTableStringsInOrder) {
  velk_ol::KeyTable keys = {"", "ab", "", "\xC3\xA4"};
  velk_ol::SymbolNumberVector symbols = {1, 0, 3, 2, 99, NO_SYMBOL, 1};
  EXPECT_EQ(velk_ol::stringify(&keys, symbols),
            "ab\xC3\xA4"
            "ab");
  velk_ol::SymbolNumberVector none;
  EXPECT_EQ(velk_ol::stringify(&keys, none), "");
}

TEST(TransducerConstruction, MoreInputSymbolsThanSymbolsIsOutOfRange) {
  Bytes b = velk_test::transducer_header(3, 2, 1, 1);
  b.cstr("").cstr("a");
  velk_test::index_record(b, NO_SYMBOL, NO_POSITION);
  velk_test::transition_record(b, NO_SYMBOL, NO_SYMBOL, 1, 0.0f);
  for (Reader r : kAllReaders) {
    SCOPED_TRACE(reader_name(r));
    velk_test::Thrown thrown =
        velk_test::catch_format([&] { load_with(r, b.str()); });
    EXPECT_EQ(thrown.kind, "std::out_of_range");
  }
}

TEST(TransducerConstruction, StreamIsLeftJustPastTheTransitionTable) {
  // Two transducers back to back in one stream, each with or without the
  // VELK3 wrapper: the second is read from where the first stopped, also
  // on a stream that cannot seek.
  Automaton first;
  uint32_t f0 = first.add_state(), f1 = first.add_state();
  first.add_arc(f0, "a", "A", f1, 0.5f);
  first.set_final(f1);
  Automaton second;
  uint32_t s0 = second.add_state(), s1 = second.add_state();
  second.add_arc(s0, "b", "B", s1, 0.25f);
  second.add_arc(s0, "@P.F.x@", "", s0);
  second.set_final(s1, 1.0f);
  for (int wrapping = 0; wrapping < 4; ++wrapping) {
    velk_build::WriteOptions first_options, second_options;
    first_options.velk3_header = (wrapping & 1) != 0;
    second_options.velk3_header = (wrapping & 2) != 0;
    const std::string data =
        velk_build::write_optimized_lookup(first, first_options) +
        velk_build::write_optimized_lookup(second, second_options);
    SCOPED_TRACE(wrapping);
    FILE* seekable = velk_test::stream_of(data);
    FILE* unseekable = velk_test::pipe_of(data);
    ASSERT_NE(unseekable, nullptr);
    for (FILE* f : {seekable, unseekable}) {
      velk_ol::Transducer one(f);
      velk_ol::Transducer two(f);
      EXPECT_EQ(std::getc(f), EOF);
      std::fclose(f);
      EXPECT_EQ(lookup_results(one, "a"), (Results{{"A", 0.5f}}));
      EXPECT_EQ(lookup_results(two, "b"), (Results{{"B", 1.25f}}));
      EXPECT_TRUE(lookup_results(two, "a").empty());
    }
  }
}

TEST(TransducerConstruction, InitializeInputVectorStopsAtTheFirstUnknown) {
  std::unique_ptr<velk_ol::Transducer> t =
      load_with(Reader::kMemory, navigation_file(0));
  velk_ol::SymbolNumberVector symbols = {9, 9};
  char good[] = "abba";
  EXPECT_TRUE(t->initialize_input_vector(symbols, t->get_encoder(), good));
  EXPECT_EQ(symbols, (velk_ol::SymbolNumberVector{1, 2, 2, 1}));
  char bad[] = "abxa";
  EXPECT_FALSE(t->initialize_input_vector(symbols, t->get_encoder(), bad));
  EXPECT_EQ(symbols, (velk_ol::SymbolNumberVector{1, 2}));
  char empty[] = "";
  EXPECT_TRUE(t->initialize_input_vector(symbols, t->get_encoder(), empty));
  EXPECT_TRUE(symbols.empty());
}

// ---------------------------------------------------------------------------
// Direct lookup on written automata.

TEST(TransducerLookup, EmptyInputAndFinalStart) {
  Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state(), s2 = a.add_state();
  a.set_final(s0, 2.0f);
  a.add_arc(s0, "", "x", s1, 0.5f);
  a.add_arc(s1, "@P.F.v@", "@P.F.v@", s2, 0.25f);
  a.set_final(s2, 1.0f);
  a.add_arc(s0, "a", "a", s2, 0.0f);
  a.add_arc(s0, "", "", s2, 3.0f);  // a second way to "", heavier
  expect_lookup(a, "", {{"", 2.0f}, {"x", 1.75f}});
  expect_lookup(a, "a", {{"a", 1.0f}});
}

TEST(TransducerLookup, SameOutputTwiceKeepsTheLowerWeight) {
  Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state(), s2 = a.add_state();
  a.add_arc(s0, "a", "x", s1, 1.0f);
  a.add_arc(s0, "a", "", s2, 0.25f);
  a.add_arc(s2, "", "x", s1, 0.25f);
  a.add_arc(s0, "a", "y", s1, 0.0f);
  a.set_final(s1, 0.5f);
  expect_lookup(a, "a", {{"x", 1.0f}, {"y", 0.5f}});
}

TEST(TransducerLookup, FlagsAreCheckedAgainstTheNodesOwnValues) {
  // After @P.F.x@, three flag arcs leave the same state: setting F to y
  // must not leak into the test of the next arc.
  Automaton a;
  uint32_t s0 = a.add_state(), s = a.add_state();
  a.add_arc(s0, "@P.F.x@", "@P.F.x@", s);
  const struct {
    const char* flag;
    const char* output;
  } arcs[] = {{"@R.F.y@", "3"}, {"@P.F.y@", "1"}, {"@R.F.x@", "2"},
              {"@D.F.x@", "4"}, {"@N.F.x@", "5"}, {"@R.F.x@", "6"}};
  for (const auto& arc : arcs) {
    uint32_t mid = a.add_state(), end = a.add_state();
    a.add_arc(s, arc.flag, arc.flag, mid);
    a.add_arc(mid, "", arc.output, end);
    a.set_final(end);
  }
  expect_lookup(a, "", {{"1", 0.0f}, {"2", 0.0f}, {"5", 0.0f}, {"6", 0.0f}});
}

TEST(TransducerLookup, FlagValuesTravelAlongThePath) {
  // A feature set early decides which later arcs can be taken.
  Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state(), s2 = a.add_state();
  a.add_arc(s0, "@P.CASE.NOM@", "", s1);
  a.add_arc(s0, "@P.CASE.GEN@", "", s1, 1.0f);
  a.add_arc(s1, "a", "a", s2);
  uint32_t nom = a.add_state(), gen = a.add_state(), any = a.add_state();
  a.add_arc(s2, "@U.CASE.NOM@", "", nom);
  a.add_arc(nom, "", "+Nom", any);
  a.add_arc(s2, "@R.CASE.GEN@", "", gen);
  a.add_arc(gen, "", "+Gen", any);
  a.set_final(any);
  expect_lookup(a, "a", {{"a+Nom", 0.0f}, {"a+Gen", 1.0f}});
}

TEST(TransducerLookup, UntokenizableInputGivesNothing) {
  Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state();
  a.add_arc(s0, "a", "a", s1);
  a.add_arc(s1, "b", "b", s0);
  a.set_final(s1);
  a.set_final(s0);
  expect_lookup(a, "ab", {{"ab", 0.0f}});
  expect_lookup(a, "abc", {});
  expect_lookup(a, "ac", {});
  expect_lookup(a, "b", {});  // tokenizes, but no path
}

TEST(TransducerLookup, MultiCharacterSymbolsAndOutputSideOnlySymbols) {
  Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state(), s2 = a.add_state(),
           s3 = a.add_state();
  a.add_arc(s0, "ab", "<AB>", s1, 0.5f);
  a.add_arc(s0, "a", "<A>", s2, 0.25f);
  a.add_arc(s2, "b", "<B>", s1, 0.5f);
  a.add_arc(s0, "\xC3\xA4\xC3\xB6", "<AO>", s1, 2.0f);
  a.add_arc(s0, "\xC3\xA4", "<A>", s3, 0.0f);
  a.add_arc(s3, "\xC3\xB6", "<O>", s1, 0.0f);
  a.set_final(s1, 0.125f);
  // A one-byte ASCII symbol wins over a longer one: "ab" is a, then b.
  expect_lookup(a, "ab", {{"<A><B>", 0.875f}});
  // Otherwise the longest match wins: the two letters are one symbol.
  expect_lookup(a, "\xC3\xA4\xC3\xB6", {{"<AO>", 2.125f}});
  // Output-side symbols are no input symbols.
  expect_lookup(a, "<AB>", {});
}

TEST(TransducerLookup, ReservedSymbolTextsOnlyFromAStream) {
  // A stream-read key table keeps the text of the identity symbol, which
  // therefore tokenizes as itself; the memory readers keep it empty.
  Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state();
  a.add_arc(s0, "@_IDENTITY_SYMBOL_@", "@_IDENTITY_SYMBOL_@", s1);
  a.set_final(s1);
  std::string data = velk_build::write_optimized_lookup(a);
  for (Reader r : kAllReaders) {
    SCOPED_TRACE(reader_name(r));
    std::unique_ptr<velk_ol::Transducer> t = load_with(r, data);
    EXPECT_TRUE(lookup_results(*t, "x").empty());
    Results literal = lookup_results(*t, "@_IDENTITY_SYMBOL_@");
    if (r == Reader::kStream) {
      ASSERT_EQ(literal.size(), 1u);
      EXPECT_EQ(literal[0].first, "@_IDENTITY_SYMBOL_@");
    } else {
      EXPECT_TRUE(literal.empty());
    }
  }
}

// ---------------------------------------------------------------------------
// Cycles of transitions that consume no input: lookup ends, and gives what
// the paths that repeat no state between two input symbols give.

TEST(TransducerCycles, EpsilonSelfLoop) {
  Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state();
  a.add_arc(s0, "a", "a", s1, 1.0f);
  a.add_arc(s1, "", "x", s1, 0.5f);
  a.add_arc(s0, "", "", s0, 0.0f);
  a.set_final(s1, 0.25f);
  expect_lookup(a, "a", {{"a", 1.25f}});
  expect_lookup(a, "", {});
}

TEST(TransducerCycles, TwoStateEpsilonCycleWithOutputs) {
  Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state(), s2 = a.add_state();
  a.add_arc(s0, "", "p", s1, 0.5f);
  a.add_arc(s1, "", "q", s0, 0.25f);
  a.add_arc(s1, "a", "a", s2, 1.0f);
  a.add_arc(s2, "", "r", s0, 2.0f);
  a.set_final(s0, 0.0f);
  a.set_final(s1, 0.125f);
  a.set_final(s2, 0.0f);
  expect_lookup(a, "", {{"", 0.0f}, {"p", 0.625f}});
  // After the input symbol the stretch starts afresh: s0 and s1 may be
  // visited again, but not a second time around.
  expect_lookup(a, "a", {{"pa", 1.5f}, {"par", 3.5f}, {"parp", 4.125f}});
}

TEST(TransducerCycles, FlagCycle) {
  Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state(), s2 = a.add_state();
  a.add_arc(s0, "@P.F.x@", "@P.F.x@", s1, 0.5f);
  a.add_arc(s1, "@R.F.x@", "@R.F.x@", s0, 0.5f);
  a.add_arc(s1, "@C.F@", "@C.F@", s0, 0.5f);
  a.add_arc(s1, "", "y", s2, 1.0f);
  a.add_arc(s0, "a", "a", s0, 0.0f);
  a.set_final(s0, 0.0f);
  a.set_final(s2, 0.0f);
  expect_lookup(a, "", {{"", 0.0f}, {"y", 1.5f}});
  expect_lookup(a, "aa", {{"aa", 0.0f}, {"aay", 1.5f}});
}

TEST(TransducerCycles, StatesRepeatAcrossInputSymbols) {
  Automaton a;
  uint32_t s0 = a.add_state(), s1 = a.add_state();
  a.add_arc(s0, "", "x", s1, 0.5f);
  a.add_arc(s1, "a", "a", s0, 0.0f);
  a.add_arc(s1, "", "z", s0, 0.0f);
  a.set_final(s0, 0.0f);
  expect_lookup(a, "aa", {{"xaxa", 1.0f}});
}

}  // namespace
