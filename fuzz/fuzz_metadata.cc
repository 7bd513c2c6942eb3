// fuzz_metadata.cc: index.xml bytes through read_xml(data, length), then
// debug_dump of whatever was read, also after a refusal (the records read
// before the fault stay and must still dump).
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz-common.h"
#include "fuzz-fixtures.h"
#include "velk_ol/zvelk-metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > velk_fuzz::kMaxInputBytes) return 0;
  // An exact-size copy without a terminating NUL, as the archive loader
  // hands it over.
  std::unique_ptr<char[]> block(new char[size + 1]);
  if (size > 0) std::memcpy(block.get(), data, size);
  velk_ol::ZVelkTrellerXmlMetadata metadata;
  try {
    metadata.read_xml(block.get(), size);
  } catch (velk_ol::ZVelkException& e) {
    if (e.what() == nullptr) velk_fuzz::finding("exception without message");
  }
  block.reset();
  const std::string dump = metadata.debug_dump();
  if (dump.compare(0, 8, "locale: ") != 0) {
    velk_fuzz::finding("metadata dump without its speller header");
  }
  return 0;
}
