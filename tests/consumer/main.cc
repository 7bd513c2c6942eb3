// Loads a transducer file given on the command line through the public
// headers only, looks up argv[2] and prints the best output; a missing
// archive must come back as a catchable ZVelkException.
#include <velk_ol/speller.h>
#include <velk_ol/zvelk-treller.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  velk_ol::ZVelkTreller archive;
  try {
    archive.read_zvelk("/nonexistent/speller.zvelk");
    return 3;
  } catch (velk_ol::ZVelkZipReadingError& e) {
    if (std::string(e.what()).rfind("Archive not OK: ", 0) != 0) return 4;
  }
  FILE* f = std::fopen(argv[1], "rb");
  if (!f) return 5;
  try {
    velk_ol::Transducer t(f);
    std::fclose(f);
    std::string word = argv[2];
    velk_ol::WeightedStringQueue results = t.lookup(&word[0]);
    if (results.empty()) return 6;
    std::printf("%s\n", results.top().first.c_str());
  } catch (velk_ol::TrellException& e) {
    std::fclose(f);
    std::fprintf(stderr, "%s", e.message.c_str());
    return 7;
  }
  return 0;
}
