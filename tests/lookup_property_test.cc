// Property test of direct lookup: many small random automata (fixed seeds)
// with epsilons, flag diacritics of every operator, multi-character symbols
// and weights are written with the writer, loaded through each reader, and
// looked up; the results must equal a brute-force evaluation of the same
// automaton done here, on the automaton itself.
//
// Arcs that consume no input only lead to higher-numbered states, so every
// stretch between two input symbols is acyclic and the brute force is exact.
// Consuming arcs may go anywhere.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ol-writer.h"
#include "support/transducer_loading.h"
#include "velk_ol/speller.h"

namespace {

using velk_build::Automaton;

// Number of automata, and of looked-up strings per automaton.
const int kAutomata = 1000;
const int kInputsPerAutomaton = 24;

const std::vector<std::string> kInputPool = {
    "a", "b", "c", "\xC3\xA4", "\xC3\xB6", "\xC3\xA4\xC3\xB6", "xy", "<T>"};
const std::vector<std::string> kOutputPool = {"A", "B", "+Tag", "\xE2\x82\xAC",
                                              "<X>"};
const char* const kOperators = "PNRDCU";
const std::vector<std::string> kFeatures = {"F", "G"};
const std::vector<std::string> kValues = {"", "x", "y"};

bool is_flag(const std::string& s) {
  return s.size() > 4 && s.front() == '@' && s.back() == '@' && s[2] == '.';
}

// ---------------------------------------------------------------------------
// The reference: tokenizer, flag semantics and search, written from the
// rules directly and without the library.

// Splits `text` into input symbols: a one-byte ASCII symbol wins, otherwise
// the longest input symbol that matches. False when some byte matches none.
bool reference_tokenize(const std::vector<std::string>& input_symbols,
                        const std::string& text,
                        std::vector<std::string>* tokens) {
  size_t i = 0;
  tokens->clear();
  while (i < text.size()) {
    const std::string* best = nullptr;
    for (const std::string& s : input_symbols) {
      if (s.size() == 1 && (unsigned char)s[0] < 0x80 && text[i] == s[0]) {
        best = &s;
        break;
      }
      if (text.compare(i, s.size(), s) == 0 &&
          (best == nullptr || s.size() > best->size())) {
        best = &s;
      }
    }
    if (best == nullptr) {
      return false;
    }
    tokens->push_back(*best);
    i += best->size();
  }
  return true;
}

// Feature values by name: 0 unset, +n set to value n, -n set to not-n,
// where a value name's number is its position in kValues ("" is 0).
typedef std::map<std::string, int> Flags;

struct ParsedFlag {
  char op;
  std::string feature;
  int value;
};

ParsedFlag parse_flag(const std::string& s) {
  ParsedFlag f;
  f.op = s[1];
  std::string body = s.substr(3, s.size() - 4);
  size_t dot = body.find('.');
  f.feature = body.substr(0, dot);
  std::string value = dot == std::string::npos ? "" : body.substr(dot + 1);
  f.value = 0;
  for (size_t i = 0; i < kValues.size(); ++i) {
    if (kValues[i] == value) {
      f.value = int(i);
    }
  }
  return f;
}

// Applies a flag to `flags`; false when the path may not take it.
bool reference_flag(const std::string& symbol, Flags* flags) {
  ParsedFlag f = parse_flag(symbol);
  int& s = (*flags)[f.feature];
  int v = f.value;
  switch (f.op) {
    case 'P':
      s = v;
      return true;
    case 'N':
      s = -v;
      return true;
    case 'R':
      return v == 0 ? s != 0 : s == v;
    case 'D':
      return v == 0 ? s == 0 : s != v;
    case 'C':
      s = 0;
      return true;
    case 'U':
      if (s == 0 || s == v || (s < 0 && -s != v)) {
        s = v;
        return true;
      }
      return false;
  }
  return false;
}

typedef std::map<std::string, float> Outputs;

void reference_search(const Automaton& a, const std::vector<std::string>& in,
                      uint32_t state, size_t consumed, const Flags& flags,
                      const std::string& output, float weight,
                      Outputs* outputs) {
  const velk_build::State& st = a.states[state];
  if (consumed == in.size() && st.final) {
    float w = weight + st.final_weight;
    auto it = outputs->find(output);
    if (it == outputs->end() || w < it->second) {
      (*outputs)[output] = w;
    }
  }
  for (const velk_build::Arc& arc : st.arcs) {
    const std::string& input = a.symbols[arc.input];
    const std::string& out = a.symbols[arc.output];
    std::string next_output = output + (is_flag(out) ? "" : out);
    if (arc.input == 0) {
      reference_search(a, in, arc.target, consumed, flags, next_output,
                       weight + arc.weight, outputs);
    } else if (is_flag(input)) {
      Flags next_flags = flags;
      if (reference_flag(input, &next_flags)) {
        reference_search(a, in, arc.target, consumed, next_flags, next_output,
                         weight + arc.weight, outputs);
      }
    } else if (consumed < in.size() && input == in[consumed]) {
      reference_search(a, in, arc.target, consumed + 1, flags, next_output,
                       weight + arc.weight, outputs);
    }
  }
}

Outputs reference_lookup(const Automaton& a,
                         const std::vector<std::string>& input_symbols,
                         const std::string& text) {
  Outputs outputs;
  std::vector<std::string> tokens;
  if (reference_tokenize(input_symbols, text, &tokens)) {
    reference_search(a, tokens, 0, 0, Flags(), "", 0.0f, &outputs);
  }
  return outputs;
}

// ---------------------------------------------------------------------------
// Random automata and inputs.

float random_weight(std::mt19937& rng) {
  static const float weights[] = {0.0f, 0.0f, 0.25f, 0.5f, 1.0f, 1.5f, 3.0f};
  return weights[rng() % (sizeof weights / sizeof weights[0])];
}

std::string random_flag(std::mt19937& rng) {
  std::string flag = "@";
  flag += kOperators[rng() % 6];
  flag += "." + kFeatures[rng() % kFeatures.size()];
  const std::string& value = kValues[rng() % kValues.size()];
  if (!value.empty()) {
    flag += "." + value;
  }
  return flag + "@";
}

std::string random_output(std::mt19937& rng, const std::string& input) {
  switch (rng() % 5) {
    case 0:
      return "";
    case 1:
      return kOutputPool[rng() % kOutputPool.size()];
    case 2:
      return kInputPool[rng() % kInputPool.size()];
    default:
      return input;  // identity-like arcs are the common case
  }
}

Automaton random_automaton(std::mt19937& rng) {
  Automaton a;
  int states = 2 + int(rng() % 7);
  for (int i = 0; i < states; ++i) {
    a.add_state();
  }
  for (int i = 0; i < states; ++i) {
    if (rng() % 3 == 0 || i == states - 1) {
      a.set_final(uint32_t(i), random_weight(rng));
    }
    int arcs = int(rng() % 5);
    for (int k = 0; k < arcs; ++k) {
      unsigned kind = rng() % 10;
      float w = random_weight(rng);
      if (kind < 2 && i + 1 < states) {  // epsilon, forward only
        uint32_t to = uint32_t(i + 1 + int(rng() % (states - i - 1)));
        a.add_arc(uint32_t(i), "", random_output(rng, ""), to, w);
      } else if (kind < 4 && i + 1 < states) {  // flag, forward only
        uint32_t to = uint32_t(i + 1 + int(rng() % (states - i - 1)));
        std::string flag = random_flag(rng);
        a.add_arc(uint32_t(i), flag, rng() % 4 ? flag : "", to, w);
      } else {  // consuming, anywhere
        const std::string& in = kInputPool[rng() % kInputPool.size()];
        a.add_arc(uint32_t(i), in, random_output(rng, in),
                  uint32_t(rng() % states), w);
      }
    }
  }
  return a;
}

// Strings on the input side of `a`, other than epsilon and flags.
std::vector<std::string> input_symbols_of(const Automaton& a) {
  std::vector<bool> used(a.symbols.size(), false);
  for (const velk_build::State& st : a.states) {
    for (const velk_build::Arc& arc : st.arcs) {
      used[arc.input] = true;
    }
  }
  std::vector<std::string> out;
  for (size_t i = 1; i < a.symbols.size(); ++i) {
    if (used[i] && !is_flag(a.symbols[i])) {
      out.push_back(a.symbols[i]);
    }
  }
  return out;
}

// The input side of a random walk from the start state: likely accepted.
std::string random_walk_input(const Automaton& a, std::mt19937& rng) {
  std::string text;
  uint32_t state = 0;
  int steps = int(rng() % 6);
  for (int i = 0; i < steps && !a.states[state].arcs.empty(); ++i) {
    const velk_build::Arc& arc =
        a.states[state].arcs[rng() % a.states[state].arcs.size()];
    const std::string& in = a.symbols[arc.input];
    if (!is_flag(in)) {
      text += in;
    }
    state = arc.target;
  }
  return text;
}

std::string random_input(const Automaton& a, std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: {
      std::string text;
      int n = int(rng() % 4);
      for (int i = 0; i < n; ++i) {
        text += kInputPool[rng() % kInputPool.size()];
      }
      return text;
    }
    case 1: {
      // Pieces of symbols and bytes that no symbol starts with.
      static const char* const junk[] = {"x", "\xC3", "q", "y", "<", "\xFF"};
      return random_walk_input(a, rng) + junk[rng() % 6];
    }
    default:
      return random_walk_input(a, rng);
  }
}

TEST(LookupProperty, RandomAutomataMatchBruteForce) {
  size_t lookups = 0;
  size_t nonempty = 0;
  size_t multiple = 0;
  for (int seed = 1; seed <= kAutomata; ++seed) {
    std::mt19937 rng{static_cast<unsigned>(seed)};
    Automaton a = random_automaton(rng);
    velk_build::WriteOptions options;
    options.velk3_header = rng() % 2 == 0;
    options.weighted = rng() % 2 == 0;
    std::string data = velk_build::write_optimized_lookup(a, options);
    std::vector<std::string> input_symbols = input_symbols_of(a);

    std::vector<std::unique_ptr<velk_ol::Transducer>> loaded;
    for (velk_test::Reader r : velk_test::kAllReaders) {
      loaded.push_back(velk_test::load_with(r, data));
    }
    for (int k = 0; k < kInputsPerAutomaton; ++k) {
      std::string input = k == 0 ? "" : random_input(a, rng);
      Outputs expected = reference_lookup(a, input_symbols, input);
      ++lookups;
      nonempty += !expected.empty();
      multiple += expected.size() > 1;
      for (size_t r = 0; r < loaded.size(); ++r) {
        velk_test::Results got = velk_test::lookup_results(*loaded[r], input);
        Outputs got_map;
        bool ascending = true;
        for (size_t i = 0; i < got.size(); ++i) {
          got_map[got[i].first] = got[i].second;
          if (i > 0 && got[i - 1].second > got[i].second) {
            ascending = false;
          }
        }
        ASSERT_TRUE(ascending)
            << "seed " << seed << " input \"" << input << "\"";
        ASSERT_EQ(got.size(), got_map.size()) << "duplicate outputs";
        ASSERT_EQ(got_map, expected)
            << "seed " << seed << ", reader "
            << velk_test::reader_name(velk_test::kAllReaders[r]) << ", input \""
            << input << "\"";
      }
    }
  }
  // The generated cases must exercise the search, not only empty results.
  EXPECT_GT(nonempty, lookups / 4);
  EXPECT_GT(multiple, lookups / 20);
}

TEST(LookupProperty, GeneratorCoversEveryFeatureOfTheFormat) {
  // Guards the test above against a generator that silently stops
  // producing some kind of arc.
  std::map<char, int> operators;
  int epsilons = 0, multi_byte = 0, weighted = 0, output_only = 0;
  for (int seed = 1; seed <= kAutomata; ++seed) {
    std::mt19937 rng{static_cast<unsigned>(seed)};
    Automaton a = random_automaton(rng);
    for (const velk_build::State& st : a.states) {
      for (const velk_build::Arc& arc : st.arcs) {
        const std::string& in = a.symbols[arc.input];
        if (arc.input == 0) {
          ++epsilons;
        } else if (is_flag(in)) {
          ++operators[in[1]];
        } else if (in.size() > 1) {
          ++multi_byte;
        }
        weighted += arc.weight != 0.0f;
        const std::string& out = a.symbols[arc.output];
        for (const std::string& o : kOutputPool) {
          output_only += o == out;
        }
      }
    }
  }
  for (const char* op = kOperators; *op; ++op) {
    EXPECT_GT(operators[*op], 20) << *op;
  }
  EXPECT_GT(epsilons, 100);
  EXPECT_GT(multi_byte, 100);
  EXPECT_GT(weighted, 100);
  EXPECT_GT(output_only, 100);
}

}  // namespace
