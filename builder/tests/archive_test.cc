// Tests of speller archives: what the library's archive loader makes of
// them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "build-error.h"
#include "errmodel-builder.h"
#include "lexicon-builder.h"
#include "ol-writer.h"
#include "test-util.h"
#include "velk_ol/zvelk-treller.h"
#include "zip-writer.h"
#include "zvelk-writer.h"

namespace velk_build {
namespace {

using testing_util::TempDir;

// Gives the serialized bytes in memory, the form write_zvelk takes, so these tests need no lexicon
// file. The same options go to parsing and building; "w" is the source name handed to the parser.
std::string lexicon(const std::string& words) {
  LexiconOptions o;
  return write_optimized_lookup(
      build_lexicon(parse_word_list(words, "w", o), o, nullptr));
}

// Only the alphabet is set, so the number of edits and all weights are the builder's defaults.
std::string errmodel(const std::string& letters) {
  ErrorModelOptions o;
  o.alphabet = alphabet_of_string(letters);
  return write_optimized_lookup(build_error_model(o));
}

// Pops the queue from the top, so the words come out in the library's own ranking, first
// suggestion first, and callers may compare order as well as content.
std::vector<std::string> suggestions(velk_ol::ZVelkTreller& z,
                                     const std::string& w) {
  auto q = z.suggest(w);
  std::vector<std::string> out;
  for (; !q.empty(); q.pop()) out.push_back(q.top().first);
  return out;
}

// The title holds "<", ">" and "&", so it comes back unchanged only if the writer escapes XML
// text.
TEST(Archive, LoadsAsTheDefaultSpellerWithItsMetadata) {
  TempDir dir;
  SpellerMetadata m;
  m.locale = "en-US";
  m.title = "Test <speller> & co";
  m.description = "words";
  m.version = "1.2";
  m.date = "2026-12-20";
  m.acceptor_description = "lexicon";
  m.errmodel_description = "edits";
  const std::string path = dir.file("t.zvelk");
  write_zvelk(path, lexicon("cat\ncar\ndog\n"), errmodel("acdgort"), m);
  // After a successful write nothing may remain beside the archive under the ".part" name.
  EXPECT_FALSE(testing_util::exists(path + ".part"));

  velk_ol::ZVelkTreller z;
  ::testing::internal::CaptureStderr();
  z.read_zvelk(path);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "")
      << "no unknown members, no fallback speller, no XML complaints";
  EXPECT_TRUE(z.spell("cat"));
  EXPECT_FALSE(z.spell("cta"));
  // "cta" is "cat" with two neighbours swapped. Only membership is checked, not rank.
  auto s = suggestions(z, "cta");
  EXPECT_NE(std::find(s.begin(), s.end(), "cat"), s.end());

  const auto& meta = z.get_metadata();
  EXPECT_EQ(meta.info.locale, "en-US");
  // Texts are keyed by the locale set above; with no locale set the key is "und", as the fallback
  // test shows.
  EXPECT_EQ(meta.info.title.at("en-US"), "Test <speller> & co");
  EXPECT_EQ(meta.info.description.at("en-US"), "words");
  EXPECT_EQ(meta.info.version, "1.2");
  EXPECT_EQ(meta.info.date, "2026-12-20");
  EXPECT_EQ(meta.info.producer, "velk-build");
  // The metadata sets no id, so this key and the member name below rest on the writer's "default".
  ASSERT_EQ(meta.acceptor.count("default"), 1u);
  EXPECT_EQ(meta.acceptor.at("default").id, "acceptor.default.velk");
  EXPECT_EQ(meta.acceptor.at("default").description.at("en-US"), "lexicon");
  ASSERT_EQ(meta.errmodel.size(), 1u);
  EXPECT_EQ(meta.errmodel[0].descr, "default");
  EXPECT_EQ(meta.errmodel[0].description.at("en-US"), "edits");
}

TEST(Archive, WithoutErrorModelOnlyChecks) {
  TempDir dir;
  SpellerMetadata m;
  m.id = "small";
  const std::string path = dir.file("t.zvelk");
  // An empty error model string means none: the archive then has neither the member nor its
  // metadata entry, and suggest() returns an empty queue.
  write_zvelk(path, lexicon("cat\n"), "", m);
  velk_ol::ZVelkTreller z;
  z.read_zvelk(path);
  EXPECT_TRUE(z.spell("cat"));
  EXPECT_TRUE(suggestions(z, "cta").empty());
  EXPECT_EQ(z.get_metadata().acceptor.count("small"), 1u);
  EXPECT_TRUE(z.get_metadata().errmodel.empty());
}

// The id becomes one dotted part of the member names; "a.b" would give "acceptor.a.b.velk", with
// one part too many.
TEST(Archive, RefusesAnIdWithADotAndWritesNothing) {
  TempDir dir;
  SpellerMetadata m;
  m.id = "a.b";
  const std::string path = dir.file("t.zvelk");
  EXPECT_THROW(write_zvelk(path, lexicon("cat\n"), "", m), BuildError);
  EXPECT_FALSE(testing_util::exists(path));
  // A path whose directory does not exist must end in the same exception type as bad metadata.
  EXPECT_THROW(write_zvelk(dir.file("no/such/dir.zvelk"), lexicon("a\n"), "",
                           SpellerMetadata{}),
               BuildError);
}

// Reads a little-endian number, highest byte first: the bytes 50 4b 03 04 build up 0x04, 0x0403,
// 0x04034b, 0x04034b50. Without the unsigned cast a byte from 0x80 up could be sign-extended and
// spoil the higher bits. `at + width` must not pass the end of `b`, and width is at most 4.
uint32_t le(const std::string& b, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The library uses stored members where they lie in the mapped archive: each
// is stored (method 0) with its true sizes and CRC, and the transducers'
// data begins at a multiple of kZipAlignment.
TEST(Archive, MembersAreStoredAndTheTransducersAligned) {
  EXPECT_EQ(zip_crc32("123456789"), 0xCBF43926ul) << "the standard check";
  TempDir dir;
  const std::string path = dir.file("t.zvelk");
  const std::string acc = lexicon("cat\ncar\n");
  const std::string em = errmodel("acrt");
  write_zvelk(path, acc, em, SpellerMetadata{});
  std::ifstream in(path, std::ios::binary);
  const std::string zip((std::istreambuf_iterator<char>(in)),
                        std::istreambuf_iterator<char>());
  // In archive order: the loop below walks from one local header to the next, so a changed member
  // order in the writer fails here.
  struct Expected {
    std::string name, data;
    bool aligned;
  } members[] = {{"index.xml", index_xml(SpellerMetadata{}, true), false},
                 {acceptor_member_name("default"), acc, true},
                 {errmodel_member_name("default"), em, true}};
  size_t at = 0;
  for (const Expected& m : members) {
    SCOPED_TRACE(m.name);
    ASSERT_EQ(le(zip, at, 4), 0x04034b50u) << "a local header";
    EXPECT_EQ(le(zip, at + 8, 2), 0u) << "stored";
    EXPECT_EQ(le(zip, at + 14, 4), zip_crc32(m.data));
    // Compressed and uncompressed size are equal because nothing is compressed.
    EXPECT_EQ(le(zip, at + 18, 4), m.data.size());
    EXPECT_EQ(le(zip, at + 22, 4), m.data.size());
    const size_t name_length = le(zip, at + 26, 2);
    EXPECT_EQ(zip.substr(at + 30, name_length), m.name);
    // The name and then the extra field lie between the 30 fixed header bytes and the data. For
    // "index.xml", 9 characters, the data begins 39 bytes after the header plus the length of the
    // extra field.
    const size_t data_at = at + 30 + name_length + le(zip, at + 28, 2);
    if (m.aligned) {
      EXPECT_EQ(data_at % kZipAlignment, 0u);
    }
    EXPECT_TRUE(zip.compare(data_at, m.data.size(), m.data) == 0);
    // The next header must follow the data at once; a gap or a trailing data descriptor would
    // break the signature check of the next round.
    at = data_at + m.data.size();
  }
  EXPECT_EQ(le(zip, at, 4), 0x02014b50u) << "the central directory follows";
}

TEST(Archive, MemberNamesCarryTheId) {
  EXPECT_EQ(acceptor_member_name("default"), "acceptor.default.velk");
  EXPECT_EQ(errmodel_member_name("x"), "errmodel.x.velk");
  std::string xml = index_xml(SpellerMetadata{}, false);
  EXPECT_NE(xml.find("<velkspeller velkversion=\"3\" dtdversion=\"1.0\">"),
            std::string::npos);
  EXPECT_EQ(xml.find("<errmodel"), std::string::npos);
  EXPECT_EQ(xml.find("<locale>"), std::string::npos) << "empty texts omitted";
}

}  // namespace
}  // namespace velk_build

namespace velk_build {
namespace {

// The threshold's text is the shortest decimal that reads back as the same
// float, never with an exponent or a sign (the library refuses those).
TEST(Archive, FallbackThresholdTexts) {
  // Negative zero must lose its sign. 0.1f widened to double is 0.100000001490116, so the shortest
  // text has to be found for the float itself. 1e-7f is a value that common formatting would write
  // with an exponent.
  const std::pair<float, const char*> cases[] = {
      {0.0f, "fallback-above=0"},          {-0.0f, "fallback-above=0"},
      {6.5f, "fallback-above=6.5"},        {0.1f, "fallback-above=0.1"},
      {12.25f, "fallback-above=12.25"},    {1e6f, "fallback-above=1000000"},
      {1e-7f, "fallback-above=0.0000001"},
  };
  for (const auto& [weight, text] : cases)
    EXPECT_EQ(fallback_above_model_text(weight), text) << weight;
}

TEST(Archive, FallbackMemberAndItsMetadata) {
  TempDir dir;
  SpellerMetadata m;
  m.fallback_errmodel_description = "wider";
  // A flag of its own, since 0 is a valid threshold and could not also stand for "none".
  m.has_fallback_above = true;
  m.fallback_above = 0.5f;
  const std::string path = dir.file("t.zvelk");
  ErrorModelOptions wide;
  wide.alphabet = alphabet_of_string("acdgort");
  wide.edits = 3;
  write_zvelk(path, lexicon("cat\ndog\n"), errmodel("acdgort"), m,
              write_optimized_lookup(build_error_model(wide)));
  velk_ol::ZVelkTreller z;
  ::testing::internal::CaptureStderr();
  z.read_zvelk(path);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const auto& meta = z.get_metadata();
  ASSERT_EQ(meta.errmodel.size(), 2u);
  EXPECT_EQ(meta.errmodel[1].id, "errmodel.fallback.velk");
  EXPECT_EQ(meta.errmodel[1].description.at("und"), "wider");
  EXPECT_EQ(meta.errmodel[1].model,
            std::vector<std::string>{"fallback-above=0.5"});
  EXPECT_TRUE(meta.errmodel[1].type.empty()) << "not the default model";
  // Three edits from dog, out of the main model's reach.
  EXPECT_EQ(suggestions(z, "dxxx"), std::vector<std::string>{"dog"});

  // A fallback needs a main error model, and its id is its own.
  const std::string fallback = errmodel("acdgort");
  EXPECT_THROW(zvelk_archive_bytes(lexicon("cat\n"), "", m, fallback),
               BuildError);
  // With this id the main error model and the fallback would both be named errmodel.fallback.velk.
  SpellerMetadata taken;
  taken.id = kFallbackErrmodelId;
  EXPECT_THROW(zvelk_archive_bytes(lexicon("cat\n"), fallback, taken, fallback),
               BuildError);
  // Without a fallback nothing clashes, so the same id is accepted.
  EXPECT_NO_THROW(zvelk_archive_bytes(lexicon("cat\n"), fallback, taken, ""));
}

}  // namespace
}  // namespace velk_build
