// Writes fixtures for the script tests:
//   velk_write_fixture FILE      a tiny weighted acceptor of the single word
//                                "a" (weight 0.5)
//   velk_write_fixture --archives DIR
//                                speller archives in DIR: good.zvelk (that
//                                acceptor), and damaged ones, each of which
//                                the library must refuse with an archive
//                                exception (see consumer.sh)
#include <cstdio>
#include <string>
#include <vector>

#include "ol-writer.h"
#include "velk_ol/loading-limits.h"
#include "velk_ol/velk-ol-format.h"
#include "zip-writer.h"

namespace {

// The weight 0.5 is split between the arc and the final state, 0.25 + 0.25, so a reader that drops
// either part reports 0.25.
std::string acceptor_of_a() {
  velk_build::Automaton automaton;
  unsigned start = automaton.add_state();
  unsigned end = automaton.add_state();
  automaton.add_arc(start, "a", "a", end, 0.25f);
  automaton.set_final(end, 0.25f);
  return velk_build::write_optimized_lookup(automaton);
}

// Overwrites `width` bytes in place, lowest byte first: 9 with width 2 becomes 09 00. The string
// never grows, so at + width must lie within it.
void put_le(std::string& bytes, size_t at, unsigned value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = char(value >> (8 * i));
}

// The file is closed even after a short write, and a failing close also counts as failure because
// buffered bytes may reach the disk only then.
bool write_file(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// An empty `index` leaves index.xml out of the archive altogether.
bool write_archive(const std::string& path, const std::string& acceptor,
                   const std::string& index = "") {
  std::vector<velk_build::ZipMember> members;
  if (!index.empty()) members.push_back({"index.xml", index, false});
  members.push_back({"acceptor.default.velk", acceptor, true});
  return write_file(path, velk_build::stored_zip(members));
}

bool write_archives(const std::string& dir) {
  // The wrapper's length field is read low byte first, so 2C 01 means 300; the unsigned casts keep
  // bytes from 0x80 up from turning negative.
  const std::string good = acceptor_of_a();
  // The transducer header follows the VELK3 wrapper.
  const size_t header =
      velk_ol::VELK3_PAYLOAD_OFFSET +
      ((unsigned char)good[velk_ol::VELK3_LENGTH_OFFSET] |
       (unsigned char)good[velk_ol::VELK3_LENGTH_OFFSET + 1] << 8);
  std::string more_inputs = good;
  put_le(more_inputs, header + velk_ol::HEADER_INPUT_SYMBOL_COUNT_OFFSET, 9, 2);
  // Keeps the wrapper and header, then puts an empty symbol 0 and a symbol one byte over the limit
  // in place of all that followed. The NULs are built by count because a "\0" literal would append
  // nothing.
  std::string long_symbol =
      good.substr(0, header + velk_ol::TRANSDUCER_HEADER_SIZE);
  long_symbol += std::string(1, '\0') +
                 std::string(velk_ol::MAX_SYMBOL_BYTES + 1, 's') +
                 std::string(1, '\0');
  // The chain stops at the first failed write, leaving later files unwritten; `dir` must already
  // exist.
  return write_archive(dir + "/good.zvelk", good) &&
         write_archive(dir + "/cut-short.zvelk",
                       good.substr(0, good.size() - 1)) &&
         write_archive(dir + "/more-input-symbols.zvelk", more_inputs) &&
         write_archive(dir + "/long-symbol.zvelk", long_symbol) &&
         write_archive(dir + "/bad-index.zvelk", good, "<velkspeller") &&
         write_file(dir + "/not-an-archive.zvelk", "plain text\n");
}

}  // namespace

// Exits with 0 on success, 1 when a write fails and 2 for wrong arguments.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--archives") {
    return write_archives(argv[2]) ? 0 : 1;
  }
  if (argc != 2) return 2;
  return write_file(argv[1], acceptor_of_a()) ? 0 : 1;
}
