// The search core's table reader, tested against the navigation primitives
// it stands in for, at every kind of position (out-of-range and boundary
// ones included); and its caches, tested against the tables they summarise:
// the lexicon state summaries (labels, runs, and what the states reached
// can read next), also under a memory bound so small that they are dropped
// at nearly every look-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "search/search-core.h"
#include "support/speller_fixtures.h"

namespace {

using velk_ol::NO_SYMBOL;
using velk_ol::SymbolId;
using velk_ol::TableIndex;
using velk_ol::search::kNoRun;
using velk_ol::search::StateSummaries;
using velk_ol::search::TableReader;

// The states the lexicon reaches from its start through any path.
std::vector<TableIndex> reachable_states(const TableReader& lex,
                                         SymbolId symbols) {
  std::vector<TableIndex> states{0};
  std::set<TableIndex> seen{0};
  for (size_t k = 0; k < states.size(); ++k) {
    for (SymbolId y = 0; y < symbols; ++y) {
      const TableIndex first = y == 0 ? lex.first_epsilon_or_flag(states[k])
                                      : lex.first_on(states[k], y);
      if (first == kNoRun) continue;
      for (TableIndex r = first;
           y == 0 ? lex.is_epsilon_or_flag(r) : lex.input(r) == y; ++r) {
        if (seen.insert(lex.target(r)).second) states.push_back(lex.target(r));
      }
    }
  }
  return states;
}

TEST(SearchCoreReader, AnswersAsTheNavigationPrimitivesDo) {
  velk_build::Automaton lex = velk_test::word_list_lexicon(
      std::vector<std::string>{"abc", "abd", "b", "ba", "cab", "dd", ""});
  const uint32_t flagged = lex.add_state();
  lex.add_arc(0, "@P.F.X@", "@P.F.X@", flagged);
  lex.add_arc(flagged, "", "", 0);
  lex.set_final(flagged, 0.5f);
  std::unique_ptr<velk_ol::Transducer> t = velk_test::load_transducer(lex);
  TableReader reader(*t, true);
  const TableIndex base = velk_ol::TRANSITION_TARGET_TABLE_START;
  const TableIndex index_size = t->get_index_table().record_count();
  const TableIndex transitions = t->get_transition_table().record_count();
  std::vector<TableIndex> positions = {0,
                                       1,
                                       index_size - 1,
                                       index_size,
                                       index_size + 5,
                                       base - 2,
                                       base - 1,
                                       base,
                                       base + 1,
                                       base + transitions - 1,
                                       base + transitions,
                                       velk_ol::NO_POSITION - 1,
                                       velk_ol::NO_POSITION};
  std::mt19937 rng(3);
  for (int k = 0; k < 200; ++k) {
    positions.push_back(TableIndex(rng() % (index_size + 2)));
    positions.push_back(base + TableIndex(rng() % (transitions + 2)));
  }
  const SymbolId symbols = SymbolId(t->get_key_table()->size());
  std::vector<SymbolId> probes = {NO_SYMBOL, SymbolId(NO_SYMBOL - 1)};
  for (SymbolId s = 0; s < symbols + 2; ++s) probes.push_back(s);
  for (TableIndex p : positions) {
    SCOPED_TRACE(p);
    EXPECT_EQ(reader.is_final(p), t->is_final(p));
    EXPECT_EQ(std::isnan(reader.final_weight(p)) ? 0 : reader.final_weight(p),
              std::isnan(t->final_weight(p)) ? 0 : t->final_weight(p));
    EXPECT_EQ(reader.first_epsilon_or_flag(p),
              t->has_epsilons_or_flags(p + 1) ? t->next(p, 0) : kNoRun);
    for (SymbolId s : probes) {
      EXPECT_EQ(reader.first_on(p, s),
                t->has_transitions(p + 1, s) ? t->next(p, s) : kNoRun)
          << s;
      if (s != NO_SYMBOL) {
        EXPECT_EQ(reader.run_start(p, s), t->next(p, s));
      }
    }
  }
  for (TableIndex r = 0; r < transitions + 3; ++r) {
    const velk_ol::STransition any = t->take_epsilons_and_flags(r);
    const SymbolId in = reader.input(r);
    EXPECT_EQ(in, t->transition_input_symbol(r));
    EXPECT_EQ(reader.is_epsilon_or_flag(r), any.symbol != NO_SYMBOL) << r;
    const velk_ol::STransition on = t->take_non_epsilons(r, in);
    if (on.symbol == NO_SYMBOL) continue;
    EXPECT_EQ(reader.output(r), on.symbol);
    EXPECT_EQ(reader.target(r), on.target);
    EXPECT_EQ(reader.weight(r), on.weight);
    TableReader::Record record;
    ASSERT_TRUE(reader.read_record(r, &record));
    EXPECT_EQ(record.input, in);
    EXPECT_EQ(record.target, on.target);
    EXPECT_EQ(record.weight, on.weight);
    EXPECT_EQ(record.next_input, t->transition_input_symbol(r + 1));
  }
}

// The pass that finds out whether a table has epsilon or flag transitions
// reads it a stretch at a time, over several searches: one found in a later
// stretch, or in the first, must still be followed, and a table without
// any answers the same before the pass ends and after.
TEST(SearchCoreReader, EpsilonPassSeesEveryStretchOfTheTable) {
  // A chain of single-transition states, two records each, over about three
  // stretches; the last state laid out has the transition under test.
  const uint32_t chain = 3 * TableReader::kEpsilonScanStretch / 2 + 10;
  struct Case {
    const char* name;
    const char* input;  // of the last state's transition; null: none
    bool at_start;      // on the start state instead
  };
  const Case cases[] = {
      {"epsilon at the end", "", false},
      {"flag at the end", "@P.F.X@", false},
      {"epsilon at the start", "", true},
      {"none", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velk_build::Automaton lex;
    lex.add_state();
    for (uint32_t q = 0; q < chain; ++q) {
      lex.add_state();
      lex.add_arc(q, "a", "a", q + 1);
    }
    const uint32_t last = chain;
    lex.set_final(last);
    if (c.input != nullptr) {
      const uint32_t extra = lex.add_state();
      lex.add_arc(c.at_start ? 0 : last, c.input, c.input, extra);
      lex.set_final(extra);
    }
    std::unique_ptr<velk_ol::Transducer> t = velk_test::load_transducer(lex);
    ASSERT_GT(t->get_transition_table().record_count(),
              2 * TableReader::kEpsilonScanStretch);
    const velk_ol::KeyTable& keys = *t->get_key_table();
    const SymbolId a =
        SymbolId(std::find(keys.begin(), keys.end(), "a") - keys.begin());
    TableReader reader(*t, true);
    for (int call = 0; call <= 4; ++call) {
      SCOPED_TRACE(call);
      TableIndex p = 0;
      EXPECT_EQ(reader.first_epsilon_or_flag(p) != kNoRun,
                c.input != nullptr && c.at_start);
      for (uint32_t k = 0; k < chain; ++k) {
        const TableIndex r = reader.first_on(p, a);
        ASSERT_NE(r, kNoRun) << k;
        p = reader.target(r);
      }
      EXPECT_TRUE(reader.is_final(p));
      EXPECT_EQ(reader.first_epsilon_or_flag(p) != kNoRun,
                c.input != nullptr && !c.at_start);
      reader.find_epsilons();
    }
  }
}

TEST(SearchCoreSummaries, AgreeWithTheTablesWhateverTheirBound) {
  // A word list with a flag state and an epsilon, so that both kinds of
  // state occur; its states are laid out both in the index and in the
  // transition table.
  velk_build::Automaton lex = velk_test::word_list_lexicon(
      std::vector<std::string>{"abc", "abd", "acb", "b", "ba", "bcd", "cab",
                               "cc", "dab", "dd", "ddd", ""});
  const uint32_t flagged = lex.add_state();
  lex.add_arc(0, "@P.F.X@", "@P.F.X@", flagged);
  lex.add_arc(flagged, "e", "e", flagged);
  lex.set_final(flagged);
  std::unique_ptr<velk_ol::Transducer> t = velk_test::load_transducer(lex);
  const SymbolId symbols = t->get_alphabet()->get_orig_symbol_count();
  TableReader reader(*t, true);
  const std::vector<TableIndex> states = reachable_states(reader, symbols);
  ASSERT_GT(states.size(), 10u);

  // Room for every state; for a few states per generation, so that states
  // move from the old generation to the young one and generations turn
  // over; for one state per generation.
  for (size_t max_bytes : {size_t(1) << 20, size_t(1024), size_t(1)}) {
    SCOPED_TRACE(max_bytes);
    StateSummaries summaries;
    summaries.reset(&reader, symbols, max_bytes);
    std::mt19937 rng(7);
    for (int round = 0; round < 3; ++round) {
      for (size_t k = 0; k < states.size(); ++k) {
        const TableIndex p = states[(k * 7 + size_t(rng())) % states.size()];
        uint32_t count = 0;
        const StateSummaries::Label* labels = summaries.find(p, &count);
        std::vector<SymbolId> expected;
        for (SymbolId y = 1; y < symbols; ++y) {
          if (reader.first_on(p, y) != kNoRun) expected.push_back(y);
        }
        ASSERT_EQ(count, expected.size()) << p;
        for (uint32_t i = 0; i < count; ++i) {
          const StateSummaries::Label& label = labels[i];
          ASSERT_EQ(label.label, expected[i]);
          EXPECT_EQ(label.run, reader.first_on(p, label.label));
          // What the states reached can do next, as the tables say.
          bool any_final = false, any_epsilons = false;
          std::set<SymbolId> next;
          for (TableIndex r = label.run; reader.input(r) == label.label; ++r) {
            const TableIndex q = reader.target(r);
            any_final = any_final || reader.is_final(q);
            any_epsilons =
                any_epsilons || reader.first_epsilon_or_flag(q) != kNoRun;
            for (SymbolId z = 1; z < symbols; ++z) {
              if (reader.first_on(q, z) != kNoRun) next.insert(z);
            }
          }
          EXPECT_EQ(StateSummaries::may_go_on(label, 0, true),
                    any_final || any_epsilons);
          for (SymbolId z = 1; z < symbols; ++z) {
            // Never a false no; a yes may also come from another label
            // sharing the bit, or from epsilons.
            if (next.count(z) || any_epsilons) {
              EXPECT_TRUE(StateSummaries::may_go_on(label, z, false)) << z;
            }
          }
        }
      }
    }
    // The bound is kept exactly, beyond the room of one state of every
    // label in each generation.
    EXPECT_LE(summaries.bytes(), std::max<size_t>(max_bytes, 4096));
    EXPECT_GT(summaries.bytes(), 0u);
  }
}

// The copy-state classification keeps four records' kinds to a byte: the
// kind of every record, in the index and in the transition table, is the
// same whatever order the records are classified in and whichever of its
// neighbours were classified before it, and a position past either table
// is no copy state.
TEST(SearchCoreCopyStates, EveryRecordKeepsItsOwnKind) {
  const std::vector<std::string> letters = {"a", "b", "c", "d", "e"};
  std::unique_ptr<velk_ol::Transducer> t =
      velk_test::load_transducer(velk_test::edit_distance_model(letters, 1));
  const TableReader reader(*t, false);
  const size_t index_records = t->get_index_table().record_count();
  const size_t transition_records = t->get_transition_table().record_count();
  const SymbolId symbols = t->get_alphabet()->get_orig_symbol_count();
  auto fresh = [&]() {
    velk_ol::search::CopyStates states;
    states.reset(&reader, index_records, transition_records, symbols,
                 t->get_identity(), t->get_unknown());
    return states;
  };
  std::vector<TableIndex> positions;
  for (size_t i = 0; i < index_records; ++i) positions.push_back(i);
  for (size_t r = 0; r < transition_records; ++r) {
    positions.push_back(velk_ol::search::kTransitionBase + TableIndex(r));
  }
  // Each record alone in a classification of its own.
  std::vector<bool> alone;
  for (TableIndex p : positions) alone.push_back(fresh().is_copy_state(p));
  ASSERT_NE(std::count(alone.begin(), alone.end(), true), 0);
  ASSERT_NE(std::count(alone.begin(), alone.end(), false), 0);

  velk_ol::search::CopyStates forward = fresh();
  velk_ol::search::CopyStates backward = fresh();
  for (size_t k = 0; k < positions.size(); ++k) {
    EXPECT_EQ(forward.is_copy_state(positions[k]), alone[k]) << positions[k];
    const size_t back = positions.size() - 1 - k;
    EXPECT_EQ(backward.is_copy_state(positions[back]), alone[back])
        << positions[back];
  }
  // Asked again, from what was kept.
  for (size_t k = 0; k < positions.size(); ++k) {
    EXPECT_EQ(forward.is_copy_state(positions[k]), alone[k]) << positions[k];
  }
  EXPECT_FALSE(forward.is_copy_state(TableIndex(index_records)));
  EXPECT_FALSE(forward.is_copy_state(velk_ol::search::kTransitionBase +
                                     TableIndex(transition_records)));
  EXPECT_FALSE(forward.is_copy_state(velk_ol::NO_POSITION));
}

// Which runs are grouped, and where their group numbers are kept, decides
// how an edit state is expanded, never what a correction finds. An edit
// distance of 2 over ten letters gives runs long enough to be grouped.
TEST(SearchCoreRunGroups, TheirBoundAndNumberingLeaveTheCorrections) {
  const std::vector<std::string> words = {
      "badge", "beach", "cabbage", "cage", "decade", "each",
      "face",  "hedge", "jade",    "jig",  "abide",  "chafe"};
  velk_build::Automaton lex = velk_test::word_list_lexicon(words);
  velk_build::Automaton err =
      velk_test::edit_distance_model(velk_test::alphabet_of(words), 2);
  const std::vector<std::string> misspelt = {"badeg", "bech", "cabage", "decda",
                                             "eahc",  "fcae", "hdge",   "jadd",
                                             "abdie", "jg"};
  velk_test::SpellerFixture plain(&err, lex);
  std::vector<std::vector<std::pair<std::string, float>>> expected;
  for (const std::string& w : misspelt) {
    expected.push_back(plain.correct(w));
    EXPECT_FALSE(expected.back().empty()) << w;
  }
  const size_t all_groups = plain.speller->search_->runs.group_count();
  ASSERT_GT(all_groups, 2u);  // some are numbered beside the slots below

  using velk_ol::search::RunIndex;
  struct Case {
    size_t max_bytes;
    uint32_t slot_groups;
    bool grouped;  // whether the runs are grouped at all
  };
  const Case cases[] = {
      {0, RunIndex::kSlotGroups, false},  // no room: every run as it is
      {RunIndex::kMaxBytes, 0, true},     // every number beside the slots
      {RunIndex::kMaxBytes, 2, true},     // two in the slots, then beside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.max_bytes) + " bytes, " +
                 std::to_string(c.slot_groups) + " in the slots");
    velk_test::SpellerFixture f(&err, lex);
    RunIndex& runs = f.speller->search_->runs;
    runs.reset(f.mutator->get_transition_table().record_count(), runs.symbols(),
               c.max_bytes, c.slot_groups);
    for (int round = 0; round < 2; ++round) {
      for (size_t k = 0; k < misspelt.size(); ++k) {
        EXPECT_EQ(f.correct(misspelt[k]), expected[k]) << misspelt[k];
      }
    }
    EXPECT_EQ(runs.group_count(), c.grouped ? all_groups : 0u);
  }
}

// A one-edit model over `letters` whose only cheap edit is a transposition
// xy -> yx, made through states of its own: x is deleted into a state per x
// that copies the next letter into a state that writes x. Substitutions,
// weighing much, make the runs long enough to be expanded by the labels of
// the lexicon state.
velk_build::Automaton transposing_model(
    const std::vector<std::string>& letters) {
  velk_build::Automaton a;
  const uint32_t start = a.add_state();
  const uint32_t done = a.add_state();
  a.set_final(start);
  a.set_final(done);
  for (const std::string& x : letters) {
    a.add_arc(start, x, x, start);
    a.add_arc(done, x, x, done);
    const uint32_t swapping = a.add_state();
    const uint32_t writing = a.add_state();
    a.add_arc(start, x, "", swapping, 0.5f);
    for (const std::string& y : letters) {
      if (y == x) continue;
      a.add_arc(start, x, y, done, 5.0f);
      a.add_arc(swapping, y, y, writing, 0.5f);
    }
    a.add_arc(writing, "", x, done);
  }
  return a;
}

// The middle state of a transposition is asked at every position where a
// node stands in it whether its lexicon state can take the edit on; the
// answer at one position (the next letter there) is not the answer at
// another, even in the same correction.
TEST(SearchCoreDeadEnds, AMiddleStateIsJudgedAtEachPositionOnItsOwn) {
  const std::vector<std::string> letters = {"a", "b", "c", "e", "f",
                                            "g", "h", "i", "j"};
  const velk_build::Automaton err = transposing_model(letters);
  struct Case {
    const char* word;
    const char* transposed;  // the lexicon's word, one transposition away
  };
  const Case cases[] = {
      // "a" is first deleted before "c", where the lexicon cannot go on,
      // then before "b", where it can.
      {"acab", "acba"},
      // The other way round: first where it can, then where it cannot.
      {"abca", "baca"},
      {"eaeb", "eaeb"},  // the word itself, and no transposition
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const velk_build::Automaton lex =
        velk_test::unweighted_lexicon({c.transposed});
    velk_test::SpellerFixture f(&err, lex);
    const std::vector<std::pair<std::string, float>> got = f.correct(c.word);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, c.transposed);
    EXPECT_EQ(got[0].second, std::string(c.word) == c.transposed ? 0.0f : 1.0f);
  }
}

}  // namespace
