/*
 * Puts into words what is wrong with an archive and what its metadata says. Two functions look at
 * the file itself, one by opening it and one by walking its members with libarchive; the
 * explanation of a load failure falls back on that walk when the library gave no reason. The
 * explanation works by matching the library's message texts, so a change of wording there changes
 * which answer is chosen here. The warning and the metadata listing work from data already parsed
 * and open no file. Nothing is kept between calls.
 */
#include "archive-check.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "files.h"
#include "velk_ol/zvelk-metadata.h"

namespace velk_speller {

namespace {

// A text shorter than the prefix is no match and no error, because compare stops at the end of the
// text.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The format readers' messages begin with their exception's class name.
bool IsTransducerFormatMessage(const std::string& message) {
  // Looks at the nine characters before the first colon: in "HeaderParsingException: Header ended"
  // the colon is at 22 and characters 13 to 21 spell "Exception". Requiring at least 9 keeps the
  // unsigned subtraction from wrapping.
  size_t colon = message.find(':');
  return colon != std::string::npos && colon >= 9 &&
         message.compare(colon - 9, 9, "Exception") == 0;
}

void AddTexts(std::string* out, const char* indent, const char* what,
              const velk_ol::LanguageVersions& texts) {
  for (const auto& [language, text] : texts)
    *out += std::string(indent) + what + " [" + language + "]: " + text + "\n";
}

void AddField(std::string* out, const char* name, const std::string& value) {
  if (!value.empty()) *out += std::string(name) + ": " + value + "\n";
}

}  // namespace

std::string UnreadableArchive(const std::string& path) {
  try {
    velk_tools::CheckReadable(path);
  } catch (const velk_tools::FileError& e) {
    std::string message = e.what();
    // Drops the path, which LoadSpeller prints itself: "/d/x: cannot read: Is a directory" becomes
    // "cannot read: Is a directory". The 2 skips the colon and the space, so this depends on the
    // wording of the FileError.
    return message.substr(message.find(": cannot read") + 2);
  }
  // Opened only to learn whether it can be, and closed at once. A failure is worded like the one
  // above, so callers see a single form.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot read: ") + std::strerror(errno);
  close(fd);
  return "";
}

std::vector<std::string> ArchiveMembers(const std::string& path,
                                        std::string* error) {
  std::vector<std::string> names;
  // The deleter frees the handle on each return, including the early one after a failed open.
  std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(),
                                                archive_read_free);
  archive_read_support_filter_all(a.get());
  archive_read_support_format_all(a.get());
  auto reason = [&]() {
    // libarchive may have no text for an error, and building a std::string from null is undefined,
    // hence the substitute.
    const char* text = archive_error_string(a.get());
    return std::string(text ? text : "unknown error");
  };
  if (archive_read_open_filename(a.get(), path.c_str(), 10240) != ARCHIVE_OK) {
    *error = reason();
    return names;
  }
  archive_entry* entry = nullptr;
  for (;;) {
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // Anything but ARCHIVE_OK ends the walk, even a mere warning. Names read so far are still
    // returned, so a caller that needs the complete list has to look at `error` as well; a normal
    // end leaves it untouched.
    if (r != ARCHIVE_OK) {
      *error = reason();
      break;
    }
    const char* name = archive_entry_pathname(entry);
    // Copied at once, since the entry is reused for the next header. A member without a readable
    // name still takes its place, as "".
    names.push_back(name ? name : "");
  }
  return names;
}

std::string ExplainLoadFailure(const std::string& path,
                               const std::string& library_message) {
  const std::string& m = library_message;
  if (m == "std::bad_alloc") return "out of memory while loading it";
  const std::string not_ok = "Archive not OK";
  if (StartsWith(m, not_ok)) {
    // "Archive not OK" has 14 characters and two more are skipped as the separator, so "Archive
    // not OK: bad" gives "bad" and the bare message gives an empty reason.
    std::string reason = m.size() > not_ok.size() + 2
                             ? m.substr(not_ok.size() + 2)
                             : std::string();
    // Called for its error alone; the names are dropped. If the walk succeeds, the reason stays
    // empty and the parentheses are left out.
    if (reason.empty()) ArchiveMembers(path, &reason);
    return "not a zip archive, or a damaged one" +
           (reason.empty() ? std::string() : " (" + reason + ")");
  }
  if (StartsWith(m, "Archive broken")) return "damaged archive (" + m + ")";
  if (m == "No automata found in zip")
    return "no lexicon in the archive (no member named acceptor.*)";
  // The loader names the member that it could not read: "MEMBER: reason".
  const size_t colon = m.find(": ");
  // Splits at the first ": " only, so "acceptor.x: HeaderParsingException: Header ended" gives the
  // member "acceptor.x" and keeps the rest whole as the reason. Without a separator the member is
  // empty and the whole message is the reason.
  const std::string member =
      colon == std::string::npos ? std::string() : m.substr(0, colon);
  const std::string reason =
      colon == std::string::npos ? m : m.substr(colon + 2);
  if (IsTransducerFormatMessage(reason) || StartsWith(member, "acceptor.") ||
      StartsWith(member, "errmodel."))
    return "damaged transducer " + member + " in the archive (" + reason + ")";
  // Tested before the member name, because the next test would pass this text on unexplained.
  if (reason == "Reading XML from memory")
    return "index.xml is not well-formed XML";
  // Such a message already begins with "index.xml: ", which the last line adds to the others.
  if (member == "index.xml") return m;
  return "index.xml: " + m;
}

std::string MissingErrorModelWarning(
    const std::string& path, const velk_ol::ZVelkTrellerXmlMetadata& metadata,
    const std::vector<std::string>& members) {
  // Metadata that names no error model promises no suggestions, so nothing is missing. This return
  // also guarantees that front() below has an element.
  if (metadata.errmodel.empty()) return "";
  // One member with the prefix is enough, whatever its id; the warning names only the first model
  // of the metadata.
  for (const std::string& member : members)
    if (StartsWith(member, "errmodel.")) return "";
  return path + ": warning: index.xml names the error model " +
         metadata.errmodel.front().id +
         ", which the archive does not hold: no word will get suggestions";
}

std::string DescribeMetadata(const velk_ol::ZVelkTrellerXmlMetadata& m) {
  std::string out;
  AddField(&out, "locale", m.info.locale);
  AddField(&out, "version", m.info.version);
  AddField(&out, "vcsrev", m.info.vcsrev);
  AddField(&out, "date", m.info.date);
  AddField(&out, "producer", m.info.producer);
  AddField(&out, "email", m.info.email);
  AddField(&out, "website", m.info.website);
  AddTexts(&out, "", "title", m.info.title);
  AddTexts(&out, "", "description", m.info.description);
  // The id is printed even when empty, while the types appear only when set, as in "acceptor k: id
  // a, type t". Titles and descriptions follow, indented under their automaton.
  for (const auto& [key, acceptor] : m.acceptor) {
    out += "acceptor " + key + ": id " + acceptor.id;
    if (!acceptor.type.empty()) out += ", type " + acceptor.type;
    if (!acceptor.trtype.empty()) out += ", transducer type " + acceptor.trtype;
    out += "\n";
    AddTexts(&out, "  ", "title", acceptor.title);
    AddTexts(&out, "  ", "description", acceptor.description);
  }
  for (const auto& errmodel : m.errmodel) {
    out += "errmodel " + errmodel.descr + ": id " + errmodel.id + "\n";
    AddTexts(&out, "  ", "title", errmodel.title);
    AddTexts(&out, "  ", "description", errmodel.description);
    for (const std::string& type : errmodel.type)
      out += "  type: " + type + "\n";
    for (const std::string& model : errmodel.model)
      out += "  model: " + model + "\n";
  }
  return out;
}

}  // namespace velk_speller
