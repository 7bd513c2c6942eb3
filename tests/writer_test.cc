// Tests of the optimized-lookup writer: byte layout, symbol numbering, index
// packing, determinism, and decoding the written tables back with the
// reader's navigation rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "ol-writer.h"
#include "velk_ol/speller.h"

namespace {

using velk_build::Automaton;
using velk_build::write_optimized_lookup;
using velk_build::WriteOptions;
using velk_build::WriteStats;

constexpr uint16_t kNoSymbol = 65535;
constexpr uint32_t kNoPosition = 4294967295u;
constexpr uint32_t kTransitionOffset = 2147483648u;

uint16_t get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b.at(at)) |
                               static_cast<unsigned char>(b.at(at + 1)) << 8);
}
uint32_t get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(b.at(at + i));
  return v;
}
float as_float(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

bool is_flag(const std::string& s) {
  return s.size() > 4 && s.front() == '@' && s.back() == '@' && s[2] == '.';
}

// A written file taken apart with the reader's rules: out-of-range records
// read as (NO_SYMBOL, NO_POSITION, 2^32).
struct Decoded {
  size_t velk3_payload = 0;
  std::string velk3;  // payload bytes
  uint16_t input_count = 0;
  uint16_t symbol_count = 0;
  uint32_t index_size = 0;
  uint32_t trans_size = 0;
  std::vector<uint32_t> properties;
  std::vector<std::string> symbols;
  std::string index, trans;  // raw table bytes

  explicit Decoded(const std::string& b) {
    size_t at = 0;
    if (b.compare(0, 5, std::string("VELK\0", 5)) == 0) {
      velk3_payload = get16(b, 5);
      EXPECT_EQ(b.at(7), '\0');
      velk3 = b.substr(8, velk3_payload);
      at = 8 + velk3_payload;
    }
    input_count = get16(b, at);
    symbol_count = get16(b, at + 2);
    index_size = get32(b, at + 4);
    trans_size = get32(b, at + 8);
    for (int i = 0; i < 9; ++i) properties.push_back(get32(b, at + 20 + 4 * i));
    at += 56;
    for (int k = 0; k < symbol_count; ++k) {
      size_t end = b.find('\0', at);
      symbols.push_back(b.substr(at, end - at));
      at = end + 1;
    }
    index = b.substr(at, size_t(index_size) * 6);
    at += size_t(index_size) * 6;
    trans = b.substr(at, size_t(trans_size) * 12);
    at += size_t(trans_size) * 12;
    EXPECT_EQ(at, b.size()) << "bytes after the transition table";
  }

  uint16_t i_input(uint32_t i) const {
    return i < index_size ? get16(index, 6 * size_t(i)) : kNoSymbol;
  }
  uint32_t i_target(uint32_t i) const {
    return i < index_size ? get32(index, 6 * size_t(i) + 2) : kNoPosition;
  }
  uint16_t t_input(uint32_t r) const {
    return r < trans_size ? get16(trans, 12 * size_t(r)) : kNoSymbol;
  }
  uint16_t t_output(uint32_t r) const {
    return r < trans_size ? get16(trans, 12 * size_t(r) + 2) : kNoSymbol;
  }
  uint32_t t_target(uint32_t r) const {
    return r < trans_size ? get32(trans, 12 * size_t(r) + 4) : kNoPosition;
  }
  float t_weight(uint32_t r) const {
    return r < trans_size ? as_float(get32(trans, 12 * size_t(r) + 8))
                          : 4294967296.0f;
  }
  bool sym_is_flag(uint16_t s) const {
    return s < symbols.size() && is_flag(symbols[s]);
  }

  bool is_final(uint32_t p) const {
    if (p < kTransitionOffset)
      return i_input(p) == kNoSymbol && i_target(p) != kNoPosition;
    uint32_t r = p - kTransitionOffset;
    return t_input(r) == kNoSymbol && t_output(r) == kNoSymbol &&
           t_target(r) == 1;
  }
  float final_weight(uint32_t p) const {
    return p < kTransitionOffset ? as_float(i_target(p))
                                 : t_weight(p - kTransitionOffset);
  }

  struct Arc {
    std::string in, out;
    uint32_t target;
    float weight;
    bool operator<(const Arc& o) const {
      return std::tie(in, out, target, weight) <
             std::tie(o.in, o.out, o.target, o.weight);
    }
  };

  // Arcs of state p on input group s, found exactly as a search finds them.
  std::vector<Arc> arcs_on(uint32_t p, uint16_t s) const {
    std::vector<Arc> arcs;
    uint32_t r;
    if (p < kTransitionOffset) {
      if (i_input(p + 1 + s) != s) return arcs;
      r = i_target(p + 1 + s) - kTransitionOffset;
    } else {
      r = p - kTransitionOffset + 1;
      uint16_t first = t_input(r);
      bool match = s == 0 ? (first == 0 || sym_is_flag(first)) : first == s;
      if (!match) return arcs;
    }
    for (;; ++r) {
      uint16_t in = t_input(r);
      bool match = s == 0 ? (in == 0 || sym_is_flag(in)) : in == s;
      if (!match || in == kNoSymbol) break;
      arcs.push_back(Arc{symbols.at(in), symbols.at(t_output(r)), t_target(r),
                         t_weight(r)});
    }
    return arcs;
  }

  // Every arc of state p over all input groups.
  std::vector<Arc> all_arcs(uint32_t p) const {
    std::vector<Arc> arcs;
    for (uint16_t s = 0; s < input_count; ++s) {
      if (s != 0 && sym_is_flag(s)) continue;
      auto run = arcs_on(p, s);
      arcs.insert(arcs.end(), run.begin(), run.end());
    }
    return arcs;
  }
};

// Checks that a navigator (Decoded, or the library's Transducer through
// LibraryView) holds the same automaton as `a`: walks both from the start
// state in step and requires a one-to-one map of states to positions.
template <typename Navigator>
void expect_same_automaton(const Automaton& a, Navigator& d) {
  std::map<uint32_t, uint32_t> pos_of;  // state -> position
  std::map<uint32_t, uint32_t> state_of;
  std::vector<uint32_t> todo{0};
  pos_of[0] = 0;
  state_of[0] = 0;
  while (!todo.empty()) {
    uint32_t q = todo.back();
    todo.pop_back();
    uint32_t p = pos_of[q];
    const auto& st = a.states[q];
    ASSERT_EQ(d.is_final(p), st.final) << "state " << q;
    if (st.final) {
      EXPECT_EQ(d.final_weight(p), st.final_weight);
    }
    // The original arcs, as strings, with targets matched by sort order.
    std::vector<std::tuple<std::string, std::string, float, uint32_t>> want;
    for (const auto& arc : st.arcs)
      want.emplace_back(a.symbols[arc.input], a.symbols[arc.output], arc.weight,
                        arc.target);
    auto got = d.all_arcs(p);
    ASSERT_EQ(got.size(), want.size()) << "state " << q;
    // Pair arcs up: equal labels and weights, then targets must correspond.
    std::multimap<std::tuple<std::string, std::string, float>, uint32_t> left;
    for (auto& w : want)
      left.emplace(
          std::make_tuple(std::get<0>(w), std::get<1>(w), std::get<2>(w)),
          std::get<3>(w));
    for (const auto& g : got) {
      auto range = left.equal_range(std::make_tuple(g.in, g.out, g.weight));
      ASSERT_NE(range.first, range.second)
          << "state " << q << ": unexpected arc " << g.in << ":" << g.out;
      // Prefer a target already known to map to this position.
      auto pick = range.first;
      for (auto it = range.first; it != range.second; ++it) {
        auto known = pos_of.find(it->second);
        if (known != pos_of.end() && known->second == g.target) {
          pick = it;
          break;
        }
      }
      uint32_t t = pick->second;
      left.erase(pick);
      auto known = pos_of.find(t);
      if (known == pos_of.end()) {
        ASSERT_EQ(state_of.count(g.target), 0u)
            << "two states share position " << g.target;
        pos_of[t] = g.target;
        state_of[g.target] = t;
        todo.push_back(t);
      } else {
        ASSERT_EQ(known->second, g.target) << "state " << t << " moved";
      }
    }
  }
}

Automaton random_automaton(unsigned seed, int nstates, int nsymbols) {
  std::mt19937 rng(seed);
  Automaton a;
  std::vector<std::string> alphabet;
  for (int i = 0; i < nsymbols; ++i)
    alphabet.push_back(i % 5 == 4 ? "s" + std::to_string(i)  // multi-char
                                  : std::string(1, char('a' + i)));
  const std::vector<std::string> flags{"@P.F.x@", "@R.F.x@", "@U.G.y@", "@D.F@",
                                       "@C.G@"};
  for (int q = 0; q < nstates; ++q) a.add_state();
  for (int q = 0; q < nstates; ++q) {
    int narcs = rng() % 6;
    if (rng() % 4 == 0) narcs = 0;
    for (int k = 0; k < narcs; ++k) {
      int kind = rng() % 10;
      std::string in, out;
      if (kind == 0) {
        in = "";
      } else if (kind == 1) {
        in = flags[rng() % flags.size()];
      } else {
        in = alphabet[rng() % alphabet.size()];
      }
      out = kind == 1
                ? in
                : (rng() % 3 == 0 ? "" : alphabet[rng() % alphabet.size()]);
      float w = (rng() % 4) * 0.25f;
      a.add_arc(q, in, out, rng() % nstates, w);
    }
    if (rng() % 3 == 0) a.set_final(q, (rng() % 8) * 0.5f);
  }
  // Output-only symbol.
  a.add_arc(0, alphabet[0], "OUT", nstates - 1, 1.0f);
  return a;
}

TEST(WriterHeader, Velk3AndPropertiesFollowOptions) {
  struct Case {
    bool velk3, weighted;
    std::string payload;
  };
  const Case cases[] = {
      {true, true, std::string("type\0VELK_OLW\0", 14)},
      {true, false, std::string("type\0VELK_OL\0", 13)},
      {false, true, ""},
      {false, false, ""},
  };
  Automaton a;
  a.add_state();
  a.add_state();
  a.add_arc(0, "a", "b", 1);
  a.set_final(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.velk3) + std::to_string(c.weighted));
    WriteOptions opt;
    opt.velk3_header = c.velk3;
    opt.weighted = c.weighted;
    WriteStats st;
    std::string b = write_optimized_lookup(a, opt, &st);
    EXPECT_EQ(b.size(), st.bytes);
    Decoded d(b);
    EXPECT_EQ(b.compare(0, 5, std::string("VELK\0", 5)) == 0, c.velk3);
    EXPECT_EQ(d.velk3, c.payload);
    EXPECT_EQ(d.properties[0], c.weighted ? 1u : 0u);
    for (int i = 1; i < 9; ++i) EXPECT_EQ(d.properties[i], 0u);
    EXPECT_EQ(d.symbol_count, 3);
    EXPECT_EQ(d.input_count, 2);
    EXPECT_EQ(d.index_size, st.index_records);
    EXPECT_EQ(d.trans_size, st.transition_records);
  }
}

TEST(WriterSymbols, EpsilonThenInputSideThenOutputOnly) {
  Automaton a;
  a.add_state();
  a.add_state();
  a.symbol("unused");
  a.add_arc(0, "", "x", 1);         // x: output only
  a.add_arc(0, "a", "@P.F.V@", 1);  // flag only on the output side here
  a.add_arc(1, "@U.F.W@", "@U.F.W@", 0);
  a.add_arc(1, "b+c", "a", 0);  // multi-character symbol
  a.set_final(1);
  Decoded d(write_optimized_lookup(a));
  const std::vector<std::string> want{"",       "a", "@U.F.W@", "b+c",
                                      "unused", "x", "@P.F.V@"};
  EXPECT_EQ(d.symbols, want);
  EXPECT_EQ(d.input_count, 4);
}

// The library's Transducer seen through the same questions as Decoded, so
// that a file can be checked against the automaton it was written from.
struct LibraryView {
  velk_ol::Transducer& t;
  std::vector<std::string> symbols;  // names, flags included, from the file
  uint16_t input_count;

  bool is_final(uint32_t p) { return t.is_final(p); }
  float final_weight(uint32_t p) { return t.final_weight(p); }
  std::vector<Decoded::Arc> all_arcs(uint32_t p) {
    std::vector<Decoded::Arc> arcs;
    auto add = [&](uint32_t r, velk_ol::STransition tr) {
      arcs.push_back(Decoded::Arc{symbols.at(t.transition_input_symbol(r)),
                                  symbols.at(tr.symbol), tr.target, tr.weight});
    };
    if (t.has_epsilons_or_flags(p + 1)) {
      uint32_t r = t.next(p, 0);
      for (auto tr = t.take_epsilons_and_flags(r);
           tr.symbol != velk_ol::NO_SYMBOL; tr = t.take_epsilons_and_flags(++r))
        add(r, tr);
    }
    for (uint16_t s = 1; s < input_count; ++s) {
      if (t.is_flag(s) || !t.has_transitions(p + 1, s)) continue;
      uint32_t r = t.next(p, s);
      for (auto tr = t.take_non_epsilons(r, s); tr.symbol != velk_ol::NO_SYMBOL;
           tr = t.take_non_epsilons(++r, s))
        add(r, tr);
    }
    return arcs;
  }
};

// Random automata written and loaded by the library through each of its
// three constructors hold the automaton they were written from.
TEST(WriterLibraryRoundTrip, LoadsThroughEveryConstructor) {
  enum Source { kStream, kMemory, kBounded };
  for (Source source : {kStream, kMemory, kBounded})
    for (unsigned seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE("source " + std::to_string(source) + " seed " +
                   std::to_string(seed));
      Automaton a = random_automaton(seed, 2 + seed % 30, 3 + seed % 20);
      WriteOptions opt;
      opt.velk3_header = seed % 2 == 0;
      std::string bytes = write_optimized_lookup(a, opt);
      Decoded d(bytes);
      std::vector<char> buf(bytes.begin(), bytes.end());
      std::unique_ptr<velk_ol::Transducer> t;
      if (source == kStream) {
        FILE* f = fmemopen(buf.data(), buf.size(), "rb");
        ASSERT_NE(f, nullptr);
        t.reset(new velk_ol::Transducer(f));
        EXPECT_EQ(std::fgetc(f), EOF) << "the reader stops at the file's end";
        std::fclose(f);
      } else if (source == kMemory) {
        t.reset(new velk_ol::Transducer(buf.data()));
      } else {
        t.reset(new velk_ol::Transducer(buf.data(), buf.size()));
      }
      EXPECT_TRUE(t->is_weighted());
      LibraryView view{*t, d.symbols, d.input_count};
      expect_same_automaton(a, view);
      if (HasFatalFailure()) return;
    }
}

// Lookup through the library on a small analyser with a flag diacritic and
// an epsilon-input arc.
TEST(WriterLibraryRoundTrip, LookupFindsWrittenPaths) {
  Automaton a;
  for (int i = 0; i < 5; ++i) a.add_state();
  a.add_arc(0, "@P.N.sg@", "@P.N.sg@", 1);
  a.add_arc(0, "@P.N.pl@", "@P.N.pl@", 1);
  a.add_arc(1, "c", "c", 2, 0.5f);
  a.add_arc(2, "at", "at", 3);      // multi-character symbol
  a.add_arc(3, "", "+N", 4, 1.0f);  // epsilon input, output tag
  a.add_arc(3, "s", "+N+Pl", 4);
  a.add_arc(4, "@R.N.pl@", "", 4);  // flag loop back never needed
  a.set_final(4, 0.25f);
  std::string bytes = write_optimized_lookup(a);
  std::vector<char> buf(bytes.begin(), bytes.end());
  velk_ol::Transducer t(buf.data(), buf.size());
  struct Case {
    std::string input;
    std::vector<std::pair<std::string, float>> want;
  };
  const Case cases[] = {
      {"cat", {{"cat+N", 1.75f}}},
      {"cats", {{"cat+N+Pl", 0.75f}}},
      {"ca", {}},
      {"dog", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<char> in(c.input.begin(), c.input.end());
    in.push_back('\0');
    auto q = t.lookup(in.data());
    std::vector<std::pair<std::string, float>> got;
    for (; !q.empty(); q.pop()) got.push_back(q.top());
    EXPECT_EQ(got, c.want);
  }
}

// A start state with two groups and a one-group second state: the start is
// an index state at 0, the other a transition-table state.
TEST(WriterLayout, IndexAndTransitionStatesOfASmallAutomaton) {
  Automaton a;
  a.add_state();  // 0
  a.add_state();  // 1
  a.add_state();  // 2
  a.add_arc(0, "a", "A", 1, 0.5f);
  a.add_arc(0, "b", "B", 2, 1.5f);
  a.add_arc(0, "a", "A2", 2, 2.0f);
  a.add_arc(1, "b", "b", 2);
  a.set_final(2, 0.25f);
  WriteStats st;
  Decoded d(write_optimized_lookup(a, {}, &st));
  // Symbols: "" a b A B A2 -> a=1, b=2.
  ASSERT_EQ(d.symbols[1], "a");
  ASSERT_EQ(d.symbols[2], "b");
  EXPECT_EQ(st.index_states, 1u);
  // Start state: not final, slot 0 (epsilon) empty, slots a and b used.
  EXPECT_EQ(d.i_input(0), kNoSymbol);
  EXPECT_EQ(d.i_target(0), kNoPosition);
  EXPECT_NE(d.i_input(1), 0);
  EXPECT_EQ(d.i_input(2), 1);
  EXPECT_EQ(d.i_input(3), 2);
  EXPECT_EQ(d.index_size, 4u);
  // The two arcs on a are consecutive and come first in the run.
  uint32_t ra = d.i_target(2) - kTransitionOffset;
  EXPECT_EQ(d.t_input(ra), 1);
  EXPECT_EQ(d.symbols[d.t_output(ra)], "A");
  EXPECT_EQ(d.t_weight(ra), 0.5f);
  EXPECT_EQ(d.t_input(ra + 1), 1);
  EXPECT_EQ(d.symbols[d.t_output(ra + 1)], "A2");
  uint32_t rb = d.i_target(3) - kTransitionOffset;
  EXPECT_EQ(rb, ra + 2);
  EXPECT_NE(d.t_input(rb + 1), 2) << "run on b must end";
  // State 1 is in the transition table: a non-final marker, then its arc.
  uint32_t p1 = d.t_target(ra);
  ASSERT_GE(p1, kTransitionOffset);
  uint32_t r1 = p1 - kTransitionOffset;
  EXPECT_EQ(d.t_input(r1), kNoSymbol);
  EXPECT_EQ(d.t_output(r1), kNoSymbol);
  EXPECT_NE(d.t_target(r1), 1u);
  EXPECT_EQ(d.t_input(r1 + 1), 2);
  // State 2: final marker with its weight, no arcs after it.
  uint32_t p2 = d.t_target(r1 + 1);
  ASSERT_GE(p2, kTransitionOffset);
  uint32_t r2 = p2 - kTransitionOffset;
  EXPECT_EQ(d.t_input(r2), kNoSymbol);
  EXPECT_EQ(d.t_output(r2), kNoSymbol);
  EXPECT_EQ(d.t_target(r2), 1u);
  EXPECT_EQ(d.t_weight(r2), 0.25f);
  EXPECT_EQ(d.t_input(r2 + 1), kNoSymbol);
}

TEST(WriterLayout, FinalStartStateWithoutArcs) {
  Automaton a;
  a.add_state();
  a.set_final(0, 0.5f);
  Decoded d(write_optimized_lookup(a));
  EXPECT_EQ(d.index_size, 1u);
  EXPECT_GE(d.trans_size, 1u) << "an empty table cannot be read from a stream";
  EXPECT_TRUE(d.is_final(0));
  EXPECT_EQ(d.final_weight(0), 0.5f);
  EXPECT_TRUE(d.all_arcs(0).empty());
}

// Slot 0 holds epsilons first, then flags, whatever order they were added
// in; the run ends before the state's next group, for both kinds of state.
TEST(WriterLayout, EpsilonsBeforeFlagsInSlotZero) {
  for (bool index_state : {true, false}) {
    SCOPED_TRACE(index_state ? "index state" : "transition state");
    Automaton a;
    a.add_state();
    a.add_state();
    a.add_state();
    a.add_arc(0, "z", "z", 1);
    uint32_t q = 1;
    a.add_arc(q, "@R.F.V@", "@R.F.V@", 2);
    a.add_arc(q, "", "e1", 2);
    a.add_arc(q, "@P.F.V@", "@P.F.V@", 2);
    a.add_arc(q, "", "e2", 2);
    if (index_state) a.add_arc(q, "x", "x", 2);
    a.set_final(2);
    Decoded d(write_optimized_lookup(a));
    uint32_t p = d.all_arcs(0).at(0).target;
    EXPECT_EQ(p < kTransitionOffset, index_state);
    auto run = d.arcs_on(p, 0);
    std::vector<std::string> outs;
    for (auto& arc : run) outs.push_back(arc.out);
    // Epsilons keep their order; flags follow in symbol-number order
    // (@R.F.V@ occurs on an input side first, so it has the lower number).
    const std::vector<std::string> want{"e1", "e2", "@R.F.V@", "@P.F.V@"};
    EXPECT_EQ(outs, want);
    EXPECT_EQ(d.arcs_on(p, d.input_count).size(), 0u);
    if (index_state) {
      EXPECT_EQ(d.all_arcs(p).size(), 5u);
    }
  }
}

// Consecutive index states whose runs could merge: the last run of one state
// and the first run of the next have the same input.
TEST(WriterLayout, RunsOfNeighbouringStatesStaySeparate) {
  Automaton a;
  for (int i = 0; i < 4; ++i) a.add_state();
  a.add_arc(0, "a", "", 1);
  a.add_arc(0, "b", "", 2);
  a.add_arc(1, "a", "1", 3);
  a.add_arc(1, "b", "1", 3);
  a.add_arc(2, "b", "2", 3);
  a.add_arc(2, "c", "2", 3);
  a.set_final(3);
  Decoded d(write_optimized_lookup(a));
  expect_same_automaton(a, d);
}

// A slot of a state that has no arcs on s never holds an entry with input s,
// over every state and every symbol of many random automata; and every
// automaton decodes back to itself.
TEST(WriterRoundTrip, RandomAutomataDecodeToThemselves) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Automaton a = random_automaton(seed, 2 + seed % 40, 3 + seed % 23);
    WriteStats st;
    Decoded d(write_optimized_lookup(a, {}, &st));
    expect_same_automaton(a, d);
    if (HasFatalFailure()) return;
    // Foreign entries: for every index position that is a state record,
    // entries with input s must belong to a group the state uses.
    std::set<uint32_t> state_positions;
    for (uint32_t i = 0; i < d.index_size; ++i)
      if (d.i_input(i) == kNoSymbol) state_positions.insert(i);
    for (uint32_t i = 0; i < d.index_size; ++i) {
      uint16_t s = d.i_input(i);
      if (s == kNoSymbol) continue;
      // The only state that may own this entry sits at i - 1 - s.
      ASSERT_GE(i, 1u + s);
      EXPECT_TRUE(state_positions.count(i - 1 - s)) << "entry at " << i;
    }
    EXPECT_EQ(st.index_records, d.index_size);
    EXPECT_LE(st.index_records_used, st.index_records);
  }
}

// Many two-group states over a wide alphabet: naive placement (one state
// after another) would fill about 3 records in 30; first fit fills the
// holes.
TEST(WriterPacking, IndexTableIsDense) {
  Automaton a;
  const int n = 600;
  for (int i = 0; i <= n; ++i) a.add_state();
  for (int i = 0; i < 29; ++i)
    a.add_arc(0, std::string(1, char('A' + i)), "", 1 + i);
  for (int i = 1; i < n; ++i) {
    a.add_arc(i, std::string(1, char('A' + i % 29)), "", i + 1);
    a.add_arc(i, std::string(1, char('A' + (i + 1 + i % 7) % 29)), "", n);
  }
  a.set_final(n);
  WriteStats st;
  Decoded d(write_optimized_lookup(a, {}, &st));
  EXPECT_EQ(st.index_states, size_t(n));
  EXPECT_EQ(st.index_records_used, 30u + 3u * (n - 1));
  EXPECT_GT(st.index_fill(), 0.9)
      << st.index_records_used << "/" << st.index_records;
  expect_same_automaton(a, d);
}

TEST(WriterDeterminism, SameAutomatonSameBytes) {
  for (unsigned seed : {3u, 17u, 99u}) {
    Automaton a = random_automaton(seed, 60, 20);
    Automaton b = random_automaton(seed, 60, 20);
    std::string first = write_optimized_lookup(a);
    EXPECT_EQ(first, write_optimized_lookup(a));
    EXPECT_EQ(first, write_optimized_lookup(b));
  }
}

TEST(WriterErrors, RefusesAutomataTheFormatCannotHold) {
  struct Case {
    const char* name;
    void (*mutate)(Automaton&);
  };
  const Case cases[] = {
      {"no states", [](Automaton& a) { a.states.clear(); }},
      {"symbol 0 not empty", [](Automaton& a) { a.symbols[0] = "x"; }},
      {"no symbols", [](Automaton& a) { a.symbols.clear(); }},
      {"missing input symbol",
       [](Automaton& a) { a.states[0].arcs[0].input = 99; }},
      {"missing output symbol",
       [](Automaton& a) { a.states[0].arcs[0].output = 99; }},
      {"missing target", [](Automaton& a) { a.states[0].arcs[0].target = 7; }},
      {"NaN final weight", [](Automaton& a) { a.set_final(1, std::nanf("")); }},
      {"too many symbols",
       [](Automaton& a) {
         for (int i = 0; i < 65534; ++i) a.symbols.push_back("s");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Automaton a;
    a.add_state();
    a.add_state();
    a.add_arc(0, "a", "b", 1);
    a.set_final(1);
    EXPECT_NO_THROW(write_optimized_lookup(a));
    c.mutate(a);
    EXPECT_THROW(write_optimized_lookup(a), std::invalid_argument);
  }
}

TEST(WriterAutomaton, SymbolLookupSurvivesDirectEdits) {
  Automaton a;
  EXPECT_EQ(a.symbol(""), 0u);
  EXPECT_EQ(a.symbol("a"), 1u);
  EXPECT_EQ(a.symbol("b"), 2u);
  EXPECT_EQ(a.symbol("a"), 1u);
  a.symbols.push_back("c");  // edited behind the cache's back
  EXPECT_EQ(a.symbol("c"), 3u);
  a.symbols[1] = "z";  // a stale hit is noticed
  EXPECT_EQ(a.symbol("a"), 4u);
  EXPECT_EQ(a.symbol("z"), 1u);
  EXPECT_EQ(a.symbols.size(), 5u);
}

}  // namespace
