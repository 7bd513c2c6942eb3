// zvelk-metadata.cc: reading index.xml into ZVelkTrellerXmlMetadata, and its
// text dump.
//
// The reader walks the document in order, stores what it knows, reports
// unknown elements on stderr and goes on, and throws only for the faults that
// make the document unusable. Nothing read before a throw is rolled back.

#include "velk_ol/zvelk-metadata.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace velk_ol {

namespace {

// Locale of a metadata object that no document has set yet.
const char kUndeterminedLocale[] = "und";
// Versions of the index.xml schema this reader understands.
const char kVelkVersion[] = "3";
const char kDtdVersion[] = "1.0";

// A valid automaton id holds a "." and another "." after it.
bool validate_automaton_id(const char* id) {
  // The parts may be empty: "a.b" fails, while "a.b.c" and even ".." pass.
  const char* first = std::strchr(id, '.');
  return first != nullptr && std::strchr(first + 1, '.') != nullptr;
}

// The bytes between the first and the second "." of a valid id.
std::string get_automaton_descr_from_id(const char* id) {
  // The id must have passed validate_automaton_id(), because neither search result is tested for
  // null here. "a.b.c" gives "b", and "a..c" gives the empty string.
  const char* begin = std::strchr(id, '.') + 1;
  const char* end = std::strchr(begin, '.');
  return std::string(begin, end - begin);
}

// Text of an element whose text is stored without an emptiness test
// (version, date, producer, model, automaton titles and descriptions). An
// element without text stores the empty string rather than being rejected:
// such an element says nothing wrong about the speller, it only says
// nothing.
std::string optional_text(const tinyxml2::XMLElement& element) {
  // GetText() returns null for an element without text, and a std::string must not be built from
  // null.
  const char* text = element.GetText();
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

ZVelkTrellerXmlMetadata::ZVelkTrellerXmlMetadata() {
  // This value does two jobs: parse_locale() takes it to mean that no locale is known yet, and
  // texts without a lang attribute are filed under it until a locale is read.
  info.locale = kUndeterminedLocale;
}

// The whole buffer is parsed before anything is stored, so malformed XML leaves the object as it
// was. Fields are not reset first: a second document overwrites or adds to what an earlier one
// left.
void ZVelkTrellerXmlMetadata::read_xml(const char* data, size_t length) {
  // The first argument turns on entity decoding. The whitespace mode keeps blanks around an
  // element's text, so " en" and "en" would be different locales.
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  if (doc.Parse(data, length) != tinyxml2::XML_SUCCESS) {
    throw ZVelkMetaDataParsingError("Reading XML from memory");
  }
  parse_xml(doc);
}

void ZVelkTrellerXmlMetadata::read_xml(const std::string& filename) {
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  // A file that can't be opened and one with malformed XML end in the same exception.
  if (doc.LoadFile(filename.c_str()) != tinyxml2::XML_SUCCESS) {
    throw ZVelkMetaDataParsingError("Reading XML from file");
  }
  parse_xml(doc);
}

// Shared by both read_xml() overloads. The root's name and versions are checked before any child
// is read, so a document of another kind or version stores nothing.
void ZVelkTrellerXmlMetadata::parse_xml(const tinyxml2::XMLDocument& doc) {
  const tinyxml2::XMLElement* root = doc.RootElement();
  // A document that holds only a comment, for example, parses without error but has no root
  // element.
  if (root == nullptr) {
    throw ZVelkMetaDataParsingError("No root node in index XML");
  }
  if (std::strcmp(root->Name(), "velkspeller") != 0) {
    throw ZVelkMetaDataParsingError(
        "could not find <velkspeller> root from XML file");
  }
  verify_velkspeller(*root);
  // Document order matters: texts without a lang attribute take the locale known at that moment,
  // so an <info> placed after an <acceptor> doesn't affect the keys of that acceptor's titles.
  for (const tinyxml2::XMLElement* child = root->FirstChildElement();
       child != nullptr; child = child->NextSiblingElement()) {
    const char* name = child->Name();
    if (std::strcmp(name, "info") == 0) {
      parse_info(*child);
    } else if (std::strcmp(name, "acceptor") == 0) {
      parse_acceptor(*child);
    } else if (std::strcmp(name, "errmodel") == 0) {
      parse_errmodel(*child);
    } else {
      // The unknown element is skipped together with everything inside it.
      std::fprintf(stderr, "DEBUG: Unknown root child %s\n", name);
    }
  }
}

// Each attribute is looked up twice to tell a missing one from a wrong one. The two-argument
// Attribute() returns null unless the value is exactly equal, so a velkversion of "3.0" is
// refused.
void ZVelkTrellerXmlMetadata::verify_velkspeller(
    const tinyxml2::XMLElement& root) {
  if (root.Attribute("velkversion") == nullptr) {
    throw ZVelkMetaDataParsingError("No velkversion attribute in root");
  }
  if (root.Attribute("velkversion", kVelkVersion) == nullptr) {
    throw ZVelkMetaDataParsingError("Unrecognised VELK version...");
  }
  if (root.Attribute("dtdversion") == nullptr) {
    throw ZVelkMetaDataParsingError("No dtdversion attribute in root");
  }
  if (root.Attribute("dtdversion", kDtdVersion) == nullptr) {
    throw ZVelkMetaDataParsingError("Unrecognised DTD version...");
  }
}

// Children are handled as they come, and a repeated one overwrites or adds to what the earlier one
// stored. A <title> without lang that precedes <locale> is filed under the locale held before it.
void ZVelkTrellerXmlMetadata::parse_info(const tinyxml2::XMLElement& element) {
  for (const tinyxml2::XMLElement* child = element.FirstChildElement();
       child != nullptr; child = child->NextSiblingElement()) {
    const char* name = child->Name();
    if (std::strcmp(name, "locale") == 0) {
      parse_locale(*child);
    } else if (std::strcmp(name, "title") == 0) {
      parse_title(*child);
    } else if (std::strcmp(name, "description") == 0) {
      parse_description(*child);
    } else if (std::strcmp(name, "version") == 0) {
      parse_version(*child);
    } else if (std::strcmp(name, "date") == 0) {
      parse_date(*child);
    } else if (std::strcmp(name, "producer") == 0) {
      parse_producer(*child);
    } else if (std::strcmp(name, "contact") == 0) {
      parse_contact(*child);
    } else {
      std::fprintf(stderr, "DEBUG: unknown info child %s\n", name);
    }
  }
}

// The locale may already be set when the element is read. A different value only causes a warning,
// and the XML's value wins; texts already filed under the old locale keep their old key.
void ZVelkTrellerXmlMetadata::parse_locale(
    const tinyxml2::XMLElement& element) {
  const char* text = element.GetText();
  if (text == nullptr) {
    throw ZVelkXmlParsingError("<locale> must be non-empty");
  }
  // Must come before the assignment below, which loses the old value. Going from "und" to "en" is
  // silent; going from "en" to "se" warns.
  if (info.locale != kUndeterminedLocale && info.locale != text) {
    std::fprintf(stderr,
                 "Warning: mismatched languages in file data (%s) and XML "
                 "(%s)\n",
                 info.locale.c_str(), text);
  }
  info.locale = text;
}

// The speller's own title must have text, unlike an automaton's title, which may be empty. The
// check comes before the store, so a rejected element adds no entry to the map.
void ZVelkTrellerXmlMetadata::parse_title(const tinyxml2::XMLElement& element) {
  const char* text = element.GetText();
  if (text == nullptr) {
    throw ZVelkXmlParsingError("<title> must be non-empty");
  }
  const char* lang = element.Attribute("lang");
  // A second title for the same language replaces the first.
  info.title[lang != nullptr ? std::string(lang) : info.locale] = text;
}

// Follows the same rules as the speller's title, with its own map: text is required, and lang
// falls back to the current locale.
void ZVelkTrellerXmlMetadata::parse_description(
    const tinyxml2::XMLElement& element) {
  const char* text = element.GetText();
  if (text == nullptr) {
    throw ZVelkXmlParsingError("<description> must be non-empty");
  }
  const char* lang = element.Attribute("lang");
  info.description[lang != nullptr ? std::string(lang) : info.locale] = text;
}

// The two parts differ when absent: a missing vcsrev leaves the stored revision alone, while
// missing text sets the version to the empty string.
void ZVelkTrellerXmlMetadata::parse_version(
    const tinyxml2::XMLElement& element) {
  const char* revision = element.Attribute("vcsrev");
  if (revision != nullptr) {
    info.vcsrev = revision;
  }
  info.version = optional_text(element);
}

void ZVelkTrellerXmlMetadata::parse_date(const tinyxml2::XMLElement& element) {
  info.date = optional_text(element);
}

void ZVelkTrellerXmlMetadata::parse_producer(
    const tinyxml2::XMLElement& element) {
  info.producer = optional_text(element);
}

// Only the attributes count; any text inside the element is ignored. An absent attribute keeps the
// value stored before.
void ZVelkTrellerXmlMetadata::parse_contact(
    const tinyxml2::XMLElement& element) {
  const char* email = element.Attribute("email");
  if (email != nullptr) {
    info.email = email;
  }
  const char* website = element.Attribute("website");
  if (website != nullptr) {
    info.website = website;
  }
}

// Records are keyed by the middle part of the id, so "a.x.b" and "a.x.c" share the record "x". The
// later id replaces the earlier one, titles and descriptions are merged by language, and a type or
// trtype missing from the later element keeps its earlier value.
void ZVelkTrellerXmlMetadata::parse_acceptor(
    const tinyxml2::XMLElement& element) {
  const char* id = element.Attribute("id");
  if (id == nullptr) {
    throw ZVelkMetaDataParsingError("id missing in acceptor");
  }
  // Checked before the lookup below, which creates a record when there is none, so a bad id leaves
  // no empty record behind.
  if (!validate_automaton_id(id)) {
    throw ZVelkMetaDataParsingError("Invalid id in accpetor");
  }
  const std::string descr = get_automaton_descr_from_id(id);
  ZVelkTrellerAcceptorMetadata& record = acceptor[descr];
  record.descr = descr;
  record.id = id;
  const char* trtype = element.Attribute("trtype");
  if (trtype != nullptr) {
    record.trtype = trtype;
  }
  const char* type = element.Attribute("type");
  if (type != nullptr) {
    record.type = type;
  }
  for (const tinyxml2::XMLElement* child = element.FirstChildElement();
       child != nullptr; child = child->NextSiblingElement()) {
    const char* name = child->Name();
    if (std::strcmp(name, "title") == 0) {
      // The description part is passed on as the key, by which the overload finds the record
      // filled in above.
      parse_title(*child, descr);
    } else if (std::strcmp(name, "description") == 0) {
      parse_description(*child, descr);
    } else {
      std::fprintf(stderr, "DEBUG: unknown acceptor child %s\n", name);
    }
  }
}

void ZVelkTrellerXmlMetadata::parse_title(const tinyxml2::XMLElement& element,
                                          const std::string& descr) {
  const char* lang = element.Attribute("lang");
  // The record must already exist under descr, as parse_acceptor() ensures; otherwise the lookup
  // would silently create one without an id.
  acceptor[descr].title[lang != nullptr ? std::string(lang) : info.locale] =
      optional_text(element);
}

void ZVelkTrellerXmlMetadata::parse_description(
    const tinyxml2::XMLElement& element, const std::string& descr) {
  const char* lang = element.Attribute("lang");
  acceptor[descr]
      .description[lang != nullptr ? std::string(lang) : info.locale] =
      optional_text(element);
}

// Error models form a list, not a map: each element appends a record, even when its id repeats an
// earlier one, and document order is kept.
void ZVelkTrellerXmlMetadata::parse_errmodel(
    const tinyxml2::XMLElement& element) {
  const char* id = element.Attribute("id");
  if (id == nullptr) {
    throw ZVelkMetaDataParsingError("id missing in errmodel");
  }
  if (!validate_automaton_id(id)) {
    throw ZVelkMetaDataParsingError("Invalid id in errmodel");
  }
  // Appended only once the id has passed both checks. A throw from a child further down, such as a
  // <type> without its attribute, leaves the record in the list partly filled.
  errmodel.emplace_back();
  // The helpers get the record's position rather than a reference, and look the record up again on
  // each call.
  const size_t index = errmodel.size() - 1;
  errmodel[index].descr = get_automaton_descr_from_id(id);
  errmodel[index].id = id;
  for (const tinyxml2::XMLElement* child = element.FirstChildElement();
       child != nullptr; child = child->NextSiblingElement()) {
    const char* name = child->Name();
    if (std::strcmp(name, "title") == 0) {
      parse_title(*child, index);
    } else if (std::strcmp(name, "description") == 0) {
      parse_description(*child, index);
    } else if (std::strcmp(name, "type") == 0) {
      parse_type(*child, index);
    } else if (std::strcmp(name, "model") == 0) {
      parse_model(*child, index);
    } else {
      std::fprintf(stderr, "DEBUG: unknown errmodel child %s\n", name);
    }
  }
}

// The index must be that of an existing record, since the lookup doesn't check it. Text may be
// empty, and lang falls back to the current locale, as for acceptors.
void ZVelkTrellerXmlMetadata::parse_title(const tinyxml2::XMLElement& element,
                                          size_t errm_index) {
  const char* lang = element.Attribute("lang");
  errmodel[errm_index]
      .title[lang != nullptr ? std::string(lang) : info.locale] =
      optional_text(element);
}

void ZVelkTrellerXmlMetadata::parse_description(
    const tinyxml2::XMLElement& element, size_t errm_index) {
  const char* lang = element.Attribute("lang");
  errmodel[errm_index]
      .description[lang != nullptr ? std::string(lang) : info.locale] =
      optional_text(element);
}

// The value comes from the type attribute, not from the element's text. Repeated elements add up
// in document order.
void ZVelkTrellerXmlMetadata::parse_type(const tinyxml2::XMLElement& element,
                                         size_t errm_index) {
  const char* type = element.Attribute("type");
  if (type == nullptr) {
    throw ZVelkMetaDataParsingError("No type in type");
  }
  errmodel[errm_index].type.push_back(type);
}

// Here the value is the element's text. An empty <model> still adds an empty entry, so the list
// has one entry per element read.
void ZVelkTrellerXmlMetadata::parse_model(const tinyxml2::XMLElement& element,
                                          size_t errm_index) {
  errmodel[errm_index].model.push_back(optional_text(element));
}

namespace {

// Appends one "<prefix><key>]: <text>\n" line per entry, in key order.
void dump_languages(const LanguageVersions& texts, const char* prefix,
                    std::string& out) {
  for (const auto& entry : texts) {
    out.append(prefix).append(entry.first).append("]: ");
    out.append(entry.second).append("\n");
  }
}

}  // namespace

// Fields without a value still print their label, so a fresh object gives "locale: und" followed
// by empty fields. Nothing in the object is changed.
std::string ZVelkTrellerXmlMetadata::debug_dump() const {
  std::string out;
  out.append("locale: ").append(info.locale);
  out.append("\nversion: ").append(info.version);
  out.append(" [vcsrev: ").append(info.vcsrev);
  out.append("]\ndate: ").append(info.date);
  out.append("\nproducer: ").append(info.producer);
  out.append("[email: <").append(info.email);
  out.append(">, website: <").append(info.website).append(">]\n");
  dump_languages(info.title, "title [", out);
  dump_languages(info.description, "description [", out);
  for (const auto& entry : acceptor) {
    const ZVelkTrellerAcceptorMetadata& record = entry.second;
    // The same string as the record's map key, since parse_acceptor() sets both from one value.
    out.append("acceptor[").append(record.descr);
    out.append("] [id: ").append(record.id);
    out.append(", type: ").append(record.type);
    out.append("trtype: ").append(record.trtype).append("]\n");
    dump_languages(record.title, "title [", out);
    dump_languages(record.description, "description[", out);
  }
  // Error models appear in the order they were read, each with one line per type and then one per
  // model; those lists may be empty.
  for (const ZVelkTrellerErrModelMetadata& record : errmodel) {
    out.append("errmodel[").append(record.descr);
    out.append("] [id: ").append(record.id).append("]\n");
    dump_languages(record.title, "title [", out);
    dump_languages(record.description, "description[", out);
    for (const std::string& type : record.type) {
      out.append("type: ").append(type).append("\n");
    }
    for (const std::string& model : record.model) {
      out.append("model: ").append(model).append("\n");
    }
  }
  return out;
}

}  // namespace velk_ol
