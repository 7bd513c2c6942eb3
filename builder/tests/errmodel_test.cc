// Tests of the edit-distance error model: its size, the edits it allows and
// their weights as the library's correction search sees them, and training.
#include <gtest/gtest.h>

#include <cmath>

#include "build-error.h"
#include "errmodel-builder.h"
#include "lexicon-builder.h"
#include "ol-writer.h"
#include "test-util.h"

namespace velk_build {
namespace {

// Passes a word list through the same parse, build and write steps as a real lexicon, so the
// correction search runs on the bytes of the binary format and not on the in-memory automaton.
std::string lexicon_bytes(const std::string& words) {
  LexiconOptions o;
  auto entries = parse_word_list(words, "w", o);
  return write_optimized_lookup(build_lexicon(entries, o, nullptr));
}

// Both transducers loaded through the library, and the correction search.
class Corrector {
 public:
  Corrector(const std::string& lexicon, const ErrorModelOptions& o)
      : lex_(lexicon), em_(write_optimized_lookup(build_error_model(o))) {
    // The speller gets pointers into both loaded objects, the error model first and the lexicon
    // second, so both must be loaded by the time this runs.
    speller_.reset(new velk_ol::Speller(&em_.transducer(), &lex_.transducer()));
  }
  std::map<std::string, float> correct(const std::string& word) {
    std::vector<char> w(word.begin(), word.end());
    // The library takes a mutable, NUL-terminated buffer, hence the copy with a terminator added
    // by hand.
    w.push_back('\0');
    auto q = speller_->correct(w.data());
    std::map<std::string, float> out;
    // The queue shows its top entry alone, so it is drained into a map, where a test can look up a
    // suggestion whatever its rank. Should a string come up twice, the weight popped last stays.
    for (; !q.empty(); q.pop()) out[q.top().first] = q.top().second;
    return out;
  }

 private:
  // Declared before speller_, so they are constructed before it and destroyed after it; the
  // speller holds no claim on them beyond the pointers it was given.
  testing_util::Loaded lex_, em_;
  std::unique_ptr<velk_ol::Speller> speller_;
};

ErrorModelOptions letters(const std::string& alphabet, int edits = 2) {
  ErrorModelOptions o;
  o.alphabet = alphabet_of_string(alphabet);
  o.edits = edits;
  return o;
}

TEST(ErrorModel, SizeGrowsWithTheSquareOfTheAlphabet) {
  std::string sixty;
  for (int i = 0; i < 26; ++i) sixty += char('a' + i);
  for (int i = 0; i < 26; ++i) sixty += char('A' + i);
  // 52 ASCII letters, four two-byte characters and four one-byte ones make 60 symbols in 64 bytes,
  // so the check below also proves that the alphabet is split by character, not by byte.
  sixty += "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa9'-.0";  // to 60 symbols
  ErrorModelOptions o = letters(sixty);
  ASSERT_EQ(o.alphabet.size(), 60u);
  WriteStats st;
  std::string bytes = write_optimized_lookup(build_error_model(o), {}, &st);
  // With n = 60 and k = 2 this expects 3 + 240 = 243 states and 2 * 7442 + 61 = 14945 arcs. The
  // 2kn² term alone gives 14400 of those arcs, so the alphabet drives the size far more than the
  // edit bound does.
  const size_t n = 60, k = 2;
  EXPECT_EQ(st.states, (k + 1) + 2 * k * n);
  EXPECT_EQ(st.arcs, k * (2 * n * n + 4 * n + 2) + n + 1);
  EXPECT_LT(bytes.size(), 1u << 20) << "loads in well under a megabyte";
}

// The size is estimated before building, from the same counts the builder
// makes, so the estimate must be exact in states and arcs.
TEST(ErrorModel, SizeEstimateCountsWhatIsBuilt) {
  struct Case {
    const char* name;
    std::string alphabet;
    int edits;
    double first_letter, doubling, undoubling;
    int doubling_edits;
    std::vector<Rewrite> rewrites;
    double rewrite_min_count;  // > 0: trained rewrites seen this often
  };
  // Rewrites as a Hunspell dictionary's REP and MAP make them: longer,
  // shorter, of symbols outside the alphabet, and empty on one side.
  const std::vector<Rewrite> rewrites = {{{"f"}, {"p", "h"}, 1.5},
                                         {{"a", "b", "c"}, {"x"}, 1.0},
                                         {{"s", "s"}, {"\xc3\x9f"}, 1.0},
                                         {{"e"}, {}, 2.0},
                                         {{}, {}, 1.0}};
  // Trained rewrites: seen often, seen once, read from a settings file
  // (always held), and one naming a symbol outside the alphabet (never).
  using Trained = TrainedWeights::RewriteWeight;
  const std::map<std::pair<std::string, std::string>, Trained> trained = {
      {{"sh", "ti"}, Trained{1.0, 3}},
      {{"te", "ght"}, Trained{2.0, 1}},
      {{"ei", "ie"}, Trained{1.5, 0}},
      {{"s\xc3\x9f", "ss"}, Trained{1.0, 5}}};
  // With a minimum count of 2, the trained rewrite seen three times qualifies and the one seen
  // once does not; with 1 both do. The alphabet "eghist" holds just the letters these rewrites
  // need, so ß stays outside it.
  const Case cases[] = {
      {"plain", "abc", 1, 0, -1, -1, 0, {}, 0},
      {"two edits", "abcdefgh", 2, 0, -1, -1, 0, {}, 0},
      {"first letter", "abcde", 2, 4, -1, -1, 0, {}, 0},
      {"doubling", "abcde", 3, 0, 2, -1, 0, {}, 0},
      {"doubling edits", "abcde", 2, 0, 2, 2, 1, {}, 0},
      {"doubling edits without doubling", "abcde", 2, 0, -1, -1, 2, {}, 0},
      {"everything", "abcdefghij", 5, 4, 2, 2, 3, {}, 0},
      {"rewrites", "abcdef", 2, 0, -1, -1, 0, rewrites, 0},
      {"rewrites and the first letter", "abcdef", 3, 4, -1, -1, 0, rewrites, 0},
      {"trained rewrites", "eghist", 2, 0, -1, -1, 0, {}, 2},
      {"trained rewrites seen once", "eghist", 2, 4, -1, -1, 0, {}, 1},
      {"both rewrites and doubling edits", "abcdefghist", 2, 4, 2, 2, 1,
       rewrites, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorModelOptions o = letters(c.alphabet, c.edits);
    o.weights.first_letter = c.first_letter;
    o.weights.doubling = c.doubling;
    o.weights.undoubling = c.undoubling;
    o.doubling_edits = c.doubling_edits;
    o.rewrites = c.rewrites;
    // A count of 0 leaves training off, so the trained table reaches only the cases that ask for
    // it.
    if (c.rewrite_min_count > 0) {
      o.trained = true;
      o.trained_weights.rewrite = trained;
      o.rewrite_min_count = c.rewrite_min_count;
    }
    WriteStats st;
    std::string bytes = write_optimized_lookup(build_error_model(o), {}, &st);
    ErrorModelSize size = estimate_error_model_size(o);
    EXPECT_EQ(size.states, st.states);
    EXPECT_EQ(size.arcs, st.arcs);
    EXPECT_GE(size.bytes, bytes.size()) << "the byte estimate is generous";
    // The estimate may be at most twice the real size; the added 4096 bytes leave room for tiny
    // models, where a plain ratio would be too strict.
    EXPECT_LE(size.bytes, 2 * bytes.size() + 4096);
  }
  // The case that ran out of memory: refused long before that.
  ErrorModelOptions huge;
  // Only estimated, never built: by the arc formula of the size test, 5000 symbols and 5 edits
  // come to about 250 million arcs.
  for (int i = 0; i < 5000; ++i) huge.alphabet.push_back(std::to_string(i));
  huge.edits = 5;
  EXPECT_GT(estimate_error_model_size(huge).bytes, kMaxErrorModelBytes);
}

TEST(ErrorModel, EachKindOfEditAtItsWeight) {
  ErrorModelOptions o = letters("abcdefghijklmnopqrstuvwxyzW");
  Corrector c(lexicon_bytes("word\nworld\n"), o);
  // Expected costs come from the default weights, which the model also uses here, so retuning a
  // default does not break the table.
  const EditWeights w;
  struct Case {
    const char* input;
    const char* suggestion;
    double weight;  // < 0: must not be suggested
  };
  // Edits are named by what turns the input into the suggestion: "wrd" lacks a letter, so it costs
  // an insertion, and "wordd" has one too many, so it costs a deletion. Costs add up: "abrd" needs
  // a to w and b to o, two substitutions.
  const Case cases[] = {
      {"word", "word", 0.0},
      {"wrd", "word", w.insertion},
      {"wordd", "word", w.deletion},
      {"wird", "word", w.substitution},
      {"wrod", "word", w.transposition},
      {"Word", "word", w.case_substitution},
      {"wrld", "world", w.insertion},
      {"wd", "word", 2 * w.insertion},
      {"abrd", "word", 2 * w.substitution},
      {"abcd", "word", -1},                     // three edits
      {"w\xc3\xb6rd", "word", w.substitution},  // unknown character replaced
      {"wo\xc3\xb6rd", "word", w.deletion},     // unknown character deleted
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.input);
    auto got = c.correct(t.input);
    if (t.weight < 0) {
      EXPECT_EQ(got.count(t.suggestion), 0u);
    } else {
      // An ASSERT, because at() on the next line would throw if the suggestion were absent.
      ASSERT_EQ(got.count(t.suggestion), 1u);
      EXPECT_NEAR(got.at(t.suggestion), t.weight, 1e-5);
    }
  }
}

TEST(ErrorModel, EditBoundIsHonoured) {
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    Corrector c(lexicon_bytes("abcdef\n"), letters("abcdefxyz", k));
    // d substitutions away, d = 1..4.
    const char* inputs[] = {"xbcdef", "xycdef", "xyzdef", "xyzxef"};
    // The bound is inclusive: with k = 2, "xbcdef" and "xycdef" still find "abcdef", while
    // "xyzdef" needs a third edit and must not.
    for (int d = 1; d <= 4; ++d)
      EXPECT_EQ(c.correct(inputs[d - 1]).count("abcdef"), d <= k ? 1u : 0u)
          << inputs[d - 1];
  }
}

// Unknown characters pass through at no cost: the lexicon's own identity
// arcs accept them.
TEST(ErrorModel, UnknownCharactersPassThroughTheIdentitySymbol) {
  // Accepts "a" followed by one character that the lexicon has no symbol for. States are numbered
  // in the order they are added, so all three exist before an arc names them.
  Automaton lex;
  lex.add_state();
  lex.add_state();
  lex.add_state();
  lex.add_arc(0, "a", "a", 1);
  lex.add_arc(1, "@_IDENTITY_SYMBOL_@", "@_IDENTITY_SYMBOL_@", 2);
  lex.set_final(2);
  Corrector c(write_optimized_lookup(lex), letters("ab"));
  auto got = c.correct("a\xc3\xa5");
  // The suggestion spells the character that passed through.
  ASSERT_EQ(got.count("a\xc3\xa5"), 1u);
  EXPECT_NEAR(got.at("a\xc3\xa5"), 0.0f, 1e-6);
}

TEST(ErrorModel, KeyboardNeighboursAndCaseAreCheaper) {
  ErrorModelOptions o = letters("abcdefghijklmnopqrstuvwxyzW");
  o.keyboard = "qwerty";
  Corrector c(lexicon_bytes("word\n"), o);
  const EditWeights w;
  // On a QWERTY keyboard e sits beside w and p does not, so the same kind of edit gets two
  // different prices.
  EXPECT_NEAR(c.correct("eord").at("word"), w.keyboard_substitution, 1e-5);
  EXPECT_NEAR(c.correct("pord").at("word"), w.substitution, 1e-5);
  EXPECT_NEAR(c.correct("Word").at("word"), w.case_substitution, 1e-5);
  auto near = keyboard_neighbours("qwerty");
  auto has = [&](const char* a, const char* b) {
    return std::find(near.begin(), near.end(),
                     std::make_pair(std::string(a), std::string(b))) !=
           near.end();
  };
  EXPECT_TRUE(has("q", "w"));
  EXPECT_TRUE(has("g", "b"));
  EXPECT_TRUE(has("K", "L"));
  EXPECT_FALSE(has("q", "p"));
  EXPECT_FALSE(has("a", "m"));
  // An unknown layout name gives an empty list, not an error.
  EXPECT_TRUE(keyboard_neighbours("dvorak").empty());
}

TEST(ErrorModel, TrainingMakesFrequentMistakesCheaper) {
  const std::vector<std::string> alphabet{"t", "e", "h", "r", "c", "i", "v"};
  // Each correction counts as a pair of its own, so the second line gives two, and the blank line
  // at the end gives none: 5 + 1 + 1 = 7.
  TrainedWeights t = train_edit_weights(
      "teh\tthe\nteh\tthe,tech\nteh\tthe\nteh\tthe\nteh\tthe\n"
      "recieve\treceive\n\n",
      "pairs.tsv", alphabet);
  // teh -> the five times (transposition e,h), teh -> tech once (insertion
  // c), recieve -> receive (transposition i,e): 7 edits among 98 possible.
  EXPECT_EQ(t.pairs, 7u);
  EXPECT_EQ(t.edits, 7u);
  // Seven letters allow 7 insertions, 7 deletions, 42 substitutions and 42 transpositions, 98 in
  // all. Each count is raised by one over 7 + 98 = 105, so an edit seen five times costs
  // -ln(6/105), about 2.86, and one never seen -ln(1/105), about 4.65. Transposition keys hold the
  // letters in the order they were typed.
  const double denom = 7 + 98;
  EXPECT_DOUBLE_EQ(t.transposition.at({"e", "h"}), -std::log(6 / denom));
  EXPECT_DOUBLE_EQ(t.transposition.at({"i", "e"}), -std::log(2 / denom));
  EXPECT_DOUBLE_EQ(t.insertion.at("c"), -std::log(2 / denom));
  EXPECT_DOUBLE_EQ(t.unseen, -std::log(1 / denom));
  EXPECT_TRUE(t.substitution.empty());

  ErrorModelOptions o = letters("thecirv");
  o.trained = true;
  o.trained_weights = t;
  Corrector c(lexicon_bytes("the\nreceive\n"), o);
  EXPECT_NEAR(c.correct("teh").at("the"), t.transposition.at({"e", "h"}), 1e-5);
  // No substitution occurred in training, so r to e has no entry and falls back to the unseen
  // weight.
  EXPECT_NEAR(c.correct("thr").at("the"), t.unseen, 1e-5);

  try {
    train_edit_weights("teh the\n", "pairs.tsv", alphabet);
    // Reached only if the line with a space in place of the tab is accepted.
    ADD_FAILURE();
  } catch (const BuildError& e) {
    EXPECT_STREQ(
        e.what(),
        "pairs.tsv:1: expected misspelling<TAB>correction[,correction...]");
  }
}

TEST(ErrorModel, RefusesAnEmptyAlphabetAndBadBounds) {
  EXPECT_THROW(build_error_model(ErrorModelOptions{}), BuildError);
  // The values just outside both ends of the range; the check after the loop shows that kMaxEdits
  // itself is allowed.
  for (int k : {0, kMaxEdits + 1})
    EXPECT_THROW(build_error_model(letters("ab", k)), BuildError) << k;
  EXPECT_NO_THROW(build_error_model(letters("ab", kMaxEdits)));
}

TEST(ErrorModel, AlphabetFromALexiconSkipsFlagsAndReservedSymbols) {
  Automaton a;
  a.add_state();
  a.add_state();
  a.add_arc(0, "b", "b", 1);
  a.add_arc(0, "@P.F.x@", "@P.F.x@", 1);
  a.add_arc(0, "@_UNKNOWN_SYMBOL_@", "@_UNKNOWN_SYMBOL_@", 1);
  // Only the input side counts: "a" joins the alphabet and the output "TAG" does not.
  a.add_arc(1, "a", "TAG", 0);
  a.set_final(1);
  EXPECT_EQ(alphabet_of_lexicon(write_optimized_lookup(a), "lex"),
            (std::vector<std::string>{"b", "a"}));
}

}  // namespace
}  // namespace velk_build
