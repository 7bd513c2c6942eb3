// fuzz_archive.cc: whole archives. The bytes are written to a temporary file
// and loaded with read_zvelk, which maps it and reads stored members in
// place; a failure must be an archive exception. Then, whether loading
// succeeded or not (a failed load must leave a usable object), spell,
// suggest with a count limit and a time budget, analyse and
// suggest_analyses run on a few words.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "fuzz-common.h"
#include "fuzz-fixtures.h"
#include "velk_ol/zvelk-treller.h"

namespace {

// Bytes from the end of the input that are also tried as a word.
const size_t kTailBytes = 12;

std::string archive_path;

void remove_archive() {
  if (!archive_path.empty()) unlink(archive_path.c_str());
}

void write_archive(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(archive_path.c_str(), "wb");
  if (f == nullptr) velk_fuzz::finding("cannot write the temporary archive");
  if (size > 0 && std::fwrite(data, 1, size, f) != size) {
    velk_fuzz::finding("cannot write the temporary archive");
  }
  std::fclose(f);
}

void ask(velk_ol::ZVelkTreller& speller, const std::string& word) {
  speller.spell(word);
  if (velk_fuzz::consume(speller.suggest(word)).size() >
      size_t(velk_fuzz::kSuggestionCount)) {
    velk_fuzz::finding("more suggestions than the queue limit");
  }
  velk_fuzz::consume(speller.analyse(word));
  velk_fuzz::consume(speller.analyse(word, true));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir ? dir : "/tmp") + "/velk-fuzz-XXXXXX";
  int fd = mkstemp(&pattern[0]);
  if (fd < 0) velk_fuzz::finding("cannot create the temporary archive");
  close(fd);
  archive_path = pattern;
  std::atexit(remove_archive);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > velk_fuzz::kMaxInputBytes) return 0;
  write_archive(data, size);
  velk_ol::ZVelkTreller speller;
  speller.set_queue_limit(velk_fuzz::kSuggestionCount);
  speller.set_time_cutoff(velk_fuzz::kSearchSeconds);
  // Every failure must be an archive exception: a format exception or a
  // standard one leaving read_zvelk is a finding.
  try {
    speller.read_zvelk(archive_path);
  } catch (velk_ol::ZVelkException& e) {
    if (*e.what() == '\0')
      velk_fuzz::finding("archive exception without a message");
  } catch (const velk_ol::TrellException&) {
    velk_fuzz::finding("a format exception left read_zvelk");
  } catch (const std::exception&) {
    velk_fuzz::finding("a standard exception left read_zvelk");
  }
  for (const char* word : {"", "a", "kissa", "kisa", "äiti", "ö"}) {
    ask(speller, word);
  }
  const size_t tail = size < kTailBytes ? size : kTailBytes;
  ask(speller,
      std::string(reinterpret_cast<const char*>(data) + size - tail, tail));
  speller.suggest_analyses("kisa");
  speller.metadata_dump();
  return 0;
}
