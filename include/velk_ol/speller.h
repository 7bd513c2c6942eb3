// speller.h: a loaded transducer with its navigation primitives and direct
// lookup, and the Speller that composes an error model with a lexicon to
// check, correct and analyse words.
//
// Threads: nothing here locks. A Speller changes the alphabets and tokenizers
// of its transducers while it searches, so one Speller and its transducers
// serve one caller at a time.
#ifndef VELK_OL_SPELLER_H
#define VELK_OL_SPELLER_H

#include <ctime>
#include <list>
#include <memory>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "velk_ol/velk-ol.h"

namespace velk_ol {

// One followed transition: target position, output symbol, weight. The
// "none" value has symbol NO_SYMBOL.
struct VELK_OL_API STransition {
  TableIndex target;
  SymbolId symbol;
  float weight;
  STransition(TableIndex t, SymbolId s) : target(t), symbol(s), weight(0.0f) {}
  STransition(TableIndex t, SymbolId s, float w)
      : target(t), symbol(s), weight(w) {}
};

typedef std::vector<SymbolId> SymbolNumberVector;
typedef std::vector<short> FlagState;

// ---------------------------------------------------------------------------
// Ordering of results: every queue built by the library has its lowest
// weight on top.

class VELK_OL_API StringWeightComparison {
  bool reverse;

 public:
  explicit StringWeightComparison(bool reverse_order = false)
      : reverse(reverse_order) {}
  bool operator()(std::pair<std::string, float> a,
                  std::pair<std::string, float> b);
};

class VELK_OL_API StringPairWeightComparison {
  bool reverse;

 public:
  explicit StringPairWeightComparison(bool reverse_order = false)
      : reverse(reverse_order) {}
  bool operator()(std::pair<std::pair<std::string, std::string>, float> a,
                  std::pair<std::pair<std::string, std::string>, float> b);
};

typedef std::priority_queue<std::pair<std::string, float>,
                            std::vector<std::pair<std::string, float>>,
                            StringWeightComparison>
    WeightedStringQueue;
typedef std::priority_queue<
    std::pair<std::pair<std::string, std::string>, float>,
    std::vector<std::pair<std::pair<std::string, std::string>, float>>,
    StringPairWeightComparison>
    WeightedPairQueue;

// ---------------------------------------------------------------------------
// Search state: one partial path through one or two transducers.

class VELK_OL_API TreeNode {
 public:
  SymbolNumberVector symbols;
  unsigned int input_index;
  TableIndex mutator_position;
  TableIndex lexicon_position;
  FlagState flag_values;
  float path_weight;

  VELK_OL_LOCAL explicit TreeNode(FlagState flags);
  VELK_OL_LOCAL TreeNode(SymbolNumberVector syms, unsigned int input,
                         TableIndex mutator, TableIndex lexicon,
                         FlagState flags, float weight);
  TreeNode(const TreeNode&) = default;
  TreeNode(TreeNode&&) = default;
  TreeNode& operator=(const TreeNode&) = default;
  TreeNode& operator=(TreeNode&&) = default;

  TreeNode update_lexicon(SymbolId symbol, TableIndex next_lexicon,
                          float weight);
  TreeNode update_mutator(TableIndex next_mutator, float weight);
  TreeNode update(SymbolId symbol, unsigned int next_input,
                  TableIndex next_mutator, TableIndex next_lexicon,
                  float weight);
  TreeNode update(SymbolId symbol, TableIndex next_mutator,
                  TableIndex next_lexicon, float weight);

  // Tests `op` against flag_values and, when compatible, applies it in place.
  bool try_compatible_with(FlagDiacriticOperation op);
};

// Ascending list of the best complete-path weights of an n-best search.
class VELK_OL_API WeightQueue {
 public:
  std::list<float> weights;

  VELK_OL_LOCAL WeightQueue() {}
  WeightQueue(WeightQueue&&) = default;
  WeightQueue& operator=(WeightQueue&&) = default;

  void push(float w);
  void pop();
  float get_lowest() const;
  float get_highest() const;
  size_t size() const { return weights.size(); }
};

// ---------------------------------------------------------------------------
// Transducer runtime.

namespace search {
struct CachedFirstStep;
struct SpellerSearch;
}  // namespace search

class VELK_OL_API Transducer {
 protected:
  TransducerHeader header;
  TransducerAlphabet alphabet;
  KeyTable* key_table;
  Encoder encoder;
  IndexTable index_table;
  TransitionTable transition_table;

 private:
  // The bounded constructors' work: reads from *cursor, never past `end`.
  VELK_OL_LOCAL Transducer(char** cursor, const char* end,
                           TableStorage storage);

 public:
  // Reads from the stream's current position; throws the format exceptions.
  explicit Transducer(FILE* f);
  // Reads from a buffer that must hold a complete transducer; checks nothing
  // but the symbol length limit.
  explicit Transducer(char* data);
  // Reads from a buffer of `length` bytes; never reads past its end and
  // throws the format exceptions when the data ends early. Copies what it
  // reads: the buffer may go once the constructor returns.
  Transducer(char* data, size_t length);
  // The same, but the two tables stay in the buffer (only the symbol table
  // is copied) with TablesInPlace: the buffer must then outlive the
  // transducer and must not change. Building costs no more than reading the
  // header and the symbols, whatever the size of the tables.
  Transducer(const char* data, size_t length, TableStorage storage);
  Transducer(const Transducer&) = delete;
  Transducer& operator=(const Transducer&) = delete;

  TransducerAlphabet* get_alphabet();
  OperationMap* get_operations();
  KeyTable* get_key_table();
  SymbolId get_state_size();
  SymbolId get_unknown() const;
  SymbolId get_identity() const;
  Encoder* get_encoder();
  SymbolId find_next_key(char** p);
  bool is_weighted();
  bool is_flag(SymbolId s);
  bool final_index(TableIndex i);
  bool final_transition(TableIndex r);

  // Navigation primitives (see the calling convention in the docs: state
  // position p for is_final/final_weight/next, p + 1 for the has_* tests,
  // raw transition record numbers for the take_* primitives).
  bool is_final(TableIndex x);
  float final_weight(TableIndex x) const;
  bool has_transitions(TableIndex x, SymbolId s) const;
  bool has_epsilons_or_flags(TableIndex x);
  bool has_non_epsilons_or_flags(TableIndex x);
  TableIndex next(TableIndex x, SymbolId s) const;
  STransition take_epsilons(TableIndex r) const;
  STransition take_epsilons_and_flags(TableIndex r);
  STransition take_non_epsilons(TableIndex r, SymbolId s) const;

  // Raw input symbol of transition record r (NO_SYMBOL past the end).
  SymbolId transition_input_symbol(TableIndex r) const {
    return transition_table.input_symbol(r);
  }
  // The tables, for searches that read their records themselves.
  const IndexTable& get_index_table() const { return index_table; }
  const TransitionTable& get_transition_table() const {
    return transition_table;
  }

  bool initialize_input_vector(SymbolNumberVector& input_vector,
                               Encoder* encoder, char* input);

  // Every output of every path that consumes exactly `input`, each at its
  // lowest weight. Nothing is pruned by weight. A path that returns, without
  // consuming input, to a state and flag state it stood on since it last
  // consumed input is not followed further: nothing would end such a path
  // (an acyclic transducer loses nothing to this).
  WeightedStringQueue lookup(char* input);
  // The same, bounded: the search stops when it meets one more distinct
  // output than `max_results` (0: no bound), and then returns the first
  // max_results outputs it met, each at the lowest weight found until then,
  // and sets *stopped (when not null; it is cleared otherwise). An ambiguous
  // transducer can have exponentially many outputs for one input.
  WeightedStringQueue lookup(char* input, size_t max_results, bool* stopped);
};

// Concatenates the key-table strings of `symbols`; symbols outside the table
// contribute nothing.
VELK_OL_API std::string stringify(KeyTable* key_table,
                                  SymbolNumberVector& symbols);

// ---------------------------------------------------------------------------
// Correction search.

enum LimitKind {
  NoLimit,
  WeightOnly,
  CountOnly,
  BeamOnly,
  WeightAndCount,
  WeightAndBeam,
  CountAndBeam,
  WeightCountAndBeam
};

enum SearchTask { TaskCheck, TaskCorrect, TaskAnalyse };

typedef std::vector<std::pair<std::string, float>> StringWeightVector;

// Work of the correction search that depends only on the first input
// symbol: every search state after exactly the first symbol, kept in a
// compact form (`first_step`) from which the correction of a word of two or
// more symbols starts, and the results for the empty and for the
// one-symbol word.
struct VELK_OL_API CacheContainer {
  StringWeightVector empty_input_results;
  StringWeightVector single_symbol_results;
  // True until the first-step states are filled.
  bool unfilled;
  // True once the two result lists are filled. A correction of a longer
  // word fills only the first-step states; the lists follow when a word of
  // no or one symbol asks for them, or through build_cache (held for every
  // first symbol, they made the cache three times larger).
  bool has_results;
  // True for an entry that is never filled: the states after its first
  // symbol are endless (a cycle that consumes no input and produces output
  // lies there), or the cache had reached its bound (Speller::cache_bound). A
  // correction of a word that starts with its symbol then searches from the
  // start state under the call's own limits, with the same results.
  bool uncached;
  std::shared_ptr<const search::CachedFirstStep> first_step;

  CacheContainer() : unfilled(true), has_results(false), uncached(false) {}
  // The first-step states as search nodes: first those the filling search
  // took off its stack, in that order, then those in a copy state of the
  // error model (which it keeps without putting them on its stack), in the
  // order it reached them; states equal in both positions, flag state and
  // collected symbols appear once, at their lowest weight. Empty while
  // unfilled.
  std::vector<TreeNode> first_step_nodes() const;
};

// Checks, corrects and analyses words with an error model (`mutator`, may
// be null) and a lexicon. Weights are assumed non-negative.
//
// Spellers may share transducers: two error models over one lexicon, or one
// error model over two lexicons. Each finds the symbols that another added
// to a shared transducer by their text (the alphabet translation, the
// tokenizer), and what its searches keep by symbol number is either about
// the symbols of the transducers' files, which never change, or renewed
// when the tokenizer grows; so their answers are those of spellers with
// transducers of their own. They take turns, as one speller does.
//
// Every search ends on every pair of transducers. A path that returns,
// without consuming input, to the states and flag state it stood on since
// it last consumed input is dropped when it collected no symbol on the way
// or its weight did not rise; a cycle that collects symbols and raises the
// weight is followed as long as the limits allow (a search that can never
// prune, such as a check, an analysis or a correction without limits,
// drops it too, since nothing would end it). On transducers where the
// search without this rule ends, the results are the same.
class VELK_OL_API Speller {
 public:
  Transducer* mutator;
  Transducer* lexicon;
  SymbolNumberVector input;
  std::vector<TreeNode> pending;
  TreeNode current;
  float current_limit;
  float best_weight;
  WeightQueue nbest_weights;
  SymbolNumberVector alphabet_translator;
  OperationMap* operations;
  std::vector<CacheContainer> cache;
  LimitKind limiting;
  SearchTask task;
  double time_budget;
  clock_t started_at;
  unsigned long long expansions;
  bool out_of_time;
  // The search core's state: table readers and working memory. Internal.
  std::unique_ptr<search::SpellerSearch> search_;

  // Bound on the memory of the first-symbol cache. An entry of the default
  // English speller takes about 65 KiB (some two thousand states in compact
  // form), so the bound holds some sixty first symbols, more than the
  // letters of both cases; past it further entries are not kept, and their
  // words are searched from the start state, which costs time, not results.
  static constexpr size_t kMaxCacheBytes = size_t(4) << 20;
  // The bound this speller's cache keeps to: kMaxCacheBytes unless
  // set_cache_bound chose another. Past it, as past kMaxCacheBytes, entries
  // are not kept and their words are searched from the start state.
  size_t cache_bound;
  // Corrections of longer words with a first symbol whose entry is unfilled
  // that search from the start state before the next one fills the entry.
  // A fill costs about what the start-state search adds to seven
  // corrections (default English speller: 0.5 ms against 0.07 ms), so
  // symbols that begin few words, and a process that corrects one word, do
  // better without it; words of no or one symbol fill at once (their
  // answers are the entry's result lists). Either way the results are the
  // same.
  static constexpr unsigned kCorrectionsBeforeFill = 7;
  // The largest such count: each first symbol's is kept in a byte.
  static constexpr unsigned kMaxCorrectionsBeforeFill = 255;
  // The count this speller keeps to: kCorrectionsBeforeFill unless
  // set_corrections_before_fill chose another.
  unsigned corrections_before_fill;

  Speller(Transducer* mutator, Transducer* lexicon);
  VELK_OL_LOCAL ~Speller();
  // Makes this speller's corrections keep their summaries of lexicon states
  // with `other`'s, search in `other`'s working memory, and take over what
  // `other` found about the lexicon's epsilons, when both have an error
  // model and the same lexicon object (otherwise nothing changes). What
  // either learns of the lexicon then serves both, and the memory is held
  // once, as large as the larger of their searches needs. The two must
  // take turns, as spellers that share a transducer do anyway.
  VELK_OL_LOCAL void share_search_memory(const Speller& other);
  Speller(const Speller&) = delete;
  Speller& operator=(const Speller&) = delete;

  SymbolId get_state_size();
  void build_alphabet_translator();
  void add_symbol_to_alphabet_translator(SymbolId to_symbol);

  // Tokenizes `word` with the error model's tokenizer (the lexicon's when
  // there is no error model), adding unknown characters to both
  // transducers; false on invalid or truncated UTF-8.
  bool init_input(char* word);
  // True when the lexicon accepts the word. Allocates nothing once warm.
  bool check(char* word);

  // One expansion step of `current`, each child pushed onto `pending` when
  // is_under_weight_limit allows. A step that feeds the lexicon a symbol it
  // lacks (one added at run time) goes through its unknown and then its
  // identity symbol, and a correction then collects the symbol fed, so the
  // suggestion spells it; an error-model identity transition that writes
  // the identity symbol writes the input symbol it read. Weights add in
  // path order: error model, then lexicon. queue_lexicon_arcs reads the
  // lexicon's run on `input_symbol` as it is and collects that symbol.
  void lexicon_epsilons();
  void lexicon_consume();
  void queue_lexicon_arcs(SymbolId input_symbol, unsigned int mutator_state,
                          float mutator_weight, int input_increment);

  // Suggestions, lowest weight on top. With nbest n > 0: the n lowest-weight
  // distinct suggestions within max_weight and beam (each limit off when
  // negative), ties at the n-th weight broken by byte-wise string order;
  // n < 0 gives none. Empty without an error model.
  WeightedStringQueue correct(char* word, int nbest = 0,
                              float max_weight = -1.0f, float beam = -1.0f,
                              float time_cutoff = 0.0f);
  void mutator_epsilons();
  void consume_input();
  void queue_mutator_arcs(SymbolId input_symbol);

  void set_limiting_behaviour(int nbest, float max_weight, float beam);
  void adjust_weight_limits(int nbest, float beam);
  bool is_under_weight_limit(float weight) const;

  void build_cache(SymbolId first_symbol);
  // Sets the bound on the memory of the first-symbol cache (0: keep no
  // entry). Entries already kept stay; the bound applies to those filled
  // from now on. The results are the same under every bound.
  void set_cache_bound(size_t bytes) { cache_bound = bytes; }
  // Sets how many corrections of longer words with an unfilled entry's
  // first symbol search from the start state before the next one fills it
  // (at most kMaxCorrectionsBeforeFill; more is taken as that). The results
  // are the same whatever the count.
  void set_corrections_before_fill(unsigned count) {
    corrections_before_fill =
        count < kMaxCorrectionsBeforeFill ? count : kMaxCorrectionsBeforeFill;
  }

  // Output strings of every accepting lexicon path, each at its lowest
  // weight; prunes nothing of finite weight, whatever ran before. `nbest`
  // is not used.
  WeightedStringQueue analyse(char* word, int nbest = 0);
  // The same, bounded as Transducer::lookup(input, max_results, stopped)
  // is: at most max_results analyses (0: no bound), *stopped set when there
  // were more.
  WeightedStringQueue analyse(char* word, int nbest, size_t max_results,
                              bool* stopped);
};

}  // namespace velk_ol

#endif  // VELK_OL_SPELLER_H
