// runner.h: runs one engine over the misspellings and the word list and
// gathers the figures of one table row. Each engine runs in a child process
// of its own so that its peak memory is its own.
#ifndef VELK_BENCH_QUALITY_RUNNER_H
#define VELK_BENCH_QUALITY_RUNNER_H

#include <string>
#include <vector>

#include "engines.h"
#include "flagging.h"
#include "scoring.h"

namespace velk_bench {

// One row of the table. Plain data: it crosses a pipe from the child.
struct EngineReport {
  bool ok = false;
  char error[256] = {};
  size_t words = 0;
  size_t within1 = 0, within5 = 0, within10 = 0;
  size_t empty = 0;
  double median_ms = 0, p99_ms = 0;       // suggestion time per word
  size_t checked = 0;                     // words of the list checked
  size_t accepted = 0;                    // ... of which the engine accepted
  double checks_per_second = 0;           // the list in its own order
  double shuffled_checks_per_second = 0;  // ... in a fixed shuffled order
  double load_ms = 0;
  // Detection and false alarms (flagging.h); flags_run is false when no
  // edited text was given.
  bool flags_run = false;
  size_t misspellings_flagged = 0;
  size_t common_tokens = 0, common_flagged = 0;
  size_t proper_tokens = 0, proper_flagged = 0;
  double peak_mib = 0;  // peak resident memory above the harness's own
};

struct RunInput {
  const std::vector<Misspelling>* misspellings = nullptr;
  const std::vector<std::string>* word_list = nullptr;
  // When not null: the word forms whose false alarms are counted.
  const std::vector<EditedWord>* edited_text = nullptr;
  // When not empty: one line per misspelling is written here (misspelling,
  // corrections, rank or 0, the scored suggestions), for tuning.
  std::string details_path;
};

// Loads and measures the engine in this process; peak_mib stays 0.
EngineReport run_engine(const std::string& name, const EngineConfig& config,
                        const RunInput& input);

// The same in a forked child, with peak_mib filled from the child's peak
// resident set less this process's resident set at the fork.
EngineReport run_engine_isolated(const std::string& name,
                                 const EngineConfig& config,
                                 const RunInput& input);

}  // namespace velk_bench

#endif  // VELK_BENCH_QUALITY_RUNNER_H
