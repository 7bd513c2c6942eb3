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
#include "zip-writer.h"

namespace velk_build {

namespace {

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

void write_zvelk(const std::string& path, const std::string& acceptor,
                 const std::string& errmodel, const SpellerMetadata& meta) {
  if (meta.id.find('.') != std::string::npos)
    throw BuildError("the automaton id '" + meta.id + "' must not contain '.'");
  // Transducer members are stored and aligned, so that the library uses
  // them where they lie in the mapped archive.
  std::vector<ZipMember> members = {
      {"index.xml", index_xml(meta, !errmodel.empty()), false},
      {acceptor_member_name(meta.id), acceptor, true}};
  if (!errmodel.empty())
    members.push_back({errmodel_member_name(meta.id), errmodel, true});
  std::string bytes;
  try {
    bytes = stored_zip(members);
  } catch (const std::length_error& e) {
    throw BuildError(path + ": " + e.what());
  }
  auto fail = [&](const char* what) {
    return BuildError(path + ": " + what + ": " + std::strerror(errno));
  };
  // Written beside the target and renamed at the end, so that a failure
  // leaves no partial archive.
  const std::string temp = path + ".part";
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(temp.c_str(), "wb"),
                                            std::fclose);
  if (!out) throw fail("cannot write");
  struct Cleanup {
    const std::string& temp;
    bool done = false;
    ~Cleanup() {
      if (!done) std::remove(temp.c_str());
    }
  } cleanup{temp};
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size())
    throw fail("cannot write a member");
  if (std::fclose(out.release()) != 0) throw fail("cannot finish");
  if (std::rename(temp.c_str(), path.c_str()) != 0)
    throw BuildError(path + ": cannot write");
  cleanup.done = true;
}

}  // namespace velk_build
