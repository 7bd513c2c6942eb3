// zvelk-treller.h: the host's entry point. Loads a zvelk speller archive
// (any archive format and filter libarchive reads, normally zip) and answers
// spell, suggest and analyse questions about single words.
//
// One object serves one caller at a time. Loading throws only the archive
// exceptions (ZVelkZipReadingError, ZVelkMetaDataParsingError,
// ZVelkXmlParsingError), whatever the file holds; the word operations never
// throw and answer false or an empty queue when they cannot run.
//
// Where the tables live. A regular archive file is mapped read-only, and a
// transducer member stored in it uncompressed (as velk-build writes them)
// is used where it lies: only its symbol table is copied, so loading costs
// about as much as reading the headers and symbols, and table pages are
// read from the file as the searches reach them. A compressed member
// (deflate in a zip, a gzipped tar, ...) is inflated once into a buffer,
// and its tables are used there. Member checksums are not verified: that
// would read every page of every member; damage inside a table changes
// answers but never makes the library read outside the table.
//
// Lifetime. The mapping and the buffers belong to the object and go after
// the speller and the transducers that refer into them: when the object is
// destroyed, or when read_zvelk loads another archive. While an archive is
// loaded, its file must not be truncated or rewritten in place (the next
// read of a table would then fault or see the new bytes); replace it by
// writing a new file and renaming it over the old one, as velk-build does.
// A file that is not regular (a pipe, a device) is streamed instead, and
// every member is read into a buffer.
//
// A fallback error model. An archive may hold, besides the pair the speller
// is built from, an error model with the id "fallback" (member
// "errmodel.fallback.velk"): a wider model that suggest and
// suggest_analyses ask over the same lexicon when the main search finds
// nothing, or when its best suggestion weighs more than a threshold. The
// threshold is the text "fallback-above=W" of a <model> child of the
// fallback's <errmodel> element in index.xml, W a decimal number (digits
// with an optional fraction, white space around the text ignored); without
// one, or with one that does not read as such, the fallback is asked only
// when the main search finds nothing. The fallback's speller is made on the
// first suggestion that needs it, so a host whose words never do pays
// nothing for it; it works over the main speller's lexicon object and in
// its search memory, so it adds only what its error model needs; its
// first-symbol cache fills an entry only for a symbol that has begun many
// of its words (they are few), and is bounded apart from the main one's.
// spell and analyse never use it.
//
// Limits (loading-limits.h): a member that has to be copied or inflated and
// announces or inflates to more than MAX_MEMBER_BYTES, or to more than
// MAX_INFLATION_RATIO times the archive's size, is refused before its bytes
// are taken; so is an index.xml of more than MAX_METADATA_BYTES. A stored
// transducer used in place costs no memory for its tables and meets no size
// limit.
#ifndef VELK_OL_ZVELK_TRELLER_H
#define VELK_OL_ZVELK_TRELLER_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "velk_ol/speller.h"
#include "velk_ol/zvelk-metadata.h"

namespace velk_ol {

class ArchiveBytes;

class ZVelkTreller {
 public:
  VELK_OL_API ZVelkTreller();
  VELK_OL_API ~ZVelkTreller();
  ZVelkTreller(const ZVelkTreller&) = delete;
  ZVelkTreller& operator=(const ZVelkTreller&) = delete;

  // Loads the archive at `filename`: members named "index.xml",
  // "acceptor.<id>..." and "errmodel.<id>..."; the speller is built from the
  // "default" pair, else from the first of each by id (with a warning on
  // stderr), else from an acceptor alone. An error model with the id
  // "fallback" is never the main one when there is another: with no
  // "default" pair, the first of the others by id is taken, and "fallback"
  // becomes the fallback (it is the main one only when it is the only
  // error model). Whatever an earlier load or inject_speller left is
  // released first (the limits stay). On a throw the object stays
  // destructible and answers nothing.
  //
  // Every failure is one of the archive exceptions, its message naming the
  // member and the reason: "Archive not OK: REASON" when the archive cannot
  // be opened or walked, "MEMBER: REASON" for a member that cannot be read,
  // breaks a limit or holds no transducer (the reason is then the format
  // exception's message, e.g. "acceptor.default.velk:
  // TransitionTableReadingException"), "index.xml: MESSAGE" with the
  // metadata reader's class and message, and "No automata found in zip".
  VELK_OL_API void read_zvelk(const std::string& filename);

  // Takes ownership of `speller`; its transducers stay the caller's. A
  // different speller held before is deleted; the same one again is a no-op.
  // No fallback is asked after it: that belongs to the archive's lexicon.
  VELK_OL_API void inject_speller(Speller* speller);

  // Limits of the suggestion search; they take effect at the next suggest.
  // Queue limit 0, weight limit and beam below 0, time cutoff 0: no limit.
  // The search sees the low 32 bits of the queue limit, held at 2147483647
  // when they are above it. A suggestion that asks the fallback runs two
  // searches, each under these limits, so it can take up to twice the time
  // cutoff.
  VELK_OL_API void set_queue_limit(uint64_t limit);
  VELK_OL_API void set_weight_limit(float limit);
  VELK_OL_API void set_beam(float beam);
  VELK_OL_API void set_time_cutoff(float seconds);
  // Bound on the analyses of one word, for analyse and for each suggestion
  // of suggest_analyses (an ambiguous lexicon can give exponentially many):
  // an analysis that meets one more distinct analysis than `limit` stops
  // and returns the first `limit` it met, each at the lowest weight found
  // until then. 0 (the default): no bound.
  VELK_OL_API void set_analysis_limit(uint64_t limit);
  // True when the last analyse or suggest_analyses stopped at that bound
  // for some word.
  VELK_OL_API bool analysis_limit_reached() const;

  VELK_OL_API bool spell(const std::string& word);
  // The main search; then, when it found nothing or its best weight is above
  // the fallback threshold, the same search (same limits, the time cutoff
  // applying to each search) with the fallback error model, whose results
  // replace the main's when it finds any.
  VELK_OL_API WeightedStringQueue suggest(const std::string& word);
  // True when the last suggest (or suggest_analyses) gave the fallback's
  // results: corrections of a wider model, which a host may rank as the
  // guesses they are.
  VELK_OL_API bool suggested_by_fallback() const;
  VELK_OL_API WeightedStringQueue analyse(const std::string& word,
                                          bool use_suggest_speller = false);
  VELK_OL_API WeightedPairQueue suggest_analyses(const std::string& word);

  VELK_OL_API const ZVelkTrellerXmlMetadata& get_metadata() const;
  VELK_OL_API std::string metadata_dump() const;

 private:
  uint64_t queue_limit;
  float weight_limit;
  float beam;
  float time_cutoff;
  uint64_t analysis_limit;
  bool analysis_stopped;
  bool spell_enabled;
  bool suggest_enabled;
  bool analyse_enabled;
  std::map<std::string, Transducer*> acceptors_by_id;
  std::map<std::string, Transducer*> errmodels_by_id;
  Speller* check_speller;
  Speller* suggest_speller;
  // The fallback error model (in errmodels_by_id), or null; its speller over
  // suggest_speller's lexicon, made when a suggestion first needs it; and
  // the weight above which the main search's best suggestion asks it
  // (without a threshold only an empty main result does).
  Transducer* fallback_errmodel;
  Speller* fallback_speller;
  bool has_fallback_threshold;
  float fallback_threshold;
  bool last_by_fallback;
  ZVelkTrellerXmlMetadata metadata;
  // The loaded archive's bytes, which the transducers' tables refer into.
  std::unique_ptr<ArchiveBytes> archive_bytes;

  void release_spellers();
  void release_all();
  // The correction of `word` by `speller` with this object's limits.
  WeightedStringQueue correct_with(Speller& speller, const std::string& word);
  // Whether the main search's result asks the fallback.
  bool wants_fallback(const WeightedStringQueue& main_result) const;
  // The fallback speller, made now when it is not yet; null when there is
  // no fallback or no memory for it.
  Speller* fallback_for_suggest();
};

}  // namespace velk_ol

#endif  // VELK_OL_ZVELK_TRELLER_H
