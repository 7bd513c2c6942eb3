// zvelk-writer.cc: speller archives (stored zip, zip-writer.h) and their
// index.xml, written by hand.
#include "zvelk-writer.h"

#include <cerrno>
#include <charconv>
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

// Works byte by byte in one pass, so the "&" of an entity just added is not escaped again and
// multi-byte UTF-8 passes through unchanged: "a<b&c" gives "a&lt;b&amp;c". Single quotes stay as
// they are, so an attribute value built from the result must stand in double quotes, as in
// index_xml.
std::string escape(const std::string& s) {
  std::string out;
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
  // Holds for every field passed through here: an empty title or version leaves no tag at all,
  // rather than an empty one.
  if (text.empty()) return;
  out += indent;
  out += "<";
  out += name;
  out += ">" + escape(text) + "</" + name + ">\n";
}

}  // namespace

const char kFallbackErrmodelId[] = "fallback";

std::string fallback_above_model_text(float weight) {
  // Negative zero compares equal to 0.0f, so this assignment drops its sign before to_chars would
  // print it.
  if (weight == 0.0f) weight = 0.0f;  // no "-0"
  // Fixed notation spells out the zeros an exponent would hide: up to 39 digits for the largest
  // floats and some 45 decimals for the smallest, which 64 bytes hold.
  char buffer[64];
  const std::to_chars_result r = std::to_chars(
      buffer, buffer + sizeof buffer, weight, std::chars_format::fixed);
  if (r.ec != std::errc())
    throw BuildError("fallback threshold: cannot write the weight");
  // to_chars writes no terminating NUL, so r.ptr marks the end; 12.5f gives "fallback-above=12.5".
  return "fallback-above=" + std::string(buffer, r.ptr);
}

std::string acceptor_member_name(const std::string& id) {
  return "acceptor." + id + ".velk";
}
std::string errmodel_member_name(const std::string& id) {
  return "errmodel." + id + ".velk";
}

std::string index_xml(const SpellerMetadata& meta, bool with_errmodel,
                      bool with_fallback) {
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
  // The id is the zip member's full name, from the same function that names the member in
  // zvelk_archive_bytes, so index and archive cannot drift apart.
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
  // The separate flag has_fallback_above lets a threshold of 0 be written as "fallback-above=0",
  // distinct from no threshold.
  if (with_fallback) {
    x += "  <errmodel id=\"" +
         escape(errmodel_member_name(kFallbackErrmodelId)) + "\">\n";
    element(x, "    ", "description", meta.fallback_errmodel_description);
    if (meta.has_fallback_above)
      element(x, "    ", "model",
              fallback_above_model_text(meta.fallback_above));
    x += "  </errmodel>\n";
  }
  x += "</velkspeller>\n";
  return x;
}

std::string zvelk_archive_bytes(const std::string& acceptor,
                                const std::string& errmodel,
                                const SpellerMetadata& meta,
                                const std::string& fallback_errmodel) {
  // Dots separate the parts of a member name: the id "a.b" would give "acceptor.a.b.velk", four
  // parts instead of three.
  if (meta.id.find('.') != std::string::npos)
    throw BuildError("the automaton id '" + meta.id + "' must not contain '.'");
  const bool with_fallback = !fallback_errmodel.empty();
  if (with_fallback && errmodel.empty())
    throw BuildError("a fallback error model needs a main error model");
  // Both error models would otherwise be named "errmodel.fallback.velk". Without a fallback the id
  // "fallback" is accepted.
  if (with_fallback && meta.id == kFallbackErrmodelId)
    throw BuildError("the automaton id '" + meta.id +
                     "' is the fallback error model's");
  // Transducer members are stored and aligned, so that the library uses
  // them where they lie in the mapped archive.
  std::vector<ZipMember> members = {
      {"index.xml", index_xml(meta, !errmodel.empty(), with_fallback), false},
      {acceptor_member_name(meta.id), acceptor, true}};
  // The same conditions went to index_xml above, so the index lists an error model exactly when
  // its member is added.
  if (!errmodel.empty())
    members.push_back({errmodel_member_name(meta.id), errmodel, true});
  if (with_fallback)
    members.push_back(
        {errmodel_member_name(kFallbackErrmodelId), fallback_errmodel, true});
  try {
    return stored_zip(members);
  } catch (const std::length_error& e) {
    throw BuildError(std::string("speller archive: ") + e.what());
  }
}

void write_zvelk(const std::string& path, const std::string& acceptor,
                 const std::string& errmodel, const SpellerMetadata& meta,
                 const std::string& fallback_errmodel) {
  // The whole archive is built in memory first, so a refused id or an oversized archive throws
  // before anything is written to the path.
  const std::string bytes =
      zvelk_archive_bytes(acceptor, errmodel, meta, fallback_errmodel);
  try {
    velk_tools::WriteFileSafely(path, bytes);
  } catch (const velk_tools::FileError& e) {
    throw BuildError(e.what());
  }
}

}  // namespace velk_build
