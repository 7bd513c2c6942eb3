// speller.cc: the Speller. Spell check and analysis walk the lexicon alone;
// correction composes the error model (mutator) with the lexicon on the fly,
// depth first, pruned by a working weight limit and an optional time budget,
// and starts every word from a per-first-symbol cache.
//
// Termination: a step that consumes no input is never taken to a
// (mutator, lexicon) position that the path already stood on since it last
// consumed an input symbol (TreeNode::revisits), so every search ends on
// every pair of transducers, cyclic ones included.
//
// Untrusted tables: symbol numbers that come from table data are checked
// against the translation table and the alphabets before they are used as
// indices; a symbol with no translation is no match.
//
// Pruning by weight assumes non-negative transition and final weights, as
// every error model and lexicon of this format has: a partial path that is
// already heavier than the limit can only get heavier.

#include "velk_ol/speller.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velk_ol {

namespace {

// The clock is read once per this many iterations of the correction loop,
// so a search shorter than this is never cut and a long one overruns its
// budget by at most one such stretch. On a hostile file one iteration can
// cost half a microsecond (long runs of transitions walked, a node stored in
// the cache): a million of them overran a 0.05 s budget by 0.6 s, so the
// stretch is kept short. Reading the clock this often costs well under 1%.
const unsigned long long kTimeCheckInterval = 10000ull;

// One iteration can push a long run of transitions in a hostile file, so the
// clock is also read once this many nodes have been pushed since it was last
// read. An ordinary search pushes a few nodes per iteration and meets the
// iteration count first.
const unsigned long long kTimeCheckPushes = 16000000ull;

// Longest UTF-8 character that init_input copies for an unknown character.
const int kMaxUtf8Bytes = 4;

// Highest symbol number an alphabet can grow to: NO_SYMBOL itself is taken.
const size_t kMaxSymbolCount = NO_SYMBOL;

// Initial capacity of the search stack; it grows as needed and keeps its
// capacity between searches.
const size_t kInitialStackCapacity = 256;

// Spare nodes kept between searches; more are released when a search ends.
const size_t kMaxSpareNodes = 4096;

// One search position as a single number, as TreeNode::since_input keeps
// them: error-model position in the high half, lexicon position low.
inline unsigned long long packed_position(TableIndex mutator,
                                          TableIndex lexicon) {
  return (static_cast<unsigned long long>(mutator) << 32) | lexicon;
}

// Takes the top of `pending` into `current`; the buffers of the node it
// replaces go to the spare list for reuse.
inline void pop_into_current(Speller& s) {
  std::swap(s.current, s.pending.back());
  s.spare_nodes.push_back(std::move(s.pending.back()));
  s.pending.pop_back();
}

// Pushes a child of `current` (what TreeNode::update and its relatives
// build), reusing the buffers of a spare node: `symbol` is appended unless
// it is 0, the input index and both positions are replaced and `weight` is
// added. A step that consumes no input extends the list of positions since
// the last input symbol by the parent's; one that consumes input empties it.
void push_child(Speller& s, SymbolId symbol, unsigned int next_input,
                TableIndex next_mutator, TableIndex next_lexicon,
                float weight) {
  const TreeNode& parent = s.current;
  ++s.pushes_since_clock;
  if (s.spare_nodes.empty()) {
    s.pending.emplace_back(FlagState());
  } else {
    s.pending.push_back(std::move(s.spare_nodes.back()));
    s.spare_nodes.pop_back();
  }
  TreeNode& child = s.pending.back();
  child.symbols.reserve(parent.symbols.size() + 1);
  child.symbols = parent.symbols;
  if (symbol != 0) child.symbols.push_back(symbol);
  child.flag_values = parent.flag_values;
  if (next_input == parent.input_index) {
    child.since_input.reserve(parent.since_input.size() + 1);
    child.since_input = parent.since_input;
    child.since_input.push_back(
        packed_position(parent.mutator_position, parent.lexicon_position));
  } else {
    child.since_input.clear();
  }
  child.input_index = next_input;
  child.mutator_position = next_mutator;
  child.lexicon_position = next_lexicon;
  child.path_weight = parent.path_weight + weight;
}

// Ends a search: empties the stack and releases spare nodes beyond
// kMaxSpareNodes.
void end_search(Speller& s) {
  for (TreeNode& node : s.pending) s.spare_nodes.push_back(std::move(node));
  s.pending.clear();
  if (s.spare_nodes.size() > kMaxSpareNodes) {
    s.spare_nodes.erase(s.spare_nodes.begin() + long(kMaxSpareNodes),
                        s.spare_nodes.end());
  }
}

// Lexicon number for error-model symbol `m`; the identity when there is no
// error model; NO_SYMBOL for a symbol the table does not cover.
inline SymbolId translate(const Speller& s, SymbolId m) {
  if (s.mutator == nullptr) return m;
  return m < s.alphabet_translator.size() ? s.alphabet_translator[m]
                                          : NO_SYMBOL;
}

// Transducer the words are tokenized with: the error model, or the lexicon
// when there is none.
inline Transducer* tokenizer_of(const Speller& s) {
  return s.mutator != nullptr ? s.mutator : s.lexicon;
}

// Lexicon number for `text`, adding it to the lexicon's alphabet when it is
// new (and to its tokenizer when `tokenize` is set). NO_SYMBOL when the
// alphabet is full.
SymbolId lexicon_symbol_for(Transducer* lexicon, const std::string& text,
                            bool tokenize) {
  TransducerAlphabet* alphabet = lexicon->get_alphabet();
  StringSymbolMap* map = alphabet->get_string_to_symbol();
  StringSymbolMap::const_iterator it = map->find(text);
  if (it != map->end()) return it->second;
  size_t n = alphabet->get_key_table()->size();
  if (n >= kMaxSymbolCount) return NO_SYMBOL;
  std::string copy(text);
  if (tokenize) lexicon->get_encoder()->read_input_symbol(copy, int(n));
  alphabet->add_symbol(copy);
  return static_cast<SymbolId>(n);
}

// Makes `cache` cover every symbol of the error model (another speller that
// shares the error model may have added symbols).
void cover_cache(Speller& s) {
  if (s.mutator == nullptr) return;
  size_t n = s.mutator->get_key_table()->size();
  if (s.cache.size() < n) s.cache.resize(n);
}

// Adds one suggestion of weight w, keeping each string at its best weight
// and nbest_weights as the ascending n lowest of those best weights.
void record_correction(Speller& s, std::map<std::string, float>& corrections,
                       const std::string& text, float w, int nbest,
                       float beam) {
  if (!(w <= s.current_limit)) return;
  std::map<std::string, float>::iterator it = corrections.lower_bound(text);
  bool known = it != corrections.end() && it->first == text;
  if (known && it->second <= w) return;
  if (nbest > 0) {
    // nbest_weights holds the n lowest best weights. A string's old best
    // weight is in it exactly when it is not above the list's highest (or
    // the list is not full yet): replace it, so one string fills one slot.
    std::list<float>& kept = s.nbest_weights.weights;
    std::list<float>::iterator old =
        known ? std::find(kept.begin(), kept.end(), it->second) : kept.end();
    if (old != kept.end()) kept.erase(old);
    s.nbest_weights.push(w);
    if (s.nbest_weights.size() > size_t(nbest)) s.nbest_weights.pop();
  }
  if (known) {
    it->second = w;
  } else {
    corrections.emplace_hint(it, text, w);
  }
  if (w < s.best_weight) s.best_weight = w;
  s.adjust_weight_limits(nbest, beam);
}

// The results within the final limit; for nbest > 0 the n lowest, ties at
// the n-th weight broken by byte-wise string order.
WeightedStringQueue collect(const Speller& s,
                            const std::map<std::string, float>& corrections,
                            int nbest) {
  WeightedStringQueue result;
  if (nbest < 0) return result;
  std::vector<std::pair<std::string, float>> within;
  within.reserve(corrections.size());
  for (const auto& entry : corrections) {
    if (entry.second <= s.current_limit) within.push_back(entry);
  }
  if (nbest > 0 && within.size() > size_t(nbest)) {
    // `within` is in string order, so a stable sort by weight alone breaks
    // ties by string.
    std::stable_sort(within.begin(), within.end(),
                     [](const std::pair<std::string, float>& a,
                        const std::pair<std::string, float>& b) {
                       return a.second < b.second;
                     });
    within.resize(size_t(nbest));
  }
  for (auto& entry : within) result.push(std::move(entry));
  return result;
}

// Counts one expansion against the time budget of the running correction
// and tells whether the budget is spent; the clock is read once every
// kTimeCheckInterval expansions. Always false without a budget.
bool budget_spent(Speller& s) {
  if (!(s.time_budget > 0.0)) return false;
  ++s.expansions;
  if (s.out_of_time) return true;
  if (s.expansions % kTimeCheckInterval == 0 ||
      s.pushes_since_clock >= kTimeCheckPushes) {
    s.pushes_since_clock = 0;
    double elapsed =
        double(static_cast<unsigned long long>(clock() - s.started_at)) /
        double(CLOCKS_PER_SEC);
    if (elapsed > s.time_budget) s.out_of_time = true;
  }
  return s.out_of_time;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and alphabet translation.

Speller::Speller(Transducer* mutator_, Transducer* lexicon_)
    : mutator(mutator_),
      lexicon(lexicon_),
      current(FlagState(lexicon_->get_state_size(), 0)),
      current_limit(INFINITE_WEIGHT),
      best_weight(INFINITE_WEIGHT),
      operations(lexicon_->get_operations()),
      limiting(NoLimit),
      task(TaskCorrect),
      time_budget(0.0),
      started_at(0),
      expansions(0),
      out_of_time(false) {
  pending.reserve(kInitialStackCapacity);
  if (mutator != nullptr) {
    build_alphabet_translator();
    cache = std::vector<CacheContainer>(mutator->get_key_table()->size());
  }
}

Speller::~Speller() {}

SymbolId Speller::get_state_size() { return lexicon->get_state_size(); }

void Speller::build_alphabet_translator() {
  if (mutator == nullptr) return;
  KeyTable* keys = mutator->get_alphabet()->get_key_table();
  if (alphabet_translator.empty()) alphabet_translator.push_back(0);
  for (size_t i = alphabet_translator.size(); i < keys->size(); ++i) {
    alphabet_translator.push_back(lexicon_symbol_for(lexicon, (*keys)[i],
                                                     /*tokenize=*/true));
  }
}

void Speller::add_symbol_to_alphabet_translator(SymbolId to_symbol) {
  alphabet_translator.push_back(to_symbol);
}

// ---------------------------------------------------------------------------
// Input preparation.

bool Speller::init_input(char* word) {
  input.clear();
  Transducer* tokenizer = tokenizer_of(*this);
  Encoder* encoder = tokenizer->get_encoder();
  char* p = word;
  while (*p != '\0') {
    char* start = p;
    SymbolId k = encoder->find_key(&p);
    if (k != NO_SYMBOL) {
      input.push_back(k);
      continue;
    }
    p = start;
    int n = nByte_utf8(static_cast<unsigned char>(*p));
    if (n == 0) return false;
    // A character cut short by the end of the word is refused like an
    // invalid lead byte; nothing past the NUL is read.
    for (int i = 1; i < n; ++i) {
      if (p[i] == '\0') return false;
    }
    char buffer[kMaxUtf8Bytes + 1];
    std::memcpy(buffer, p, size_t(n));
    buffer[n] = '\0';
    std::string c(buffer, size_t(n));
    p += n;
    // Every character the tokenizer did not know may start a word.
    if (mutator != nullptr) cache.emplace_back();

    // Lexicon first: its number is what the translation maps to.
    TransducerAlphabet* lex_alphabet = lexicon->get_alphabet();
    if (!lex_alphabet->has_string(c)) {
      if (lex_alphabet->get_key_table()->size() >= kMaxSymbolCount) {
        return false;
      }
      lex_alphabet->add_symbol(c);
    }
    SymbolId l = (*lex_alphabet->get_string_to_symbol())[c];
    lexicon->get_encoder()->read_input_symbol(c, l);
    if (mutator == nullptr) {
      input.push_back(l);
      continue;
    }

    TransducerAlphabet* mut_alphabet = mutator->get_alphabet();
    if (!mut_alphabet->has_string(c)) {
      if (mut_alphabet->get_key_table()->size() >= kMaxSymbolCount) {
        return false;
      }
      mut_alphabet->add_symbol(c);
    }
    SymbolId m = (*mut_alphabet->get_string_to_symbol())[c];
    mutator->get_encoder()->read_input_symbol(c, m);
    // Symbols another speller added to a shared error model are translated
    // by their strings before the new one is appended.
    if (alphabet_translator.size() < m) build_alphabet_translator();
    if (alphabet_translator.size() == m) {
      add_symbol_to_alphabet_translator(l);
    }
    cover_cache(*this);
    input.push_back(m);
  }
  if (mutator != nullptr) {
    build_alphabet_translator();
    cover_cache(*this);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Lexicon expansion and spell check.

bool Speller::check(char* word) {
  task = TaskCheck;
  if (!init_input(word)) return false;
  pending.clear();
  pending.emplace_back(FlagState(get_state_size(), 0));
  current_limit = INFINITE_WEIGHT;
  while (!pending.empty()) {
    pop_into_current(*this);
    if (current.input_index == input.size() &&
        lexicon->is_final(current.lexicon_position)) {
      end_search(*this);
      return true;
    }
    lexicon_epsilons();
    lexicon_consume();
  }
  return false;
}

void Speller::lexicon_epsilons() {
  TableIndex position = current.lexicon_position;
  if (!lexicon->has_epsilons_or_flags(position + 1)) return;
  TableIndex r = lexicon->next(position, 0);
  for (STransition t = lexicon->take_epsilons_and_flags(r);
       t.symbol != NO_SYMBOL; t = lexicon->take_epsilons_and_flags(++r)) {
    if (!is_under_weight_limit(current.path_weight + t.weight)) continue;
    if (current.revisits(current.mutator_position, t.target)) continue;
    SymbolId in = lexicon->transition_input_symbol(r);
    if (in == 0) {
      SymbolId collected = task == TaskCorrect ? 0 : t.symbol;
      push_child(*this, collected, current.input_index,
                 current.mutator_position, t.target, t.weight);
      continue;
    }
    OperationMap::const_iterator op = operations->find(in);
    if (op == operations->end()) continue;
    SymbolId feature = op->second.Feature();
    if (feature >= current.flag_values.size()) continue;
    // A compatible operation changes one feature in place; put it back so
    // the next flag of this state sees the node as it was popped.
    short saved = current.flag_values[feature];
    if (current.try_compatible_with(op->second)) {
      push_child(*this, 0, current.input_index, current.mutator_position,
                 t.target, t.weight);
      current.flag_values[feature] = saved;
    }
  }
}

void Speller::lexicon_consume() {
  if (current.input_index >= input.size()) return;
  SymbolId s = translate(*this, input[current.input_index]);
  if (s == NO_SYMBOL) return;
  TableIndex position = current.lexicon_position;
  if (lexicon->has_transitions(position + 1, s)) {
    queue_lexicon_arcs(s, current.mutator_position, 0.0f, 1);
    return;
  }
  if (s < lexicon->get_alphabet()->get_orig_symbol_count()) return;
  SymbolId unknown = lexicon->get_unknown();
  if (unknown != NO_SYMBOL && lexicon->has_transitions(position + 1, unknown)) {
    queue_lexicon_arcs(unknown, current.mutator_position, 0.0f, 1);
  }
  SymbolId identity = lexicon->get_identity();
  if (identity != NO_SYMBOL &&
      lexicon->has_transitions(position + 1, identity)) {
    queue_lexicon_arcs(identity, current.mutator_position, 0.0f, 1);
  }
}

void Speller::queue_lexicon_arcs(SymbolId input_symbol,
                                 unsigned int mutator_state,
                                 float mutator_weight, int input_increment) {
  TableIndex r = lexicon->next(current.lexicon_position, input_symbol);
  SymbolId identity = lexicon->get_identity();
  unsigned int next_input = current.input_index + unsigned(input_increment);
  for (STransition t = lexicon->take_non_epsilons(r, input_symbol);
       t.symbol != NO_SYMBOL;
       t = lexicon->take_non_epsilons(++r, input_symbol)) {
    if (!is_under_weight_limit((current.path_weight + t.weight) +
                               mutator_weight)) {
      continue;
    }
    if (input_increment == 0 && current.revisits(mutator_state, t.target)) {
      continue;
    }
    SymbolId collected;
    if (task == TaskCorrect) {
      collected = input_symbol;
    } else if (t.symbol == identity && current.input_index < input.size()) {
      collected = translate(*this, input[current.input_index]);
    } else {
      collected = t.symbol;
    }
    push_child(*this, collected, next_input, mutator_state, t.target,
               t.weight + mutator_weight);
  }
}

// ---------------------------------------------------------------------------
// Error-model expansion.

namespace {

// Feeds lexicon symbol `l`, emitted by an error-model step to
// `mutator_state`, to the lexicon: directly when it has transitions on `l`,
// otherwise, for a symbol added at run time, through its unknown and then
// its identity symbol.
void feed_lexicon(Speller& s, SymbolId l, TableIndex mutator_state,
                  float mutator_weight, int input_increment) {
  if (l == NO_SYMBOL) return;
  Transducer* lexicon = s.lexicon;
  TableIndex position = s.current.lexicon_position;
  if (lexicon->has_transitions(position + 1, l)) {
    s.queue_lexicon_arcs(l, mutator_state, mutator_weight, input_increment);
    return;
  }
  if (l < lexicon->get_alphabet()->get_orig_symbol_count()) return;
  SymbolId unknown = lexicon->get_unknown();
  if (unknown != NO_SYMBOL && lexicon->has_transitions(position + 1, unknown)) {
    s.queue_lexicon_arcs(unknown, mutator_state, mutator_weight,
                         input_increment);
  }
  SymbolId identity = lexicon->get_identity();
  if (identity != NO_SYMBOL &&
      lexicon->has_transitions(position + 1, identity)) {
    s.queue_lexicon_arcs(identity, mutator_state, mutator_weight,
                         input_increment);
  }
}

}  // namespace

void Speller::mutator_epsilons() {
  if (mutator == nullptr) return;
  TableIndex position = current.mutator_position;
  if (!mutator->has_transitions(position + 1, 0)) return;
  TableIndex r = mutator->next(position, 0);
  for (STransition t = mutator->take_epsilons(r); t.symbol != NO_SYMBOL;
       t = mutator->take_epsilons(++r)) {
    if (t.symbol == 0) {
      if (is_under_weight_limit(current.path_weight + t.weight) &&
          !current.revisits(t.target, current.lexicon_position)) {
        push_child(*this, 0, current.input_index, t.target,
                   current.lexicon_position, t.weight);
      }
      continue;
    }
    // An insertion: the lexicon step consumes no input either, so
    // queue_lexicon_arcs applies the revisit guard.
    feed_lexicon(*this, translate(*this, t.symbol), t.target, t.weight, 0);
  }
}

void Speller::consume_input() {
  if (mutator == nullptr || current.input_index >= input.size()) return;
  SymbolId s = input[current.input_index];
  TableIndex position = current.mutator_position;
  if (mutator->has_transitions(position + 1, s)) {
    queue_mutator_arcs(s);
    return;
  }
  if (s < mutator->get_alphabet()->get_orig_symbol_count()) return;
  SymbolId identity = mutator->get_identity();
  if (identity != NO_SYMBOL &&
      mutator->has_transitions(position + 1, identity)) {
    queue_mutator_arcs(identity);
  }
  SymbolId unknown = mutator->get_unknown();
  if (unknown != NO_SYMBOL && mutator->has_transitions(position + 1, unknown)) {
    queue_mutator_arcs(unknown);
  }
}

void Speller::queue_mutator_arcs(SymbolId input_symbol) {
  if (mutator == nullptr) return;
  TableIndex r = mutator->next(current.mutator_position, input_symbol);
  for (STransition t = mutator->take_non_epsilons(r, input_symbol);
       t.symbol != NO_SYMBOL;
       t = mutator->take_non_epsilons(++r, input_symbol)) {
    if (t.symbol == 0) {
      // Deletion of the input symbol.
      if (is_under_weight_limit(current.path_weight + t.weight)) {
        push_child(*this, 0, current.input_index + 1, t.target,
                   current.lexicon_position, t.weight);
      }
      continue;
    }
    feed_lexicon(*this, translate(*this, t.symbol), t.target, t.weight, 1);
  }
}

// ---------------------------------------------------------------------------
// Limits.

void Speller::set_limiting_behaviour(int nbest, float max_weight, float beam) {
  limiting = NoLimit;
  current_limit = INFINITE_WEIGHT;
  best_weight = INFINITE_WEIGHT;
  double max_w = max_weight;
  double b = beam;
  if (nbest < 0) return;
  // A NaN is neither >= 0 nor < 0: it matches no row below and leaves every
  // limit off. The count is still applied when the results are collected.
  bool has_max = max_w >= 0.0;
  bool no_max = max_w < 0.0;
  bool has_beam = b >= 0.0;
  bool no_beam = b < 0.0;
  if (has_max) {
    if (nbest > 0 && has_beam) {
      limiting = WeightCountAndBeam;
    } else if (nbest > 0 && no_beam) {
      limiting = WeightAndCount;
    } else if (nbest == 0 && has_beam) {
      limiting = WeightAndBeam;
    } else if (nbest == 0 && no_beam) {
      limiting = WeightOnly;
    }
    if (limiting != NoLimit) current_limit = max_weight;
  } else if (no_max) {
    if (nbest > 0 && has_beam) {
      limiting = CountAndBeam;
    } else if (nbest > 0 && no_beam) {
      limiting = CountOnly;
    } else if (nbest == 0 && has_beam) {
      limiting = BeamOnly;
    }
  }
}

void Speller::adjust_weight_limits(int nbest, float beam) {
  // Once n distinct suggestions are known, nothing heavier than the n-th
  // best of their best weights can enter the result: nbest_weights holds
  // the n lowest best weights, so that is its highest.
  const bool full = static_cast<long long>(nbest_weights.size()) >= nbest;
  const float nth = nbest_weights.get_highest();
  const bool found = best_weight < INFINITE_WEIGHT;
  const float beam_limit = best_weight + beam;
  switch (limiting) {
    case NoLimit:
    case WeightOnly:
      break;
    case CountOnly:
      if (full) current_limit = nth;
      break;
    case WeightAndCount:
      if (full) current_limit = std::min(current_limit, nth);
      break;
    case BeamOnly:
      // best_weight only falls, so best + beam never rises.
      if (found) current_limit = beam_limit;
      break;
    case WeightAndBeam:
      if (found) current_limit = std::min(beam_limit, current_limit);
      break;
    case CountAndBeam:
      if (found) current_limit = beam_limit;
      if (full) current_limit = std::min(current_limit, nth);
      break;
    case WeightCountAndBeam:
      if (found) current_limit = std::min(current_limit, beam_limit);
      if (full) current_limit = std::min(current_limit, nth);
      break;
  }
}

bool Speller::is_under_weight_limit(float weight) const {
  // Every limit keeps what is equal to it (ties at the n-th weight are
  // decided by string order, not by search order); NaN is never under.
  return weight <= current_limit;
}

// ---------------------------------------------------------------------------
// Correction.

namespace {
void fill_cache(Speller& s, SymbolId first_symbol, bool timed);
}  // namespace

WeightedStringQueue Speller::correct(char* word, int nbest, float max_weight,
                                     float beam, float time_cutoff) {
  task = TaskCorrect;
  if (mutator == nullptr) return WeightedStringQueue();
  if (!init_input(word)) return WeightedStringQueue();

  time_budget = 0.0;
  if (time_cutoff > 0.0f) {
    time_budget = time_cutoff;
    started_at = clock();
    expansions = 0;
    pushes_since_clock = 0;
    out_of_time = false;
  }
  set_limiting_behaviour(nbest, max_weight, beam);
  nbest_weights = WeightQueue();

  std::map<std::string, float> corrections;
  SymbolId first = input.empty() ? 0 : input[0];
  cover_cache(*this);
  if (first >= cache.size()) return WeightedStringQueue();
  // The filling search counts against the time budget too: on a hostile
  // error model it can be the whole of the work.
  if (cache[first].unfilled) fill_cache(*this, first, true);
  task = TaskCorrect;

  if (input.size() <= 1) {
    const StringWeightVector& answers =
        input.empty() ? cache[first].empty_input_results
                      : cache[first].single_symbol_results;
    for (const auto& entry : answers) {
      record_correction(*this, corrections, entry.first, entry.second, nbest,
                        beam);
    }
    adjust_weight_limits(nbest, beam);
    return collect(*this, corrections, nbest);
  }

  // The cached first-step nodes lie at the bottom of the stack: they are
  // taken, last first, whenever the stack runs empty, instead of being
  // copied onto it all at once.
  const std::vector<TreeNode>& seeds = cache[first].first_step_nodes;
  size_t seeds_left = seeds.size();
  KeyTable* keys = lexicon->get_key_table();
  end_search(*this);
  while (!pending.empty() || seeds_left > 0) {
    if (budget_spent(*this)) break;
    if (pending.empty()) {
      current = seeds[--seeds_left];
    } else {
      pop_into_current(*this);
    }
    if (!(current.path_weight <= current_limit)) continue;
    if (current.input_index > 1) {
      // Nodes at index 1 come from the cache with their epsilon successors.
      lexicon_epsilons();
      mutator_epsilons();
    }
    if (current.input_index == input.size()) {
      if (mutator->is_final(current.mutator_position) &&
          lexicon->is_final(current.lexicon_position)) {
        float w = (current.path_weight +
                   lexicon->final_weight(current.lexicon_position)) +
                  mutator->final_weight(current.mutator_position);
        if (w <= current_limit) {
          record_correction(*this, corrections,
                            stringify(keys, current.symbols), w, nbest, beam);
        }
      }
      continue;
    }
    consume_input();
  }
  end_search(*this);
  adjust_weight_limits(nbest, beam);
  return collect(*this, corrections, nbest);
}

// ---------------------------------------------------------------------------
// First-symbol cache.

void Speller::build_cache(SymbolId first_symbol) {
  fill_cache(*this, first_symbol, false);
}

namespace {

// build_cache's work. With `timed`, the running correction's time budget
// applies: when it runs out, the entry stays unfilled (a later correction
// fills it whole) and out_of_time is set, so the correction ends at once.
void fill_cache(Speller& s, SymbolId first_symbol, bool timed) {
  if (s.mutator == nullptr) return;
  cover_cache(s);
  if (first_symbol >= s.cache.size()) return;
  float saved_limit = s.current_limit;
  SearchTask saved_task = s.task;
  s.current_limit = INFINITE_WEIGHT;
  s.task = TaskCorrect;
  // The filling search consumes exactly the first symbol, whatever word
  // `input` holds now.
  SymbolNumberVector saved_input;
  saved_input.swap(s.input);
  if (first_symbol != 0) s.input.push_back(first_symbol);

  CacheContainer& entry = s.cache[first_symbol];
  entry.first_step_nodes.clear();
  std::map<std::string, float> none_consumed;
  std::map<std::string, float> one_consumed;
  KeyTable* keys = s.lexicon->get_key_table();
  bool complete = true;
  s.pending.clear();
  s.pending.emplace_back(FlagState(s.get_state_size(), 0));
  while (!s.pending.empty()) {
    if (timed && budget_spent(s)) {
      complete = false;
      break;
    }
    pop_into_current(s);
    TreeNode& current = s.current;
    s.lexicon_epsilons();
    s.mutator_epsilons();
    if (s.mutator->is_final(current.mutator_position) &&
        s.lexicon->is_final(current.lexicon_position)) {
      float w = (current.path_weight +
                 s.lexicon->final_weight(current.lexicon_position)) +
                s.mutator->final_weight(current.mutator_position);
      std::map<std::string, float>& results =
          current.input_index == 0 ? none_consumed : one_consumed;
      std::string text = stringify(keys, current.symbols);
      std::map<std::string, float>::iterator it = results.find(text);
      if (it == results.end()) {
        results.emplace(std::move(text), w);
      } else if (w < it->second) {
        it->second = w;
      }
    }
    if (current.input_index == 1) {
      entry.first_step_nodes.push_back(current);
    } else if (first_symbol != 0 && current.input_index == 0) {
      s.consume_input();
    }
  }
  if (complete) {
    entry.empty_input_results.assign(none_consumed.begin(),
                                     none_consumed.end());
    entry.single_symbol_results.assign(one_consumed.begin(),
                                       one_consumed.end());
    entry.unfilled = false;
  } else {
    entry.first_step_nodes.clear();
  }
  end_search(s);

  s.input.swap(saved_input);
  s.current_limit = saved_limit;
  s.task = saved_task;
}

}  // namespace

// ---------------------------------------------------------------------------
// Analysis.

WeightedStringQueue Speller::analyse(char* word, int /*nbest*/) {
  task = TaskAnalyse;
  WeightedStringQueue result;
  if (!init_input(word)) return result;
  // An analysis prunes nothing of finite weight, whatever limit an earlier
  // correction ended with.
  float saved_limit = current_limit;
  current_limit = INFINITE_WEIGHT;
  std::map<std::string, float> analyses;
  KeyTable* keys = lexicon->get_key_table();
  pending.clear();
  pending.emplace_back(FlagState(get_state_size(), 0));
  while (!pending.empty()) {
    pop_into_current(*this);
    if (current.input_index == input.size() &&
        lexicon->is_final(current.lexicon_position)) {
      float w =
          current.path_weight + lexicon->final_weight(current.lexicon_position);
      std::string s = stringify(keys, current.symbols);
      std::map<std::string, float>::iterator it = analyses.find(s);
      if (it == analyses.end()) {
        analyses.emplace(std::move(s), w);
      } else if (w < it->second) {
        it->second = w;
      }
    }
    // A recorded node is still expanded: epsilons after a final state
    // (trailing tags) give further analyses.
    lexicon_epsilons();
    lexicon_consume();
  }
  current_limit = saved_limit;
  end_search(*this);
  for (auto& entry : analyses) result.push(entry);
  return result;
}

}  // namespace velk_ol
