// zvelk-writer.cc: speller archives (stored zip, zip-writer.h) and their
// index.xml, written by hand.
#include "zvelk-writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "build-error.h"
#include "files.h"
#include "zip-writer.h"

namespace velk_build {

namespace {

// Builds a speller archive in memory and writes it out in one go. The archive holds an index.xml,
// the acceptor and, unless its bytes are empty, an error model. The index and the zip members take
// their names from the same two functions, so that the index refers to members that exist. Errors
// from the zip and file layers are passed on as BuildError.
std::string escape(const std::string& s) {
  std::string out;
  // Each input character is looked at once, so the "&" of an entity just written is not escaped
  // again.
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void element(std::string& out, const char* indent, const char* name,
             const std::string& text) {
  // Metadata left empty gives no element at all rather than an empty one.
  if (text.empty()) return;
  out += indent;
  out += "<";
  out += name;
  out += ">" + escape(text) + "</" + name + ">\n";
}

}  // namespace

std::string acceptor_member_name(const std::string& id) {
  return "acceptor." + id + ".velk";
}
std::string errmodel_member_name(const std::string& id) {
  return "errmodel." + id + ".velk";
}

// The id goes into attribute values, which is why escape() also handles the double quote. The
// element order is fixed, so equal metadata gives equal text.
std::string index_xml(const SpellerMetadata& meta, bool with_errmodel) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x += "<velkspeller velkversion=\"3\" dtdversion=\"1.0\">\n";
  x += "  <info>\n";
  element(x, "    ", "locale", meta.locale);
  element(x, "    ", "title", meta.title);
  element(x, "    ", "description", meta.description);
  element(x, "    ", "version", meta.version);
  element(x, "    ", "date", meta.date);
  element(x, "    ", "producer", meta.producer);
  x += "  </info>\n";
  x += "  <acceptor type=\"general\" id=\"" +
       escape(acceptor_member_name(meta.id)) + "\">\n";
  element(x, "    ", "description", meta.acceptor_description);
  x += "  </acceptor>\n";
  if (with_errmodel) {
    x += "  <errmodel id=\"" + escape(errmodel_member_name(meta.id)) + "\">\n";
    element(x, "    ", "description", meta.errmodel_description);
    x += "    <type type=\"default\"/>\n";
    x += "  </errmodel>\n";
  }
  x += "</velkspeller>\n";
  return x;
}

std::string zvelk_archive_bytes(const std::string& acceptor,
                                const std::string& errmodel,
                                const SpellerMetadata& meta) {
  // The dot separates the parts of a member name: the id "en" gives acceptor.en.velk, but "a.b"
  // would give a name with an extra part.
  if (meta.id.find('.') != std::string::npos)
    throw BuildError("the automaton id '" + meta.id + "' must not contain '.'");
  // Transducer members are stored and aligned, so that the library uses
  // them where they lie in the mapped archive.
  std::vector<ZipMember> members = {
      {"index.xml", index_xml(meta, !errmodel.empty()), false},
      {acceptor_member_name(meta.id), acceptor, true}};
  // Uses the same condition as the index above, so the index lists an error model exactly when one
  // is stored.
  if (!errmodel.empty())
    members.push_back({errmodel_member_name(meta.id), errmodel, true});
  try {
    return stored_zip(members);
  } catch (const std::length_error& e) {
    throw BuildError(std::string("speller archive: ") + e.what());
  }
}

void write_zvelk(const std::string& path, const std::string& acceptor,
                 const std::string& errmodel, const SpellerMetadata& meta) {
  // The whole archive is made before the file is touched, so a refused id or an archive too large
  // for the format leaves whatever is at `path` as it was.
  const std::string bytes = zvelk_archive_bytes(acceptor, errmodel, meta);
  try {
    velk_tools::WriteFileSafely(path, bytes);
  } catch (const velk_tools::FileError& e) {
    throw BuildError(e.what());
  }
}

}  // namespace velk_build
