// zvelk-writer.h: writes speller archives: a zip with the lexicon as
// "acceptor.<id>.velk", the optional error model as "errmodel.<id>.velk" and
// an index.xml that describes the speller and both automata. The library
// loads such an archive in place: the transducers are stored uncompressed.
// An archive may also carry a fallback error model, "errmodel.fallback.velk",
// which the library asks over the same lexicon when the main error model
// finds nothing (or nothing light enough: the threshold below).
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
  std::string fallback_errmodel_description;
  // Weight above which the main search's best suggestion asks the fallback
  // (written as the <model> text "fallback-above=W"); none when not set:
  // the fallback is then asked only when the main search finds nothing.
  bool has_fallback_above = false;
  float fallback_above = 0.0f;
};

// Automaton id of the fallback error model; no speller may take it as its
// own id when it has a fallback.
extern const char kFallbackErrmodelId[];

// The <model> text that sets the fallback threshold `weight`: the shortest
// decimal that reads back as the same float, without an exponent (the
// library reads digits with an optional fraction).
std::string fallback_above_model_text(float weight);

// Member names for an id.
std::string acceptor_member_name(const std::string& id);
std::string errmodel_member_name(const std::string& id);

// The index.xml text. `with_errmodel` adds the errmodel element,
// `with_fallback` the fallback's.
std::string index_xml(const SpellerMetadata& meta, bool with_errmodel,
                      bool with_fallback = false);

// The bytes of the archive; `errmodel` empty means a lexicon-only speller,
// `fallback_errmodel` empty an archive without a fallback. Members are
// written in the order index.xml, acceptor, error model, fallback, all
// stored uncompressed, the transducers aligned (zip-writer.h), with a fixed
// time stamp so that equal inputs give equal archives. Throws BuildError
// for an invalid id, and for a fallback without a main error model or with
// a speller id of "fallback".
std::string zvelk_archive_bytes(const std::string& acceptor,
                                const std::string& errmodel,
                                const SpellerMetadata& meta,
                                const std::string& fallback_errmodel = "");

// Writes that archive to `path` as velk_tools::WriteFileSafely does (a
// temporary file beside it, then a rename); throws BuildError when it
// cannot be written.
void write_zvelk(const std::string& path, const std::string& acceptor,
                 const std::string& errmodel, const SpellerMetadata& meta,
                 const std::string& fallback_errmodel = "");

}  // namespace velk_build

#endif  // VELK_BUILD_ZVELK_WRITER_H
