// zvelk-treller.cc: loading a zvelk speller archive and the word operations
// of the archive speller.
//
// The archive is opened over its mapped bytes (archive-bytes.h); each
// transducer member is built where its bytes lie, in the mapping or in the
// buffer it was inflated into, through the bounded reader, so that a short
// or damaged member throws instead of being read past its end. Every
// failure leaves read_zvelk as an archive exception naming the member.

#include "velk_ol/zvelk-treller.h"

#include <archive.h>
#include <archive_entry.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "archive-bytes.h"

namespace velk_ol {

namespace {

// Block size for streaming an archive that is not a regular file.
const size_t kArchiveBlockSize = 10240;

const char kAcceptorPrefix[] = "acceptor.";
const char kErrModelPrefix[] = "errmodel.";
// Both member prefixes have this length.
const size_t kMemberPrefixLength = sizeof(kAcceptorPrefix) - 1;
const char kMetadataMember[] = "index.xml";
const char kDefaultId[] = "default";
// Id of the error model asked when the main one finds too little, and the
// text of its index.xml <model> element that sets the threshold.
const char kFallbackId[] = "fallback";
const char kFallbackAboveKey[] = "fallback-above=";

// The fallback speller's first-symbol cache. Its words are few (the
// default English speller asks it for 135 of the 2,161 words of its
// development list that it flags, at most 16 with one first symbol), and
// its entries are large (some 110 KiB each, the main model's 65 KiB). A
// fill costs what its entry then saves on some five words, so with the
// main speller's rule one pass of that list filled eight entries, held
// 861 KiB and saved nothing; over four passes the same entries saved 1.2%
// of all instructions. So an entry is filled only once its symbol has begun
// kFallbackCorrectionsBeforeFill corrections asked of the fallback (one
// pass of the list fills none; a session that asks it without end loses
// what some 25 words of each symbol would have saved), and the cache keeps
// to kFallbackCacheBytes, some nine entries; past it words are searched
// from the start state. The results are the same either way.
const unsigned kFallbackCorrectionsBeforeFill = 31;
const size_t kFallbackCacheBytes = size_t(1) << 20;

// Largest n-best count the search takes (it counts with a signed int).
const uint32_t kMaxQueueLimit = INT_MAX;

struct ArchiveReaderFree {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
typedef std::unique_ptr<archive, ArchiveReaderFree> ArchiveReader;

struct CFree {
  void operator()(char* p) const { std::free(p); }
};
// A private, writable copy of a word for the Speller operations; null when
// there is no memory for it.
typedef std::unique_ptr<char, CFree> WordCopy;

WordCopy copy_word(const std::string& word) {
  return WordCopy(strdup(word.c_str()));
}

bool starts_with(const std::string& name, const char* prefix) {
  return name.compare(0, std::strlen(prefix), prefix) == 0;
}

// The automaton id of a transducer member: the text after the prefix up to
// the next "." or the end of the name.
std::string automaton_id(const std::string& name) {
  std::string rest = name.substr(kMemberPrefixLength);
  return rest.substr(0, rest.find('.'));
}

// Stores `transducer` under `id`, deleting a transducer it replaces.
void store_transducer(std::map<std::string, Transducer*>& by_id,
                      const std::string& id,
                      std::unique_ptr<Transducer> transducer) {
  Transducer*& slot = by_id[id];
  delete slot;
  slot = transducer.release();
}

std::string reason_of(archive* reader) {
  const char* text = archive_error_string(reader);
  return text != nullptr ? text : "no reason given";
}

// A format exception's message without its trailing newline.
std::string reason_of(const TrellException& e) {
  std::string why = e.message;
  while (!why.empty() && why.back() == '\n') why.pop_back();
  return why;
}

// Builds a transducer over a member's bytes, which outlive it (they are in
// the archive's mapping or in a buffer the archive keeps). What the format
// readers refuse becomes the archive's error, naming the member.
std::unique_ptr<Transducer> build_transducer(const std::string& name,
                                             const MemberBytes& member) {
  try {
    return std::unique_ptr<Transducer>(
        new Transducer(member.data, member.size, TablesInPlace));
  } catch (const TrellException& e) {
    throw ZVelkZipReadingError(name + ": " + reason_of(e));
  } catch (const std::out_of_range& e) {
    // A header that announces more input symbols than symbols.
    throw ZVelkZipReadingError(name + ": " + e.what());
  }
}

// Parses index.xml into `metadata`; its errors keep their class and gain
// the member's name.
void read_metadata(const std::string& name, const MemberBytes& member,
                   ZVelkTrellerXmlMetadata& metadata) {
  try {
    metadata.read_xml(member.data, member.size);
  } catch (ZVelkXmlParsingError& e) {
    throw ZVelkXmlParsingError(name + ": " + e.what());
  } catch (ZVelkMetaDataParsingError& e) {
    throw ZVelkMetaDataParsingError(name + ": " + e.what());
  }
}

// The first error model by id, passing over "fallback" when there is
// another: a fallback is never the main model when it can be the fallback.
std::map<std::string, Transducer*>::const_iterator first_main_errmodel(
    const std::map<std::string, Transducer*>& errmodels) {
  auto first = errmodels.begin();
  if (first != errmodels.end() && first->first == kFallbackId &&
      errmodels.size() > 1) {
    ++first;
  }
  return first;
}

bool is_xml_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The weight of a "fallback-above=W" text: W is digits with an optional
// fraction of digits ("6", "6.5"), the whole text may be surrounded by XML
// white space. False for anything else, signs, exponents and a value that
// does not fit a float included.
bool parse_fallback_threshold(const std::string& text, float* weight) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_xml_space(text[begin])) ++begin;
  while (end > begin && is_xml_space(text[end - 1])) --end;
  const size_t key_length = sizeof(kFallbackAboveKey) - 1;
  if (end - begin <= key_length ||
      text.compare(begin, key_length, kFallbackAboveKey) != 0) {
    return false;
  }
  const char* first = text.data() + begin + key_length;
  const char* last = text.data() + end;
  size_t digits = 0;
  size_t points = 0;
  for (const char* p = first; p != last; ++p) {
    if (*p >= '0' && *p <= '9') {
      ++digits;
    } else if (*p == '.' && digits > 0 && points == 0 && p + 1 != last) {
      ++points;
    } else {
      return false;
    }
  }
  float value = 0.0f;
  const std::from_chars_result r =
      std::from_chars(first, last, value, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(value)) {
    return false;
  }
  *weight = value;
  return true;
}

}  // namespace

ZVelkTreller::ZVelkTreller()
    : queue_limit(0),
      weight_limit(-1.0f),
      beam(-1.0f),
      time_cutoff(0.0f),
      analysis_limit(0),
      analysis_stopped(false),
      spell_enabled(false),
      suggest_enabled(false),
      analyse_enabled(true),
      check_speller(nullptr),
      suggest_speller(nullptr),
      fallback_errmodel(nullptr),
      fallback_speller(nullptr),
      has_fallback_threshold(false),
      fallback_threshold(0.0f),
      last_by_fallback(false) {}

ZVelkTreller::~ZVelkTreller() { release_all(); }

// Deletes the spellers (the main one once, when both pointers share it) and
// closes the gates that need one; no fallback is asked until the next load.
void ZVelkTreller::release_spellers() {
  delete fallback_speller;
  fallback_speller = nullptr;
  fallback_errmodel = nullptr;
  has_fallback_threshold = false;
  last_by_fallback = false;
  delete check_speller;
  if (suggest_speller != check_speller) {
    delete suggest_speller;
  }
  check_speller = nullptr;
  suggest_speller = nullptr;
  spell_enabled = false;
  suggest_enabled = false;
}

// Back to the state of a new object, except for the limits the host set.
// The speller goes first: it refers to the transducers.
void ZVelkTreller::release_all() {
  release_spellers();
  for (auto& entry : acceptors_by_id) {
    delete entry.second;
  }
  acceptors_by_id.clear();
  for (auto& entry : errmodels_by_id) {
    delete entry.second;
  }
  errmodels_by_id.clear();
  archive_bytes.reset();  // only now: the transducers referred into it
  metadata = ZVelkTrellerXmlMetadata();
  analyse_enabled = true;
}

void ZVelkTreller::read_zvelk(const std::string& filename) {
  // Whatever an earlier load left (a failed one may have left metadata or
  // transducers only) goes first: each archive loads as on a new object.
  release_all();

  archive_bytes.reset(new ArchiveBytes(filename));
  ArchiveReader reader(archive_read_new());
  if (!reader) {
    throw ZVelkZipReadingError("Archive not OK: no memory for a reader");
  }
  archive_read_support_filter_all(reader.get());
  archive_read_support_format_all(reader.get());
  // Stored members of a mapped archive are used where they lie, unread (see
  // the header); a streamed archive is read through anyway.
  if (archive_bytes->in_memory()) {
    archive_read_set_format_option(reader.get(), "zip", "ignorecrc32", "1");
  }
  if (archive_bytes->open(reader.get(), kArchiveBlockSize) != ARCHIVE_OK) {
    throw ZVelkZipReadingError("Archive not OK: " + reason_of(reader.get()));
  }

  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(reader.get(), &entry);
    if (r == ARCHIVE_EOF) {
      break;
    }
    if (r != ARCHIVE_OK) {
      throw ZVelkZipReadingError("Archive not OK: " + reason_of(reader.get()));
    }
    const char* path = archive_entry_pathname(entry);
    const std::string name = path != nullptr ? path : "";
    const bool is_acceptor = starts_with(name, kAcceptorPrefix);
    if (is_acceptor || starts_with(name, kErrModelPrefix)) {
      MemberBytes member =
          read_member(reader.get(), entry, name, MAX_MEMBER_BYTES,
                      InPlace::kExempt, *archive_bytes);
      store_transducer(is_acceptor ? acceptors_by_id : errmodels_by_id,
                       automaton_id(name), build_transducer(name, member));
    } else if (name == kMetadataMember) {
      MemberBytes member =
          read_member(reader.get(), entry, name, MAX_METADATA_BYTES,
                      InPlace::kLimited, *archive_bytes);
      read_metadata(name, member, metadata);
    } else {
      std::fprintf(stderr, "Unknown file in archive %s\n", name.c_str());
    }
  }
  archive_read_close(reader.get());
  reader.reset();

  auto default_acceptor = acceptors_by_id.find(kDefaultId);
  auto default_errmodel = errmodels_by_id.find(kDefaultId);
  Speller* speller = nullptr;
  bool can_suggest = false;
  if (default_acceptor != acceptors_by_id.end() &&
      default_errmodel != errmodels_by_id.end()) {
    speller = new Speller(default_errmodel->second, default_acceptor->second);
    can_suggest = true;
  } else if (!acceptors_by_id.empty() && !errmodels_by_id.empty()) {
    auto acceptor = acceptors_by_id.begin();
    auto errmodel = first_main_errmodel(errmodels_by_id);
    std::fprintf(stderr, "Could not find default speller, using %s %s\n",
                 acceptor->first.c_str(), errmodel->first.c_str());
    speller = new Speller(errmodel->second, acceptor->second);
    can_suggest = true;
  } else if (default_acceptor != acceptors_by_id.end()) {
    speller = new Speller(nullptr, default_acceptor->second);
  } else if (acceptors_by_id.empty()) {
    throw ZVelkZipReadingError("No automata found in zip");
  } else {
    speller = new Speller(nullptr, acceptors_by_id.begin()->second);
  }
  check_speller = speller;
  suggest_speller = speller;
  spell_enabled = true;
  suggest_enabled = can_suggest;
  analyse_enabled = spell_enabled || suggest_enabled;

  auto fallback = errmodels_by_id.find(kFallbackId);
  if (can_suggest && fallback != errmodels_by_id.end() &&
      fallback->second != speller->mutator) {
    fallback_errmodel = fallback->second;
    // The first <model> text that reads as a threshold sets it; a malformed
    // one leaves the safe default, asking only when nothing was found.
    for (const ZVelkTrellerErrModelMetadata& record : metadata.errmodel) {
      if (record.descr != kFallbackId) continue;
      for (const std::string& model : record.model) {
        if (!has_fallback_threshold &&
            parse_fallback_threshold(model, &fallback_threshold)) {
          has_fallback_threshold = true;
        }
      }
    }
  }
}

void ZVelkTreller::inject_speller(Speller* speller) {
  if (speller == check_speller && speller == suggest_speller) {
    return;
  }
  release_spellers();
  check_speller = speller;
  suggest_speller = speller;
  spell_enabled = true;
  suggest_enabled = true;
}

void ZVelkTreller::set_queue_limit(uint64_t limit) { queue_limit = limit; }

void ZVelkTreller::set_weight_limit(float limit) { weight_limit = limit; }

void ZVelkTreller::set_beam(float beam_width) { beam = beam_width; }

void ZVelkTreller::set_time_cutoff(float seconds) { time_cutoff = seconds; }

void ZVelkTreller::set_analysis_limit(uint64_t limit) {
  analysis_limit = limit;
}

bool ZVelkTreller::analysis_limit_reached() const { return analysis_stopped; }

bool ZVelkTreller::spell(const std::string& word) {
  if (!spell_enabled || check_speller == nullptr) {
    return false;
  }
  // A check only reads the word (up to its first NUL, as a copy would end
  // there too), so it reads the caller's bytes without a copy.
  return check_speller->check(const_cast<char*>(word.c_str()));
}

WeightedStringQueue ZVelkTreller::correct_with(Speller& speller,
                                               const std::string& word) {
  // The search counts with a signed int: the low 32 bits of the limit, with
  // values that would turn negative held at the largest count.
  const uint32_t low = static_cast<uint32_t>(queue_limit);
  const int nbest =
      static_cast<int>(low > kMaxQueueLimit ? kMaxQueueLimit : low);
  WordCopy copy = copy_word(word);
  if (!copy) {
    return WeightedStringQueue();
  }
  return speller.correct(copy.get(), nbest, weight_limit, beam, time_cutoff);
}

bool ZVelkTreller::wants_fallback(
    const WeightedStringQueue& main_result) const {
  if (fallback_errmodel == nullptr) return false;
  if (main_result.empty()) return true;
  return has_fallback_threshold &&
         main_result.top().second > fallback_threshold;
}

Speller* ZVelkTreller::fallback_for_suggest() {
  if (fallback_speller == nullptr && fallback_errmodel != nullptr) {
    // The lexicon object is the main speller's: its tables are not copied,
    // the symbols either speller adds to it serve both (speller.h), and so
    // do the summaries of its states and the search memory.
    try {
      fallback_speller =
          new Speller(fallback_errmodel, suggest_speller->lexicon);
      fallback_speller->share_search_memory(*suggest_speller);
      fallback_speller->set_cache_bound(kFallbackCacheBytes);
      fallback_speller->set_corrections_before_fill(
          kFallbackCorrectionsBeforeFill);
    } catch (const std::bad_alloc&) {
      return nullptr;  // the word operations do not throw; asked again later
    }
  }
  return fallback_speller;
}

bool ZVelkTreller::suggested_by_fallback() const { return last_by_fallback; }

WeightedStringQueue ZVelkTreller::suggest(const std::string& word) {
  last_by_fallback = false;
  if (!suggest_enabled || suggest_speller == nullptr) {
    return WeightedStringQueue();
  }
  WeightedStringQueue main_result = correct_with(*suggest_speller, word);
  if (!wants_fallback(main_result)) {
    return main_result;
  }
  Speller* fallback = fallback_for_suggest();
  if (fallback == nullptr) {
    return main_result;
  }
  WeightedStringQueue wider = correct_with(*fallback, word);
  if (wider.empty()) {
    return main_result;
  }
  last_by_fallback = true;
  return wider;
}

WeightedStringQueue ZVelkTreller::analyse(const std::string& word,
                                          bool use_suggest_speller) {
  Speller* speller = use_suggest_speller ? suggest_speller : check_speller;
  analysis_stopped = false;
  if (!analyse_enabled || speller == nullptr) {
    return WeightedStringQueue();
  }
  WordCopy copy = copy_word(word);
  if (!copy) {
    return WeightedStringQueue();
  }
  // A bound beyond what size_t holds is no bound at all.
  const size_t bound = analysis_limit > SIZE_MAX ? 0 : size_t(analysis_limit);
  return speller->analyse(copy.get(), 0, bound, &analysis_stopped);
}

WeightedPairQueue ZVelkTreller::suggest_analyses(const std::string& word) {
  WeightedPairQueue result;
  WeightedStringQueue suggestions = suggest(word);
  bool stopped = false;
  while (!suggestions.empty()) {
    const std::string suggestion = suggestions.top().first;
    WeightedStringQueue analyses = analyse(suggestion, true);
    stopped = stopped || analysis_stopped;
    while (!analyses.empty()) {
      result.push(
          std::make_pair(std::make_pair(suggestion, analyses.top().first),
                         analyses.top().second));
      analyses.pop();
    }
    suggestions.pop();
  }
  analysis_stopped = stopped;
  return result;
}

const ZVelkTrellerXmlMetadata& ZVelkTreller::get_metadata() const {
  return metadata;
}

std::string ZVelkTreller::metadata_dump() const {
  return metadata.debug_dump();
}

}  // namespace velk_ol
