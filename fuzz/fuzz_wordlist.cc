// fuzz_wordlist.cc: the word-list reader of velk-build, then the lexicon
// compiler and the writer on what it accepts, as the lexicon command does.
//
// Input: one byte of options (bits 0-1: the list's form; bit 2: the part
// after the first NUL byte is a frequency list; bit 3: the list's first line
// declares multi-character symbols, comma-separated), then the text.
// Checked besides "no crash": every entry the reader returns is accepted by
// the compiled lexicon, with its analysis among the outputs.
#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "build-error.h"
#include "fuzz-common.h"
#include "lexicon-builder.h"
#include "ol-writer.h"
#include "text-input.h"
#include "velk_ol/speller.h"

namespace {

// Largest word list looked at, and most entries compiled: the compiler's
// determinization and minimization take longer than one input should.
const size_t kMaxListBytes = 1 << 12;
const size_t kMaxEntries = 256;

const velk_build::WordListForm kForms[] = {
    velk_build::WordListForm::kPlain, velk_build::WordListForm::kCounts,
    velk_build::WordListForm::kWeights, velk_build::WordListForm::kAnalyses};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxListBytes) return 0;
  const uint8_t flags = data[0];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  velk_build::LexiconOptions options;
  options.form = kForms[flags & 3];
  std::string frequencies;
  const size_t nul = text.find('\0');
  if ((flags & 4) != 0 && nul != std::string::npos) {
    frequencies = text.substr(nul + 1);
    text.resize(nul);
  }
  if ((flags & 8) != 0) {
    const size_t eol = text.find('\n');
    const std::string first = text.substr(0, eol);
    if (!velk_build::valid_utf8(first)) return 0;
    options.multichar = velk_build::split_list(first);
    text = eol == std::string::npos ? "" : text.substr(eol + 1);
  }

  std::vector<velk_build::LexiconEntry> entries;
  try {
    entries =
        velk_build::parse_word_list(text, "words.txt", options, frequencies,
                                    (flags & 4) != 0 ? "freqs.txt" : "");
  } catch (const velk_build::BuildError&) {
    return 0;
  }
  if (entries.size() > kMaxEntries) return 0;

  velk_build::Automaton lexicon;
  try {
    lexicon = velk_build::build_lexicon(entries, options, nullptr);
  } catch (const velk_build::BuildError&) {
    return 0;
  }
  velk_build::WriteOptions write;
  write.weighted = options.form != velk_build::WordListForm::kPlain;
  std::string bytes;
  try {
    bytes = velk_build::write_optimized_lookup(lexicon, write);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  std::vector<char> copy(bytes.begin(), bytes.end());
  std::unique_ptr<velk_ol::Transducer> t = velk_fuzz::load_written(copy);
  // Declared flag diacritics have no text: an entry that holds one is not
  // found by its literal text.
  std::vector<std::string> declared_flags;
  for (const std::string& m : options.multichar) {
    if (m.front() == '@' && m.back() == '@') declared_flags.push_back(m);
  }
  auto has_flag = [&declared_flags](const velk_build::LexiconEntry& e) {
    for (const std::string& f : declared_flags) {
      if (e.surface.find(f) != std::string::npos ||
          e.analysis.find(f) != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  for (const velk_build::LexiconEntry& e : entries) {
    if (has_flag(e)) continue;
    std::vector<char> word = velk_fuzz::c_string(e.surface);
    velk_ol::WeightedStringQueue results = t->lookup(word.data());
    std::set<std::string> outputs;
    while (!results.empty()) {
      outputs.insert(results.top().first);
      results.pop();
    }
    const std::string& expected =
        options.form == velk_build::WordListForm::kAnalyses ? e.analysis
                                                            : e.surface;
    if (outputs.count(expected) == 0) {
      velk_fuzz::finding("a listed entry is not in the compiled lexicon");
    }
  }
  return 0;
}
