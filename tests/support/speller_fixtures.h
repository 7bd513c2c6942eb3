// speller_fixtures.h: small automata for speller tests, built in memory and
// turned into loaded transducers with the optimized-lookup writer: word-list
// lexicons, edit-distance error models, and a holder that owns a speller
// together with its two transducers.
#ifndef VELK_TESTS_SUPPORT_SPELLER_FIXTURES_H
#define VELK_TESTS_SUPPORT_SPELLER_FIXTURES_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ol-writer.h"
#include "velk_ol/speller.h"

namespace velk_test {

typedef std::vector<std::pair<std::string, float>> WeightedWords;

// Splits UTF-8 text into characters (an invalid byte is one character).
std::vector<std::string> utf8_characters(const std::string& text);

// A trie that accepts exactly `words`, one arc per character with equal
// input and output; a word's weight is the final weight of its last state
// (the lowest, for a word listed twice).
velk_build::Automaton word_list_lexicon(const WeightedWords& words);
velk_build::Automaton unweighted_lexicon(const std::vector<std::string>& words);
// The same; braced lists of literals are ambiguous between the two
// overloads, so call unweighted_lexicon with those.
velk_build::Automaton word_list_lexicon(const std::vector<std::string>& words);

// An error model that allows at most `max_edits` edits over `alphabet`, each
// substitution, deletion and insertion weighing `edit_weight`; copying a
// character weighs 0. State e means "e edits made"; every state is final.
velk_build::Automaton edit_distance_model(
    const std::vector<std::string>& alphabet, int max_edits,
    float edit_weight = 1.0f);

// A one-state model that only copies the characters of `alphabet`.
velk_build::Automaton copy_model(const std::vector<std::string>& alphabet);

// The sorted distinct characters of `words`.
std::vector<std::string> alphabet_of(const std::vector<std::string>& words);

// Serializes `automaton` with the writer and loads it from memory.
std::unique_ptr<velk_ol::Transducer> load_transducer(
    const velk_build::Automaton& automaton);

// A speller that owns its transducers (destroyed after the speller). A null
// error-model automaton gives a speller without an error model.
struct SpellerFixture {
  std::unique_ptr<velk_ol::Transducer> mutator;
  std::unique_ptr<velk_ol::Transducer> lexicon;
  std::unique_ptr<velk_ol::Speller> speller;

  SpellerFixture(const velk_build::Automaton* error_model,
                 const velk_build::Automaton& lexicon_automaton);

  std::vector<std::pair<std::string, float>> correct(const std::string& word,
                                                     int nbest = 0,
                                                     float max_weight = -1.0f,
                                                     float beam = -1.0f,
                                                     float time_cutoff = 0.0f);
  std::vector<std::pair<std::string, float>> analyse(const std::string& word);
  bool check(const std::string& word);
};

// Pops a queue empty: ascending weight, ties by string (so that results can
// be compared whatever order the heap leaves equal weights in).
std::vector<std::pair<std::string, float>> drain(
    velk_ol::WeightedStringQueue queue);

}  // namespace velk_test

#endif  // VELK_TESTS_SUPPORT_SPELLER_FIXTURES_H
