// speller_fixtures.cc: see speller_fixtures.h.
#include "support/speller_fixtures.h"

#include <algorithm>
#include <map>
#include <set>

namespace velk_test {

// Builds small automata from word lists and alphabets, loads them as transducers and runs a
// speller over them. Lexicons and alphabet_of both cut text with utf8_characters, so the arc
// symbols of a lexicon and of an error model made from the same words agree. load_transducer takes
// an automaton through its written byte form, and SpellerFixture joins an optional error model and
// a lexicon into one speller. Its queries pass a mutable, NUL-terminated copy of the word, and
// drain turns result queues into vectors with a fixed order.
std::vector<std::string> utf8_characters(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    int n = velk_ol::nByte_utf8(static_cast<unsigned char>(text[i]));
    // An invalid lead byte or a sequence cut off by the end of the text becomes a one-byte piece,
    // so the loop always advances and the pieces still join up to the input.
    if (n == 0 || i + size_t(n) > text.size()) n = 1;
    out.push_back(text.substr(i, size_t(n)));
    i += size_t(n);
  }
  return out;
}

// Builds a trie: words share the states of their common prefix. "ab" and "ac" give state 1 for
// "a", then 2 and 3 for the two endings. An empty word makes the start state final.
velk_build::Automaton word_list_lexicon(const WeightedWords& words) {
  velk_build::Automaton a;
  a.add_state();
  std::vector<std::map<std::string, uint32_t>> children(1);
  for (const auto& entry : words) {
    uint32_t state = 0;
    for (const std::string& c : utf8_characters(entry.first)) {
      auto found = children[state].find(c);
      if (found == children[state].end()) {
        uint32_t next = a.add_state();
        // Keeps `children` as long as the state list, so a state's number is also its index here.
        // It may reallocate, which is why the next line indexes afresh.
        children.emplace_back();
        children[state][c] = next;
        a.add_arc(state, c, c, next, 0.0f);
        state = next;
      } else {
        state = found->second;
      }
    }
    velk_build::State& s = a.states[state];
    // A word listed twice keeps its lowest weight: 2 and then 1 leaves 1.
    if (!s.final || entry.second < s.final_weight) {
      a.set_final(state, entry.second);
    }
  }
  return a;
}

velk_build::Automaton unweighted_lexicon(
    const std::vector<std::string>& words) {
  WeightedWords weighted;
  for (const std::string& w : words) weighted.emplace_back(w, 0.0f);
  return word_list_lexicon(weighted);
}

// One layer per number of edits spent, every layer final, so a path's weight is its edits times
// `edit_weight`. With alphabet {a, b} and one edit, state 0 has 2 copying arcs and 6 edit arcs,
// state 1 only 2 copying arcs.
velk_build::Automaton edit_distance_model(
    const std::vector<std::string>& alphabet, int max_edits,
    float edit_weight) {
  velk_build::Automaton a;
  // All states are made before any arc, so that state e stands for e edits and arcs can point to
  // the next layer.
  for (int e = 0; e <= max_edits; ++e) a.set_final(a.add_state(), 0.0f);
  for (int e = 0; e <= max_edits; ++e) {
    uint32_t here = uint32_t(e);
    for (const std::string& x : alphabet) {
      a.add_arc(here, x, x, here, 0.0f);
      // The last layer has no edits left and only copies.
      if (e == max_edits) continue;
      uint32_t there = uint32_t(e + 1);
      a.add_arc(here, x, "", there, edit_weight);  // deletion
      a.add_arc(here, "", x, there, edit_weight);  // insertion
      for (const std::string& y : alphabet) {
        if (y != x) a.add_arc(here, x, y, there, edit_weight);
      }
    }
  }
  return a;
}

// With no edits allowed the model is a single final state that loops on each symbol at weight 0.
velk_build::Automaton copy_model(const std::vector<std::string>& alphabet) {
  return edit_distance_model(alphabet, 0);
}

velk_build::Automaton word_list_lexicon(const std::vector<std::string>& words) {
  return unweighted_lexicon(words);
}

// The set drops duplicates and sorts, so the result does not depend on the order of the words.
std::vector<std::string> alphabet_of(const std::vector<std::string>& words) {
  std::set<std::string> chars;
  for (const std::string& w : words) {
    for (const std::string& c : utf8_characters(w)) chars.insert(c);
  }
  return std::vector<std::string>(chars.begin(), chars.end());
}

std::unique_ptr<velk_ol::Transducer> load_transducer(
    const velk_build::Automaton& automaton) {
  std::string bytes = velk_build::write_optimized_lookup(automaton);
  std::vector<char> buffer(bytes.begin(), bytes.end());
  return std::unique_ptr<velk_ol::Transducer>(
      new velk_ol::Transducer(buffer.data(), buffer.size()));
}

// A null `error_model` leaves `mutator` null. The speller gets raw pointers from the other two
// members, which must therefore be declared before it: members are initialised in declaration
// order, not in the order of this list.
SpellerFixture::SpellerFixture(const velk_build::Automaton* error_model,
                               const velk_build::Automaton& lexicon_automaton)
    : mutator(error_model ? load_transducer(*error_model) : nullptr),
      lexicon(load_transducer(lexicon_automaton)),
      speller(new velk_ol::Speller(mutator.get(), lexicon.get())) {}

std::vector<std::pair<std::string, float>> SpellerFixture::correct(
    const std::string& word, int nbest, float max_weight, float beam,
    float time_cutoff) {
  std::vector<char> copy(word.begin(), word.end());
  copy.push_back('\0');
  return drain(
      speller->correct(copy.data(), nbest, max_weight, beam, time_cutoff));
}

std::vector<std::pair<std::string, float>> SpellerFixture::analyse(
    const std::string& word) {
  std::vector<char> copy(word.begin(), word.end());
  copy.push_back('\0');
  return drain(speller->analyse(copy.data(), 0));
}

bool SpellerFixture::check(const std::string& word) {
  std::vector<char> copy(word.begin(), word.end());
  copy.push_back('\0');
  return speller->check(copy.data());
}

// Takes the queue by value, because reading it means popping it.
std::vector<std::pair<std::string, float>> drain(
    velk_ol::WeightedStringQueue queue) {
  std::vector<std::pair<std::string, float>> out;
  while (!queue.empty()) {
    out.push_back(queue.top());
    queue.pop();
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const std::pair<std::string, float>& a,
                      const std::pair<std::string, float>& b) {
                     // Equal weights are ordered by string, so that tests can compare whole lists:
                     // (b, 1), (a, 1), (c, 0) comes out as c, a, b.
                     if (a.second != b.second) return a.second < b.second;
                     return a.first < b.first;
                   });
  return out;
}

}  // namespace velk_test
