// zvelk-treller.cc: loading a zvelk speller archive and the word operations
// of the archive speller.
//
// Members are read one at a time into a heap buffer of the member's size,
// handed to the bounded transducer reader (so a short or damaged member
// throws instead of being read past its end) or to the metadata reader, and
// released at once, on every path.

#include "velk_ol/zvelk-treller.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace velk_ol {

namespace {

// Block size for reading the archive file.
const size_t kArchiveBlockSize = 10240;
// First buffer for a member's data (bytes); larger members double it as
// their data arrives, up to the size their header announces.
const size_t kFirstMemberBuffer = size_t{16} << 20;

const char kAcceptorPrefix[] = "acceptor.";
const char kErrModelPrefix[] = "errmodel.";
// Both member prefixes have this length.
const size_t kMemberPrefixLength = sizeof(kAcceptorPrefix) - 1;
const char kMetadataMember[] = "index.xml";
const char kDefaultId[] = "default";

// Largest n-best count the search takes (it counts with a signed int).
const uint32_t kMaxQueueLimit = INT_MAX;

struct ArchiveReaderFree {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
typedef std::unique_ptr<archive, ArchiveReaderFree> ArchiveReader;

struct CFree {
  void operator()(char* p) const { std::free(p); }
};
// A private, writable copy of a word for the Speller operations.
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

}  // namespace

// Reads the data of the current member into a new array, storing the number
// of bytes delivered (at most the size its header announces) through
// `out_size`. The caller releases the array with delete[]. Every read asks
// for no more than the room left, so the buffer never overflows; the buffer
// grows with the data delivered instead of being sized by the header alone,
// so a forged size costs no more than kFirstMemberBuffer bytes.
static char* extract_to_mem(archive* reader, archive_entry* entry,
                            size_t* out_size) {
  const la_int64_t announced = archive_entry_stat(entry)->st_size;
  const size_t size = announced > 0 ? static_cast<size_t>(announced) : 0;
  size_t capacity = std::min(size, kFirstMemberBuffer);
  std::unique_ptr<char[]> buffer(new char[capacity]);
  size_t total = 0;
  for (;;) {
    if (total == capacity && capacity < size) {
      capacity = capacity > size / 2 ? size : 2 * capacity;
      std::unique_ptr<char[]> larger(new char[capacity]);
      std::memcpy(larger.get(), buffer.get(), total);
      buffer = std::move(larger);
    }
    la_ssize_t n =
        archive_read_data(reader, buffer.get() + total, capacity - total);
    if (n == 0) {
      *out_size = total;
      return buffer.release();
    }
    if (n == ARCHIVE_RETRY) {
      continue;
    }
    if (n == ARCHIVE_FAILED) {
      throw ZVelkZipReadingError("Archive broken (ARCHIVE_FAILED)");
    }
    if (n < 0) {
      throw ZVelkZipReadingError("Archive broken...");
    }
    total += static_cast<size_t>(n);
  }
}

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
      suggest_speller(nullptr) {}

ZVelkTreller::~ZVelkTreller() { release_all(); }

// Deletes the speller (once, when both pointers share it) and closes the
// gates that need one.
void ZVelkTreller::release_spellers() {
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
  metadata = ZVelkTrellerXmlMetadata();
  analyse_enabled = true;
}

void ZVelkTreller::read_zvelk(const std::string& filename) {
  // Whatever an earlier load left (a failed one may have left metadata or
  // transducers only) goes first: each archive loads as on a new object.
  release_all();

  ArchiveReader reader(archive_read_new());
  if (!reader) {
    throw ZVelkZipReadingError("Archive not OK");
  }
  archive_read_support_filter_all(reader.get());
  archive_read_support_format_all(reader.get());
  if (archive_read_open_filename(reader.get(), filename.c_str(),
                                 kArchiveBlockSize) != ARCHIVE_OK) {
    throw ZVelkZipReadingError("Archive not OK");
  }

  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(reader.get(), &entry);
    if (r == ARCHIVE_EOF) {
      break;
    }
    if (r != ARCHIVE_OK) {
      throw ZVelkZipReadingError("Archive not OK");
    }
    const char* path = archive_entry_pathname(entry);
    const std::string name = path != nullptr ? path : "";
    const bool is_acceptor = starts_with(name, kAcceptorPrefix);
    if (is_acceptor || starts_with(name, kErrModelPrefix)) {
      size_t length = 0;
      std::unique_ptr<char[]> data(
          extract_to_mem(reader.get(), entry, &length));
      std::unique_ptr<Transducer> transducer(
          new Transducer(data.get(), length));
      data.reset();
      store_transducer(is_acceptor ? acceptors_by_id : errmodels_by_id,
                       automaton_id(name), std::move(transducer));
    } else if (name == kMetadataMember) {
      size_t length = 0;
      std::unique_ptr<char[]> data(
          extract_to_mem(reader.get(), entry, &length));
      metadata.read_xml(data.get(), length);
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
    auto errmodel = errmodels_by_id.begin();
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
  WordCopy copy = copy_word(word);
  return check_speller->check(copy.get());
}

WeightedStringQueue ZVelkTreller::suggest(const std::string& word) {
  if (!suggest_enabled || suggest_speller == nullptr) {
    return WeightedStringQueue();
  }
  // The search counts with a signed int: the low 32 bits of the limit, with
  // values that would turn negative held at the largest count.
  const uint32_t low = static_cast<uint32_t>(queue_limit);
  const int nbest =
      static_cast<int>(low > kMaxQueueLimit ? kMaxQueueLimit : low);
  WordCopy copy = copy_word(word);
  return suggest_speller->correct(copy.get(), nbest, weight_limit, beam,
                                  time_cutoff);
}

WeightedStringQueue ZVelkTreller::analyse(const std::string& word,
                                          bool use_suggest_speller) {
  Speller* speller = use_suggest_speller ? suggest_speller : check_speller;
  analysis_stopped = false;
  if (!analyse_enabled || speller == nullptr) {
    return WeightedStringQueue();
  }
  WordCopy copy = copy_word(word);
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
