// Tests of the index.xml reader and the metadata dump.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "velk_ol/zvelk-metadata.h"

namespace velk_ol {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Wraps root children in a valid velkspeller root.
std::string speller_xml(const std::string& children) {
  // The reader compares both version attributes as exact text: the throw cases below show "3.0"
  // and "1" being refused. The children are pasted in as they are, so callers must pass
  // well-formed XML unless they want a parse error.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<velkspeller velkversion=\"3\" dtdversion=\"1.0\">" +
         children + "</velkspeller>";
}

// Order within the children matters to callers, since a title or description without a lang
// attribute is filed under the locale read so far.
std::string info_xml(const std::string& children) {
  return speller_xml("<info>" + children + "</info>");
}

// kMetaData and kXml stand for the two specific exception classes of the reader, and kOther for a
// ZVelkException that is neither. Tests compare this value so that the right message thrown as the
// wrong class still fails.
enum class Thrown { kNothing, kMetaData, kXml, kOther };

// The message is a copy of what(), so it outlives the exception; it is empty when nothing was
// thrown.
struct Outcome {
  Thrown kind;
  std::string message;
};

// Reads `xml` into `metadata` and reports which exception class left the
// reader (the classes have no virtual members, so the handlers tell them
// apart) and its message.
Outcome read_into(ZVelkTrellerXmlMetadata& metadata, const std::string& xml) {
  // Handlers are tried from top to bottom, so the general ZVelkException comes last: placed first,
  // it would also take the classes derived from it and their kind would be lost. An exception of
  // another type is not caught here and fails the test that called.
  try {
    metadata.read_xml(xml.data(), xml.size());
  } catch (ZVelkXmlParsingError& e) {
    return {Thrown::kXml, e.what()};
  } catch (ZVelkMetaDataParsingError& e) {
    return {Thrown::kMetaData, e.what()};
  } catch (ZVelkException& e) {
    return {Thrown::kOther, e.what()};
  }
  return {Thrown::kNothing, ""};
}

// Reads `xml` into a fresh object, returning what was written to stderr.
std::string stderr_of_reading(const std::string& xml,
                              ZVelkTrellerXmlMetadata& metadata) {
  // A capture has to be ended by GetCapturedStderr before another can start. read_into turns the
  // reader's own exceptions into a value, so the capture is also ended when the reading fails.
  CaptureStderr();
  Outcome outcome = read_into(metadata, xml);
  std::string captured = GetCapturedStderr();
  // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so
  // cannot be used in a function that returns a string.
  EXPECT_EQ(outcome.kind, Thrown::kNothing) << outcome.message;
  return captured;
}

// What debug_dump gives before anything is read. The two spaces after "version:" surround an empty
// version, and there are no title, acceptor or errmodel lines because those containers are empty.
const char kFreshDump[] =
    "locale: und\n"
    "version:  [vcsrev: ]\n"
    "date: \n"
    "producer: [email: <>, website: <>]\n";

// Fixes the state that later tests start from: the locale is "und", all other texts and containers
// are empty.
TEST(MetadataRecords, FreshObjectHasOnlyTheUndeterminedLocale) {
  ZVelkTrellerXmlMetadata metadata;
  EXPECT_EQ(metadata.info.locale, "und");
  EXPECT_TRUE(metadata.info.title.empty());
  EXPECT_TRUE(metadata.info.description.empty());
  for (const std::string* field :
       {&metadata.info.version, &metadata.info.vcsrev, &metadata.info.date,
        &metadata.info.producer, &metadata.info.email,
        &metadata.info.website}) {
    EXPECT_EQ(*field, "");
  }
  EXPECT_TRUE(metadata.acceptor.empty());
  EXPECT_TRUE(metadata.errmodel.empty());
  EXPECT_EQ(metadata.debug_dump(), kFreshDump);

  // The info record alone starts with an empty locale, so "und" is put there by the enclosing
  // ZVelkTrellerXmlMetadata and not by the record itself.
  ZVelkTrellerInfoMetadata standalone;
  EXPECT_EQ(standalone.locale, "");
}

// Appends 200 records with values made from their index, so that a record damaged, lost or swapped
// while the container grows is noticed at its own position. For i = 7 the id is "e.d7.x", the
// title "T7", the type "t7" and the model "m7".
TEST(MetadataRecords, ManyErrorModelsKeepEarlierRecordsIntact) {
  std::string children;
  const int kCount = 200;
  for (int i = 0; i < kCount; ++i) {
    std::string n = std::to_string(i);
    children += "<errmodel id=\"e.d" + n + ".x\"><title lang=\"en\">T" + n +
                "</title><type type=\"t" + n + "\"/><model>m" + n +
                "</model></errmodel>";
  }
  ZVelkTrellerXmlMetadata metadata;
  ASSERT_EQ(read_into(metadata, speller_xml(children)).kind, Thrown::kNothing);
  // Fatal on purpose: the loop below indexes errmodel up to kCount - 1 and must not run on a
  // shorter container.
  ASSERT_EQ(metadata.errmodel.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    std::string n = std::to_string(i);
    const ZVelkTrellerErrModelMetadata& record = metadata.errmodel[i];
    EXPECT_EQ(record.id, "e.d" + n + ".x");
    // The description is taken from the id, between its first and second dot: "e.d7.x" gives "d7".
    EXPECT_EQ(record.descr, "d" + n);
    EXPECT_EQ(record.title.at("en"), "T" + n);
    EXPECT_EQ(record.type, std::vector<std::string>{"t" + n});
    EXPECT_EQ(record.model, std::vector<std::string>{"m" + n});
  }
}

// One malformed document with the exception it must cause. The name becomes part of the gtest
// name, so it has to be unique in the table and made of letters, digits or underscores; the
// message is compared in full.
struct ThrowCase {
  const char* name;
  std::string xml;
  Thrown kind;
  const char* message;
};

class MetadataThrows : public testing::TestWithParam<ThrowCase> {};

// Each case gets a fresh object, so nothing read by one case can influence another. Class and
// message are checked separately, and a mismatch in one does not hide the other.
TEST_P(MetadataThrows, ClassAndMessage) {
  const ThrowCase& c = GetParam();
  ZVelkTrellerXmlMetadata metadata;
  Outcome outcome = read_into(metadata, c.xml);
  EXPECT_EQ(outcome.kind, c.kind);
  EXPECT_EQ(outcome.message, c.message);
}

// The cases run from the outside of the document inwards: parsing, finding a root, its name,
// velkversion, dtdversion, then single elements. VelkVersionCheckedFirst lacks one attribute and
// has a wrong value in the other, which pins the order of those two checks. BlankLocale shows that
// two spaces count as empty, and AcceptorIdWithOneDot that an id needs two dots:
// "acceptor.default" has no second one to end the description.
INSTANTIATE_TEST_SUITE_P(
    EveryThrowSite, MetadataThrows,
    testing::Values(
        ThrowCase{"EmptyBuffer", "", Thrown::kMetaData,
                  "Reading XML from memory"},
        ThrowCase{"UnclosedElement", "<velkspeller velkversion=\"3\"",
                  Thrown::kMetaData, "Reading XML from memory"},
        ThrowCase{"TrailingGarbage", speller_xml("") + "<", Thrown::kMetaData,
                  "Reading XML from memory"},
        ThrowCase{"CommentOnly", "<!-- no elements -->", Thrown::kMetaData,
                  "No root node in index XML"},
        ThrowCase{"DeclarationOnly", "<?xml version=\"1.0\"?>",
                  Thrown::kMetaData, "No root node in index XML"},
        ThrowCase{"OtherRoot", "<speller velkversion=\"3\"/>",
                  Thrown::kMetaData,
                  "could not find <velkspeller> root from XML file"},
        ThrowCase{"RootInOtherCase",
                  "<VelkSpeller velkversion=\"3\" dtdversion=\"1.0\"/>",
                  Thrown::kMetaData,
                  "could not find <velkspeller> root from XML file"},
        ThrowCase{"NoVersions", "<velkspeller/>", Thrown::kMetaData,
                  "No velkversion attribute in root"},
        ThrowCase{"VelkVersionCheckedFirst", "<velkspeller dtdversion=\"2\"/>",
                  Thrown::kMetaData, "No velkversion attribute in root"},
        ThrowCase{"VelkVersionNotExact",
                  "<velkspeller velkversion=\"3.0\" dtdversion=\"1.0\"/>",
                  Thrown::kMetaData, "Unrecognised VELK version..."},
        ThrowCase{"NoDtdVersion", "<velkspeller velkversion=\"3\"/>",
                  Thrown::kMetaData, "No dtdversion attribute in root"},
        ThrowCase{"DtdVersionNotExact",
                  "<velkspeller velkversion=\"3\" dtdversion=\"1\"/>",
                  Thrown::kMetaData, "Unrecognised DTD version..."},
        ThrowCase{"EmptyLocale", info_xml("<locale/>"), Thrown::kXml,
                  "<locale> must be non-empty"},
        ThrowCase{"BlankLocale", info_xml("<locale>  </locale>"), Thrown::kXml,
                  "<locale> must be non-empty"},
        ThrowCase{"EmptyInfoTitle", info_xml("<title lang=\"en\"></title>"),
                  Thrown::kXml, "<title> must be non-empty"},
        ThrowCase{"EmptyInfoDescription", info_xml("<description/>"),
                  Thrown::kXml, "<description> must be non-empty"},
        ThrowCase{"AcceptorWithoutId", speller_xml("<acceptor type=\"x\"/>"),
                  Thrown::kMetaData, "id missing in acceptor"},
        ThrowCase{"AcceptorIdWithOneDot",
                  speller_xml("<acceptor id=\"acceptor.default\"/>"),
                  Thrown::kMetaData, "Invalid id in accpetor"},
        ThrowCase{"ErrmodelWithoutId", speller_xml("<errmodel/>"),
                  Thrown::kMetaData, "id missing in errmodel"},
        ThrowCase{"ErrmodelIdWithoutDot",
                  speller_xml("<errmodel id=\"errmodel\"/>"), Thrown::kMetaData,
                  "Invalid id in errmodel"},
        ThrowCase{"TypeWithoutAttribute",
                  speller_xml("<errmodel id=\"e.d.x\"><type/></errmodel>"),
                  Thrown::kMetaData, "No type in type"}),
    [](const testing::TestParamInfo<ThrowCase>& info) {
      // gtest appends this string to the test name, so a failure is reported by case name instead
      // of by index.
      return std::string(info.param.name);
    });

// A root without children is valid and changes nothing, so the dump must equal that of an object
// that never read anything.
TEST(MetadataReading, AcceptsBareRootAndKeepsDefaults) {
  ZVelkTrellerXmlMetadata metadata;
  ASSERT_EQ(read_into(metadata, speller_xml("")).kind, Thrown::kNothing);
  EXPECT_EQ(metadata.debug_dump(), kFreshDump);
}

TEST(MetadataReading, ReadsExactlyLengthBytes) {
  // The archive hands over a buffer without a terminating NUL; what follows
  // the given length must not be parsed.
  std::string xml = info_xml("<locale>fi</locale>");
  // The unclosed tag would make the parser fail, as in the TrailingGarbage case, if it read past
  // xml.size(). read_xml is called directly here, so an exception would fail the test.
  std::string buffer = xml + "<garbage";
  ZVelkTrellerXmlMetadata metadata;
  metadata.read_xml(buffer.data(), xml.size());
  EXPECT_EQ(metadata.info.locale, "fi");
}

TEST(MetadataReading, ReadsFromFileAndReportsMissingFile) {
  // mkstemp writes the generated name over the six X characters, so this must be a writable array
  // and not a pointer to a literal.
  char path[] = "/tmp/velk_metadata_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string xml = info_xml("<locale>nb</locale><producer>Q</producer>");
  // A short write would leave a truncated document and a misleading parse error later, so the full
  // length is required. The cast matches the signed type that write returns.
  ASSERT_EQ(write(fd, xml.data(), xml.size()),
            static_cast<ssize_t>(xml.size()));
  // Closed before reading, since read_xml opens the file again by its name.
  close(fd);

  ZVelkTrellerXmlMetadata metadata;
  // The std::string argument selects the overload that takes a path; the overload used by
  // read_into takes a pointer and a length.
  metadata.read_xml(std::string(path));
  EXPECT_EQ(metadata.info.locale, "nb");
  EXPECT_EQ(metadata.info.producer, "Q");
  // Removes the temporary file and at the same time sets up the second half, which needs a path
  // known to be missing.
  unlink(path);

  // FAIL returns from the test, so it is reached only when no exception was thrown. The expected
  // text ends in "from file", which tells this failure apart from the "from memory" one of the
  // buffer overload.
  try {
    metadata.read_xml(std::string(path));
    FAIL() << "a missing file was read";
  } catch (ZVelkMetaDataParsingError& e) {
    EXPECT_STREQ(e.what(), "Reading XML from file");
  }
}

// One document with all the info fields, each holding a distinct value so that a mix-up between
// two fields would show.
TEST(MetadataReading, StoresEveryInfoField) {
  ZVelkTrellerXmlMetadata metadata;
  ASSERT_EQ(
      read_into(metadata,
                info_xml("<locale>se</locale>"
                         "<version vcsrev=\"r7\">1.2</version>"
                         "<date>2026-12-20</date>"
                         "<producer>Prod &amp; Co</producer>"
                         "<contact email=\"a@b.c\" website=\"w.x\"/>"
                         "<title>  two  words </title>"
                         "<description lang=\"\">empty key</description>"))
          .kind,
      Thrown::kNothing);
  const ZVelkTrellerInfoMetadata& info = metadata.info;
  EXPECT_EQ(info.locale, "se");
  EXPECT_EQ(info.version, "1.2");
  EXPECT_EQ(info.vcsrev, "r7");
  EXPECT_EQ(info.date, "2026-12-20");
  EXPECT_EQ(info.producer, "Prod & Co");  // entities are resolved
  EXPECT_EQ(info.email, "a@b.c");
  EXPECT_EQ(info.website, "w.x");
  // The title has no lang attribute and is filed under "se", the locale read before it. Its
  // leading, inner and trailing spaces are kept, so the text is not trimmed.
  EXPECT_EQ(info.title, (LanguageVersions{{"se", "  two  words "}}));
  // An empty lang attribute is a key of its own; it is not treated like a missing one, which would
  // have given "se".
  EXPECT_EQ(info.description, (LanguageVersions{{"", "empty key"}}));
}

// Repeated elements overwrite field by field. The second version has no vcsrev, so "r1" stays. The
// contact with only an email replaces "e1" by "e2" and leaves the website at "w1", until the last
// contact sets it to "": an attribute that is present but empty counts as a value.
TEST(MetadataReading, OptionalAttributesOnlyOverwriteWhenPresent) {
  ZVelkTrellerXmlMetadata metadata;
  ASSERT_EQ(
      read_into(metadata, info_xml("<version vcsrev=\"r1\">1</version>"
                                   "<contact email=\"e1\" website=\"w1\"/>"
                                   "<version>2</version>"
                                   "<contact email=\"e2\"/>"
                                   "<contact website=\"\"/>"))
          .kind,
      Thrown::kNothing);
  EXPECT_EQ(metadata.info.version, "2");
  EXPECT_EQ(metadata.info.vcsrev, "r1");
  EXPECT_EQ(metadata.info.email, "e2");
  EXPECT_EQ(metadata.info.website, "");
}

TEST(MetadataReading, ElementsWithoutTestedTextStoreEmptyStrings) {
  // version, date, producer, model and automaton-level titles and
  // descriptions are taken without an emptiness test; without text they
  // store the empty string (and overwrite an earlier value).
  ZVelkTrellerXmlMetadata metadata;
  // The second version, date and producer come without text after ones that had some, so an empty
  // result proves an overwrite and not just a default.
  ASSERT_EQ(read_into(metadata,
                      speller_xml("<info><version vcsrev=\"9\">1</version>"
                                  "<date>d</date><producer>p</producer>"
                                  "<version/><date/><producer></producer>"
                                  "</info>"
                                  "<acceptor id=\"a.x.y\"><title lang=\"en\"/>"
                                  "<description/></acceptor>"
                                  "<errmodel id=\"e.x.y\"><title/>"
                                  "<description lang=\"de\"/><model/>"
                                  "</errmodel>"))
                .kind,
            Thrown::kNothing);
  EXPECT_EQ(metadata.info.version, "");
  // The empty version element carries no vcsrev attribute, so the earlier one survives although
  // the version text is replaced.
  EXPECT_EQ(metadata.info.vcsrev, "9");
  EXPECT_EQ(metadata.info.date, "");
  EXPECT_EQ(metadata.info.producer, "");
  // at() throws for a missing key, where operator[] would insert an empty record and hide that the
  // acceptor was not read.
  const ZVelkTrellerAcceptorMetadata& acceptor = metadata.acceptor.at("x");
  EXPECT_EQ(acceptor.title, (LanguageVersions{{"en", ""}}));
  // Neither a lang attribute nor a locale was given, so the key falls back to the initial locale
  // "und".
  EXPECT_EQ(acceptor.description, (LanguageVersions{{"und", ""}}));
  ASSERT_EQ(metadata.errmodel.size(), 1u);
  EXPECT_EQ(metadata.errmodel[0].title, (LanguageVersions{{"und", ""}}));
  EXPECT_EQ(metadata.errmodel[0].description, (LanguageVersions{{"de", ""}}));
  // An empty model element still adds an entry: the list holds one empty string and is not itself
  // empty.
  EXPECT_EQ(metadata.errmodel[0].model, std::vector<std::string>{""});
}

// Walks the locale through a document that changes it halfway. What comes before the locale
// element is filed under "und", what comes after under "de", and an explicit lang wins over both.
TEST(MetadataReading, TitlesWithoutLangTakeTheCurrentLocale) {
  ZVelkTrellerXmlMetadata metadata;
  ASSERT_EQ(
      read_into(metadata,
                speller_xml("<info><title>early</title>"
                            "<description>early d</description></info>"
                            "<acceptor id=\"a.x.y\"><title>acc early</title>"
                            "</acceptor>"
                            "<info><locale>de</locale><title>late</title>"
                            "<title lang=\"en\">first en</title>"
                            "<title lang=\"en\">second en</title></info>"
                            "<acceptor id=\"a.x.y\"><title>acc late</title>"
                            "<description>acc d</description></acceptor>"
                            "<errmodel id=\"e.x.y\"><title>err</title>"
                            "<description lang=\"sv\">err d</description>"
                            "</errmodel>"))
          .kind,
      Thrown::kNothing);
  // Changing the locale does not rename keys already stored, so "early" stays under "und" beside
  // "late" under "de". The two English titles share a key and the later one replaces the earlier.
  EXPECT_EQ(metadata.info.title,
            (LanguageVersions{
                {"und", "early"}, {"de", "late"}, {"en", "second en"}}));
  EXPECT_EQ(metadata.info.description, (LanguageVersions{{"und", "early d"}}));
  const ZVelkTrellerAcceptorMetadata& acceptor = metadata.acceptor.at("x");
  // Both acceptor elements have the description "x" and fill the same record, one before and one
  // after the locale was set, so the record ends up with a title under each key.
  EXPECT_EQ(acceptor.title,
            (LanguageVersions{{"und", "acc early"}, {"de", "acc late"}}));
  EXPECT_EQ(acceptor.description, (LanguageVersions{{"de", "acc d"}}));
  EXPECT_EQ(metadata.errmodel.at(0).title, (LanguageVersions{{"de", "err"}}));
  EXPECT_EQ(metadata.errmodel.at(0).description,
            (LanguageVersions{{"sv", "err d"}}));
}

// Acceptors are stored by the middle part of their id, so "a.default.x" and "b.default.y" both
// land in the record "default". The later element overwrites what it states (id, type, the English
// title) and leaves the rest (trtype "r1", the Finnish title, the description) as the first one
// set it.
TEST(MetadataReading, AcceptorsWithTheSameDescriptionMerge) {
  ZVelkTrellerXmlMetadata metadata;
  ASSERT_EQ(read_into(metadata,
                      speller_xml("<acceptor id=\"a.default.x\" type=\"t1\" "
                                  "trtype=\"r1\"><title lang=\"en\">E1</title>"
                                  "<title lang=\"fi\">F1</title>"
                                  "<description lang=\"en\">D1</description>"
                                  "</acceptor>"
                                  "<acceptor id=\"b.default.y\" type=\"t2\">"
                                  "<title lang=\"en\">E2</title></acceptor>"))
                .kind,
            Thrown::kNothing);
  ASSERT_EQ(metadata.acceptor.size(), 1u);
  const ZVelkTrellerAcceptorMetadata& record = metadata.acceptor.at("default");
  EXPECT_EQ(record.id, "b.default.y");
  EXPECT_EQ(record.descr, "default");
  EXPECT_EQ(record.type, "t2");
  EXPECT_EQ(record.trtype, "r1");
  EXPECT_EQ(record.title, (LanguageVersions{{"en", "E2"}, {"fi", "F1"}}));
  EXPECT_EQ(record.description, (LanguageVersions{{"en", "D1"}}));
}

// Unlike acceptors, error models are appended one per element in document order, even when their
// ids are equal. Repeated type and model elements inside one of them are collected in order, and
// the second record does not inherit the types of the first.
TEST(MetadataReading, ErrorModelsWithTheSameIdStaySeparate) {
  ZVelkTrellerXmlMetadata metadata;
  ASSERT_EQ(read_into(metadata,
                      speller_xml("<errmodel id=\"e.d.x\"><type type=\"a\"/>"
                                  "<type type=\"b\"/><model>m1</model>"
                                  "<model>m2</model></errmodel>"
                                  "<errmodel id=\"e.d.x\"><model>m3</model>"
                                  "</errmodel>"))
                .kind,
            Thrown::kNothing);
  ASSERT_EQ(metadata.errmodel.size(), 2u);
  EXPECT_EQ(metadata.errmodel[0].type, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(metadata.errmodel[0].model, (std::vector<std::string>{"m1", "m2"}));
  EXPECT_TRUE(metadata.errmodel[1].type.empty());
  EXPECT_EQ(metadata.errmodel[1].model, (std::vector<std::string>{"m3"}));
  EXPECT_EQ(metadata.errmodel[1].id, "e.d.x");
}

// Tries the rule that cuts the description out of an id on its edge cases, for acceptors and error
// models alike, as the same id is given to both.
TEST(MetadataReading, DescriptionPartOfIds) {
  struct IdCase {
    const char* id;
    const char* descr;
  };
  // The text between the first and second dot counts. "a..b" gives an empty description,
  // "a.default.b.c" stops at the second dot and ignores the third, and ".x." shows that the parts
  // around the description may be empty.
  const IdCase cases[] = {
      {"a..b", ""},
      {"a.default.b.c", "default"},
      {"acceptor.default.velk", "default"},
      {".x.", "x"},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.id);
    // A new object for each id; with a shared one the error models would pile up and the size
    // check of 1 would fail from the second case on.
    ZVelkTrellerXmlMetadata metadata;
    std::string id = c.id;
    ASSERT_EQ(
        read_into(metadata, speller_xml("<acceptor id=\"" + id +
                                        "\"/><errmodel id=\"" + id + "\"/>"))
            .kind,
        Thrown::kNothing);
    // Checked before the at() calls below, which would throw on a missing key and give a less
    // useful report.
    ASSERT_EQ(metadata.acceptor.count(c.descr), 1u);
    EXPECT_EQ(metadata.acceptor.at(c.descr).id, c.id);
    EXPECT_EQ(metadata.acceptor.at(c.descr).descr, c.descr);
    ASSERT_EQ(metadata.errmodel.size(), 1u);
    EXPECT_EQ(metadata.errmodel[0].descr, c.descr);
  }
}

// Reading twice into one object adds to it and does not reset it. This test follows what each
// container does then: plain fields are replaced when given, titles merge by language, error
// models are appended, acceptors merge by description.
TEST(MetadataReading, SecondReadingMergesIntoTheFirst) {
  ZVelkTrellerXmlMetadata metadata;
  ASSERT_EQ(
      read_into(metadata, speller_xml("<info><locale>en</locale>"
                                      "<title>one</title><date>d1</date></info>"
                                      "<errmodel id=\"e.a.x\"/>"
                                      "<acceptor id=\"a.a.x\" type=\"t\"/>"))
          .kind,
      Thrown::kNothing);
  // Capturing starts after the first reading, so the text checked below comes from the second one
  // alone.
  CaptureStderr();
  Outcome outcome = read_into(
      metadata, speller_xml("<info><locale>fr</locale><title>deux</title>"
                            "</info><errmodel id=\"e.b.x\"/>"
                            "<acceptor id=\"b.a.y\"/>"));
  // The first name is the locale already held, the second the one just read. The difference is
  // only a warning: reading goes on and the new locale is taken.
  EXPECT_EQ(GetCapturedStderr(),
            "Warning: mismatched languages in file data (en) and XML (fr)\n");
  ASSERT_EQ(outcome.kind, Thrown::kNothing);
  EXPECT_EQ(metadata.info.locale, "fr");
  // The second document has no date element, so the first date is kept.
  EXPECT_EQ(metadata.info.date, "d1");
  EXPECT_EQ(metadata.info.title,
            (LanguageVersions{{"en", "one"}, {"fr", "deux"}}));
  ASSERT_EQ(metadata.errmodel.size(), 2u);
  EXPECT_EQ(metadata.errmodel[1].descr, "b");
  // "a.a.x" and "b.a.y" share the description "a": the id is replaced, while the type stays "t"
  // because the second element has no type attribute.
  EXPECT_EQ(metadata.acceptor.at("a").id, "b.a.y");
  EXPECT_EQ(metadata.acceptor.at("a").type, "t");
}

// Values are stored as the reader meets them and are not rolled back on an error. The failing type
// element sits in the middle of an error model, so the record keeps the model "m" read before it,
// while the model "after" and the last acceptor are never reached. Callers that catch the
// exception are left with a partly filled object.
TEST(MetadataReading, FailureKeepsWhatWasReadBefore) {
  ZVelkTrellerXmlMetadata metadata;
  Outcome outcome = read_into(
      metadata, speller_xml("<info><locale>fi</locale></info>"
                            "<acceptor id=\"a.kept.x\"/>"
                            "<errmodel id=\"e.kept.x\"><model>m</model>"
                            "<type/><model>after</model></errmodel>"
                            "<acceptor id=\"a.never.x\"/>"));
  EXPECT_EQ(outcome.kind, Thrown::kMetaData);
  EXPECT_EQ(outcome.message, "No type in type");
  EXPECT_EQ(metadata.info.locale, "fi");
  EXPECT_EQ(metadata.acceptor.count("kept"), 1u);
  EXPECT_EQ(metadata.acceptor.count("never"), 0u);
  ASSERT_EQ(metadata.errmodel.size(), 1u);
  EXPECT_EQ(metadata.errmodel[0].model, std::vector<std::string>{"m"});
}

// The xml holds the children of the root, not a whole document, since the test adds an element and
// the root itself. expected_stderr is the complete output, so "" demands silence.
struct DiagnosticCase {
  const char* name;
  std::string xml;
  const char* expected_stderr;
};

class MetadataDiagnostics : public testing::TestWithParam<DiagnosticCase> {};

TEST_P(MetadataDiagnostics, ExactStderrAndReadingGoesOn) {
  const DiagnosticCase& c = GetParam();
  ZVelkTrellerXmlMetadata metadata;
  // Every case ends with an element that must still be read.
  std::string xml = c.xml + "<acceptor id=\"a.after.x\"/>";
  // stderr_of_reading also expects that nothing was thrown, so each diagnostic is shown to be a
  // message and not a failure.
  EXPECT_EQ(stderr_of_reading(speller_xml(xml), metadata), c.expected_stderr);
  EXPECT_EQ(metadata.acceptor.count("after"), 1u);
}

// Unknown elements are reported by the name of the parent they appear in: type is known inside
// errmodel but unknown inside acceptor. The locale warning needs two different values, and the old
// one must not be "und": ExplicitUndThenLocale is silent although the locale changes.
// SeveralInOrder shows that messages follow document order.
INSTANTIATE_TEST_SUITE_P(
    EveryDiagnostic, MetadataDiagnostics,
    testing::Values(
        DiagnosticCase{"UnknownRootChild", "<foo><info/></foo>",
                       "DEBUG: Unknown root child foo\n"},
        DiagnosticCase{"UnknownInfoChild",
                       "<info><bar/><locale>de</locale></info>",
                       "DEBUG: unknown info child bar\n"},
        DiagnosticCase{"TypeInsideAcceptor",
                       "<acceptor id=\"a.b.c\"><type type=\"x\"/></acceptor>",
                       "DEBUG: unknown acceptor child type\n"},
        DiagnosticCase{"UnknownErrmodelChild",
                       "<errmodel id=\"e.b.c\"><weights/></errmodel>",
                       "DEBUG: unknown errmodel child weights\n"},
        DiagnosticCase{"MismatchedLocales",
                       "<info><locale>de</locale><locale>sv</locale></info>",
                       "Warning: mismatched languages in file data (de) and "
                       "XML (sv)\n"},
        DiagnosticCase{"EqualLocales",
                       "<info><locale>de</locale></info>"
                       "<info><locale>de</locale></info>",
                       ""},
        DiagnosticCase{"ExplicitUndThenLocale",
                       "<info><locale>und</locale><locale>de</locale></info>",
                       ""},
        // Attributes, texts of containers and children of leaf elements
        // that the schema does not name are skipped without a word.
        DiagnosticCase{"UnlistedPartsAreIgnoredSilently",
                       "<info lang=\"x\">text<locale extra=\"1\">de<sub/>"
                       "</locale><contact email=\"e\"><child/></contact>"
                       "</info><acceptor id=\"a.b.c\" size=\"9\">text"
                       "<title>t<b/></title></acceptor><errmodel "
                       "id=\"e.b.c\" x=\"y\"><model>m<i/></model>"
                       "<type type=\"t\"><j/></type></errmodel>",
                       ""},
        DiagnosticCase{"SeveralInOrder",
                       "<x1/><info><x2/></info><acceptor id=\"a.b.c\"><x3/>"
                       "</acceptor><errmodel id=\"e.b.c\"><x4/></errmodel>",
                       "DEBUG: Unknown root child x1\n"
                       "DEBUG: unknown info child x2\n"
                       "DEBUG: unknown acceptor child x3\n"
                       "DEBUG: unknown errmodel child x4\n"}),
    [](const testing::TestParamInfo<DiagnosticCase>& info) {
      // The same naming rule as for the throw cases: the name must be unique and usable in a gtest
      // name.
      return std::string(info.param.name);
    });

// The last locale wins even though it caused a warning. The captured text is dropped here, because
// the MismatchedLocales case already checks it, and capturing keeps it out of the test output.
TEST(MetadataReading, MismatchWarningEndsWithTheNewLocale) {
  ZVelkTrellerXmlMetadata metadata;
  stderr_of_reading(info_xml("<locale>de</locale><locale>sv</locale>"),
                    metadata);
  EXPECT_EQ(metadata.info.locale, "sv");
}

// The expected dump for both tests below, one filling the fields by hand and one reading XML.
// Titles come in key order, "de" before "en". Info lines have a space before the bracket ("title
// [de]") where the error model's description has none ("description[en]").
const char kWorkedExampleDump[] =
    "locale: de\n"
    "version: 2.1 [vcsrev: 99]\n"
    "date: \n"
    "producer: P[email: <>, website: <>]\n"
    "title [de]: Korrektur\n"
    "title [en]: Speller\n"
    "acceptor[default] [id: a.default.x, type: generaltrtype: ]\n"
    "title [en]: Lexicon\n"
    "errmodel[default] [id: e.default.y]\n"
    "description[en]: Edits\n"
    "type: default\n"
    "model: m1\n";

// Tests the dump without the reader, so a failure here together with a pass of the reading tests
// points at debug_dump.
TEST(MetadataDump, WorkedExampleFromFields) {
  ZVelkTrellerXmlMetadata metadata;
  metadata.info.locale = "de";
  metadata.info.version = "2.1";
  metadata.info.vcsrev = "99";
  metadata.info.producer = "P";
  // Given with "en" first to show that the dump follows the sorted keys and not the order of
  // insertion.
  metadata.info.title = {{"en", "Speller"}, {"de", "Korrektur"}};
  // operator[] creates the record but does not copy the key into it, so descr has to be set
  // separately.
  ZVelkTrellerAcceptorMetadata& acceptor = metadata.acceptor["default"];
  acceptor.descr = "default";
  acceptor.id = "a.default.x";
  acceptor.type = "general";
  acceptor.title["en"] = "Lexicon";
  // The list starts empty, so a record must be appended before index 0 may be used.
  metadata.errmodel.emplace_back();
  metadata.errmodel[0].descr = "default";
  metadata.errmodel[0].id = "e.default.y";
  metadata.errmodel[0].description["en"] = "Edits";
  metadata.errmodel[0].type.push_back("default");
  metadata.errmodel[0].model.push_back("m1");
  EXPECT_EQ(metadata.debug_dump(), kWorkedExampleDump);
}

// Reads a document that describes the same data and expects the same dump. The title without lang
// becomes the "de" one because the locale element stands before it.
TEST(MetadataDump, WorkedExampleFromXml) {
  ZVelkTrellerXmlMetadata metadata;
  ASSERT_EQ(
      read_into(metadata,
                speller_xml("<info><locale>de</locale>"
                            "<title lang=\"en\">Speller</title>"
                            "<title>Korrektur</title>"
                            "<version vcsrev=\"99\">2.1</version>"
                            "<producer>P</producer></info>"
                            "<acceptor id=\"a.default.x\" type=\"general\">"
                            "<title lang=\"en\">Lexicon</title>"
                            "</acceptor>"
                            "<errmodel id=\"e.default.y\">"
                            "<description lang=\"en\">Edits</description>"
                            "<type type=\"default\"/><model>m1</model>"
                            "</errmodel>"))
          .kind,
      Thrown::kNothing);
  EXPECT_EQ(metadata.debug_dump(), kWorkedExampleDump);
}

// Puts nearly everything in an order other than the one the dump uses, so that each sorting rule
// is visible in the result.
TEST(MetadataDump, OrderingAndPunctuationOfEveryBlock) {
  ZVelkTrellerXmlMetadata metadata;
  ASSERT_EQ(
      read_into(metadata,
                speller_xml("<info><locale>x</locale>"
                            "<description lang=\"sv\">S</description>"
                            "<description lang=\"Sv\">U</description>"
                            "<contact email=\"m@n\" website=\"http://w\"/>"
                            "<date>today</date></info>"
                            "<errmodel id=\"e.z.1\"><model>m</model>"
                            "<type type=\"t1\"/><type type=\"t2\"/>"
                            "<title lang=\"b\">B</title>"
                            "<title lang=\"a\">A</title></errmodel>"
                            "<acceptor id=\"a.b.1\" trtype=\"w\">"
                            "<description lang=\"z\">Z</description>"
                            "<description lang=\"y\">Y</description>"
                            "</acceptor>"
                            "<acceptor id=\"a.a.1\"/>"
                            "<errmodel id=\"e.a.1\"/>"
                            "<errmodel id=\"e.z.1\"/>"))
          .kind,
      Thrown::kNothing);
  // Language keys are ordered by byte value, so "Sv" precedes "sv", as capitals come before small
  // letters in ASCII. Acceptors are ordered by description, a before b though b was read first,
  // while error models keep document order: z, a, z. Within an error model the titles, types and
  // models are printed in that order, although the model came first in the XML.
  EXPECT_EQ(metadata.debug_dump(),
            "locale: x\n"
            "version:  [vcsrev: ]\n"
            "date: today\n"
            "producer: [email: <m@n>, website: <http://w>]\n"
            "description [Sv]: U\n"
            "description [sv]: S\n"
            "acceptor[a] [id: a.a.1, type: trtype: ]\n"
            "acceptor[b] [id: a.b.1, type: trtype: w]\n"
            "description[y]: Y\n"
            "description[z]: Z\n"
            "errmodel[z] [id: e.z.1]\n"
            "title [a]: A\n"
            "title [b]: B\n"
            "type: t1\n"
            "type: t2\n"
            "model: m\n"
            "errmodel[a] [id: e.a.1]\n"
            "errmodel[z] [id: e.z.1]\n");
}

// Nothing is escaped: a newline inside a value starts a new line in the dump, and the key "k]"
// gives "[k]]". The dump can therefore not be split reliably at line ends or brackets.
TEST(MetadataDump, ValuesAreCopiedByteForByte) {
  ZVelkTrellerXmlMetadata metadata;
  metadata.info.locale = "a\nb";
  metadata.info.title["k]"] = "line1\nline2";
  EXPECT_EQ(metadata.debug_dump(),
            "locale: a\nb\n"
            "version:  [vcsrev: ]\n"
            "date: \n"
            "producer: [email: <>, website: <>]\n"
            "title [k]]: line1\nline2\n");
}

}  // namespace
}  // namespace velk_ol
