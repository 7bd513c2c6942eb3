// zvelk-writer.cc: zip archives through libarchive, index.xml by hand.
#include "zvelk-writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>

#include "build-error.h"
#include "files.h"

namespace velk_build {

namespace {

// Time stamp of every member: 2000-01-01T00:00:00Z, inside zip's DOS range.
constexpr time_t kMemberTime = 946684800;
constexpr int kMemberMode = 0644;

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

std::string zvelk_archive_bytes(const std::string& acceptor,
                                const std::string& errmodel,
                                const SpellerMetadata& meta) {
  if (meta.id.find('.') != std::string::npos)
    throw BuildError("the automaton id '" + meta.id + "' must not contain '.'");
  std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(),
                                                archive_write_free);
  auto fail = [&](const char* what) {
    return BuildError(std::string("speller archive: ") + what + ": " +
                      (archive_error_string(a.get())
                           ? archive_error_string(a.get())
                           : "unknown error"));
  };
  if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK)
    throw fail("cannot make a zip archive");
  // The archive is made in memory; the caller writes it out in one piece.
  std::string bytes;
  auto append = [](archive*, void* data, const void* buffer,
                   size_t length) -> la_ssize_t {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buffer),
                                            length);
    return static_cast<la_ssize_t>(length);
  };
  if (archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK ||
      archive_write_open(a.get(), &bytes, nullptr, append, nullptr) !=
          ARCHIVE_OK)
    throw fail("cannot start");
  auto add = [&](const std::string& name, const std::string& data) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(
        archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(e.get(), name.c_str());
    archive_entry_set_size(e.get(), static_cast<la_int64_t>(data.size()));
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), kMemberMode);
    archive_entry_set_mtime(e.get(), kMemberTime, 0);
    if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK)
      throw fail("cannot add a member");
    if (archive_write_data(a.get(), data.data(), data.size()) !=
        static_cast<la_ssize_t>(data.size()))
      throw fail("cannot write a member");
  };
  add("index.xml", index_xml(meta, !errmodel.empty()));
  add(acceptor_member_name(meta.id), acceptor);
  if (!errmodel.empty()) add(errmodel_member_name(meta.id), errmodel);
  if (archive_write_close(a.get()) != ARCHIVE_OK) throw fail("cannot finish");
  return bytes;
}

void write_zvelk(const std::string& path, const std::string& acceptor,
                 const std::string& errmodel, const SpellerMetadata& meta) {
  const std::string bytes = zvelk_archive_bytes(acceptor, errmodel, meta);
  try {
    velk_tools::WriteFileSafely(path, bytes);
  } catch (const velk_tools::FileError& e) {
    throw BuildError(e.what());
  }
}

}  // namespace velk_build
