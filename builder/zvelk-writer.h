// zvelk-writer.h: writes speller archives: a zip with the lexicon as
// "acceptor.<id>.velk", the optional error model as "errmodel.<id>.velk" and
// an index.xml that describes the speller and both automata. The library
// loads such an archive in place: the transducers are stored uncompressed.
#ifndef VELK_BUILD_ZVELK_WRITER_H
#define VELK_BUILD_ZVELK_WRITER_H

#include <string>

namespace velk_build {

struct SpellerMetadata {
  std::string id = "default";  // automaton id: no "." allowed
  std::string locale;          // e.g. "en-US"; omitted when empty
  std::string title;
  std::string description;
  std::string version;
  std::string date;  // omitted when empty
  std::string producer = "velk-build";
  // Descriptions of the two automata, e.g. how they were built.
  std::string acceptor_description;
  std::string errmodel_description;
};

// Member names for an id.
std::string acceptor_member_name(const std::string& id);
std::string errmodel_member_name(const std::string& id);

// The index.xml text. `with_errmodel` adds the errmodel element.
std::string index_xml(const SpellerMetadata& meta, bool with_errmodel);

// The bytes of the archive; `errmodel` empty means a lexicon-only speller.
// Members are written in the order index.xml, acceptor, error model, all
// stored uncompressed, the two transducers aligned (zip-writer.h), with a
// fixed time stamp so that equal inputs give equal archives. Throws
// BuildError for an invalid id.
std::string zvelk_archive_bytes(const std::string& acceptor,
                                const std::string& errmodel,
                                const SpellerMetadata& meta);

// Writes that archive to `path` as velk_tools::WriteFileSafely does (a
// temporary file beside it, then a rename); throws BuildError when it
// cannot be written.
void write_zvelk(const std::string& path, const std::string& acceptor,
                 const std::string& errmodel, const SpellerMetadata& meta);

}  // namespace velk_build

#endif  // VELK_BUILD_ZVELK_WRITER_H
