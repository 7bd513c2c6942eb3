// fst-bridge.cc: OpenFst, Automaton, optimized-lookup and AT&T conversions.
#include "fst-bridge.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <unordered_map>

#include "build-error.h"
#include "text-input.h"
#include "velk_ol/speller.h"
#include "velk_ol/velk-ol.h"

namespace velk_build {

namespace {

// The spellings that parse_att reads as label 0. The comparison is exact, so "<EPS>" would be an
// ordinary symbol.
bool is_epsilon_name(const std::string& s) {
  return s == "@0@" || s == "@_EPSILON_SYMBOL_@" || s == "<eps>";
}

// Nine significant digits are enough to tell any two floats apart, so a finite weight read back
// through parse_att is the same float. The longest such text, like "-1.17549435e-38", fits well
// inside the 32-byte buffer.
std::string format_weight(float w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(w));
  return buf;
}

}  // namespace

namespace {

// A format exception's message without its trailing newline.
std::string reason_of(const velk_ol::TrellException& e) {
  // Error texts get a file prefix and are used inside longer messages, so a trailing newline would
  // split them.
  std::string why = e.message;
  while (!why.empty() && why.back() == '\n') why.pop_back();
  return why;
}

BuildError not_a_transducer(const std::string& file, const std::string& why) {
  return BuildError(file + ": not an optimized-lookup transducer: " + why);
}

}  // namespace

// Header and symbol table are read through one shared cursor. The header has to be constructed
// first, since it supplies the symbol count and moves the cursor on to the names.
FileSymbols read_file_symbols(const std::string& bytes,
                              const std::string& file) {
  // The library's bounded readers only read through the cursor.
  char* cursor = const_cast<char*>(bytes.data());
  const char* end = bytes.data() + bytes.size();
  FileSymbols fs;
  try {
    velk_ol::TransducerHeader header(&cursor, end);
    fs.input_count = header.input_symbol_count();
    fs.weighted = header.probe_flag(velk_ol::Weighted);
    fs.names =
        velk_ol::read_symbol_strings(&cursor, end, header.symbol_count());
  } catch (const velk_ol::TrellException& e) {
    throw not_a_transducer(file, reason_of(e));
  }
  return fs;
}

// Labels are copied unchanged, so `symbols` must cover each label the arcs of `f` use. Only the
// states are renumbered.
Automaton automaton_from_fst(const fst::StdVectorFst& f,
                             const std::vector<std::string>& symbols) {
  using Weight = fst::TropicalWeight;
  Automaton a;
  a.symbols = symbols;
  if (a.symbols.empty()) a.symbols.push_back("");
  const auto start = f.Start();
  const int n = f.NumStates();
  // An FST without a start still yields one non-final state, so state 0 exists for users of the
  // result.
  if (start == fst::kNoStateId || n == 0) {
    a.add_state();
    return a;
  }
  // Start first, then the others in their order.
  std::vector<uint32_t> id(n);
  uint32_t next = 1;
  // With 4 states and start 2, the ids become 1, 2, 0, 3: the start takes 0 and the rest count up
  // from 1. The whole map must be ready before the arcs are copied, because an arc may point to a
  // later state.
  for (int q = 0; q < n; ++q) id[q] = q == start ? 0 : next++;
  a.states.resize(n);
  for (int q = 0; q < n; ++q) {
    State& st = a.states[id[q]];
    Weight fw = f.Final(q);
    // Zero in the tropical semiring is infinity, which OpenFst uses to mark a state as not final.
    // A final weight of 0 is the semiring's One and does make the state final.
    if (fw != Weight::Zero()) {
      st.final = true;
      st.final_weight = fw.Value();
    }
    st.arcs.reserve(f.NumArcs(q));
    for (fst::ArcIterator<fst::StdVectorFst> it(f, q); !it.Done(); it.Next()) {
      const auto& arc = it.Value();
      st.arcs.push_back(Arc{static_cast<uint32_t>(arc.ilabel),
                            static_cast<uint32_t>(arc.olabel),
                            id[arc.nextstate], arc.weight.Value()});
    }
  }
  return a;
}

fst::StdVectorFst fst_from_automaton(const Automaton& a) {
  fst::StdVectorFst f;
  f.ReserveStates(a.states.size());
  // All states are created before the first arc, so arcs may point forward, and OpenFst's ids
  // equal the Automaton's indices. An empty Automaton gives an FST with no start state.
  for (size_t q = 0; q < a.states.size(); ++q) f.AddState();
  if (!a.states.empty()) f.SetStart(0);
  for (size_t q = 0; q < a.states.size(); ++q) {
    const State& st = a.states[q];
    if (st.final) f.SetFinal(q, st.final_weight);
    f.ReserveArcs(q, st.arcs.size());
    for (const Arc& arc : st.arcs)
      f.AddArc(q, fst::StdArc(arc.input, arc.output, arc.weight, arc.target));
  }
  return f;
}

Automaton automaton_from_optimized_lookup(const std::string& bytes,
                                          const std::string& file) {
  // The names come from the file's own table, and its input count bounds the symbol loop below.
  // Bytes with a bad header are refused here, before the transducer is built.
  FileSymbols fs = read_file_symbols(bytes, file);
  // The tables stay in `bytes`, which outlives the transducer.
  std::unique_ptr<velk_ol::Transducer> t;
  try {
    t.reset(new velk_ol::Transducer(bytes.data(), bytes.size(),
                                    velk_ol::TablesInPlace));
  } catch (const velk_ol::TrellException& e) {
    throw not_a_transducer(file, reason_of(e));
  } catch (const std::out_of_range& e) {
    throw not_a_transducer(file, e.what());
  }
  Automaton a;
  a.symbols = fs.names;
  std::unordered_map<velk_ol::TableIndex, uint32_t> state_of;
  std::deque<velk_ol::TableIndex> todo;
  // Maps a table index to a state number, creating the state and queueing it on first sight.
  // Numbers are given in the order of discovery and the queue is first in, first out, which makes
  // the numbering breadth-first.
  auto state_for = [&](velk_ol::TableIndex p) {
    auto it = state_of.find(p);
    if (it != state_of.end()) return it->second;
    uint32_t q = a.add_state();
    state_of.emplace(p, q);
    todo.push_back(p);
    return q;
  };
  // Symbol numbers come from the file's tables, so they are checked before an arc may use them as
  // an index into a.symbols.
  auto symbol_ok = [&](velk_ol::SymbolId s) {
    if (s >= a.symbols.size())
      throw BuildError(file + ": arc names symbol " + std::to_string(s) +
                       " beyond the symbol table");
    return s;
  };
  // Table index 0 is the start, and asking for it first makes it state 0.
  state_for(0);
  while (!todo.empty()) {
    velk_ol::TableIndex p = todo.front();
    todo.pop_front();
    uint32_t q = state_of[p];
    // Arcs are gathered in a local vector because state_for may add states and so move a.states. A
    // State reference taken before this walk could be left dangling.
    std::vector<Arc> arcs;
    auto take = [&](velk_ol::TableIndex r, const velk_ol::STransition& tr) {
      arcs.push_back(Arc{symbol_ok(t->transition_input_symbol(r)),
                         symbol_ok(tr.symbol), state_for(tr.target),
                         tr.weight});
    };
    // Epsilon and flag arcs share one run of the table, walked until NO_SYMBOL. `take` reads the
    // input symbol from the table row, so a flag arc keeps its own number instead of becoming
    // epsilon. The test looks at p + 1, while next() starts from p itself.
    if (t->has_epsilons_or_flags(p + 1)) {
      velk_ol::TableIndex r = t->next(p, 0);
      for (auto tr = t->take_epsilons_and_flags(r);
           tr.symbol != velk_ol::NO_SYMBOL;
           tr = t->take_epsilons_and_flags(++r))
        take(r, tr);
    }
    // Symbol 0 is epsilon and flags were taken above, so both are left out here; otherwise their
    // arcs could be added twice.
    for (size_t s = 1; s < fs.input_count; ++s) {
      auto sym = static_cast<velk_ol::SymbolId>(s);
      if (t->is_flag(sym) || !t->has_transitions(p + 1, sym)) continue;
      velk_ol::TableIndex r = t->next(p, sym);
      for (auto tr = t->take_non_epsilons(r, sym);
           tr.symbol != velk_ol::NO_SYMBOL; tr = t->take_non_epsilons(++r, sym))
        take(r, tr);
    }
    // The reference is safe to take now, since no more states are added for this turn of the loop.
    State& st = a.states[q];
    st.arcs = std::move(arcs);
    if (t->is_final(p)) {
      st.final = true;
      st.final_weight = t->final_weight(p);
    }
  }
  return a;
}

AttResult parse_att(const std::string& text, const std::string& file,
                    bool acceptor) {
  AttResult result;
  Automaton& a = result.automaton;
  std::unordered_map<std::string, uint32_t> state_of;
  // Gives a state its number on first mention, so the first state named in the text becomes state
  // 0, the start. Names are compared as digit strings without leading zeros: "007" becomes "7",
  // and for "000" the min() keeps the last digit, giving "0". No integer conversion means long
  // numbers cannot overflow.
  auto state_for = [&](const std::string& field, size_t line) {
    if (field.empty() ||
        field.find_first_not_of("0123456789") != std::string::npos)
      throw BuildError(file, line, "state '" + field + "' is not a number");
    std::string key =
        field.substr(std::min(field.find_first_not_of('0'), field.size() - 1));
    auto it = state_of.find(key);
    if (it != state_of.end()) return it->second;
    uint32_t q = a.add_state();
    state_of.emplace(key, q);
    return q;
  };
  // Range is tested on the double, before the cast narrows it. A written weight of 0 leaves
  // has_weights unset.
  auto weight_of = [&](const std::string& field, size_t line) {
    double w;
    if (!parse_number(field, &w))
      throw BuildError(file, line, "weight '" + field + "' is not a number");
    // Weights are stored as floats: one beyond their range would become
    // infinite, which no AT&T text can give back.
    if (std::fabs(w) > std::numeric_limits<float>::max())
      throw BuildError(file, line, "weight '" + field + "' is out of range");
    if (w != 0) result.has_weights = true;
    return static_cast<float>(w);
  };
  auto label_of = [&](const std::string& field) -> uint32_t {
    return is_epsilon_name(field) ? 0 : a.symbol(field);
  };
  std::vector<std::string> lines = split_lines(text);
  // Which arc layout four-field lines follow: OpenFst's acceptor layout when
  // the text has three-field arcs and no five-field ones.
  size_t three_field_line = 0, five_field_line = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    // Fields are tabs plus one. The scan covers the whole text first, since a four-field line may
    // come before the three-field line that decides its meaning.
    size_t n = 1 + std::count(lines[k].begin(), lines[k].end(), '\t');
    if (n == 3 && !three_field_line) three_field_line = k + 1;
    if (n == 5 && !five_field_line) five_field_line = k + 1;
  }
  // With "1\t2\tb" in the text and no five-field line, "0\t1\ta\t0.5" is an arc on a with weight
  // 0.5; without such a line, 0.5 is its output label.
  acceptor = acceptor || (three_field_line != 0 && five_field_line == 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t no = i + 1;
    if (line.empty()) continue;
    if (!valid_utf8(line))
      throw BuildError(file, no, "line is not valid UTF-8");
    // Symbols are NUL-terminated in the binary format, and a carriage return
    // left inside a line would be taken for the line end once printed.
    if (line.find('\0') != std::string::npos)
      throw BuildError(file, no, "line holds a NUL byte");
    if (line.find('\r') != std::string::npos)
      throw BuildError(file, no, "line holds a carriage return");
    std::vector<std::string> f = split_fields(line);
    if (acceptor && (f.size() == 3 || f.size() == 4)) {
      // The source is looked up before the target, which fixes the numbering. Both are kept as
      // indices because adding a state can move a.states.
      uint32_t src = state_for(f[0], no);
      uint32_t dst = state_for(f[1], no);
      if (f[2].empty()) throw BuildError(file, no, "empty symbol");
      float w = f.size() == 4 ? weight_of(f[3], no) : 0.0f;
      uint32_t l = label_of(f[2]);
      a.states[src].arcs.push_back(Arc{l, l, dst, w});
      continue;
    }
    if (f.size() == 1 || f.size() == 2) {
      uint32_t q = state_for(f[0], no);
      a.set_final(q, f.size() == 2 ? weight_of(f[1], no) : 0.0f);
    } else if (f.size() >= 3 && f.size() <= 5) {
      uint32_t src = state_for(f[0], no);
      uint32_t dst = state_for(f[1], no);
      // A three-field line that gets here has one label, used for both input and output.
      const std::string& out = f.size() == 3 ? f[2] : f[3];
      if (f[2].empty() || out.empty())
        throw BuildError(file, no, "empty symbol");
      float w = f.size() == 5 ? weight_of(f[4], no) : 0.0f;
      uint32_t in = label_of(f[2]);
      uint32_t o = label_of(out);
      a.states[src].arcs.push_back(Arc{in, o, dst, w});
    } else {
      throw BuildError(file, no,
                       "expected 1, 2, 3, 4 or 5 tab-separated fields, found " +
                           std::to_string(f.size()));
    }
  }
  // Text without any state lines still gives a start state, non-final.
  if (a.states.empty()) a.add_state();
  return result;
}

std::string print_att(const Automaton& a) {
  // Arcs in the order of their labels' text, so that the same automaton
  // prints the same whatever its symbol numbering.
  auto name = [&](uint32_t s) {
    return s == 0 ? std::string("@0@") : a.symbols[s];
  };
  std::vector<std::vector<Arc>> arcs(a.states.size());
  for (size_t q = 0; q < a.states.size(); ++q) {
    arcs[q] = a.states[q].arcs;
    std::stable_sort(arcs[q].begin(), arcs[q].end(),
                     [&](const Arc& x, const Arc& y) {
                       int c = name(x.input).compare(name(y.input));
                       if (c != 0) return c < 0;
                       c = name(x.output).compare(name(y.output));
                       if (c != 0) return c < 0;
                       return x.weight < y.weight;
                     });
  }
  // Renumber reachable states breadth-first from the start.
  std::vector<int64_t> number(a.states.size(), -1);
  std::vector<uint32_t> order;
  if (!a.states.empty()) {
    number[0] = 0;
    order.push_back(0);
  }
  // `order` is both queue and result and grows during the loop, hence the index. Its size before
  // each push is the new state's number. The start's lines come out first, so parse_att finds the
  // same start again.
  for (size_t k = 0; k < order.size(); ++k)
    for (const Arc& arc : arcs[order[k]])
      if (number[arc.target] < 0) {
        number[arc.target] = static_cast<int64_t>(order.size());
        order.push_back(arc.target);
      }
  std::string out;
  for (uint32_t q : order) {
    const State& st = a.states[q];
    for (const Arc& arc : arcs[q]) {
      out += std::to_string(number[q]) + "\t" +
             std::to_string(number[arc.target]) + "\t" + name(arc.input) +
             "\t" + name(arc.output);
      if (arc.weight != 0) out += "\t" + format_weight(arc.weight);
      out += "\n";
    }
    if (st.final) {
      out += std::to_string(number[q]);
      if (st.final_weight != 0) out += "\t" + format_weight(st.final_weight);
      out += "\n";
    }
  }
  return out;
}

}  // namespace velk_build
