// Tests of error-model settings files: trained edit weights written out and
// read back, and the lines such files refuse.
#include <gtest/gtest.h>

#include <string>

#include "build-error.h"
#include "errmodel-builder.h"
#include "ol-writer.h"

namespace velk_build {
namespace {

// Checks that error-model options survive being turned into settings text and read back, and that
// bad settings lines are refused with an exact message. The round-trip tests pass the output of
// settings_file_text to apply_settings_file on a second options object, then compare the models
// built from both. The other tests feed in hand-written lines, or options that cannot be written,
// and look for BuildError. The pairs here, a misspelling, a tab and its correction on each line,
// train the weights of the first round trip.
const char kPairs[] =
    "teh\tthe\n"
    "recieve\treceive\n"
    "wich\twhich\n"
    "acheive\tachieve\n"
    "thier\ttheir\n"
    "begining\tbeginning\n"
    // An edit between symbols outside the alphabet: the model has no arc
    // for it, and the saved file leaves it out.
    "coca cola\tcoca-cola\n";

// The alphabet has to be set before training, which takes it as an argument. The trained flag is
// set by hand beside the trained weights.
ErrorModelOptions trained_options() {
  ErrorModelOptions o;
  o.alphabet = alphabet_of_string("abcdefghijklmnopqrstuvwxyz'");
  o.edits = 3;
  o.keyboard = "qwerty";
  o.weights.case_substitution = 0.25;
  o.trained_weights = train_edit_weights(kPairs, "pairs.tsv", o.alphabet);
  o.trained = true;
  return o;
}

TEST(ErrmodelSettings, SavedTrainedWeightsRebuildTheSameModel) {
  ErrorModelOptions original = trained_options();
  // "coca cola" must really have trained a space-to-hyphen edit; otherwise the erase below would
  // do nothing and the test would not show that saving drops it.
  ASSERT_TRUE(original.trained_weights.substitution.count({" ", "-"}));
  std::string text = settings_file_text(original);
  // Erased only after the text is made, so the text was saved with the edit present and is
  // compared with weights that lack it.
  original.trained_weights.substitution.erase({" ", "-"});

  ErrorModelOptions reread;
  reread.alphabet = original.alphabet;
  apply_settings_file(text, "saved.conf", &reread);

  EXPECT_TRUE(reread.trained);
  EXPECT_EQ(reread.edits, 3);
  EXPECT_EQ(reread.keyboard, "qwerty");
  // The maps are compared exactly, so a weight saved with too few digits to read back as the same
  // number fails here.
  EXPECT_EQ(reread.trained_weights.substitution,
            original.trained_weights.substitution);
  EXPECT_EQ(reread.trained_weights.transposition,
            original.trained_weights.transposition);
  EXPECT_EQ(reread.trained_weights.insertion,
            original.trained_weights.insertion);
  EXPECT_EQ(reread.trained_weights.deletion, original.trained_weights.deletion);
  EXPECT_EQ(reread.trained_weights.unseen, original.trained_weights.unseen);
  // Comparing the written models also covers settings not compared by name above, as far as they
  // affect the model.
  EXPECT_EQ(write_optimized_lookup(build_error_model(reread)),
            write_optimized_lookup(build_error_model(original)));
}

TEST(ErrmodelSettings, UntrainedSettingsRoundTrip) {
  ErrorModelOptions original;
  original.alphabet = alphabet_of_string("abc");
  original.weights.insertion = 1.75;
  // 0.1 has no exact binary form, unlike 1.75, so it tests the digits that are saved.
  original.weights.transposition = 0.1;
  ErrorModelOptions reread;
  reread.alphabet = original.alphabet;
  apply_settings_file(settings_file_text(original), "saved.conf", &reread);
  // Lines for trained weights switch this flag on when read, so it stays false only if saving
  // untrained options writes none of them.
  EXPECT_FALSE(reread.trained);
  EXPECT_EQ(reread.keyboard, "");
  EXPECT_EQ(write_optimized_lookup(build_error_model(reread)),
            write_optimized_lookup(build_error_model(original)));
}

// A trained edit's setting name is its kind followed by its symbols, split at runs of spaces, and
// # starts a comment. The file name passed along only labels error messages, as the settings come
// from the string.
TEST(ErrmodelSettings, TrainedWeightLinesSetTheirEdit) {
  ErrorModelOptions o;
  apply_settings_file(
      "unseen = 9\n"
      "substitution  a e = 1.5  # extra spaces between symbols\n"
      "transposition i e = 2\n"
      "insertion ' = 3\n"
      "deletion x = 4\n",
      "weights.conf", &o);
  // No line sets this flag directly; reading trained weights turns it on.
  EXPECT_TRUE(o.trained);
  const TrainedWeights& t = o.trained_weights;
  EXPECT_EQ(t.unseen, 9.0);
  // The symbols keep their order in the key: the typed one first, then the intended one.
  EXPECT_EQ(t.substitution.at({"a", "e"}), 1.5);
  EXPECT_EQ(t.transposition.at({"i", "e"}), 2.0);
  EXPECT_EQ(t.insertion.at("'"), 3.0);
  EXPECT_EQ(t.deletion.at("x"), 4.0);
}

// A wrong number of symbols makes the whole name unknown: "substitution a" has one too few and
// "insertion a b" one too many. Whole-number limits are tested just outside the range, such as 0
// and 6 for edits, which takes 1 to 5. The last message has no line number, since a lacking
// 'unseen' belongs to no single line.
TEST(ErrmodelSettings, RefusedLines) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"unseen = 9\nsubstitution a = 1\n",
       "weights.conf:2: substitution a: unknown setting"},
      {"unseen = 9\ninsertion a b = 1\n",
       "weights.conf:2: insertion a b: unknown setting"},
      {"unseen = 9\nswap a b = 1\n",
       "weights.conf:2: swap a b: unknown setting"},
      {"colour = 3\n", "weights.conf:1: colour: unknown setting"},
      {"= 3\n", "weights.conf:1: expected name=value"},
      {"edits 2\n", "weights.conf:1: expected name=value"},
      {"unseen = 9\ndeletion a = -1\n",
       "weights.conf:2: deletion a: expects a number from 0 to 1000000, got "
       "'-1'"},
      {"unseen = lots\n",
       "weights.conf:1: unseen: expects a number from 0 to 1000000, got "
       "'lots'"},
      {"edits = 6\n",
       "weights.conf:1: edits: expects a whole number from 1 to 5, got '6'"},
      {"edits = 0\n",
       "weights.conf:1: edits: expects a whole number from 1 to 5, got '0'"},
      {"keyboard = azerty\n",
       "weights.conf:1: keyboard: expects qwerty or none, got 'azerty'"},
      {"doubling-edits = 4\n",
       "weights.conf:1: doubling-edits: expects a whole number from 0 to 3, "
       "got '4'"},
      {"doubling-edits = 1.5\n",
       "weights.conf:1: doubling-edits: expects a whole number from 0 to 3, "
       "got '1.5'"},
      {"light-edit-weight = -1\n",
       "weights.conf:1: light-edit-weight: expects a number from 0 to "
       "1000000, got '-1'"},
      {"training-smoothing = 0\n",
       "weights.conf:1: training-smoothing: expects a number from 0.001 to "
       "1000, got '0'"},
      {"rewrite-min-count = -1\n",
       "weights.conf:1: rewrite-min-count: expects a whole number from 0 to "
       "1000000, got '-1'"},
      {"unseen = 9\nrewrite sh = 1\n",
       "weights.conf:2: rewrite sh: unknown setting"},
      {"unseen = 9\nrewrite sh ti = -2\n",
       "weights.conf:2: rewrite sh ti: expects a number from 0 to 1000000, got "
       "'-2'"},
      {"substitution a e = 1\n",
       "weights.conf: trained edit weights need an 'unseen' weight"},
  };
  for (const Case& c : cases) {
    // Fresh options for each case keep an 'unseen' weight read by an earlier case from satisfying
    // the last one, which must fail for want of it.
    ErrorModelOptions o;
    try {
      apply_settings_file(c.text, "weights.conf", &o);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const BuildError& e) {
      // Both sides are C strings, so EXPECT_EQ would compare pointers instead of text.
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
}

// Every weight of a settings file, a kind's or a trained edit's, takes a
// number from 0 to kMaxWeightSetting: a larger one would be infinite in
// the model's floats.
TEST(ErrmodelSettings, EveryWeightTakesAFiniteRange) {
  const char* const names[] = {"insertion",
                               "deletion",
                               "substitution",
                               "transposition",
                               "keyboard-substitution",
                               "case-substitution",
                               "first-letter",
                               "doubling",
                               "undoubling",
                               "unseen",
                               "substitution a b",
                               "transposition a b",
                               "insertion a",
                               "deletion a"};
  for (const char* name : names) {
    // 1e300 fits a double but not a float, 1e999 fits neither, and 1000001 is just past the limit.
    // Comparisons with nan are false, so a check that only looks for values below 0 or above the
    // limit would let it through.
    for (const char* value :
         {"1e300", "1000001", "-1", "inf", "nan", "1e999"}) {
      ErrorModelOptions o;
      const std::string line = std::string(name) + " = " + value + "\n";
      try {
        // The leading 'unseen' line gives trained edits the weight they need and puts the tested
        // line second, hence the 2 in the message.
        apply_settings_file("unseen = 9\n" + line, "weights.conf", &o);
        ADD_FAILURE() << "accepted: " << line;
      } catch (const BuildError& e) {
        EXPECT_EQ(e.what(), "weights.conf:2: " + std::string(name) +
                                ": expects a number from 0 to 1000000, got '" +
                                value + "'");
      }
    }
    // Both ends of the range are allowed. to_string writes them with six decimals, so 0 is read
    // from "0.000000". For 'unseen' itself the line repeats a setting, which is accepted.
    for (double value : {0.0, kMaxWeightSetting}) {
      // A trained model needs an 'unseen' weight above 0.
      if (std::string(name) == "unseen" && value == 0) continue;
      ErrorModelOptions o;
      const std::string line =
          std::string(name) + " = " + std::to_string(value) + "\n";
      EXPECT_NO_THROW(apply_settings_file("unseen = 9\n" + line, "w", &o))
          << line;
    }
  }
}

// Each symbol would break the line it is saved in: # starts a comment, = ends the name, and the
// space in "a b" would make it read as two symbols.
TEST(ErrmodelSettings, SymbolsAFileCannotHoldAreRefusedWhenSaving) {
  for (const char* symbol : {"#", "=", "a b"}) {
    ErrorModelOptions o;
    // With training on and 'unseen' above 0, the symbol is what is left to cause the throw.
    o.trained = true;
    o.trained_weights.unseen = 5;
    o.trained_weights.insertion[symbol] = 1;
    EXPECT_THROW(settings_file_text(o), BuildError) << symbol;
  }
}

}  // namespace
}  // namespace velk_build
