// Tests of the fallback error model of an archive: when suggest and
// suggest_analyses ask it, what its index.xml threshold reads as, which
// error model is the main one, and two spellers over one lexicon object.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ol-writer.h"
#include "search/search-core.h"
#include "support/archive_writer.h"
#include "support/speller_fixtures.h"
#include "velk_ol/zvelk-treller.h"

namespace velk_ol {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using velk_test::ArchiveFormat;
using velk_test::ArchiveMember;
using velk_test::TempFile;

typedef std::vector<std::pair<std::string, float>> Results;
typedef std::vector<std::pair<std::pair<std::string, std::string>, float>>
    PairResults;

const char kIdentity[] = "@_IDENTITY_SYMBOL_@";

std::vector<std::string> letters() {
  return velk_test::utf8_characters("abcdefghijklmnopqrstuvwxyz");
}

// The fixture's words. With the main model (one edit of weight 1) "abcx"
// reaches abcd at 1 and nothing else, "abqq" nothing; the fallback (two
// edits of weight 2) reaches abcd at 2 and abxy at 4 from "abcx", both at 4
// from "abqq". "qqqq" is out of reach of both.
const std::vector<std::string> kWords = {"abcd", "abxy", "zzzz"};

const Results kMainForAbcx = {{"abcd", 1.0f}};
const Results kFallbackForAbcx = {{"abcd", 2.0f}, {"abxy", 4.0f}};
const Results kFallbackForAbqq = {{"abcd", 4.0f}, {"abxy", 4.0f}};

std::string automaton_bytes(const velk_build::Automaton& a) {
  return velk_build::write_optimized_lookup(a);
}

std::string lexicon_bytes() {
  return automaton_bytes(velk_test::unweighted_lexicon(kWords));
}

std::string main_model_bytes() {
  return automaton_bytes(velk_test::edit_distance_model(letters(), 1, 1.0f));
}

std::string fallback_model_bytes() {
  return automaton_bytes(velk_test::edit_distance_model(letters(), 2, 2.0f));
}

// index.xml with an errmodel element for the fallback holding `models` as
// its <model> children (none: no threshold).
std::string index_with_fallback_models(const std::vector<std::string>& models) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<velkspeller velkversion=\"3\" dtdversion=\"1.0\">"
      "<info><locale>en</locale></info>"
      "<acceptor id=\"acceptor.default.velk\"/>"
      "<errmodel id=\"errmodel.default.velk\"><type type=\"default\"/>"
      "</errmodel>"
      "<errmodel id=\"errmodel.fallback.velk\">"
      "<description>wider</description>";
  for (const std::string& m : models) xml += "<model>" + m + "</model>";
  return xml + "</errmodel></velkspeller>\n";
}

std::vector<ArchiveMember> fallback_members(
    const std::vector<std::string>& models) {
  return {{"index.xml", index_with_fallback_models(models)},
          {"acceptor.default.velk", lexicon_bytes()},
          {"errmodel.default.velk", main_model_bytes()},
          {"errmodel.fallback.velk", fallback_model_bytes()}};
}

// Loads `members` (zip, stored) into `speller`; returns what went to
// stderr. A throw fails the test.
std::string load(ZVelkTreller& speller,
                 const std::vector<ArchiveMember>& members) {
  TempFile file;
  velk_test::write_archive(file, ArchiveFormat::kZipStored, members);
  CaptureStderr();
  try {
    speller.read_zvelk(file.path());
  } catch (const std::exception& e) {
    ADD_FAILURE() << "loading threw " << e.what();
  }
  return GetCapturedStderr();
}

Results drain(WeightedStringQueue queue) {
  return velk_test::drain(std::move(queue));
}

// ---------------------------------------------------------------------------
// When the fallback is asked.

struct ThresholdCase {
  const char* name;
  std::vector<std::string> models;  // the fallback's <model> texts
  // Whether the main result of "abcx" (best weight 1) asks the fallback.
  bool abcx_asks_fallback;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

class FallbackThreshold : public testing::TestWithParam<ThresholdCase> {};

TEST_P(FallbackThreshold, DecidesWhenTheFallbackIsAsked) {
  const ThresholdCase& c = GetParam();
  ZVelkTreller speller;
  // A malformed threshold is no reason to refuse the archive, nor to talk.
  EXPECT_EQ(load(speller, fallback_members(c.models)), "");
  EXPECT_EQ(drain(speller.suggest("abcx")),
            c.abcx_asks_fallback ? kFallbackForAbcx : kMainForAbcx);
  EXPECT_EQ(speller.suggested_by_fallback(), c.abcx_asks_fallback);
  // An empty main result asks the fallback whatever the threshold.
  EXPECT_EQ(drain(speller.suggest("abqq")), kFallbackForAbqq);
  EXPECT_TRUE(speller.suggested_by_fallback());
  // Nothing from either: empty, and not the fallback's.
  EXPECT_TRUE(speller.suggest("qqqq").empty());
  EXPECT_FALSE(speller.suggested_by_fallback());
  // A word the main model reaches at 0 never needs the fallback.
  EXPECT_EQ(drain(speller.suggest("abcd")), (Results{{"abcd", 0.0f}}));
  EXPECT_FALSE(speller.suggested_by_fallback());
  // The check and the analysis never use it.
  EXPECT_FALSE(speller.spell("abqq"));
  EXPECT_TRUE(speller.analyse("abqq").empty());
}

INSTANTIATE_TEST_SUITE_P(
    ModelTexts, FallbackThreshold,
    testing::Values(
        ThresholdCase{"NoThreshold", {}, false},
        ThresholdCase{"BelowTheBestWeight", {"fallback-above=0.5"}, true},
        ThresholdCase{
            "ZeroAsksForEveryWeightAboveIt", {"fallback-above=0"}, true},
        ThresholdCase{"AboveTheBestWeight", {"fallback-above=1.5"}, false},
        // "Above" is strict: a best weight equal to it is good enough.
        ThresholdCase{"EqualToTheBestWeight", {"fallback-above=1"}, false},
        ThresholdCase{
            "SurroundedByWhiteSpace", {"\n  fallback-above=0.5\n"}, true},
        ThresholdCase{"AfterAnotherModelText",
                      {"two edits, weight 2", "fallback-above=0.25"},
                      true},
        ThresholdCase{"FirstValidOneWins",
                      {"fallback-above=0.5", "fallback-above=9"},
                      true},
        // Malformed: only an empty main result asks the fallback.
        ThresholdCase{"EmptyValue", {"fallback-above="}, false},
        ThresholdCase{"NoValue", {"fallback-above"}, false},
        ThresholdCase{"EmptyModel", {""}, false},
        ThresholdCase{"Negative", {"fallback-above=-1"}, false},
        ThresholdCase{"Signed", {"fallback-above=+0.5"}, false},
        ThresholdCase{"Exponent", {"fallback-above=5e-1"}, false},
        ThresholdCase{"NoLeadingDigit", {"fallback-above=.5"}, false},
        ThresholdCase{"NoDigitAfterThePoint", {"fallback-above=0."}, false},
        ThresholdCase{"TwoPoints", {"fallback-above=0.5.1"}, false},
        ThresholdCase{"TrailingText", {"fallback-above=0.5x"}, false},
        ThresholdCase{
            "SpaceAroundTheEqualsSign", {"fallback-above = 0.5"}, false},
        ThresholdCase{"OtherKey", {"fallback-below=0.5"}, false},
        ThresholdCase{"Infinity", {"fallback-above=inf"}, false},
        ThresholdCase{"NotANumber", {"fallback-above=nan"}, false},
        ThresholdCase{
            "BeyondAFloat", {"fallback-above=" + std::string(60, '9')}, false}),
    [](const testing::TestParamInfo<ThresholdCase>& info) {
      return std::string(info.param.name);
    });

TEST(Fallback, LimitsApplyToTheFallbackSearch) {
  ZVelkTreller speller;
  load(speller, fallback_members({"fallback-above=0.5"}));
  speller.set_queue_limit(1);
  EXPECT_EQ(drain(speller.suggest("abcx")), (Results{{"abcd", 2.0f}}));
  // Within 3 the main search finds abcd (1, above the threshold) and the
  // fallback abcd (2): the fallback's.
  speller.set_queue_limit(0);
  speller.set_weight_limit(3.0f);
  EXPECT_EQ(drain(speller.suggest("abcx")), (Results{{"abcd", 2.0f}}));
  // Within 1.5 the fallback finds nothing: the main result stands.
  speller.set_weight_limit(1.5f);
  EXPECT_EQ(drain(speller.suggest("abcx")), kMainForAbcx);
  // Nothing within 3.5 for "abqq" from either.
  speller.set_weight_limit(3.5f);
  EXPECT_TRUE(speller.suggest("abqq").empty());
}

TEST(Fallback, ArchiveWithoutOneBehavesAsBefore) {
  ZVelkTreller speller;
  // The metadata may describe a fallback that the archive does not hold.
  EXPECT_EQ(load(speller, {{"index.xml",
                            index_with_fallback_models({"fallback-above=0"})},
                           {"acceptor.default.velk", lexicon_bytes()},
                           {"errmodel.default.velk", main_model_bytes()}}),
            "");
  EXPECT_EQ(drain(speller.suggest("abcx")), kMainForAbcx);
  EXPECT_TRUE(speller.suggest("abqq").empty());
}

TEST(Fallback, ReloadingAnArchiveWithoutOneDropsIt) {
  ZVelkTreller speller;
  load(speller, fallback_members({}));
  ASSERT_EQ(drain(speller.suggest("abqq")), kFallbackForAbqq);
  load(speller, {{"acceptor.default.velk", lexicon_bytes()},
                 {"errmodel.default.velk", main_model_bytes()}});
  EXPECT_TRUE(speller.suggest("abqq").empty());
  // And loading one again brings it back.
  load(speller, fallback_members({}));
  EXPECT_EQ(drain(speller.suggest("abqq")), kFallbackForAbqq);
}

TEST(Fallback, InjectedSpellerHasNone) {
  std::unique_ptr<Transducer> lexicon =
      velk_test::load_transducer(velk_test::unweighted_lexicon(kWords));
  std::unique_ptr<Transducer> model = velk_test::load_transducer(
      velk_test::edit_distance_model(letters(), 1, 1.0f));
  ZVelkTreller speller;
  load(speller, fallback_members({}));
  // Made the fallback speller: injecting must release it too (the
  // sanitizer build reports a leak or a use of the released archive).
  ASSERT_EQ(drain(speller.suggest("abqq")), kFallbackForAbqq);
  speller.inject_speller(new Speller(model.get(), lexicon.get()));
  EXPECT_FALSE(speller.suggested_by_fallback());
  EXPECT_TRUE(speller.suggest("abqq").empty());
  EXPECT_EQ(drain(speller.suggest("abcx")), kMainForAbcx);
}

// ---------------------------------------------------------------------------
// Which error model is the main one.

struct ChoiceCase {
  const char* name;
  std::vector<ArchiveMember> members;
  const char* expected_stderr;
  // What "abqq" gets: the main (two-edit "wide" model) or fallback answer.
  Results abqq;
  // What "abcx" gets with one edit of weight 1 as the main model.
  Results abcx;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class FallbackChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(FallbackChoice, TheFallbackIsNeverTheMainModelWhenAnotherExists) {
  const ChoiceCase& c = GetParam();
  ZVelkTreller speller;
  EXPECT_EQ(load(speller, c.members), c.expected_stderr);
  EXPECT_EQ(drain(speller.suggest("abqq")), c.abqq);
  EXPECT_EQ(drain(speller.suggest("abcx")), c.abcx);
}

INSTANTIATE_TEST_SUITE_P(
    MemberNames, FallbackChoice,
    testing::Values(
        // Without a "default" pair the first error model by id would be
        // "fallback"; the other one is the main model instead.
        ChoiceCase{"OtherIdSortsAfterTheFallback",
                   {{"acceptor.en.velk", lexicon_bytes()},
                    {"errmodel.fallback.velk", fallback_model_bytes()},
                    {"errmodel.zz.velk", main_model_bytes()}},
                   "Could not find default speller, using en zz\n",
                   kFallbackForAbqq,
                   kMainForAbcx},
        ChoiceCase{"OtherIdSortsBeforeTheFallback",
                   {{"acceptor.en.velk", lexicon_bytes()},
                    {"errmodel.fallback.velk", fallback_model_bytes()},
                    {"errmodel.a.velk", main_model_bytes()}},
                   "Could not find default speller, using en a\n",
                   kFallbackForAbqq,
                   kMainForAbcx},
        // The only error model is the main one, whatever its id.
        ChoiceCase{"OnlyErrorModelIsTheMainOne",
                   {{"acceptor.default.velk", lexicon_bytes()},
                    {"errmodel.fallback.velk", fallback_model_bytes()}},
                   "Could not find default speller, using default fallback\n",
                   kFallbackForAbqq,
                   kFallbackForAbcx},
        ChoiceCase{"DefaultPairWithAFallback",
                   {{"errmodel.fallback.velk", fallback_model_bytes()},
                    {"acceptor.default.velk", lexicon_bytes()},
                    {"errmodel.default.velk", main_model_bytes()}},
                   "",
                   kFallbackForAbqq,
                   kMainForAbcx}),
    [](const testing::TestParamInfo<ChoiceCase>& info) {
      return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------
// Suggestions with analyses.

// A lexicon that writes each word followed by "+N".
velk_build::Automaton tagging_lexicon(const std::vector<std::string>& words) {
  velk_build::Automaton a;
  a.add_state();
  for (const std::string& word : words) {
    uint32_t state = 0;
    for (char c : word) {
      const uint32_t next = a.add_state();
      a.add_arc(state, std::string(1, c), std::string(1, c), next);
      state = next;
    }
    const uint32_t end = a.add_state();
    a.add_arc(state, "", "+N", end);
    a.set_final(end);
  }
  return a;
}

TEST(Fallback, SuggestAnalysesAnalysesTheFallbacksSuggestions) {
  ZVelkTreller speller;
  std::vector<ArchiveMember> members = fallback_members({});
  members[1].data = automaton_bytes(tagging_lexicon(kWords));
  load(speller, members);
  WeightedPairQueue pairs = speller.suggest_analyses("abqq");
  PairResults got;
  for (; !pairs.empty(); pairs.pop()) got.push_back(pairs.top());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (PairResults{{{"abcd", "abcd+N"}, 0.0f},
                              {{"abxy", "abxy+N"}, 0.0f}}));
  EXPECT_TRUE(speller.suggested_by_fallback());
  EXPECT_TRUE(speller.suggest_analyses("qqqq").empty());
  // Without a threshold, a main result stands for the analyses too.
  pairs = speller.suggest_analyses("abcx");
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs.top().first.first, "abcd");
}

// ---------------------------------------------------------------------------
// Two spellers over one lexicon object.

// An edit model over a-z that also copies, at no weight, any character it
// does not know (its identity symbol).
velk_build::Automaton copying_edit_model(int max_edits, float weight) {
  velk_build::Automaton a =
      velk_test::edit_distance_model(letters(), max_edits, weight);
  for (int e = 0; e <= max_edits; ++e) {
    a.add_arc(uint32_t(e), kIdentity, kIdentity, uint32_t(e), 0.0f);
  }
  return a;
}

// Words over a-z, one with a character only the lexicon knows (é), and the
// pattern x?z, whose middle is any character the lexicon does not know.
velk_build::Automaton shared_lexicon() {
  velk_build::Automaton a = velk_test::unweighted_lexicon(
      {"abcd", "abxy", "caf\xc3\xa9", "cafe", "xaz"});
  const uint32_t x = a.add_state(), any = a.add_state(), z = a.add_state();
  a.add_arc(0, "x", "x", x);
  a.add_arc(x, kIdentity, kIdentity, any);
  a.add_arc(any, "z", "z", z);
  a.set_final(z);
  return a;
}

// One step of the interleaving: speller 0 or 1, check, correct or analyse.
struct Step {
  int speller;
  char op;  // 'k' check, 'c' correct, 'a' analyse
  const char* word;
};

struct Answer {
  bool accepted = false;
  Results results;
  bool operator==(const Answer& o) const {
    return accepted == o.accepted && results == o.results;
  }
};

Answer run_step(Speller& s, const Step& step) {
  std::string copy = step.word;
  Answer a;
  switch (step.op) {
    case 'k':
      a.accepted = s.check(&copy[0]);
      break;
    case 'c':
      a.results = drain(s.correct(&copy[0]));
      break;
    default:
      a.results = drain(s.analyse(&copy[0]));
  }
  return a;
}

// With and without sharing the summaries of lexicon states and the working
// memory of the searches (as the archive's fallback speller does).
class SharedLexicon : public testing::TestWithParam<bool> {};

TEST_P(SharedLexicon, TwoSpellersAnswerAsIfEachHadItsOwn) {
  // ß, ☃, ж and ü are known to no transducer: each first meeting adds them
  // to the lexicon's alphabet (and to the meeting speller's error model);
  // the other speller, whose tables and caches were made before, must then
  // translate them the same way. é is known to the lexicon only.
  const std::vector<Step> steps = {
      {0, 'k', "abcd"},        // fills 0's check tables
      {1, 'c', "abcx"},        // fills 1's first-symbol cache for a
      {0, 'c', "abqx"},        // and 0's
      {1, 'k', "x\xc3\x9fz"},  // 1 adds ß
      {0, 'k', "x\xc3\x9fz"},  // 0 meets it in the lexicon
      {0, 'c', "x\xc3\x9fq"},  // 0 corrects with it
      {1, 'c', "x\xc3\x9fq"},
      {0, 'c', "\xe2\x98\x83\x61z"},  // 0 adds ☃ as a first symbol
      {1, 'c', "\xe2\x98\x83\x61z"},
      {1, 'c', "x\xd0\xb6q"},  // 1 adds ж
      {0, 'k', "x\xd0\xb6z"},
      {0, 'a', "x\xd0\xb6z"},
      {1, 'a', "x\xc3\xbcz"},  // 1 adds ü by analysing
      {0, 'c', "x\xc3\xbc"},
      {1, 'k', "caf\xc3\xa9"},
      {0, 'c', "caf\xc3\xa9s"},
      {1, 'c', "cbf\xc3\xa9"},
      {0, 'k', "abcd"},  // 0's check tables after all that
      {1, 'k', "x\xe2\x98\x83z"},
      {0, 'c', "abcx"},
      {1, 'c', "xaq"},
  };
  const velk_build::Automaton lexicon_automaton = shared_lexicon();
  const velk_build::Automaton models[2] = {copying_edit_model(1, 1.0f),
                                           copying_edit_model(2, 2.0f)};

  // Both spellers over one lexicon object.
  std::unique_ptr<Transducer> lexicon =
      velk_test::load_transducer(lexicon_automaton);
  std::unique_ptr<Transducer> shared_models[2] = {
      velk_test::load_transducer(models[0]),
      velk_test::load_transducer(models[1])};
  std::unique_ptr<Speller> shared[2] = {
      std::unique_ptr<Speller>(
          new Speller(shared_models[0].get(), lexicon.get())),
      std::unique_ptr<Speller>(
          new Speller(shared_models[1].get(), lexicon.get()))};
  if (GetParam()) {
    shared[1]->share_search_memory(*shared[0]);
    ASSERT_EQ(shared[1]->search_->summaries, shared[0]->search_->summaries);
    ASSERT_EQ(shared[1]->search_->scratch, shared[0]->search_->scratch);
  }
  // Each over a lexicon of its own.
  velk_test::SpellerFixture own[2] = {
      velk_test::SpellerFixture(&models[0], lexicon_automaton),
      velk_test::SpellerFixture(&models[1], lexicon_automaton)};

  // Twice: the second round meets every character known and every cache
  // entry filled.
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      const Answer got = run_step(*shared[step.speller], step);
      const Answer want = run_step(*own[step.speller].speller, step);
      EXPECT_TRUE(got == want)
          << "round " << round << ", step " << i << ": speller " << step.speller
          << " '" << step.op << "' " << step.word;
    }
  }
  // The steps are meant to find something: a test whose every answer is
  // empty would show nothing.
  EXPECT_TRUE(run_step(*shared[0], {0, 'k', "x\xc3\x9fz"}).accepted);
  EXPECT_EQ(run_step(*shared[1], {1, 'c', "x\xc3\x9fq"}).results,
            (Results{{"x\xc3\x9fz", 2.0f}}));
  EXPECT_EQ(run_step(*shared[0], {0, 'c', "x\xd0\xb6q"}).results,
            (Results{{"x\xd0\xb6z", 1.0f}}));
}

INSTANTIATE_TEST_SUITE_P(Summaries, SharedLexicon, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Shared"
                                                         : "EachItsOwn");
                         });

TEST(SharedLexicon, SearchMemoryIsSharedOnlyOverTheSameLexicon) {
  const velk_build::Automaton lexicon_automaton = shared_lexicon();
  std::unique_ptr<Transducer> lexicon =
      velk_test::load_transducer(lexicon_automaton);
  std::unique_ptr<Transducer> other_lexicon =
      velk_test::load_transducer(lexicon_automaton);
  std::unique_ptr<Transducer> model =
      velk_test::load_transducer(copying_edit_model(1, 1.0f));
  Speller a(model.get(), lexicon.get());
  Speller b(model.get(), other_lexicon.get());
  Speller no_model(nullptr, lexicon.get());
  b.share_search_memory(a);
  EXPECT_NE(b.search_->summaries, a.search_->summaries);
  EXPECT_NE(b.search_->scratch, a.search_->scratch);
  no_model.share_search_memory(a);
  EXPECT_EQ(no_model.search_->summaries, nullptr);
  EXPECT_NE(no_model.search_->scratch, a.search_->scratch);
  Speller c(model.get(), lexicon.get());
  c.share_search_memory(a);
  EXPECT_EQ(c.search_->summaries, a.search_->summaries);
  EXPECT_EQ(c.search_->scratch, a.search_->scratch);
}

}  // namespace
}  // namespace velk_ol
