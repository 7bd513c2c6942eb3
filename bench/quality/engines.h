// engines.h: one interface over the spell checkers that the quality
// benchmark compares, so that every engine is driven and timed the same way.
#ifndef VELK_BENCH_QUALITY_ENGINES_H
#define VELK_BENCH_QUALITY_ENGINES_H

#include <memory>
#include <string>
#include <vector>

#include "flagging.h"

namespace velk_bench {

// Search limits handed to the library's speller.
struct VelkLimits {
  unsigned long queue_limit = 10;
  float weight_limit = -1.0f;  // below 0: none
  float beam = -1.0f;          // below 0: none
  float time_cutoff = 0.0f;    // seconds; 0: none
};

struct EngineConfig {
  std::string velk_archive;  // the .zvelk file
  VelkLimits velk_limits;
  std::string velk_speller_program;  // velk-speller, for its list mode
  std::string hunspell_aff;          // .aff path; the .dic lies beside it
  std::string nuspell_dictionary;    // .aff path
  std::string aspell_language = "en_US";
};

class Engine {
 public:
  virtual ~Engine() = default;
  virtual bool check(const std::string& word) = 0;
  // Suggestions in the engine's own rank order.
  virtual std::vector<std::string> suggest(const std::string& word) = 0;
  // The command line of the program's list mode (standard input to the
  // words it flags) and how it prints them; an empty command when the
  // program has none, and the entries are then checked part by part
  // (entry_parts) with check().
  virtual std::vector<std::string> list_command() const { return {}; }
  virtual ListOutput list_output() const { return ListOutput::kWordLines; }
};

// The engine names make_engine knows, in table order.
const std::vector<std::string>& engine_names();

// Loads the named engine. Throws std::runtime_error with a readable reason
// when the name is unknown or its data cannot be loaded.
std::unique_ptr<Engine> make_engine(const std::string& name,
                                    const EngineConfig& config);

}  // namespace velk_bench

#endif  // VELK_BENCH_QUALITY_ENGINES_H
