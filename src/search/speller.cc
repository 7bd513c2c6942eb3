// speller.cc: the Speller's interface. Spell check and analysis walk the
// lexicon alone; correction composes the error model (mutator) with the
// lexicon on the fly, pruned by a working weight limit and an optional time
// budget, and starts every word from a per-first-symbol cache. The searches
// themselves are in search-core.cc; here are the alphabet translation, the
// input preparation, the limits, the cache bookkeeping and the collection
// of results.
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

#include "search-core.h"

namespace velk_ol {

namespace {

// Longest UTF-8 character that init_input copies for an unknown character.
const int kMaxUtf8Bytes = 4;

// Highest symbol number an alphabet can grow to: NO_SYMBOL itself is taken.
const size_t kMaxSymbolCount = NO_SYMBOL;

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

// Memory of a filled cache entry, for the cache's bound.
size_t entry_bytes(const CacheContainer& entry) {
  size_t bytes = entry.first_step ? entry.first_step->bytes() : 0;
  for (const StringWeightVector* results :
       {&entry.empty_input_results, &entry.single_symbol_results}) {
    bytes += results->capacity() * sizeof(results->front());
    for (const auto& r : *results) bytes += r.first.capacity();
  }
  return bytes;
}

// Fills the cache entry of `first` (its result lists too, as asked for)
// unless the cache is full, keeping what fits. Returns the entry
// the running search may start from (the kept one, or `scratch` when it did
// not fit), or null when the filling search did not complete.
const CacheContainer* fill_entry(Speller& s, SymbolId first, bool timed,
                                 bool empty_word_results,
                                 bool one_symbol_results,
                                 CacheContainer& scratch) {
  CacheContainer& entry = s.cache[first];
  if (s.search_->cache_bytes >= s.cache_bound) {
    entry.uncached = true;
    return nullptr;
  }
  const size_t before = entry_bytes(entry);
  scratch = entry;
  if (!search::run_fill(s, first, timed, empty_word_results, one_symbol_results,
                        scratch)) {
    entry.uncached = scratch.uncached;
    return nullptr;
  }
  const size_t bytes = entry_bytes(scratch);
  if (s.search_->cache_bytes + bytes - before > s.cache_bound) {
    entry.uncached = true;
    return &scratch;
  }
  s.search_->cache_bytes += bytes - before;
  entry = std::move(scratch);
  return &entry;
}

// Whether a correction of a longer word starting with `first`, whose entry
// is unfilled, fills it now (Speller::corrections_before_fill); counts the
// corrections that do not.
bool due_for_fill(Speller& s, SymbolId first) {
  std::vector<uint8_t>& seen = s.search_->unfilled_corrections;
  if (seen.size() <= first) seen.resize(s.cache.size(), 0);
  if (seen[first] >= s.corrections_before_fill) return true;
  ++seen[first];
  return false;
}

}  // namespace

std::vector<TreeNode> CacheContainer::first_step_nodes() const {
  if (first_step == nullptr) return std::vector<TreeNode>();
  return search::first_step_nodes(*first_step);
}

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
      out_of_time(false),
      cache_bound(kMaxCacheBytes),
      corrections_before_fill(kCorrectionsBeforeFill) {
  if (mutator != nullptr) {
    build_alphabet_translator();
    cache = std::vector<CacheContainer>(mutator->get_key_table()->size());
  }
  search_.reset(new search::SpellerSearch(*this));
}

Speller::~Speller() {}

void Speller::share_search_memory(const Speller& other) {
  if (other.lexicon != lexicon || mutator == nullptr ||
      other.mutator == nullptr || this == &other) {
    return;
  }
  search_->summaries = other.search_->summaries;
  search_->scratch = other.search_->scratch;
  search_->lexicon.learn_no_epsilons(other.search_->lexicon);
}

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
  Transducer* tokenizer = search::tokenizer_of(*this);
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
  // Another speller that shares the error model may have added symbols.
  if (mutator != nullptr &&
      alphabet_translator.size() < mutator->get_key_table()->size()) {
    build_alphabet_translator();
    cover_cache(*this);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Spell check and the one-step operations.

bool Speller::check(char* word) {
  task = TaskCheck;
  // Most words are plain ASCII text, walked as they are tokenized.
  const int plain = search::run_plain_check(*this, word);
  if (plain >= 0) return plain == 1;
  if (!init_input(word)) return false;
  current_limit = INFINITE_WEIGHT;
  return search::run_check(*this);
}

void Speller::lexicon_epsilons() { search::step_lexicon_epsilons(*this); }

void Speller::lexicon_consume() { search::step_lexicon_consume(*this); }

void Speller::queue_lexicon_arcs(SymbolId input_symbol,
                                 unsigned int mutator_state,
                                 float mutator_weight, int input_increment) {
  search::step_queue_lexicon_arcs(*this, input_symbol, mutator_state,
                                  mutator_weight, input_increment);
}

void Speller::mutator_epsilons() { search::step_mutator_epsilons(*this); }

void Speller::consume_input() { search::step_consume_input(*this); }

void Speller::queue_mutator_arcs(SymbolId input_symbol) {
  search::step_queue_mutator_arcs(*this, input_symbol);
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
    out_of_time = false;
  }
  set_limiting_behaviour(nbest, max_weight, beam);
  nbest_weights = WeightQueue();

  std::map<std::string, float> corrections;
  SymbolId first = input.empty() ? 0 : input[0];
  cover_cache(*this);
  if (first >= cache.size()) return WeightedStringQueue();
  // The filling search counts against the time budget too: on a hostile
  // error model it can be the whole of the work. A word of no or one symbol
  // is answered from the entry's result lists, a longer one starts from its
  // first-step states.
  const bool short_word = input.size() <= 1;
  const CacheContainer* entry = &cache[first];
  CacheContainer unkept;
  if (entry->uncached) {
    entry = nullptr;
  } else if (!short_word && entry->unfilled && !due_for_fill(*this, first)) {
    entry = nullptr;
  } else if (entry->unfilled || (short_word && !entry->has_results)) {
    // Without a budget nothing may stop the fill, and an earlier
    // correction's spent budget says nothing about this one.
    const bool timed = time_budget > 0.0;
    entry = fill_entry(*this, first, timed, short_word, short_word, unkept);
    if (timed && out_of_time) return collect(*this, corrections, nbest);
  }

  if (entry != nullptr && short_word) {
    const StringWeightVector& answers = input.empty()
                                            ? entry->empty_input_results
                                            : entry->single_symbol_results;
    for (const auto& e : answers) {
      search::record_correction(*this, corrections, e.first, e.second, nbest,
                                beam);
    }
    adjust_weight_limits(nbest, beam);
    return collect(*this, corrections, nbest);
  }
  search::run_correct(*this, nbest, beam, corrections, entry);
  adjust_weight_limits(nbest, beam);
  return collect(*this, corrections, nbest);
}

// ---------------------------------------------------------------------------
// First-symbol cache.

void Speller::build_cache(SymbolId first_symbol) {
  if (mutator == nullptr) return;
  cover_cache(*this);
  if (first_symbol >= cache.size()) return;
  const CacheContainer& entry = cache[first_symbol];
  if (entry.uncached || (!entry.unfilled && entry.has_results)) return;
  CacheContainer unkept;
  fill_entry(*this, first_symbol, false, true, true, unkept);
}

// ---------------------------------------------------------------------------
// Analysis.

WeightedStringQueue Speller::analyse(char* word, int nbest) {
  return analyse(word, nbest, 0, nullptr);
}

WeightedStringQueue Speller::analyse(char* word, int /*nbest*/,
                                     size_t max_results, bool* stopped) {
  task = TaskAnalyse;
  if (stopped != nullptr) *stopped = false;
  WeightedStringQueue result;
  if (!init_input(word)) return result;
  // An analysis prunes nothing of finite weight, whatever limit an earlier
  // correction ended with.
  const float saved_limit = current_limit;
  current_limit = INFINITE_WEIGHT;
  std::map<std::string, float> analyses;
  search::run_analyse(*this, max_results, stopped, analyses);
  current_limit = saved_limit;
  for (auto& entry : analyses) result.push(entry);
  return result;
}

}  // namespace velk_ol
