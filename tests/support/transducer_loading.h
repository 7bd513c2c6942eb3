// transducer_loading.h: loads a written transducer through each of the three
// readers (stream, memory, bounded memory) and collects lookup results.
#ifndef VELK_TESTS_SUPPORT_TRANSDUCER_LOADING_H
#define VELK_TESTS_SUPPORT_TRANSDUCER_LOADING_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ol-writer.h"
#include "support/bytes.h"
#include "velk_ol/speller.h"

namespace velk_test {

enum class Reader { kStream, kMemory, kBounded };

inline const char* reader_name(Reader r) {
  switch (r) {
    case Reader::kStream:
      return "stream";
    case Reader::kMemory:
      return "memory";
    case Reader::kBounded:
      return "bounded";
  }
  return "?";
}

// Loads `data` through one reader. The memory buffers are released before
// returning, so the transducer must not depend on them.
inline std::unique_ptr<velk_ol::Transducer> load_with(Reader reader,
                                                      const std::string& data) {
  if (reader == Reader::kStream) {
    FILE* f = stream_of(data);
    std::unique_ptr<velk_ol::Transducer> t(new velk_ol::Transducer(f));
    std::fclose(f);
    return t;
  }
  char* copy = static_cast<char*>(std::malloc(data.size() + 1));
  std::memcpy(copy, data.data(), data.size());
  std::unique_ptr<velk_ol::Transducer> t;
  try {
    t.reset(reader == Reader::kMemory
                ? new velk_ol::Transducer(copy)
                : new velk_ol::Transducer(copy, data.size()));
  } catch (...) {
    std::free(copy);
    throw;
  }
  std::memset(copy, 0xAB, data.size());  // nothing may still point here
  std::free(copy);
  return t;
}

const Reader kAllReaders[] = {Reader::kStream, Reader::kMemory,
                              Reader::kBounded};

typedef std::vector<std::pair<std::string, float>> Results;

// lookup() of `input`, popped in queue order (lowest weight first).
inline Results lookup_results(velk_ol::Transducer& t,
                              const std::string& input) {
  std::string copy = input;
  velk_ol::WeightedStringQueue q = t.lookup(&copy[0]);
  Results out;
  while (!q.empty()) {
    out.push_back(q.top());
    q.pop();
  }
  return out;
}

}  // namespace velk_test

#endif  // VELK_TESTS_SUPPORT_TRANSDUCER_LOADING_H
