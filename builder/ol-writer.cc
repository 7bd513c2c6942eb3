// ol-writer.cc: lays out an in-memory automaton as optimized-lookup tables.
//
// Layout rules the reader relies on:
//  * The start state sits at index-table position 0.
//  * A state whose arcs use two or more input groups (epsilon and flag arcs
//    form group 0) lives in the index table: record P is its final marker,
//    record P + 1 + s points to the first arc of its run on s. Any other state
//    lives in the transition table as a marker record followed by its arcs.
//  * Two index states never share a record, so a slot P + 1 + s that belongs
//    to another state Q holds input s' with Q + 1 + s' = P + 1 + s, hence
//    s' != s: a state never sees a foreign entry as its own.
//  * Every run of arcs is followed by a record of another group: a state
//    marker, a separator or the terminator at the end of the table.
#include "ol-writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "velk_ol/velk-ol-format.h"

namespace velk_build {

namespace {

using velk_ol::FINAL_TRANSITION_TARGET;
using velk_ol::NO_POSITION;
using velk_ol::NO_SYMBOL;
using velk_ol::TRANSITION_TARGET_TABLE_START;

// Symbol numbers stay below NO_SYMBOL, with one to spare for the symbols a
// speller adds at run time; the count fits the header's 16 bits.
constexpr size_t kMaxSymbols = NO_SYMBOL - 1;
// Both tables are addressed below 2^31.
constexpr size_t kMaxTableRecords = TRANSITION_TARGET_TABLE_START - 1;
// First-fit packing probes at most this many free cells of a region before
// later states stop probing that region (trades a little fill for speed).
constexpr size_t kMaxProbesBeforeSkip = 512;

// The order in which states are laid out in the tables: depth first from
// the start state, following each state's arcs in their sorted order, then
// the states no arc reaches, by number. A word's search reads one state per
// letter down one path; laid out depth first, a path's states mostly lie
// next to each other, so one cache line or page serves several letters, and
// the states near the start, read by every word, come early in the table.
// (On the default English speller: some 10% more checks per second in
// dictionary order and 15% more shuffled than states in number order.)
//
// The suggestion search fans out near the start, but placing the shallow
// states breadth first does not make it faster. Measured on the default
// English speller: the states up to depth K (1 to 4) breadth first, then
// the rest depth first, with the index states packed by width as below or
// in this order, cut the search's reads that miss a 1 MiB cache by 0% to
// 27% (1,710 a word depth first, 1,260 at best), yet its median time
// stayed within 3% of this order's, the noise of the measurement, and so
// did the checks' misses and speed. Those reads are served by the shared
// 32 MiB cache, which holds the whole lexicon, and they are a small part of
// a search that runs some 2.4 million instructions a word.
std::vector<uint32_t> layout_order(const Automaton& a,
                                   const std::vector<uint32_t>& arc_begin,
                                   const std::vector<uint32_t>& sorted) {
  const size_t nstates = a.states.size();
  std::vector<uint32_t> order;
  order.reserve(nstates);
  std::vector<bool> placed(nstates, false);
  order.push_back(0);
  placed[0] = true;
  std::vector<std::pair<uint32_t, uint32_t>> stack{{0, arc_begin[0]}};
  while (!stack.empty()) {
    auto& top = stack.back();
    const uint32_t q = top.first;
    if (top.second == arc_begin[q + 1]) {
      stack.pop_back();
      continue;
    }
    const uint32_t t = a.states[q].arcs[sorted[top.second++]].target;
    if (!placed[t]) {
      placed[t] = true;
      order.push_back(t);
      stack.emplace_back(t, arc_begin[t]);
    }
  }
  for (uint32_t q = 0; q < nstates; ++q)
    if (!placed[q]) order.push_back(q);
  return order;
}

bool is_flag_symbol(const std::string& s) {
  return s.size() > 4 && s.front() == '@' && s.back() == '@' && s[2] == '.';
}

uint32_t float_bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Little-endian fields at fixed offsets of a record or header.
void put16(char* at, uint16_t v) {
  at[0] = static_cast<char>(v & 0xff);
  at[1] = static_cast<char>(v >> 8);
}

void put32(char* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(v >> (8 * i));
}

// Free-cell map of the index table with a "next free cell at or after i"
// query. Path halving keeps the query near constant time as cells fill.
class IndexCells {
 public:
  bool is_free(size_t i) const { return i >= used_.size() || !used_[i]; }

  void occupy(size_t i) {
    grow(i + 1);
    used_[i] = true;
    next_[i] = i + 1;
    if (i + 1 > size_) size_ = i + 1;
  }

  size_t next_free(size_t i) {
    grow(i + 1);
    while (i < used_.size() && used_[i]) {
      size_t n = next_[i];
      if (n < next_.size() && next_[n] > n) next_[i] = next_[n];
      i = n;
      grow(i + 1);
    }
    return i;
  }

  size_t size() const { return size_; }

 private:
  void grow(size_t n) {
    if (used_.size() >= n) return;
    size_t old = used_.size();
    size_t m = std::max(n, old * 2 + 64);
    used_.resize(m, false);
    next_.resize(m);
    for (size_t k = old; k < m; ++k) next_[k] = k;
  }

  std::vector<bool> used_;
  std::vector<size_t> next_;
  size_t size_ = 0;
};

void validate(const Automaton& a) {
  if (a.states.empty()) throw std::invalid_argument("automaton has no states");
  if (a.symbols.empty() || !a.symbols[0].empty())
    throw std::invalid_argument("symbol 0 must be the empty string");
  if (a.symbols.size() > kMaxSymbols)
    throw std::invalid_argument("too many symbols: " +
                                std::to_string(a.symbols.size()));
  // The format stores symbols as NUL-terminated strings.
  for (size_t k = 1; k < a.symbols.size(); ++k) {
    if (a.symbols[k].empty() || a.symbols[k].find('\0') != std::string::npos)
      throw std::invalid_argument("symbol " + std::to_string(k) +
                                  " is empty or holds a NUL byte");
  }
  for (size_t q = 0; q < a.states.size(); ++q) {
    const State& st = a.states[q];
    if (st.final && std::isnan(st.final_weight))
      throw std::invalid_argument("state " + std::to_string(q) +
                                  " has a NaN final weight");
    for (const Arc& arc : st.arcs) {
      if (arc.input >= a.symbols.size() || arc.output >= a.symbols.size())
        throw std::invalid_argument("arc of state " + std::to_string(q) +
                                    " names a missing symbol");
      if (arc.target >= a.states.size())
        throw std::invalid_argument("arc of state " + std::to_string(q) +
                                    " names a missing state");
    }
  }
}

}  // namespace

uint32_t Automaton::symbol(const std::string& s) {
  // Resynchronise the lookup map with `symbols`, which callers may edit.
  if (symbol_index_.size() > symbols.size()) symbol_index_.clear();
  auto it = symbol_index_.find(s);
  if (it != symbol_index_.end() && it->second < symbols.size() &&
      symbols[it->second] == s)
    return it->second;
  if (it != symbol_index_.end()) {
    symbol_index_.clear();
    indexed_symbols_ = 0;
  }
  for (; indexed_symbols_ < symbols.size(); ++indexed_symbols_)
    symbol_index_.emplace(symbols[indexed_symbols_],
                          static_cast<uint32_t>(indexed_symbols_));
  it = symbol_index_.find(s);
  if (it != symbol_index_.end()) return it->second;
  symbols.push_back(s);
  uint32_t n = static_cast<uint32_t>(symbols.size() - 1);
  symbol_index_.emplace(s, n);
  indexed_symbols_ = symbols.size();
  return n;
}

uint32_t Automaton::add_state() {
  states.emplace_back();
  return static_cast<uint32_t>(states.size() - 1);
}

void Automaton::add_arc(uint32_t from, const std::string& input,
                        const std::string& output, uint32_t to, float weight) {
  uint32_t in = input.empty() ? 0 : symbol(input);
  uint32_t out = output.empty() ? 0 : symbol(output);
  states.at(from).arcs.push_back(Arc{in, out, to, weight});
}

void Automaton::set_final(uint32_t state, float weight) {
  State& st = states.at(state);
  st.final = true;
  st.final_weight = weight;
}

std::string write_optimized_lookup(const Automaton& a,
                                   const WriteOptions& options,
                                   WriteStats* stats) {
  validate(a);
  const size_t nsym = a.symbols.size();
  std::vector<bool> flag(nsym, false);
  for (size_t i = 1; i < nsym; ++i) flag[i] = is_flag_symbol(a.symbols[i]);

  // Renumber: epsilon, input-side symbols, then the rest, each in the order
  // of the caller's numbering (keeps the output deterministic).
  std::vector<bool> on_input(nsym, false);
  size_t narcs = 0;
  for (const State& st : a.states) {
    narcs += st.arcs.size();
    for (const Arc& arc : st.arcs) on_input[arc.input] = true;
  }
  std::vector<uint16_t> renum(nsym, 0);
  std::vector<uint32_t> order{0};
  for (size_t i = 1; i < nsym; ++i)
    if (on_input[i]) order.push_back(static_cast<uint32_t>(i));
  const size_t input_count = order.size();
  for (size_t i = 1; i < nsym; ++i)
    if (!on_input[i]) order.push_back(static_cast<uint32_t>(i));
  for (size_t k = 0; k < order.size(); ++k)
    renum[order[k]] = static_cast<uint16_t>(k);

  // Group of an input symbol (new numbering): epsilon and flags share 0.
  std::vector<uint16_t> group(nsym, 0);
  for (size_t i = 1; i < nsym; ++i) group[i] = flag[i] ? 0 : renum[i];

  // Sort each state's arcs: by group; within group 0 plain epsilons first,
  // then flags by number; ties keep the caller's order.
  const size_t nstates = a.states.size();
  std::vector<uint32_t> arc_begin(nstates + 1, 0);
  std::vector<uint32_t> sorted;  // indices into the state's arcs, per state
  sorted.reserve(narcs);
  std::vector<uint32_t> ngroups(nstates, 0);
  for (size_t q = 0; q < nstates; ++q) {
    const auto& arcs = a.states[q].arcs;
    arc_begin[q] = static_cast<uint32_t>(sorted.size());
    for (uint32_t k = 0; k < arcs.size(); ++k) sorted.push_back(k);
    auto first = sorted.begin() + arc_begin[q];
    std::stable_sort(first, sorted.end(), [&](uint32_t x, uint32_t y) {
      uint32_t ix = arcs[x].input, iy = arcs[y].input;
      if (group[ix] != group[iy]) return group[ix] < group[iy];
      return renum[ix] < renum[iy];
    });
    uint32_t g = 0;
    for (auto it = first; it != sorted.end(); ++it)
      if (it == first || group[arcs[*it].input] != group[arcs[*(it - 1)].input])
        ++g;
    ngroups[q] = g;
  }
  arc_begin[nstates] = static_cast<uint32_t>(sorted.size());

  const std::vector<uint32_t> layout = layout_order(a, arc_begin, sorted);

  // Place index states: the start state at 0, then the others by falling
  // group count (wide states first fill the table densely), ties in layout
  // order. (Packed in layout order instead, the default English lexicon's
  // index table is 5% smaller, 96% full against 92%, and no faster to
  // search, but building the lexicon takes 8.4 s against 5.2 s.)
  std::vector<bool> is_index(nstates, false);
  std::vector<uint32_t> index_states;
  is_index[0] = true;
  for (uint32_t q : layout)
    if (q != 0 && ngroups[q] > 1) {
      is_index[q] = true;
      index_states.push_back(q);
    }
  std::stable_sort(
      index_states.begin(), index_states.end(),
      [&](uint32_t x, uint32_t y) { return ngroups[x] > ngroups[y]; });
  index_states.insert(index_states.begin(), 0);

  std::vector<uint32_t> position(nstates, 0);  // final TableIndex per state
  IndexCells cells;
  std::vector<uint32_t> offsets;  // 1 + group, per group of the state
  size_t used_cells = 0;
  size_t search_start = 0;  // cells below it are no longer probed
  uint32_t last_groups = 0;
  for (uint32_t q : index_states) {
    // States with fewer groups may fit holes that wider ones skipped.
    if (ngroups[q] != last_groups) {
      last_groups = ngroups[q];
      search_start = 0;
    }
    const auto& arcs = a.states[q].arcs;
    offsets.clear();
    for (uint32_t k = arc_begin[q]; k < arc_begin[q + 1]; ++k) {
      uint32_t off = 1u + group[arcs[sorted[k]].input];
      if (offsets.empty() || offsets.back() != off) offsets.push_back(off);
    }
    size_t p = 0;
    if (q != 0) {
      // First fit: walk free cells (the state's own record needs one) until
      // every group slot is free too.
      p = cells.next_free(search_start);
      for (size_t probes = 1;; ++probes) {
        bool fits = true;
        for (uint32_t off : offsets)
          if (!cells.is_free(p + off)) {
            fits = false;
            break;
          }
        if (fits) break;
        // A region where this many free cells all failed is nearly full:
        // later states start past it, which bounds the cost per state.
        if (probes == kMaxProbesBeforeSkip) search_start = p;
        p = cells.next_free(p + 1);
      }
    }
    if (p + 1 + (offsets.empty() ? 0 : offsets.back()) > kMaxTableRecords)
      throw std::invalid_argument("index table too large");
    cells.occupy(p);
    for (uint32_t off : offsets) cells.occupy(p + off);
    used_cells += 1 + offsets.size();
    position[q] = static_cast<uint32_t>(p);
  }
  const size_t index_size = cells.size();

  // Transition table layout: each transition state is its marker record plus
  // its arcs; each index state contributes its runs, preceded by a separator
  // when its first run could be read as a continuation of the previous run.
  std::vector<uint32_t> block_start(nstates, 0);
  size_t trecords = 0;
  {
    // Group of the last arc emitted; kNothing at the table's start; kAny
    // after an arc-less transition state, whose marker any arc would extend.
    constexpr int kNothing = -1, kAny = -2;
    int prev_group = kNothing;
    for (uint32_t q : layout) {
      const auto& arcs = a.states[q].arcs;
      size_t n = arc_begin[q + 1] - arc_begin[q];
      if (!is_index[q]) {
        block_start[q] = static_cast<uint32_t>(trecords);
        trecords += 1 + n;
      } else {
        if (n == 0) continue;
        int first_group = group[arcs[sorted[arc_begin[q]]].input];
        if (first_group == prev_group || prev_group == kAny)
          ++trecords;  // separator
        block_start[q] = static_cast<uint32_t>(trecords);
        trecords += n;
      }
      prev_group = n ? group[arcs[sorted[arc_begin[q + 1] - 1]].input] : kAny;
    }
    ++trecords;  // terminator: ends the last run and keeps the table non-empty
  }
  if (trecords > kMaxTableRecords)
    throw std::invalid_argument("transition table too large");
  for (size_t q = 0; q < nstates; ++q)
    if (!is_index[q])
      position[q] = TRANSITION_TARGET_TABLE_START + block_start[q];

  // Serialize.
  using namespace velk_ol;  // the layout's offsets and sizes
  std::string out;
  size_t symbol_bytes = 0;
  for (uint32_t s : order) symbol_bytes += a.symbols[s].size() + 1;
  out.reserve(VELK3_PAYLOAD_OFFSET + sizeof VELK3_TYPE_PROPERTY +
              sizeof VELK3_TYPE_WEIGHTED + TRANSDUCER_HEADER_SIZE +
              symbol_bytes + index_size * INDEX_RECORD_SIZE +
              trecords * TRANSITION_RECORD_SIZE);
  if (options.velk3_header) {
    // One property: the type, with both strings' NULs.
    std::string payload(VELK3_TYPE_PROPERTY, sizeof VELK3_TYPE_PROPERTY);
    if (options.weighted)
      payload.append(VELK3_TYPE_WEIGHTED, sizeof VELK3_TYPE_WEIGHTED);
    else
      payload.append(VELK3_TYPE_UNWEIGHTED, sizeof VELK3_TYPE_UNWEIGHTED);
    char wrapper[VELK3_PAYLOAD_OFFSET] = {};
    std::memcpy(wrapper, VELK3_MAGIC, VELK3_MAGIC_SIZE);
    put16(wrapper + VELK3_LENGTH_OFFSET, static_cast<uint16_t>(payload.size()));
    wrapper[VELK3_ZERO_OFFSET] = '\0';
    out.append(wrapper, sizeof wrapper);
    out.append(payload);
  }
  char header[TRANSDUCER_HEADER_SIZE] = {};
  put16(header + HEADER_INPUT_SYMBOL_COUNT_OFFSET,
        static_cast<uint16_t>(input_count));
  put16(header + HEADER_SYMBOL_COUNT_OFFSET,
        static_cast<uint16_t>(order.size()));
  put32(header + HEADER_INDEX_TABLE_SIZE_OFFSET,
        static_cast<uint32_t>(index_size));
  put32(header + HEADER_TARGET_TABLE_SIZE_OFFSET,
        static_cast<uint32_t>(trecords));
  // The first property is Weighted; the others and the spare counts stay 0.
  put32(header + HEADER_PROPERTIES_OFFSET, options.weighted ? 1 : 0);
  out.append(header, sizeof header);
  for (uint32_t s : order) {
    out.append(a.symbols[s]);
    out.push_back('\0');
  }

  // Index table.
  const size_t index_at = out.size();
  out.resize(index_at + index_size * INDEX_RECORD_SIZE);
  auto put_index = [&](size_t i, uint16_t in, uint32_t target) {
    char* r = &out[index_at + i * INDEX_RECORD_SIZE];
    put16(r + INDEX_INPUT_OFFSET, in);
    put32(r + INDEX_TARGET_OFFSET, target);
  };
  for (size_t i = 0; i < index_size; ++i) put_index(i, NO_SYMBOL, NO_POSITION);
  for (uint32_t q : index_states) {
    const State& st = a.states[q];
    uint32_t p = position[q];
    if (st.final) put_index(p, NO_SYMBOL, float_bits(st.final_weight));
    int last = -1;
    for (uint32_t k = arc_begin[q]; k < arc_begin[q + 1]; ++k) {
      int g = group[st.arcs[sorted[k]].input];
      if (g == last) continue;
      last = g;
      uint32_t run = block_start[q] + (k - arc_begin[q]);
      put_index(p + 1 + g, static_cast<uint16_t>(g),
                TRANSITION_TARGET_TABLE_START + run);
    }
  }

  // Transition table.
  const size_t trans_at = out.size();
  out.resize(trans_at + trecords * TRANSITION_RECORD_SIZE);
  auto put_trans = [&](size_t i, uint16_t in, uint16_t o, uint32_t target,
                       uint32_t wbits) {
    char* r = &out[trans_at + i * TRANSITION_RECORD_SIZE];
    put16(r + TRANSITION_INPUT_OFFSET, in);
    put16(r + TRANSITION_OUTPUT_OFFSET, o);
    put32(r + TRANSITION_TARGET_OFFSET, target);
    put32(r + TRANSITION_WEIGHT_OFFSET, wbits);
  };
  for (size_t i = 0; i < trecords; ++i)
    put_trans(i, NO_SYMBOL, NO_SYMBOL, NO_POSITION, 0);
  for (size_t q = 0; q < nstates; ++q) {
    const State& st = a.states[q];
    size_t r = block_start[q];
    if (!is_index[q]) {
      if (st.final)
        put_trans(r, NO_SYMBOL, NO_SYMBOL, FINAL_TRANSITION_TARGET,
                  float_bits(st.final_weight));
      ++r;
    } else if (st.arcs.empty()) {
      continue;
    }
    for (uint32_t k = arc_begin[q]; k < arc_begin[q + 1]; ++k, ++r) {
      const Arc& arc = st.arcs[sorted[k]];
      put_trans(r, renum[arc.input], renum[arc.output], position[arc.target],
                float_bits(arc.weight));
    }
  }

  if (stats) {
    stats->symbols = order.size();
    stats->input_symbols = input_count;
    stats->states = nstates;
    stats->arcs = narcs;
    stats->index_states = index_states.size();
    stats->index_records = index_size;
    stats->index_records_used = used_cells;
    stats->transition_records = trecords;
    stats->bytes = out.size();
  }
  return out;
}

}  // namespace velk_build
