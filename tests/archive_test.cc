// Tests of the archive speller: loading real archives written at test time,
// the choice of speller, damaged and lying members, and the word operations.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ol-writer.h"
#include "support/archive_writer.h"
#include "support/bytes.h"
#include "support/speller_fixtures.h"
#include "velk_ol/zvelk-treller.h"
#include "zip-writer.h"

namespace velk_ol {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using velk_test::ArchiveFormat;
using velk_test::ArchiveMember;
using velk_test::TempFile;

// Entries stand in the order the queue yields them, so comparing two Results checks strings,
// weights and ranking together.
typedef std::vector<std::pair<std::string, float>> Results;
typedef std::vector<std::pair<std::pair<std::string, std::string>, float>>
    PairResults;

const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";

// The braces build a one-character string from each letter. The error models are built over these
// letters, so test words keep to a-z wherever an edit is expected.
std::vector<std::string> letters() {
  std::vector<std::string> out;
  for (const char* p = kLetters; *p != '\0'; ++p) out.push_back({*p});
  return out;
}

// Bytes of a lexicon that accepts exactly `words` (weight 0).
std::string lexicon_bytes(const std::vector<std::string>& words) {
  return velk_build::write_optimized_lookup(
      velk_test::word_list_lexicon(words));
}

std::string weighted_lexicon_bytes(const velk_test::WeightedWords& words) {
  return velk_build::write_optimized_lookup(
      velk_test::word_list_lexicon(words));
}

// Bytes of a one-edit error model over a-z whose every edit weighs `weight`.
std::string errmodel_bytes(float weight = 1.0f) {
  return velk_build::write_optimized_lookup(
      velk_test::edit_distance_model(letters(), 1, weight));
}

struct Analysis {
  std::string surface;
  std::string analysis;
  float weight;
};

// A lexicon whose paths read a surface form and write one analysis symbol:
// the characters map to epsilon and a final epsilon arc writes the whole
// analysis, with the analysis weight. Surface forms share a trie.
velk_build::Automaton analysis_lexicon(const std::vector<Analysis>& entries) {
  // State 0, the first one added, is the start, and one final sink is shared by every entry. The
  // arcs that write the analyses carry the weights, so the sink needs none.
  velk_build::Automaton a;
  a.add_state();
  const uint32_t sink = a.add_state();
  a.set_final(sink);
  // Maps a trie state and the character read there to the next state. After "cat", the word "cut"
  // finds the state behind "c" again and adds two states of its own.
  std::map<std::pair<uint32_t, std::string>, uint32_t> children;
  for (const Analysis& entry : entries) {
    uint32_t state = 0;
    // Splits by UTF-8 character rather than by byte, so a letter of several bytes becomes one
    // input symbol.
    for (const std::string& c : velk_test::utf8_characters(entry.surface)) {
      auto key = std::make_pair(state, c);
      auto found = children.find(key);
      if (found == children.end()) {
        uint32_t next = a.add_state();
        a.add_arc(state, c, "", next);
        found = children.emplace(key, next).first;
      }
      state = found->second;
    }
    // Entries with the same surface form end in the same trie state and each add an arc there.
    // Three analyses of "cat" are three epsilon arcs side by side, each with its own weight.
    a.add_arc(state, "", entry.analysis, sink, entry.weight);
  }
  return a;
}

// One word per lexicon lets a test tell from spell() which member was chosen.
ArchiveMember lex(const std::string& name, const std::string& word) {
  return {name, lexicon_bytes({word})};
}

// The edit weight serves as the model's mark: a suggestion one edit away from a word of weight 0
// comes back with exactly this weight.
ArchiveMember err(const std::string& name, float weight) {
  return {name, errmodel_bytes(weight)};
}

ArchiveMember text(const std::string& name, const std::string& content) {
  return {name, content};
}

std::string speller_xml(const std::string& children) {
  return "<?xml version=\"1.0\"?>\n"
         "<velkspeller velkversion=\"3\" dtdversion=\"1.0\">" +
         children + "</velkspeller>\n";
}

Results drain(WeightedStringQueue queue) {
  return velk_test::drain(std::move(queue));
}

// Pops a pair queue empty, in the order it yields.
PairResults drain_pairs(WeightedPairQueue queue) {
  PairResults out;
  // The queue was passed by value, so emptying it leaves the caller's alone. The order of the pops
  // is part of what the tests compare.
  while (!queue.empty()) {
    out.push_back(queue.top());
    queue.pop();
  }
  return out;
}

std::vector<std::string> strings_of(const Results& results) {
  std::vector<std::string> out;
  for (const auto& r : results) out.push_back(r.first);
  return out;
}

// Which exception family and class left read_zvelk, with its message.
struct LoadOutcome {
  std::string thrown;  // class name, or "" when loading succeeded
  std::string message;
  std::string stderr_text;
};

// Turns whatever read_zvelk throws into data, so one test body can check success, class, message
// and stderr output. An exception of a class not listed here would pass through and fail the test.
LoadOutcome load(ZVelkTreller& speller, const std::string& path) {
  LoadOutcome outcome;
  // The capture has to be closed again by GetCapturedStderr. Every handler falls through to that
  // call, so a failed load does not leave stderr captured for the next one.
  CaptureStderr();
  try {
    speller.read_zvelk(path);
  } catch (ZVelkZipReadingError& e) {
    // Handlers are tried from top to bottom, so each family's general class stands last in its
    // group; placed first, it would hide the exact class from the tests.
    outcome = {"ZVelkZipReadingError", e.what(), ""};
  } catch (ZVelkMetaDataParsingError& e) {
    outcome = {"ZVelkMetaDataParsingError", e.what(), ""};
  } catch (ZVelkXmlParsingError& e) {
    outcome = {"ZVelkXmlParsingError", e.what(), ""};
  } catch (ZVelkException& e) {
    outcome = {"ZVelkException", e.what(), ""};
  } catch (HeaderParsingException& e) {
    // The transducer exceptions carry their text in a message member, unlike the archive ones
    // above, which are asked through what().
    outcome = {"HeaderParsingException", e.message, ""};
  } catch (TransducerTypeException& e) {
    outcome = {"TransducerTypeException", e.message, ""};
  } catch (AlphabetParsingException& e) {
    outcome = {"AlphabetParsingException", e.message, ""};
  } catch (IndexTableReadingException& e) {
    outcome = {"IndexTableReadingException", e.message, ""};
  } catch (TransitionTableReadingException& e) {
    outcome = {"TransitionTableReadingException", e.message, ""};
  } catch (TrellException& e) {
    outcome = {"TrellException", e.message, ""};
  }
  // Filled in last, because the handlers assign the whole struct with an empty string in this
  // place.
  outcome.stderr_text = GetCapturedStderr();
  return outcome;
}

LoadOutcome load_members(ZVelkTreller& speller, ArchiveFormat format,
                         const std::vector<ArchiveMember>& members) {
  // The TempFile goes out of scope as soon as the load returns, so everything a test asks
  // afterwards is answered without that object.
  TempFile file;
  return load(speller, velk_test::write_archive(file, format, members));
}

// Writes the bytes exactly as given, which lets the tests load archives damaged by hand.
LoadOutcome load_bytes(ZVelkTreller& speller, const std::string& bytes) {
  TempFile file;
  file.write(bytes);
  return load(speller, file.path());
}

// ---------------------------------------------------------------------------
// Every archive format carries a complete speller.

class ArchiveFormats : public testing::TestWithParam<ArchiveFormat> {};

// Puts index.xml and a default pair into one archive, then asks each kind of question once. It
// runs once for each format listed below.
TEST_P(ArchiveFormats, LoadsDefaultPairAndMetadata) {
  ZVelkTreller speller;
  LoadOutcome outcome = load_members(
      speller, GetParam(),
      {text("index.xml", speller_xml("<info><locale>en</locale>"
                                     "<title>Test</title></info>")),
       lex("acceptor.default.bin", "word"), err("errmodel.default.bin", 1.0f)});
  ASSERT_EQ(outcome.thrown, "") << outcome.message;
  // A default acceptor together with a default error model is chosen silently; a fallback choice
  // would print a line here.
  EXPECT_EQ(outcome.stderr_text, "");
  EXPECT_TRUE(speller.spell("word"));
  EXPECT_FALSE(speller.spell("ward"));
  // One substitution, a to o, at weight 1 plus the lexicon's 0 for "word".
  EXPECT_EQ(drain(speller.suggest("ward")), (Results{{"word", 1.0f}}));
  EXPECT_EQ(drain(speller.analyse("word")), (Results{{"word", 0.0f}}));
  EXPECT_EQ(speller.get_metadata().info.locale, "en");
  // The title element names no language, so it is filed under the locale of the same info block.
  EXPECT_EQ(speller.get_metadata().info.title.at("en"), "Test");
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormat, ArchiveFormats,
    testing::Values(ArchiveFormat::kZipStored, ArchiveFormat::kZipDeflated,
                    ArchiveFormat::kTar, ArchiveFormat::kTarGz),
    [](const testing::TestParamInfo<ArchiveFormat>& info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so a name like
      // "tar.gz" has to become "tar_gz".
      std::string name = velk_test::archive_format_name(info.param);
      for (char& c : name) {
        if (c == '-' || c == '.') c = '_';
      }
      return name;
    });

// The same speller in every form: velk-build's stored, aligned zip (its
// tables used in place), and zip stored or deflated, tar and tar.gz written
// by libarchive (stored ones in place, the others inflated). Every form must
// answer every question as velk-build's does.
TEST(ArchiveForms, EveryFormGivesTheSameAnswers) {
  // The fixed seed makes every run of the same build ask the same 600 words, so a difference
  // between two forms can be reproduced.
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> length(2, 7);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::uniform_int_distribution<int> weight(0, 40);
  velk_test::WeightedWords words;
  std::vector<std::string> asked;
  for (int i = 0; i < 300; ++i) {
    std::string w(size_t(length(rng)), ' ');
    for (char& c : w) c = char(letter(rng));
    // Weights are eighths from 0 to 5. These are exact in binary, 13 giving 1.625 for example, so
    // sums with the edit weight 1 are exact too and print alike.
    words.push_back({w, weight(rng) / 8.0f});
    asked.push_back(w);
    // The remainder keeps the position inside the word: for a word of two letters, draws of 2 and
    // 3 give positions 0 and 1. The new letter may equal the old one, in which case the same word
    // is asked twice.
    w[size_t(length(rng)) % w.size()] = char(letter(rng));  // one edit
    asked.push_back(w);
  }
  const std::vector<ArchiveMember> members = {
      text("index.xml", speller_xml("<info><locale>xx</locale></info>")),
      {"acceptor.default.velk", weighted_lexicon_bytes(words)},
      {"errmodel.default.velk", errmodel_bytes(1.0f)}};
  std::vector<velk_build::ZipMember> zip_members;
  for (const ArchiveMember& m : members) {
    zip_members.push_back({m.name, m.data, m.name != "index.xml"});
  }

  // Everything a host can ask, as text.
  auto answers = [&](ZVelkTreller& speller) {
    std::ostringstream out;
    // The limit is set inside the helper, so the reference and each other form are asked under the
    // same conditions.
    speller.set_queue_limit(5);
    for (const std::string& w : asked) {
      // Each word gives one line: the word, + or - for spell, the suggestions with their weights,
      // then the analyses, each marked with =. Queue order is kept, so a different ranking also
      // shows as a difference.
      out << w << (speller.spell(w) ? " +" : " -");
      for (const auto& r : drain(speller.suggest(w))) {
        out << " " << r.first << "/" << r.second;
      }
      for (const auto& r : drain(speller.analyse(w))) {
        out << " =" << r.first << "/" << r.second;
      }
      out << "\n";
    }
    return out.str();
  };

  TempFile built;
  built.write(velk_build::stored_zip(zip_members));
  ZVelkTreller reference;
  ASSERT_EQ(load(reference, built.path()).thrown, "");
  const std::string expected = answers(reference);
  // Guards against an empty success: two spellers that accept nothing and suggest nothing would
  // also give equal texts.
  ASSERT_NE(expected.find(" +"), std::string::npos);
  // Looks for a line whose last entry weighs exactly 1, such as a suggestion one edit away from a
  // word of weight 0.
  ASSERT_NE(expected.find("/1\n"), std::string::npos) << "some suggestions";

  for (ArchiveFormat format :
       {ArchiveFormat::kZipStored, ArchiveFormat::kZipDeflated,
        ArchiveFormat::kTar, ArchiveFormat::kTarGz}) {
    SCOPED_TRACE(velk_test::archive_format_name(format));
    ZVelkTreller speller;
    LoadOutcome outcome = load_members(speller, format, members);
    ASSERT_EQ(outcome.thrown, "") << outcome.message;
    // Compares with == inside EXPECT_TRUE, so a failure prints this short message and not two
    // texts of 600 lines.
    EXPECT_TRUE(answers(speller) == expected) << "answers differ";
  }
}

// An archive that is not a regular file (here a pipe) cannot be mapped: it
// is streamed, every member read into a buffer, with the same answers and
// the same limits (the ratio then counts the archive bytes read so far).
TEST(StreamedArchives, APipeLoadsLikeAFileUnderTheSameLimits) {
  // Sends the archive through a pipe and loads it by the path of the read end. Everything is
  // written before anyone reads, so an archive larger than the pipe's buffer would block in write
  // for good.
  auto through_pipe = [](ZVelkTreller& speller, const std::string& bytes) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // The archives here fit in the pipe's buffer.
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    // The write end must be closed before the load, or the reader would wait for more data instead
    // of seeing the end of the archive.
    close(fds[1]);
    LoadOutcome outcome = load(speller, "/dev/fd/" + std::to_string(fds[0]));
    close(fds[0]);
    return outcome;
  };
  const std::string archive = velk_build::stored_zip(
      {{"acceptor.default.velk", lexicon_bytes({"word", "ward"}), true},
       {"errmodel.default.velk", errmodel_bytes(1.0f), true}});
  // Keeps the archive below the 64 KiB that a Linux pipe holds by default, so the write in
  // through_pipe cannot block.
  ASSERT_LT(archive.size(), 60000u);
  ZVelkTreller streamed;
  LoadOutcome outcome = through_pipe(streamed, archive);
  ASSERT_EQ(outcome.thrown, "") << outcome.message;
  EXPECT_TRUE(streamed.spell("ward"));
  // Both words are one substitution away, u to a and u to o, so the weights tie and the expected
  // order between them is alphabetical.
  EXPECT_EQ(drain(streamed.suggest("wurd")),
            (Results{{"ward", 1.0f}, {"word", 1.0f}}));

  // One byte above what a member may take regardless of the ratio, so the ratio has to decide.
  const size_t bomb = RATIO_EXEMPT_MEMBER_BYTES + 1;
  const std::string tgz = velk_test::make_archive(
      ArchiveFormat::kTarGz, {{"acceptor.default", std::string(bomb, 'x')}});
  ASSERT_LT(tgz.size(), 60000u);
  ZVelkTreller refused;
  outcome = through_pipe(refused, tgz);
  EXPECT_EQ(outcome.thrown, "ZVelkZipReadingError");
  // The real message goes on with the number of archive bytes read so far. That depends on how the
  // stream was read, so the comparison stops just before it.
  const std::string expected = "acceptor.default: announces " +
                               std::to_string(bomb) + " bytes, more than the " +
                               std::to_string(RATIO_EXEMPT_MEMBER_BYTES) +
                               " bytes a member may take after ";
  EXPECT_EQ(outcome.message.substr(0, expected.size()), expected);
  EXPECT_FALSE(refused.spell("word"));
}

// ---------------------------------------------------------------------------
// The choice of speller from member names.

struct ChoiceCase {
  // One archive and the choice expected from it. Each acceptor holds a different word and the
  // error models differ in weight, so the answers show which members were picked.
  const char* name;
  std::vector<ArchiveMember> members;
  const char* expected_stderr;
  const char* accepted;  // a word of the chosen acceptor
  const char* rejected;  // a word of another acceptor, or ""
  // Edit weight of the chosen error model; below 0 when suggest must be off.
  float edit_weight;
};

// GoogleTest prints a parameter through this function when a case fails; the name alone keeps
// whole transducers out of the log.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class SpellerChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(SpellerChoice, ChoosesByMemberName) {
  const ChoiceCase& c = GetParam();
  ZVelkTreller speller;
  LoadOutcome outcome =
      load_members(speller, ArchiveFormat::kZipDeflated, c.members);
  ASSERT_EQ(outcome.thrown, "") << outcome.message;
  // The whole text is compared, so a case that expects an empty string also proves that no warning
  // was printed.
  EXPECT_EQ(outcome.stderr_text, c.expected_stderr);
  EXPECT_TRUE(speller.spell(c.accepted));
  if (*c.rejected != '\0') {
    EXPECT_FALSE(speller.spell(c.rejected));
  }
  EXPECT_EQ(drain(speller.analyse(c.accepted)), (Results{{c.accepted, 0.0f}}));
  // One extra letter: the chosen error model deletes it at its edit weight.
  Results suggestions = drain(speller.suggest(std::string(c.accepted) + "q"));
  // With "rightq" and an edit weight of 2, deleting the q gives "right" at 2. A negative weight
  // stands for an archive without an error model, where suggest must give nothing.
  if (c.edit_weight < 0) {
    EXPECT_TRUE(suggestions.empty());
  } else {
    EXPECT_EQ(suggestions, (Results{{c.accepted, c.edit_weight}}));
  }
}

// The cases spell out the rule. Default acceptor and default error model are used together. If
// error models exist but one of the two defaults is missing, the first id in sorted order is taken
// on both sides, so acceptor "c" wins over "default". Without any error model, the default
// acceptor is used, or else the first one by id. Order in the archive does not count, except that
// a later member replaces an earlier one with the same id.
INSTANTIATE_TEST_SUITE_P(
    MemberNames, SpellerChoice,
    testing::Values(
        ChoiceCase{
            "DefaultPair",
            {err("errmodel.a.bin", 1.0f), lex("acceptor.en.bin", "other"),
             err("errmodel.default.bin", 2.0f),
             lex("acceptor.default.bin", "right")},
            "",
            "right",
            "other",
            2.0f},
        ChoiceCase{"DefaultAcceptorWithoutErrorModels",
                   {lex("acceptor.en.bin", "other"),
                    lex("acceptor.default.bin", "right")},
                   "",
                   "right",
                   "other",
                   -1.0f},
        ChoiceCase{"FirstOfEachWithoutDefaultAcceptor",
                   {lex("acceptor.b.bin", "bee"), err("errmodel.a.bin", 1.0f),
                    err("errmodel.default.bin", 3.0f)},
                   "Could not find default speller, using b a\n",
                   "bee",
                   "",
                   1.0f},
        ChoiceCase{"FirstOfEachWithoutDefaultErrorModel",
                   {lex("acceptor.default", "right"), lex("acceptor.c", "sea"),
                    err("errmodel.b", 2.0f)},
                   "Could not find default speller, using c b\n",
                   "sea",
                   "right",
                   2.0f},
        ChoiceCase{
            "FirstAcceptorWithoutDefaultOrErrorModel",
            {lex("acceptor.zz.bin", "zed"), lex("acceptor.yy.bin", "why")},
            "",
            "why",
            "zed",
            -1.0f},
        ChoiceCase{"EmptyIdSortsFirst",
                   {lex("acceptor.default.bin", "right"),
                    lex("acceptor.", "empty"), err("errmodel.e.bin", 1.0f)},
                   "Could not find default speller, using  e\n",
                   "empty",
                   "right",
                   1.0f},
        ChoiceCase{"LaterMemberReplacesSameId",
                   {lex("acceptor.default.one", "first"),
                    err("errmodel.default", 1.0f),
                    lex("acceptor.default.two", "second")},
                   "",
                   "second",
                   "first",
                   1.0f},
        ChoiceCase{
            "UnknownMembersAreSkipped",
            {text("readme.txt", "hello"), lex("acceptor.default", "right"),
             text("dir/index.xml", "<not xml"), text("Acceptor.other", "junk"),
             text("errmodel", "junk")},
            "Unknown file in archive readme.txt\n"
            "Unknown file in archive dir/index.xml\n"
            "Unknown file in archive Acceptor.other\n"
            "Unknown file in archive errmodel\n",
            "right",
            "",
            -1.0f}),
    [](const testing::TestParamInfo<ChoiceCase>& info) {
      return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------
// Archives that cannot be loaded.

// Offsets in a zip's local and central headers of one member.
struct ZipMember {
  // Offsets of the first byte of each header, or npos while not found. The field offsets used by
  // the tests are added to these.
  size_t local;
  size_t central;
};

// Walks the signatures of the local headers, then those of the central directory. The name starts
// 30 bytes into a local header and 46 bytes into a central one. Only the length of name is
// compared, so a longer member name that begins with it would match as well.
ZipMember find_zip_member(const std::string& zip, const std::string& name) {
  ZipMember at{std::string::npos, std::string::npos};
  for (size_t p = zip.find("PK\x03\x04"); p != std::string::npos;
       p = zip.find("PK\x03\x04", p + 1)) {
    if (zip.compare(p + 30, name.size(), name) == 0) {
      at.local = p;
      break;
    }
  }
  for (size_t p = zip.find("PK\x01\x02"); p != std::string::npos;
       p = zip.find("PK\x01\x02", p + 1)) {
    if (zip.compare(p + 46, name.size(), name) == 0) {
      at.central = p;
      break;
    }
  }
  // These are non-fatal checks because the function returns a value, which GoogleTest's ASSERT
  // macros do not allow.
  EXPECT_NE(at.local, std::string::npos);
  EXPECT_NE(at.central, std::string::npos);
  return at;
}

// Reads a little-endian number of up to four bytes, highest byte first: for the bytes 34 12 in
// hex, the loop takes 12, shifts it up and adds 34, giving 0x1234.
uint32_t get_le(const std::string& bytes, size_t offset, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  }
  return value;
}

// The counterpart of get_le: the low byte goes first, and bits above the given width are dropped.
// The string must already reach past the field, as nothing is appended.
void put_le(std::string& bytes, size_t offset, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// Makes both headers of a member announce `size` bytes, as a damaged or
// forged archive would.
std::string zip_with_member_size(const std::vector<ArchiveMember>& members,
                                 const std::string& name, uint32_t size) {
  // Stored members have equal compressed and uncompressed sizes, so the same number goes into both
  // fields of both headers. The data and the offsets in the directory stay as they were.
  std::string zip = velk_test::make_archive(ArchiveFormat::kZipStored, members);
  ZipMember at = find_zip_member(zip, name);
  put_le(zip, at.local + 18, size, 4);
  put_le(zip, at.local + 22, size, 4);
  put_le(zip, at.central + 20, size, 4);
  put_le(zip, at.central + 24, size, 4);
  return zip;
}

// Sets the size field of the ustar header at `offset`, with its checksum.
void set_tar_size(std::string& tar, size_t offset, uint32_t size) {
  char field[12];
  // Eleven octal digits and the terminator fill the 12-byte field exactly; 1 << 20 becomes
  // 00004000000.
  std::snprintf(field, sizeof field, "%011o", size);
  std::memcpy(&tar[offset + 124], field, 12);
  // The checksum of a tar header is taken with its own eight bytes counted as spaces, so they are
  // blanked before the sum.
  std::memset(&tar[offset + 148], ' ', 8);
  unsigned sum = 0;
  for (int i = 0; i < 512; ++i)
    sum += static_cast<unsigned char>(tar[offset + i]);
  char checksum[8];
  // The largest possible sum, 512 times 255 or 130560, is 377000 in octal, so six digits are
  // enough. Seven bytes are copied with the terminator, and the eighth keeps its space.
  std::snprintf(checksum, sizeof checksum, "%06o", sum);
  std::memcpy(&tar[offset + 148], checksum, 7);
}

// A damaged or hostile archive: what read_zvelk must throw. Where the reason
// is libarchive's own wording, only the part before it is fixed (`prefix`),
// and some reason must follow.
struct BrokenCase {
  const char* name;
  std::string bytes;  // the archive file; ignored when `path` is set
  const char* path;
  const char* thrown;
  std::string message;
  bool prefix = false;
};

// A transducer member whose header announces `input_symbols` input symbols
// and whose symbol table is `symbols`, with a one-record transition table.
std::string hand_made_transducer(uint16_t input_symbols,
                                 const std::vector<std::string>& symbols) {
  // The two counts of 1 announce one index record and one transition record, matching what is
  // appended below. The input symbol count is free to disagree with the list, which is what one of
  // the cases needs.
  velk_test::Bytes b = velk_test::transducer_header(
      input_symbols, uint16_t(symbols.size()), 1, 1);
  for (const std::string& symbol : symbols) b.cstr(symbol);
  // An empty index slot: no symbol and no target.
  velk_test::index_record(b, NO_SYMBOL, NO_POSITION);
  // With no input, no output and target 1, this is the form of a final record in the transition
  // table.
  velk_test::transition_record(b, NO_SYMBOL, NO_SYMBOL, 1, 0.0f);
  return b.str();
}

// Bytes that no compression shrinks (a fixed-seed generator), so that an
// archive holding them is as large on disk as they are.
std::string incompressible(size_t n) {
  std::string out(n, '\0');
  // The start value must not be zero, because shifts and exclusive-ors of zero stay zero and the
  // output would compress to nothing.
  uint32_t x = 2463534242u;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

std::vector<BrokenCase> broken_cases() {
  // A healthy pair that several cases build an archive from and then damage in one place, so that
  // this one change explains the failure.
  std::vector<ArchiveMember> good = {lex("acceptor.default", "word"),
                                     err("errmodel.default", 1.0f)};
  const std::string lexicon = lexicon_bytes({"word"});
  std::vector<BrokenCase> cases;
  cases.push_back({"MissingPath", "", "/nonexistent/dir/speller.zvelk",
                   "ZVelkZipReadingError",
                   "Archive not OK: No such file or directory"});
  // The text after the prefix is libarchive's and may differ between its versions, hence the
  // prefix comparison.
  cases.push_back({"NotAnArchive", "this is plain text, not an archive\n",
                   nullptr, "ZVelkZipReadingError", "Archive not OK: ", true});
  {
    // The central directory and the local header disagree on the size.
    std::string zip = velk_test::make_archive(ArchiveFormat::kZipStored, good);
    ZipMember at = find_zip_member(zip, "acceptor.default");
    // The local header keeps the true size, so the two places now contradict each other.
    put_le(zip, at.central + 24, 7, 4);
    cases.push_back({"InconsistentZipHeaders", zip, nullptr,
                     "ZVelkZipReadingError", "Archive not OK: ", true});
  }
  {
    std::string zip = velk_test::make_archive(ArchiveFormat::kZipStored, good);
    ZipMember at = find_zip_member(zip, "acceptor.default");
    // Member data starts after the 30 fixed bytes, the name and the extra field; the lengths of
    // the last two stand at offsets 26 and 28.
    size_t data = at.local + 30 + get_le(zip, at.local + 26, 2) +
                  get_le(zip, at.local + 28, 2);
    // Keeping 20 bytes of the data also cuts away the other member and the central directory, so
    // the member is found by its local header but its data ends too soon.
    cases.push_back({"ZipCutInsideMemberData", zip.substr(0, data + 20),
                     nullptr, "ZVelkZipReadingError",
                     "acceptor.default: Archive broken...: ", true});
  }
  {
    // Compression method 6 (imploding) is one the reader refuses per member.
    std::string zip = velk_test::make_archive(ArchiveFormat::kZipStored, good);
    ZipMember at = find_zip_member(zip, "errmodel.default");
    // The method field is at offset 8 in the local header and 10 in the central one. Both are
    // changed so that the headers still agree and the method itself is what gets refused. The
    // acceptor before it stays readable, and the message must name the error model.
    put_le(zip, at.local + 8, 6, 2);
    put_le(zip, at.central + 10, 6, 2);
    cases.push_back(
        {"UnsupportedZipMethod", zip, nullptr, "ZVelkZipReadingError",
         "errmodel.default: Archive broken (ARCHIVE_FAILED): ", true});
  }
  {
    // A tar member announcing more bytes than the archive holds.
    std::string tar = velk_test::make_archive(ArchiveFormat::kTar, good);
    set_tar_size(tar, 0, 1u << 20);
    cases.push_back({"TarMemberPastArchiveEnd", tar, nullptr,
                     "ZVelkZipReadingError",
                     "acceptor.default: Archive broken...: ", true});
  }
  // An error model alone cannot answer anything, so this fails with the same message as an archive
  // without members.
  cases.push_back({"OnlyErrorModels",
                   velk_test::make_archive(ArchiveFormat::kZipStored,
                                           {err("errmodel.default", 1.0f)}),
                   nullptr, "ZVelkZipReadingError",
                   "No automata found in zip"});
  cases.push_back({"EmptyArchive",
                   velk_test::make_archive(ArchiveFormat::kTarGz, {}), nullptr,
                   "ZVelkZipReadingError", "No automata found in zip"});
  // An empty file opens as an archive with no members, so the failure is the missing automaton and
  // not an opening error.
  cases.push_back({"EmptyFile", "", nullptr, "ZVelkZipReadingError",
                   "No automata found in zip"});
  // The acceptor before the index is intact, yet the load must fail as a whole: the tag in
  // index.xml is never closed.
  cases.push_back({"MalformedIndexXml",
                   velk_test::make_archive(ArchiveFormat::kZipDeflated,
                                           {lex("acceptor.default", "word"),
                                            text("index.xml", "<velkspeller")}),
                   nullptr, "ZVelkMetaDataParsingError",
                   "index.xml: Reading XML from memory"});
  cases.push_back(
      {"IndexXmlWithEmptyLocale",
       velk_test::make_archive(
           ArchiveFormat::kZipDeflated,
           {text("index.xml", speller_xml("<info><locale/></info>")),
            lex("acceptor.default", "word")}),
       nullptr, "ZVelkXmlParsingError",
       "index.xml: <locale> must be non-empty"});

  // Transducer members that the format readers refuse: the format
  // exception's message, named by the member.
  cases.push_back(
      {"TransducerCutShort",
       velk_test::make_archive(
           ArchiveFormat::kZipStored,
           {{"acceptor.default", lexicon.substr(0, lexicon.size() - 1)}}),
       nullptr, "ZVelkZipReadingError",
       "acceptor.default: TransitionTableReadingException"});
  // The explicit length keeps the NUL as the fifth byte. The member ends right after it, where the
  // two-byte length of the wrapper should follow.
  cases.push_back({"BrokenVelk3Wrapper",
                   velk_test::make_archive(
                       ArchiveFormat::kZipDeflated,
                       {{"acceptor.default", std::string("VELK\0", 5)}}),
                   nullptr, "ZVelkZipReadingError",
                   "acceptor.default: HeaderParsingException: Found broken "
                   "VELK3 header"});
  // The header announces three input symbols while the table lists two, the empty string and "a".
  cases.push_back(
      {"MoreInputSymbolsThanSymbols",
       velk_test::make_archive(
           ArchiveFormat::kZipStored,
           {{"acceptor.default", hand_made_transducer(3, {"", "a"})}}),
       nullptr, "ZVelkZipReadingError",
       "acceptor.default: input symbol count 3 above the symbol count 2"});
  cases.push_back(
      {"SymbolOverTheLengthLimit",
       velk_test::make_archive(
           ArchiveFormat::kZipDeflated,
           {{"acceptor.default",
             hand_made_transducer(2, {"", std::string(200000, 's')})}}),
       nullptr, "ZVelkZipReadingError",
       "acceptor.default: AlphabetParsingException: Symbol longer than " +
           std::to_string(MAX_SYMBOL_BYTES) + " bytes"});

  return cases;
}

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenArchives : public testing::TestWithParam<BrokenCase> {};

// Whatever is wrong, an archive exception leaves read_zvelk, and the object
// is left answering nothing.
TEST_P(BrokenArchives, ThrowAnArchiveExceptionAndLeaveAValidObject) {
  // Asks for "word" and for "wordq" afterwards because the usable members in these archives hold
  // exactly that word: an acceptor or error model left over from the failed load would give itself
  // away.
  const BrokenCase& c = GetParam();
  ZVelkTreller speller;
  LoadOutcome outcome =
      c.path != nullptr ? load(speller, c.path) : load_bytes(speller, c.bytes);
  EXPECT_EQ(outcome.thrown, c.thrown);
  if (c.prefix) {
    EXPECT_EQ(outcome.message.substr(0, c.message.size()), c.message);
    // Without this, a message that ends right after the prefix would pass.
    EXPECT_GT(outcome.message.size(), c.message.size()) << "a reason follows";
  } else {
    EXPECT_EQ(outcome.message, c.message);
  }
  EXPECT_FALSE(speller.spell("word"));
  EXPECT_TRUE(speller.suggest("wordq").empty());
  EXPECT_TRUE(speller.analyse("word").empty());
}

INSTANTIATE_TEST_SUITE_P(LoadFailures, BrokenArchives,
                         testing::ValuesIn(broken_cases()),
                         [](const testing::TestParamInfo<BrokenCase>& info) {
                           return std::string(info.param.name);
                         });

// Members refused for their size before their bytes are taken (the memory
// tests measure that nothing is allocated for them). Built here rather than
// with the cases above, which every test process builds.
TEST(OversizedMembers, AreRefusedBeforeTheirBytesAreTaken) {
  std::vector<BrokenCase> cases;
  {
    // 24 MiB of zeros deflates to some 24 KB; the incompressible padding
    // makes the archive large enough that the ratio, not the exemption for
    // small members, sets the limit.
    const size_t bomb = size_t{24} << 20;
    std::string zip = velk_test::make_archive(
        ArchiveFormat::kZipDeflated,
        {{"padding", incompressible(200000)},
         {"acceptor.default", std::string(bomb, '\0')}});
    // The limit grows with the size of the whole archive file, padding included, not with the
    // compressed size of the member.
    const size_t limit = MAX_INFLATION_RATIO * zip.size();
    // These two checks prove that the case tests what it should: the limit must lie above the flat
    // exemption and below the 24 MiB member.
    EXPECT_GT(limit, RATIO_EXEMPT_MEMBER_BYTES);
    EXPECT_LT(limit, bomb);
    cases.push_back({"InflationBomb", zip, nullptr, "ZVelkZipReadingError",
                     "acceptor.default: announces " + std::to_string(bomb) +
                         " bytes, more than the " + std::to_string(limit) +
                         " bytes a member may take in an archive of " +
                         std::to_string(zip.size()) + " bytes"});
  }
  {
    // The tiny archive makes the ratio's limit smaller than the exemption, so the exemption is the
    // bound, and the member is one byte over it.
    const size_t bomb = RATIO_EXEMPT_MEMBER_BYTES + 1;
    std::string tgz = velk_test::make_archive(
        ArchiveFormat::kTarGz, {{"acceptor.default", std::string(bomb, 'x')}});
    cases.push_back({"SmallTarGzBomb", tgz, nullptr, "ZVelkZipReadingError",
                     "acceptor.default: announces " + std::to_string(bomb) +
                         " bytes, more than the " +
                         std::to_string(RATIO_EXEMPT_MEMBER_BYTES) +
                         " bytes a member may take in an archive of " +
                         std::to_string(tgz.size()) + " bytes"});
  }
  {
    // Metadata has its own fixed bound, and its message mentions no archive size. The spaces
    // compress well, so only the announced size gives the member away.
    const size_t spaces = MAX_METADATA_BYTES + 1;
    cases.push_back(
        {"WhitespaceIndexXml",
         velk_test::make_archive(ArchiveFormat::kZipDeflated,
                                 {lex("acceptor.default", "word"),
                                  text("index.xml", std::string(spaces, ' '))}),
         nullptr, "ZVelkZipReadingError",
         "index.xml: announces " + std::to_string(spaces) +
             " bytes, more than the " + std::to_string(MAX_METADATA_BYTES) +
             " bytes a member may take"});
  }
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZVelkTreller speller;
    LoadOutcome outcome = load_bytes(speller, c.bytes);
    EXPECT_EQ(outcome.thrown, c.thrown);
    // The exact message can be compared here, unlike with the pipe, because the size of a regular
    // file is known from the start.
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_FALSE(speller.spell("word"));
  }
}

// index.xml is read before the load fails for want of an acceptor, and what it said can still be
// asked for.
TEST(ArchiveLoading, MetadataReadBeforeAFailureStays) {
  ZVelkTreller speller;
  LoadOutcome outcome = load_members(
      speller, ArchiveFormat::kZipStored,
      {text("index.xml", speller_xml("<info><locale>fi</locale></info>")),
       err("errmodel.default", 1.0f)});
  EXPECT_EQ(outcome.message, "No automata found in zip");
  EXPECT_EQ(speller.get_metadata().info.locale, "fi");
}

// ---------------------------------------------------------------------------
// Damaged transducer members: truncated, or announcing a wrong size.

// Where the pieces of a written transducer end.
struct Layout {
  // Each field is an offset from the start of the bytes, one past the last byte of its piece, so
  // subtracting 1 cuts off that piece's final byte.
  size_t velk3_end;  // 0 without a VELK3 header
  size_t header_end;
  size_t alphabet_end;
  size_t index_end;
  size_t end;
};

// Finds the borders by reading the counts in the header itself. It expects a whole transducer and
// does no bounds checks, so it is called before anything is cut off.
Layout layout_of(const std::string& bytes) {
  Layout at{};
  if (bytes.compare(0, 5, std::string("VELK\0", 5)) == 0) {
    // The wrapper has 8 bytes before its payload: five of magic, two of length and one more. A
    // payload of 20 bytes therefore ends at 28.
    at.velk3_end = 8 + get_le(bytes, 5, 2);
  }
  at.header_end = at.velk3_end + TRANSDUCER_HEADER_SIZE;
  // The total symbol count is the second 16-bit field of the header; the number of input symbols
  // stands before it.
  uint32_t symbols = get_le(bytes, at.velk3_end + 2, 2);
  size_t p = at.header_end;
  // Each symbol ends with a NUL, so an empty symbol still takes one byte. After as many steps as
  // there are symbols, p is where the index table begins.
  for (uint32_t i = 0; i < symbols; ++i) p = bytes.find('\0', p) + 1;
  at.alphabet_end = p;
  at.index_end = p + INDEX_RECORD_SIZE * get_le(bytes, at.velk3_end + 4, 4);
  at.end = at.index_end +
           TRANSITION_RECORD_SIZE * get_le(bytes, at.velk3_end + 8, 4);
  return at;
}

struct TruncationCase {
  const char* name;
  bool velk3_header;
  // Gets the layout of the whole transducer and returns how many bytes to keep. The lambdas in the
  // table capture nothing, which is what lets them convert to this plain function pointer.
  size_t (*cut)(const Layout&);  // bytes kept
  const char* thrown;
  const char* message;
};

const char kHeaderEnded[] =
    "HeaderParsingException: Header ended unexpectedly\n";

void PrintTo(const TruncationCase& c, std::ostream* os) { *os << c.name; }

class TruncatedMembers : public testing::TestWithParam<TruncationCase> {};

TEST_P(TruncatedMembers, NameTheMemberAndTheFormatReason) {
  const TruncationCase& c = GetParam();
  velk_build::WriteOptions options;
  options.velk3_header = c.velk3_header;
  std::string whole = velk_build::write_optimized_lookup(
      velk_test::edit_distance_model(letters(), 1), options);
  Layout at = layout_of(whole);
  // Checks the arithmetic of layout_of against the real size; if it were off, the cuts would land
  // in other pieces than the case names claim.
  ASSERT_EQ(at.end, whole.size());
  size_t kept = c.cut(at);
  ASSERT_LT(kept, whole.size());

  ZVelkTreller speller;
  // The index and a good acceptor come before the damaged error model, so the test also shows that
  // an acceptor already read does not become usable when a later member fails.
  LoadOutcome outcome = load_members(
      speller, ArchiveFormat::kZipDeflated,
      {text("index.xml", speller_xml("<info><locale>sv</locale></info>")),
       lex("acceptor.default", "word"),
       {"errmodel.default", whole.substr(0, kept)}});
  // The format exception's message, without its newline, names the reason.
  std::string reason = c.message;
  if (!reason.empty() && reason.back() == '\n') reason.pop_back();
  // Checks the table row against itself: the message has to begin with the class it claims, since
  // the archive exception hides the original class and its name survives in the text alone.
  ASSERT_EQ(reason.compare(0, std::strlen(c.thrown), c.thrown), 0);
  EXPECT_EQ(outcome.thrown, "ZVelkZipReadingError");
  EXPECT_EQ(outcome.message, "errmodel.default: " + reason);
  // Nothing is built from a failed load; what was read before stays.
  EXPECT_FALSE(speller.spell("word"));
  EXPECT_EQ(speller.get_metadata().info.locale, "sv");
}

// The cuts run through the format in order. Six bytes, for instance, keep the magic and one of the
// two length bytes, and the ones ending in - 1 leave a piece a single byte short, so each reader
// must notice the end in its own piece.
INSTANTIATE_TEST_SUITE_P(
    CutPoints, TruncatedMembers,
    testing::Values(
        TruncationCase{"Empty", true, [](const Layout&) -> size_t { return 0; },
                       "HeaderParsingException", kHeaderEnded},
        TruncationCase{"InsideMagic", true,
                       [](const Layout&) -> size_t { return 3; },
                       "HeaderParsingException", kHeaderEnded},
        TruncationCase{"InsideVelk3Length", true,
                       [](const Layout&) -> size_t { return 6; },
                       "HeaderParsingException",
                       "HeaderParsingException: Found broken VELK3 header\n"},
        TruncationCase{
            "InsideVelk3Payload", true,
            [](const Layout& at) -> size_t { return at.velk3_end - 1; },
            "HeaderParsingException",
            "HeaderParsingException: VELK3 header ended unexpectedly\n"},
        TruncationCase{
            "InsideHeader", true,
            [](const Layout& at) -> size_t { return at.header_end - 1; },
            "HeaderParsingException", kHeaderEnded},
        TruncationCase{"InsideHeaderWithoutVelk3", false,
                       [](const Layout&) -> size_t { return 30; },
                       "HeaderParsingException", kHeaderEnded},
        TruncationCase{
            "InsideAlphabet", true,
            [](const Layout& at) -> size_t { return at.alphabet_end - 1; },
            "AlphabetParsingException", "AlphabetParsingException"},
        TruncationCase{
            "InsideIndexTable", true,
            [](const Layout& at) -> size_t { return at.index_end - 1; },
            "IndexTableReadingException", "IndexTableReadingException"},
        TruncationCase{"InsideTransitionTable", true,
                       [](const Layout& at) -> size_t { return at.end - 1; },
                       "TransitionTableReadingException",
                       "TransitionTableReadingException"}),
    [](const testing::TestParamInfo<TruncationCase>& info) {
      return std::string(info.param.name);
    });

// The archive holds every byte, but both headers announce one fewer. The reader must go by the
// announced size and find the transition table one byte short.
TEST(LyingMembers, AnnouncedSizeBelowTheDataTruncatesTheMember) {
  std::string lexicon = lexicon_bytes({"word"});
  Layout at = layout_of(lexicon);
  ZVelkTreller speller;
  LoadOutcome outcome = load_bytes(
      speller,
      zip_with_member_size({{"acceptor.default", lexicon}}, "acceptor.default",
                           static_cast<uint32_t>(at.end - 1)));
  EXPECT_EQ(outcome.thrown, "ZVelkZipReadingError");
  EXPECT_EQ(outcome.message,
            "acceptor.default: TransitionTableReadingException");
  EXPECT_FALSE(speller.spell("word"));
}

// The 40 extra bytes reach into the headers of the next member.
TEST(LyingMembers, AnnouncedSizeAboveTheDataReadsOnlyThatMuch) {
  // The member then takes in bytes of the archive that follow it; the
  // transducer ignores what lies beyond its tables.
  std::string lexicon = lexicon_bytes({"word"});
  ZVelkTreller speller;
  LoadOutcome outcome = load_bytes(
      speller,
      zip_with_member_size({{"acceptor.default", lexicon},
                            text("padding", std::string(64, 'p'))},
                           "acceptor.default",
                           static_cast<uint32_t>(lexicon.size() + 40)));
  ASSERT_EQ(outcome.thrown, "") << outcome.message;
  // The padding is still found as a member of its own, so the swallowed bytes did not upset the
  // walk through the archive.
  EXPECT_EQ(outcome.stderr_text, "Unknown file in archive padding\n");
  EXPECT_TRUE(speller.spell("word"));
}

TEST(ArchiveLoading, MemberLargerThanTheFirstBufferKeepsItsBytes) {
  // A deflated member is inflated into a buffer that starts at 1 MiB and
  // doubles as data arrives. Analyses as long as symbols may be, one per
  // word, make a symbol table of 5 MB, so bytes from both sides of every
  // growth end up in analyses, which must come back unchanged.
  std::vector<Analysis> entries;
  size_t bytes = 0;
  // The bound is counted in symbol bytes, 5 MiB in all, so the number of entries follows from
  // MAX_SYMBOL_BYTES.
  for (size_t i = 0; bytes < (size_t{5} << 20); ++i) {
    // The number in front makes every analysis unique, so two entries cannot be merged into one
    // symbol.
    std::string analysis = std::to_string(i) + ":";
    while (analysis.size() < MAX_SYMBOL_BYTES) {
      // The filler depends on both the position and the entry, so bytes that were shifted,
      // repeated or taken from a neighbour do not compare equal.
      analysis += std::to_string(analysis.size() * (i + 1)) + ",";
    }
    // Cuts the last number off at the longest length a symbol may have; one byte more and the
    // alphabet would be refused.
    analysis.resize(MAX_SYMBOL_BYTES);
    // "w1" is also the beginning of "w10", so some analysis arcs leave from states in the middle
    // of the trie. The weight 0.5 is exact and can be compared with !=.
    entries.push_back({"w" + std::to_string(i), analysis, 0.5f});
    bytes += analysis.size() + 1;
  }
  std::string member =
      velk_build::write_optimized_lookup(analysis_lexicon(entries));
  // Makes sure that the member really outgrows the first buffer more than once.
  ASSERT_GT(member.size(), size_t{5} << 20);
  ZVelkTreller speller;
  LoadOutcome outcome = load_members(speller, ArchiveFormat::kZipDeflated,
                                     {{"acceptor.default", member}});
  ASSERT_EQ(outcome.thrown, "") << outcome.message;
  // Counts the differences instead of checking each entry, so a failure prints one number and not
  // megabytes of analyses.
  size_t changed = 0;
  for (const Analysis& entry : entries) {
    Results analyses = drain(speller.analyse(entry.surface));
    if (analyses.size() != 1 || analyses[0].first != entry.analysis ||
        analyses[0].second != 0.5f) {
      ++changed;
    }
  }
  EXPECT_EQ(changed, 0u) << "analyses changed in loading";
}

TEST(LyingMembers, TarMemberAnnouncingLessIsCutThere) {
  std::string lexicon = lexicon_bytes({"word"});
  std::string tar = velk_test::make_archive(
      ArchiveFormat::kTar,
      {{"acceptor.default", lexicon}, lex("acceptor.spare", "spare")});
  // The first header of the archive is at offset 0. The new size ends one byte inside the
  // transducer's header, and the load fails there even though another acceptor follows.
  set_tar_size(tar, 0,
               static_cast<uint32_t>(layout_of(lexicon).header_end - 1));
  ZVelkTreller speller;
  LoadOutcome outcome = load_bytes(speller, tar);
  EXPECT_EQ(outcome.thrown, "ZVelkZipReadingError");
  EXPECT_EQ(outcome.message,
            "acceptor.default: HeaderParsingException: Header ended "
            "unexpectedly");
}

// ---------------------------------------------------------------------------
// Reloading and installing spellers.

TEST(Reloading, SecondArchiveReplacesEverything) {
  ZVelkTreller speller;
  ASSERT_EQ(
      load_members(
          speller, ArchiveFormat::kZipStored,
          {text("index.xml", speller_xml("<info><locale>de</locale></info>"
                                         "<acceptor id=\"a.default.x\"/>")),
           lex("acceptor.default", "alpha"), err("errmodel.default", 1.0f)})
          .thrown,
      "");
  // Proves that the first speller worked, without which its absence after the second load would
  // mean nothing.
  ASSERT_TRUE(speller.spell("alpha"));

  LoadOutcome second = load_members(speller, ArchiveFormat::kTarGz,
                                    {lex("acceptor.default", "beta")});
  ASSERT_EQ(second.thrown, "") << second.message;
  // The new archive has an acceptor called default and no error model, which counts as a complete
  // choice and prints no warning.
  EXPECT_EQ(second.stderr_text, "");
  EXPECT_FALSE(speller.spell("alpha"));
  EXPECT_TRUE(speller.spell("beta"));
  // The new archive has no error model: suggestions are off again.
  EXPECT_TRUE(speller.suggest("betaq").empty());
  // The metadata starts afresh rather than merging into the old one.
  EXPECT_EQ(speller.metadata_dump(), ZVelkTrellerXmlMetadata().debug_dump());
}

TEST(Reloading, FailedSecondLoadLeavesNoOldSpeller) {
  ZVelkTreller speller;
  ASSERT_EQ(load_members(speller, ArchiveFormat::kZipStored,
                         {lex("acceptor.default", "alpha"),
                          err("errmodel.default", 1.0f)})
                .thrown,
            "");
  // This load fails on opening the file, before any member is seen, and the old speller must be
  // gone all the same.
  LoadOutcome second = load(speller, "/nonexistent/second.zvelk");
  EXPECT_EQ(second.message, "Archive not OK: No such file or directory");
  EXPECT_FALSE(speller.spell("alpha"));
  EXPECT_TRUE(speller.suggest("alphaq").empty());

  // And the object still loads afterwards.
  ASSERT_EQ(load_members(speller, ArchiveFormat::kZipStored,
                         {lex("acceptor.default", "gamma"),
                          err("errmodel.default", 1.0f)})
                .thrown,
            "");
  // Suggestions work again too, so the failed load in between did not leave the object shut.
  EXPECT_EQ(drain(speller.suggest("gammaq")), (Results{{"gamma", 1.0f}}));
}

// Each case leaves something different behind: metadata alone, metadata with a loaded error model,
// or an index that broke halfway after its locale had been stored. The same object then loads a
// plain acceptor.
TEST(Reloading, WhatAFailedLoadLeftIsNotMergedIntoTheNext) {
  struct Case {
    const char* name;
    std::vector<ArchiveMember> first;  // a load that fails
    const char* message;
  } cases[] = {
      {"metadata only",
       {text("index.xml", speller_xml("<info><locale>fi</locale></info>"))},
       "No automata found in zip"},
      {"metadata and an error model",
       {text("index.xml", speller_xml("<info><locale>fi</locale></info>"
                                      "<errmodel id=\"e.x.y\"/>")),
        err("errmodel.default", 1.0f)},
       "No automata found in zip"},
      {"metadata, then a broken index",
       {lex("acceptor.default", "alpha"),
        text("index.xml", speller_xml("<info><locale>fi</locale>"
                                      "<title/></info>"))},
       "index.xml: <title> must be non-empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZVelkTreller speller;
    LoadOutcome first =
        load_members(speller, ArchiveFormat::kZipStored, c.first);
    ASSERT_EQ(first.message, c.message);
    // Establishes that the failed load left metadata behind; otherwise the comparison after the
    // second load could not show a merge.
    ASSERT_EQ(speller.get_metadata().info.locale, "fi");
    LoadOutcome second = load_members(speller, ArchiveFormat::kZipStored,
                                      {lex("acceptor.default", "beta")});
    ASSERT_EQ(second.thrown, "") << second.message;
    // The second archive has no index.xml, so the dump must equal that of metadata that was never
    // filled.
    EXPECT_EQ(speller.metadata_dump(), ZVelkTrellerXmlMetadata().debug_dump());
    EXPECT_TRUE(speller.spell("beta"));
    EXPECT_FALSE(speller.spell("alpha"));
    // In the second case an error model was read before the failure. Paired with the new acceptor,
    // it would suggest "beta" here.
    EXPECT_TRUE(speller.suggest("betaq").empty());
  }
}

// Transducers owned by the test; spellers over them are handed to the
// archive speller, which owns them from then on.
struct HostTransducers {
  std::unique_ptr<Transducer> errmodel;
  std::unique_ptr<Transducer> lexicon;
  explicit HostTransducers(const std::vector<std::string>& words)
      : errmodel(velk_test::load_transducer(
            velk_test::edit_distance_model(letters(), 1))),
        lexicon(
            velk_test::load_transducer(velk_test::word_list_lexicon(words))) {}
  // The Speller gets bare pointers, and the transducers stay with this struct. The struct
  // therefore has to outlive the archive speller, which the tests ensure by declaring it first:
  // locals are destroyed in reverse order.
  Speller* new_speller() { return new Speller(errmodel.get(), lexicon.get()); }
};

TEST(InjectSpeller, NewObjectUsesTheHostsSpeller) {
  HostTransducers host({"cat"});
  ZVelkTreller speller;
  // No archive was loaded before, so injecting alone must open spelling, suggestions and both
  // kinds of analysis.
  speller.inject_speller(host.new_speller());
  EXPECT_TRUE(speller.spell("cat"));
  EXPECT_EQ(drain(speller.suggest("cot")), (Results{{"cat", 1.0f}}));
  EXPECT_EQ(drain(speller.analyse("cat")), (Results{{"cat", 0.0f}}));
  EXPECT_EQ(drain(speller.analyse("cat", true)), (Results{{"cat", 0.0f}}));
}

TEST(InjectSpeller, ReplacingAndReinjecting) {
  // Both hosts live until the end of the test, so releasing the first speller must not touch the
  // transducers it was built on.
  HostTransducers first({"cat"});
  HostTransducers second({"dog"});
  ZVelkTreller speller;
  Speller* one = first.new_speller();
  speller.inject_speller(one);
  // The same speller again changes nothing: releasing it here would leave
  // both pointers dangling (the sanitizer run reports the use after free).
  speller.inject_speller(one);
  EXPECT_TRUE(speller.spell("cat"));
  // A different speller replaces (and releases) the first.
  speller.inject_speller(second.new_speller());
  EXPECT_FALSE(speller.spell("cat"));
  EXPECT_TRUE(speller.spell("dog"));
}

TEST(InjectSpeller, ReplacesALoadedSpellerAndOpensSuggestions) {
  HostTransducers host({"cat"});
  ZVelkTreller speller;
  ASSERT_EQ(load_members(speller, ArchiveFormat::kZipStored,
                         {lex("acceptor.default", "dog")})
                .thrown,
            "");
  // Shows that suggestions are off after loading an acceptor alone, so that the ones below can
  // only come from the injected speller.
  ASSERT_TRUE(speller.suggest("cot").empty());
  speller.inject_speller(host.new_speller());
  EXPECT_FALSE(speller.spell("dog"));
  EXPECT_EQ(drain(speller.suggest("cot")), (Results{{"cat", 1.0f}}));
  // A later load releases the injected speller, not the host's transducers.
  ASSERT_EQ(load_members(speller, ArchiveFormat::kZipStored,
                         {lex("acceptor.default", "emu")})
                .thrown,
            "");
  EXPECT_TRUE(speller.spell("emu"));
  // Builds a second speller on the same transducers after the load released the first one, which
  // works only if they were left alive.
  speller.inject_speller(host.new_speller());
  EXPECT_TRUE(speller.spell("cat"));
}

// ---------------------------------------------------------------------------
// Gates and limits.

TEST(Gates, NewObjectAnswersNothing) {
  ZVelkTreller speller;
  // The empty word is refused as well while there is no speller to ask.
  EXPECT_FALSE(speller.spell(""));
  EXPECT_FALSE(speller.spell("word"));
  EXPECT_TRUE(speller.suggest("word").empty());
  EXPECT_TRUE(speller.analyse("word", false).empty());
  EXPECT_TRUE(speller.analyse("word", true).empty());
  EXPECT_TRUE(speller.suggest_analyses("word").empty());
  // A new object dumps the same text as empty metadata, which the reloading tests use as their
  // picture of a fresh start.
  EXPECT_EQ(speller.metadata_dump(), ZVelkTrellerXmlMetadata().debug_dump());
}

TEST(Gates, LexiconOnlyArchiveChecksAndAnalysesButDoesNotSuggest) {
  ZVelkTreller speller;
  ASSERT_EQ(load_members(speller, ArchiveFormat::kZipDeflated,
                         {lex("acceptor.default", "word")})
                .thrown,
            "");
  EXPECT_TRUE(speller.spell("word"));
  EXPECT_FALSE(speller.spell("wor"));
  // With an error model, a correct word would be among its own suggestions, so the empty result
  // shows that suggesting is off and not that nothing was found.
  EXPECT_TRUE(speller.suggest("word").empty());
  EXPECT_TRUE(speller.suggest_analyses("word").empty());
  EXPECT_EQ(drain(speller.analyse("word", false)), (Results{{"word", 0.0f}}));
  EXPECT_EQ(drain(speller.analyse("word", true)), (Results{{"word", 0.0f}}));
}

TEST(Gates, WordsEndAtAnEmbeddedNul) {
  ZVelkTreller speller;
  ASSERT_EQ(load_members(
                speller, ArchiveFormat::kZipStored,
                {lex("acceptor.default", "cat"), err("errmodel.default", 1.0f)})
                .thrown,
            "");
  // The length is passed because the constructor would otherwise stop at the NUL itself. All seven
  // bytes are no word of the lexicon; the three before the NUL are.
  EXPECT_TRUE(speller.spell(std::string("cat\0dog", 7)));
  // What follows the NUL is a correct word, and it must not influence the result: the suggestion
  // comes from "cot" at one edit.
  EXPECT_EQ(drain(speller.suggest(std::string("cot\0cat", 7))),
            (Results{{"cat", 1.0f}}));
  EXPECT_EQ(drain(speller.analyse(std::string("cat\0x", 5))),
            (Results{{"cat", 0.0f}}));
}

class QueueLimit : public testing::TestWithParam<std::pair<uint64_t, size_t>> {
};

// Six suggestions for "cat", one edit each (weight 1) except "cat" itself,
// in a fixed order by their lexicon weights.
const velk_test::WeightedWords kSixNeighbours = {{"cat", 0.0f}, {"bat", 0.1f},
                                                 {"cab", 0.2f}, {"car", 0.3f},
                                                 {"cut", 0.4f}, {"at", 0.5f}};
// The order follows the totals: "cat" at 0, then one edit plus the lexicon weight, giving 1.1,
// 1.2, 1.3, 1.4 and 1.5. No two are equal, so every limit has one right answer.
const std::vector<std::string> kSixInOrder = {"cat", "bat", "cab",
                                              "car", "cut", "at"};

std::unique_ptr<ZVelkTreller> six_neighbour_speller() {
  std::unique_ptr<ZVelkTreller> speller(new ZVelkTreller);
  LoadOutcome outcome = load_members(
      *speller, ArchiveFormat::kZipStored,
      {{"acceptor.default", weighted_lexicon_bytes(kSixNeighbours)},
       err("errmodel.default", 1.0f)});
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns the speller.
  EXPECT_EQ(outcome.thrown, "") << outcome.message;
  return speller;
}

TEST_P(QueueLimit, LowBitsReachTheSearch) {
  std::unique_ptr<ZVelkTreller> speller = six_neighbour_speller();
  speller->set_queue_limit(GetParam().first);
  // The second number of the pair says how many of the ordered words must remain, so a limit has
  // to keep the best ones and not just the right number.
  std::vector<std::string> expected(kSixInOrder.begin(),
                                    kSixInOrder.begin() + GetParam().second);
  EXPECT_EQ(strings_of(drain(speller->suggest("cat"))), expected);
}

// The limit is given as 64 bits, of which the low 32 count: (1 << 32) + 3 acts as 3, and 1 << 32
// acts as 0, which means no limit. Values from 2147483647 up to all bits set must not turn into a
// small or negative count, so all six words come back.
INSTANTIATE_TEST_SUITE_P(
    Values, QueueLimit,
    testing::Values(std::make_pair(uint64_t{0}, size_t{6}),
                    std::make_pair(uint64_t{2}, size_t{2}),
                    std::make_pair(uint64_t{6}, size_t{6}),
                    std::make_pair((uint64_t{1} << 32) + 3, size_t{3}),
                    std::make_pair(uint64_t{1} << 32, size_t{6}),
                    std::make_pair(uint64_t{2147483647}, size_t{6}),
                    std::make_pair(uint64_t{2147483648u}, size_t{6}),
                    std::make_pair(UINT64_MAX, size_t{6})));

TEST(Limits, WeightLimitAndBeamReachTheSearch) {
  std::unique_ptr<ZVelkTreller> speller = six_neighbour_speller();
  // Totals up to 1.25 pass: 0, 1.1 and 1.2. "car" at 1.3 is the first one left out.
  speller->set_weight_limit(1.25f);
  EXPECT_EQ(strings_of(drain(speller->suggest("cat"))),
            (std::vector<std::string>{"cat", "bat", "cab"}));
  // A negative value switches the weight limit off again, so the beam is tested alone.
  speller->set_weight_limit(-1.0f);
  // The best suggestion weighs 0, so a beam of 1.15 keeps "bat" at 1.1 and drops "cab" at 1.2.
  speller->set_beam(1.15f);
  EXPECT_EQ(strings_of(drain(speller->suggest("cat"))),
            (std::vector<std::string>{"cat", "bat"}));
}

// ---------------------------------------------------------------------------
// Suggestions with analyses.

std::unique_ptr<ZVelkTreller> analysing_speller() {
  // "cat" has three analyses listed out of weight order, so a sorted result cannot come from the
  // order here. The two spellings of "colour" share one analysis at different weights.
  std::vector<Analysis> entries = {
      {"cat", "cat+N", 0.0f},      {"cat", "cat+V", 5.0f},
      {"cat", "cat+Adj", 2.0f},    {"cut", "cut+N", 1.0f},
      {"colour", "color+N", 0.5f}, {"color", "color+N", 0.25f},
  };
  std::unique_ptr<ZVelkTreller> speller(new ZVelkTreller);
  LoadOutcome outcome = load_members(
      *speller, ArchiveFormat::kZipDeflated,
      {{"acceptor.default",
        velk_build::write_optimized_lookup(analysis_lexicon(entries))},
       err("errmodel.default", 1.0f)});
  EXPECT_EQ(outcome.thrown, "") << outcome.message;
  return speller;
}

TEST(SuggestAnalyses, RankedByAnalysisWeightNotSuggestionWeight) {
  std::unique_ptr<ZVelkTreller> speller = analysing_speller();
  // "cut" is the heavier suggestion (one edit plus 1.0) but its analysis
  // outranks the heavier analyses of "cat".
  EXPECT_EQ(drain(speller->suggest("cat")),
            (Results{{"cat", 0.0f}, {"cut", 2.0f}}));
  // The pair carries the weight of the analysis alone. "cut" costs 2 as a suggestion, one edit
  // plus 1, but its entry weighs 1 and so comes before two readings of "cat".
  EXPECT_EQ(drain_pairs(speller->suggest_analyses("cat")),
            (PairResults{{{"cat", "cat+N"}, 0.0f},
                         {{"cut", "cut+N"}, 1.0f},
                         {{"cat", "cat+Adj"}, 2.0f},
                         {{"cat", "cat+V"}, 5.0f}}));
}

TEST(SuggestAnalyses, SharedAnalysisAppearsUnderEachSuggestion) {
  std::unique_ptr<ZVelkTreller> speller = analysing_speller();
  // Both spellings are one edit from "colur": replacing u gives "color", inserting o gives
  // "colour". Merging by analysis would lose one of them.
  EXPECT_EQ(drain_pairs(speller->suggest_analyses("colur")),
            (PairResults{{{"color", "color+N"}, 0.25f},
                         {{"colour", "color+N"}, 0.5f}}));
}

TEST(SuggestAnalyses, NoSuggestionsNoEntries) {
  std::unique_ptr<ZVelkTreller> speller = analysing_speller();
  // No word of the lexicon is within one edit, so there is nothing to analyse.
  EXPECT_TRUE(speller->suggest_analyses("zzzzzz").empty());
}

TEST(SuggestAnalyses, FollowTheSuggestionLimits) {
  std::unique_ptr<ZVelkTreller> speller = analysing_speller();
  speller->set_queue_limit(1);
  // The limit of one suggestion removes "cut", but "cat" keeps all three of its analyses:
  // suggestions are counted, not pairs.
  EXPECT_EQ(drain_pairs(speller->suggest_analyses("cat")),
            (PairResults{{{"cat", "cat+N"}, 0.0f},
                         {{"cat", "cat+Adj"}, 2.0f},
                         {{"cat", "cat+V"}, 5.0f}}));
}

TEST(SuggestAnalyses, AnalysesIgnoreTheSuggestionLimits) {
  // The limits bound the suggestion search only: every analysis of each
  // suggestion comes back, however heavy, before and after a suggest.
  const PairResults cat_analyses = {{{"cat", "cat+N"}, 0.0f},
                                    {{"cat", "cat+Adj"}, 2.0f},
                                    {{"cat", "cat+V"}, 5.0f}};
  const Results analyses = {
      {"cat+N", 0.0f}, {"cat+Adj", 2.0f}, {"cat+V", 5.0f}};
  // Each row is tight enough to leave "cat" as the sole suggestion and would also cut off the
  // analyses at 2 and 5 if it were applied to them. In the rows, -1 stands for no limit.
  struct Case {
    const char* name;
    uint64_t queue_limit;
    float weight_limit;
    float beam;
  } cases[] = {
      {"weight limit 0", 0, 0.0f, -1.0f},
      {"beam 0", 0, -1.0f, 0.0f},
      {"count 1 and weight limit 1", 1, 1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new speller for each row, so that no limit or earlier search carries over.
    std::unique_ptr<ZVelkTreller> speller = analysing_speller();
    speller->set_queue_limit(c.queue_limit);
    speller->set_weight_limit(c.weight_limit);
    speller->set_beam(c.beam);
    // Asked once before the suggestion search and once after it, because that search must not
    // leave its limits behind for the next analysis.
    EXPECT_EQ(drain(speller->analyse("cat", true)), analyses);
    EXPECT_EQ(drain(speller->suggest("cat")), (Results{{"cat", 0.0f}}));
    EXPECT_EQ(drain(speller->analyse("cat", false)), analyses);
    EXPECT_EQ(drain_pairs(speller->suggest_analyses("cat")), cat_analyses);
  }
}

// ---------------------------------------------------------------------------
// Metadata through the archive speller.

TEST(ArchiveMetadata, DumpOfTheArchivesIndex) {
  // index.xml stands between the two transducers here, so the metadata must be picked up wherever
  // it comes in the archive.
  ZVelkTreller speller;
  ASSERT_EQ(
      load_members(speller, ArchiveFormat::kZipDeflated,
                   {lex("acceptor.default.bin", "word"),
                    text("index.xml",
                         speller_xml("<info><locale>nn</locale>"
                                     "<version vcsrev=\"3\">0.1</version>"
                                     "<title>Ordliste</title></info>"
                                     "<acceptor id=\"acceptor.default.bin\" "
                                     "type=\"general\"/>"
                                     "<errmodel id=\"errmodel.default.bin\">"
                                     "<type type=\"default\"/></errmodel>")),
                    err("errmodel.default.bin", 1.0f)})
          .thrown,
      "");
  // The key in brackets is the middle part of the id, "default" from acceptor.default.bin. Date
  // and producer are printed although the index does not give them, and the text is compared to
  // the last character.
  const char expected[] =
      "locale: nn\n"
      "version: 0.1 [vcsrev: 3]\n"
      "date: \n"
      "producer: [email: <>, website: <>]\n"
      "title [nn]: Ordliste\n"
      "acceptor[default] [id: acceptor.default.bin, type: generaltrtype: ]\n"
      "errmodel[default] [id: errmodel.default.bin]\n"
      "type: default\n";
  EXPECT_EQ(speller.metadata_dump(), expected);
  EXPECT_EQ(speller.get_metadata().debug_dump(), expected);
}

}  // namespace
}  // namespace velk_ol
