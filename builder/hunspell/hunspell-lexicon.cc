// hunspell-lexicon.cc: expanded forms to one lexicon automaton.
#include "hunspell/hunspell-lexicon.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

#include "build-error.h"
#include "hunspell/hunspell-expand.h"
#include "lexicon-builder.h"
#include "text-input.h"

namespace velk_build {
namespace hunspell {

namespace {

// The flag diacritics of the roles (see the header).
const char kWordTail[] = "@D.CPD@";
const char kBeginCheck[] = "@D.CPD.ON@";
const char kBeginSet[] = "@P.CPD.ON@";
const char kMiddleTail[] = "@R.CPD@";
const char kLastTail[] = "@R.CPD.ON@";
const char kClearCompound[] = "@C.CPD@";

// Entries are compiled with one private-use character standing for each
// flag diacritic and morphological field, so that the compilation splits
// them as single symbols; the symbols get their real names afterwards.
constexpr char32_t kFirstStandIn = 0xF0000;  // plane 15, private use
constexpr char32_t kLastStandIn = 0x10FFFD;

class StandIns {
 public:
  std::string of(const std::string& name) {
    auto it = index_.find(name);
    if (it != index_.end()) return it->second;
    const char32_t c = kFirstStandIn + static_cast<char32_t>(names_.size());
    if (c > kLastStandIn)
      throw BuildError(
          "the dictionary has more morphological fields than "
          "the lexicon can name");
    std::string s = utf8_encode(c);
    index_.emplace(name, s);
    names_.emplace(s, name);
    return s;
  }
  // Gives the automaton's stand-in symbols their names.
  void rename(Automaton* a) const {
    for (std::string& s : a->symbols) {
      auto it = names_.find(s);
      if (it != names_.end()) s = it->second;
    }
    a->symbol_index_.clear();
    a->indexed_symbols_ = 0;
  }

 private:
  std::unordered_map<std::string, std::string> index_, names_;
};

bool is_stand_in(const std::string& c) {
  const char32_t u = utf8_code_point(c);
  return u >= kFirstStandIn && u <= kLastStandIn;
}

bool is_flag_name(const std::string& s) {
  return s.size() > 4 && s.front() == '@' && s.back() == '@' && s[2] == '.';
}

struct Aggregate {
  uint8_t roles = 0;
  uint8_t affixes = 255;
  bool nosuggest = true;  // every derivation is NOSUGGEST
};

// Arcs that consume no letter: epsilons and flag diacritics.
std::vector<bool> non_letters(const Automaton& a) {
  std::vector<bool> v(a.symbols.size());
  v[0] = true;
  for (size_t i = 1; i < a.symbols.size(); ++i)
    v[i] = is_flag_name(a.symbols[i]);
  return v;
}

void redirect(Automaton* a, uint32_t label, uint32_t to) {
  for (State& s : a->states)
    for (Arc& arc : s.arcs)
      if (arc.input == label) {
        const State& old = a->states[arc.target];
        arc.weight += old.final_weight;
        arc.target = to;
      }
}

uint32_t flag_arc_state(Automaton* a, const std::string& flag, uint32_t to) {
  const uint32_t q = a->add_state();
  a->add_arc(q, flag, flag, to);
  return q;
}

// COMPOUNDWORDMAX: the feature CPN counts the parts made so far; a middle
// part may follow only while room is left for the last one.
void count_parts(Automaton* a, uint32_t begin_label, uint32_t middle_label,
                 int max_parts) {
  const uint32_t after_begin = flag_arc_state(a, "@P.CPN.1@", 0);
  redirect(a, begin_label, after_begin);
  const uint32_t middle = a->add_state();
  for (int k = 1; k + 2 <= max_parts; ++k) {
    const uint32_t next =
        flag_arc_state(a, "@P.CPN." + std::to_string(k + 1) + "@", 0);
    const std::string check = "@R.CPN." + std::to_string(k) + "@";
    a->add_arc(middle, check, check, next);
  }
  redirect(a, middle_label, middle);
}

// Refuses every path that spells a forbidden word: a product of the
// automaton with the trie of those words, in which only the states reached
// along a prefix of a forbidden word are copied.
void cut_forbidden(Automaton* a, const std::vector<std::string>& words) {
  std::unordered_map<std::string, uint32_t> label_of;
  for (uint32_t i = 1; i < a->symbols.size(); ++i)
    label_of.emplace(a->symbols[i], i);
  struct Node {
    std::map<uint32_t, uint32_t> next;
    bool end = false;
  };
  std::vector<Node> trie(1);
  const SymbolSplitter split;
  for (const std::string& w : words) {
    uint32_t n = 0;
    bool known = true;
    for (const std::string& c : split.split(w)) {
      auto l = label_of.find(c);
      if (l == label_of.end()) {
        known = false;  // a letter the lexicon lacks: never accepted anyway
        break;
      }
      auto it = trie[n].next.find(l->second);
      if (it == trie[n].next.end()) {
        trie.emplace_back();
        it = trie[n].next.emplace(l->second, trie.size() - 1).first;
      }
      n = it->second;
    }
    if (known) trie[n].end = true;
  }
  const std::vector<bool> free_label = non_letters(*a);
  // The start state's content moves to a state of its own, which stands for
  // "start, away from every forbidden word"; state 0 becomes the product's
  // start.
  const uint32_t free_start = a->add_state();
  a->states[free_start] = a->states[0];
  for (State& s : a->states)
    for (Arc& arc : s.arcs)
      if (arc.target == 0) arc.target = free_start;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> copy{{{free_start, 0}, 0}};
  std::vector<std::pair<uint32_t, uint32_t>> todo{{free_start, 0}};
  while (!todo.empty()) {
    const auto [q, node] = todo.back();
    todo.pop_back();
    const uint32_t c = copy.at({q, node});
    const std::vector<Arc> arcs = a->states[q].arcs;
    State out;
    out.final = a->states[q].final && !trie[node].end;
    out.final_weight = a->states[q].final_weight;
    for (Arc arc : arcs) {
      uint32_t next = node;
      if (!free_label[arc.input]) {
        auto it = trie[node].next.find(arc.input);
        next = it == trie[node].next.end() ? UINT32_MAX : it->second;
      }
      if (next != UINT32_MAX) {
        auto [it, added] = copy.emplace(std::make_pair(arc.target, next),
                                        static_cast<uint32_t>(0));
        if (added) {
          it->second = a->add_state();
          todo.emplace_back(arc.target, next);
        }
        arc.target = it->second;
      }
      out.arcs.push_back(arc);
    }
    a->states[c] = std::move(out);
  }
}

// Adds `path` (symbols) from `from` to `to`, the first arc weighing
// `weight`; returns nothing.
void add_path(Automaton* a, uint32_t from, const std::vector<std::string>& path,
              uint32_t to, float weight) {
  uint32_t q = from;
  for (size_t i = 0; i < path.size(); ++i) {
    const uint32_t r = i + 1 == path.size() ? to : a->add_state();
    a->add_arc(q, path[i], path[i], r, i == 0 ? weight : 0.0f);
    q = r;
  }
}

// BREAK: a pattern inside a word joins two correct words; "^p" may begin
// a word and "p$" end one.
void add_breaks(Automaton* a, const std::vector<std::string>& patterns,
                bool compounds, float weight) {
  std::vector<uint32_t> finals;
  for (uint32_t q = 0; q < a->states.size(); ++q)
    if (a->states[q].final) finals.push_back(q);
  const SymbolSplitter split;
  // Where a word starts afresh: with any compound finished.
  uint32_t restart = 0;
  if (compounds) restart = flag_arc_state(a, kClearCompound, 0);
  uint32_t end = UINT32_MAX;
  for (const std::string& p : patterns) {
    const bool head = !p.empty() && p.front() == '^';
    const bool tail = !p.empty() && p.back() == '$';
    if (head && tail) continue;
    const std::string body =
        p.substr(head ? 1 : 0, p.size() - (head ? 1 : 0) - (tail ? 1 : 0));
    if (body.empty()) continue;
    const std::vector<std::string> symbols = split.split(body);
    if (head) {
      // Hunspell takes such a pattern off and checks the rest, as often as
      // it is repeated; at the start of a word, not of a compound part.
      uint32_t from = 0;
      if (compounds) {
        from = a->add_state();
        a->add_arc(0, kWordTail, kWordTail, from);
      }
      add_path(a, from, symbols, 0, weight);
      continue;
    }
    if (tail && end == UINT32_MAX) {
      end = a->add_state();
      a->set_final(end);
    }
    // One shared path from every final state.
    const uint32_t target = tail ? end : restart;
    const uint32_t first = symbols.size() == 1 ? target : a->add_state();
    if (symbols.size() > 1) {
      std::vector<std::string> rest(symbols.begin() + 1, symbols.end());
      add_path(a, first, rest, target, 0.0f);
    }
    for (uint32_t q : finals)
      a->add_arc(q, symbols[0], symbols[0], first,
                 a->states[q].final_weight + weight);
    // ... and as often as it is repeated.
    if (tail) add_path(a, end, symbols, end, weight);
  }
}

// ICONV: a character that the dictionary's input conversion turns into a
// string is accepted wherever that string is.
void add_input_conversions(Automaton* a,
                           const std::vector<Replacement>& iconv) {
  const SymbolSplitter split;
  std::unordered_map<std::string, uint32_t> label_of;
  for (uint32_t i = 1; i < a->symbols.size(); ++i)
    label_of.emplace(a->symbols[i], i);
  for (const Replacement& r : iconv) {
    const std::vector<std::string> from = split.split(r.first);
    const std::vector<std::string> to = split.split(r.second);
    if (from.size() != 1 || to.empty() || r.first == r.second) continue;
    std::vector<uint32_t> labels;
    for (const std::string& c : to) {
      auto it = label_of.find(c);
      if (it == label_of.end()) break;
      labels.push_back(it->second);
    }
    if (labels.size() != to.size()) continue;  // never in a word
    const size_t n = a->states.size();
    for (uint32_t q = 0; q < n; ++q) {
      // Every path spelling `to` from q, with its weight and outputs.
      struct Walk {
        uint32_t state;
        float weight;
        std::vector<uint32_t> outputs;
      };
      std::vector<Walk> walks{{q, 0.0f, {}}};
      for (uint32_t l : labels) {
        std::vector<Walk> next;
        for (const Walk& w : walks)
          for (const Arc& arc : a->states[w.state].arcs)
            if (arc.input == l) {
              Walk v{arc.target, w.weight + arc.weight, w.outputs};
              v.outputs.push_back(arc.output);
              next.push_back(std::move(v));
            }
        walks = std::move(next);
      }
      const uint32_t in = a->symbol(from[0]);
      for (const Walk& w : walks) {
        // An acceptor keeps writing what it reads; a transducer writes the
        // outputs of the converted path, the rest on input epsilons.
        const bool acceptor =
            std::equal(w.outputs.begin(), w.outputs.end(), labels.begin());
        if (acceptor) {
          a->states[q].arcs.push_back(Arc{in, in, w.state, w.weight});
          continue;
        }
        uint32_t from_state = q;
        for (size_t i = 0; i < w.outputs.size(); ++i) {
          const uint32_t target =
              i + 1 == w.outputs.size() ? w.state : a->add_state();
          a->states[from_state].arcs.push_back(Arc{i == 0 ? in : 0u,
                                                   w.outputs[i], target,
                                                   i == 0 ? w.weight : 0.0f});
          from_state = target;
        }
      }
    }
  }
}

}  // namespace

std::unordered_map<std::string, double> parse_counts(const std::string& text,
                                                     const std::string& name) {
  std::unordered_map<std::string, double> counts;
  const std::vector<std::string> lines = split_lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    if (!valid_utf8(lines[i]))
      throw BuildError(name, i + 1, "line is not valid UTF-8");
    std::vector<std::string> f = split_fields(lines[i]);
    double c;
    if (f.size() != 2 || f[0].empty() || !parse_number(f[1], &c) || c < 0)
      throw BuildError(name, i + 1, "expected word<TAB>count");
    counts[f[0]] += c;
  }
  return counts;
}

std::vector<std::string> lexicon_letters(const Automaton& lexicon) {
  std::vector<bool> used(lexicon.symbols.size());
  for (const State& s : lexicon.states)
    for (const Arc& arc : s.arcs) used[arc.input] = true;
  std::vector<std::string> letters;
  for (size_t i = 1; i < lexicon.symbols.size(); ++i) {
    const std::string& s = lexicon.symbols[i];
    if (used[i] && !(s.front() == '@' && s.back() == '@')) letters.push_back(s);
  }
  return letters;
}

Automaton build_hunspell_lexicon(const AffixFile& aff,
                                 const std::vector<DictionaryEntry>& entries,
                                 const HunspellLexiconOptions& options,
                                 Progress* progress,
                                 HunspellLexiconStats* stats) {
  HunspellLexiconStats st;
  st.stems = entries.size();
  st.compounds = aff.compounds();
  bool any_morph = false;
  for (const DictionaryEntry& e : entries)
    if (!e.morph.empty()) any_morph = true;
  for (const AffixEntry& a : aff.suffixes)
    if (!a.morph.empty()) any_morph = true;
  st.analyses = options.analyses && any_morph && !st.compounds;

  // Forms, one aggregate per (surface, analysis).
  if (progress) progress->phase("expanding affixes", entries.size());
  const Expander expander(aff);
  std::unordered_map<std::string, Aggregate> forms;
  std::unordered_set<std::string> forbidden;
  std::vector<Form> out;
  for (size_t i = 0; i < entries.size(); ++i) {
    out.clear();
    expander.expand(entries[i], &out);
    for (const Form& f : out) {
      if (f.surface.find('@') != std::string::npos) {
        ++st.skipped;  // "@" names flags and reserved symbols in the format
        continue;
      }
      if (f.forbidden) {
        forbidden.insert(f.surface);
        continue;
      }
      std::string key = f.surface;
      if (st.analyses) key += '\t' + f.morph;
      Aggregate& g = forms[key];
      g.roles |= f.roles;
      g.affixes = std::min(g.affixes, f.affixes);
      g.nosuggest = g.nosuggest && f.nosuggest;
    }
    if (progress && i % 1024 == 0) progress->update(i);
  }
  st.forbidden = forbidden.size();

  double total = 0;
  if (!options.counts.empty()) {
    std::unordered_set<std::string> seen;
    for (const auto& [key, g] : forms) {
      const std::string surface = key.substr(0, key.find('\t'));
      if (!seen.insert(surface).second) continue;
      auto c = options.counts.find(surface);
      total += c != options.counts.end() && c->second > 0
                   ? c->second
                   : options.missing_count;
    }
  }

  StandIns names;
  const std::string word_tail = names.of(kWordTail);
  const std::string begin_tail = names.of(kBeginCheck) + names.of(kBeginSet);
  const std::string middle_tail = names.of(kMiddleTail);
  const std::string last_tail = names.of(kLastTail);
  std::vector<LexiconEntry> lexicon_entries;
  lexicon_entries.reserve(forms.size());
  for (auto it = forms.begin(); it != forms.end(); it = forms.erase(it)) {
    const std::string& key = it->first;
    const Aggregate& g = it->second;
    const size_t tab = st.analyses ? key.find('\t') : std::string::npos;
    const std::string surface = key.substr(0, tab);
    if (forbidden.count(surface)) continue;
    for (const std::string& c : SymbolSplitter().split(surface))
      if (is_stand_in(c))
        throw BuildError("the word '" + surface +
                         "' holds a private-use character the builder needs");
    ++st.forms;
    double weight = g.affixes * options.affix_weight +
                    (g.nosuggest ? options.nosuggest_weight : 0.0);
    if (total > 0) {
      auto c = options.counts.find(surface);
      const bool counted = c != options.counts.end() && c->second > 0;
      if (counted) ++st.counted;
      weight +=
          -std::log((counted ? c->second : options.missing_count) / total);
    }
    LexiconEntry e;
    if (st.analyses) {
      std::string analysis;
      bool first = true;
      for (const std::string& field : split_words(key.substr(tab + 1))) {
        analysis += names.of(first ? field : " " + field);
        first = false;
      }
      e.analysis = analysis;
    }
    if (g.roles & kStandalone) ++st.words;
    if (g.roles & ~kStandalone) ++st.parts;
    if (!st.compounds) {
      e.surface = surface;
      e.weight = weight;
      lexicon_entries.push_back(std::move(e));
      continue;
    }
    const std::pair<Role, const std::string*> tails[] = {
        {kStandalone, &word_tail},
        {kBegin, &begin_tail},
        {kMiddle, &middle_tail},
        {kLast, &last_tail}};
    for (const auto& [role, tail] : tails) {
      if (!(g.roles & role)) continue;
      LexiconEntry r = e;
      r.surface = surface + *tail;
      r.weight =
          weight +
          (role == kBegin || role == kMiddle ? options.compound_weight : 0.0);
      lexicon_entries.push_back(std::move(r));
    }
  }
  if (lexicon_entries.empty())
    throw BuildError("the dictionary yields no word");
  if (progress) progress->finish();

  LexiconOptions lo;
  lo.form = st.analyses ? WordListForm::kAnalyses : WordListForm::kWeights;
  lo.max_threads = options.threads;
  Automaton a = build_lexicon(lexicon_entries, lo, progress);
  lexicon_entries.clear();
  lexicon_entries.shrink_to_fit();
  names.rename(&a);

  if (st.compounds) {
    const uint32_t begin = a.symbol(kBeginSet);
    const uint32_t middle = a.symbol(kMiddleTail);
    if (aff.compoundwordmax >= 2) {
      count_parts(&a, begin, middle, aff.compoundwordmax);
    } else {
      redirect(&a, begin, 0);
      redirect(&a, middle, 0);
    }
  }
  add_breaks(&a, aff.breaks, st.compounds,
             static_cast<float>(options.break_weight));
  if (!forbidden.empty() && (st.compounds || !aff.breaks.empty()))
    cut_forbidden(&a,
                  std::vector<std::string>(forbidden.begin(), forbidden.end()));
  add_input_conversions(&a, aff.iconv);
  if (stats) *stats = st;
  return a;
}

}  // namespace hunspell
}  // namespace velk_build
