// runner.cc: timing and scoring of one engine.
#include "runner.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include "list-mode.h"

namespace velk_bench {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start)
      .count();
}

// The error text lives in a fixed array inside the report, so that it crosses the pipe with it;
// snprintf cuts a longer message to 255 characters and ends it with a null.
void set_error(EngineReport* report, const std::string& message) {
  report->ok = false;
  std::snprintf(report->error, sizeof report->error, "%s", message.c_str());
}

// Resident set size of this process in KiB, from /proc; 0 when unknown.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    // Skips the rest of the line, so the next key read is the first word of the following line.
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

void write_details(std::ofstream& out, const Misspelling& pair, size_t rank,
                   const std::vector<std::string>& suggestions) {
  out << pair.word << '\t';
  for (size_t i = 0; i < pair.corrections.size(); ++i)
    out << (i ? "," : "") << pair.corrections[i];
  out << '\t' << rank << '\t';
  for (size_t i = 0; i < suggestions.size(); ++i)
    out << (i ? "," : "") << suggestions[i];
  out << '\n';
}

// Which entries the engine flags: through its list mode when it has one,
// else part by part with its check.
std::vector<bool> flag_entries(Engine* engine,
                               const std::vector<std::string>& entries) {
  const std::vector<std::string> command = engine->list_command();
  if (!command.empty()) {
    const std::string output = run_list_mode(command, list_mode_input(entries));
    return flagged_entries(output, entries.size(), engine->list_output());
  }
  std::vector<bool> flagged;
  flagged.reserve(entries.size());
  // An entry is flagged when at least one of its parts is rejected; one made only of hyphens and
  // spaces has no parts and counts as not flagged.
  for (const std::string& entry : entries) {
    bool any = false;
    for (const std::string& part : entry_parts(entry))
      if (!engine->check(part)) any = true;
    flagged.push_back(any);
  }
  return flagged;
}

// Runs flag_entries twice, over the misspellings and then over the edited text, which must not be
// null here. Results match entries by position, and an edited word form weighs as many tokens as
// its count: a flagged form with count 12 adds 12 to both the total and the flagged tokens.
void count_flags(Engine* engine, const RunInput& input, EngineReport* report) {
  FlagTally tally;
  std::vector<std::string> entries;
  for (const Misspelling& pair : *input.misspellings)
    entries.push_back(pair.word);
  for (bool flagged : flag_entries(engine, entries))
    tally.add_misspelling(flagged);
  entries.clear();
  for (const EditedWord& word : *input.edited_text)
    entries.push_back(word.word);
  const std::vector<bool> flagged = flag_entries(engine, entries);
  for (size_t i = 0; i < flagged.size(); ++i)
    tally.add_edited((*input.edited_text)[i], flagged[i]);
  report->flags_run = true;
  report->misspellings_flagged = tally.detected();
  report->common_tokens = tally.common_tokens();
  report->common_flagged = tally.common_flagged();
  report->proper_tokens = tally.proper_tokens();
  report->proper_flagged = tally.proper_flagged();
}

}  // namespace

// Measures in a fixed order: load, suggestions, checks in list order, shuffled checks, flags. ok
// becomes true only at the end, so each early return leaves a failed report, even if some figures
// are already filled in.
EngineReport run_engine(const std::string& name, const EngineConfig& config,
                        const RunInput& input) {
  EngineReport report;
  std::unique_ptr<Engine> engine;
  Clock::time_point start = Clock::now();
  try {
    engine = make_engine(name, config);
  } catch (const std::exception& e) {
    set_error(&report, e.what());
    return report;
  }
  report.load_ms = ms_since(start);

  std::ofstream details;
  if (!input.details_path.empty()) {
    details.open(input.details_path);
    if (!details) {
      set_error(&report, input.details_path + ": cannot write");
      return report;
    }
  }
  RankTally tally;
  std::vector<double> times;
  times.reserve(input.misspellings->size());
  for (const Misspelling& pair : *input.misspellings) {
    // The clock covers the suggest call alone; filtering, ranking and writing details stay outside
    // the measured time.
    start = Clock::now();
    std::vector<std::string> raw = engine->suggest(pair.word);
    times.push_back(ms_since(start));
    std::vector<std::string> scored = comparable_suggestions(pair.word, raw);
    // The rank counts positions in the filtered list: for the query "teh" with raw answers "teh",
    // "the", only "the" is kept, and it ranks 1 if it is a listed correction.
    size_t rank = correction_rank(pair, scored);
    tally.add(rank, scored.empty());
    if (details) write_details(details, pair, rank, scored);
  }
  report.words = tally.words();
  report.within1 = tally.within(1);
  report.within5 = tally.within(5);
  report.within10 = tally.within(10);
  report.empty = tally.empty();
  report.median_ms = percentile(times, 50);
  report.p99_ms = percentile(times, 99);

  start = Clock::now();
  for (const std::string& word : *input.word_list)
    report.accepted += engine->check(word) ? 1 : 0;
  double seconds = ms_since(start) / 1000.0;
  report.checked = input.word_list->size();
  report.checks_per_second = seconds > 0 ? double(report.checked) / seconds : 0;
  // A word list in dictionary order lets consecutive checks share their
  // prefixes in the processor's caches; in a shuffled order each word pays
  // for its own memory reads, as running text does.
  std::vector<const std::string*> shuffled;
  // Shuffling pointers leaves the strings where they are; they point into the caller's word list,
  // which must stay unchanged until the loop ends.
  for (const std::string& word : *input.word_list) shuffled.push_back(&word);
  // The constant seed gives each engine the same order for the same word list, so their shuffled
  // figures can be compared.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20261221));
  size_t accepted = 0;
  start = Clock::now();
  for (const std::string* word : shuffled) accepted += engine->check(*word);
  seconds = ms_since(start) / 1000.0;
  report.shuffled_checks_per_second =
      seconds > 0 ? double(shuffled.size()) / seconds : 0;
  // Both passes check the same words, so the totals must agree; a difference means that an answer
  // depended on the order of the calls. Only the totals are compared, not the single words.
  if (accepted != report.accepted) {
    set_error(&report, "checks in shuffled order disagree");
    return report;
  }
  if (input.edited_text != nullptr) {
    try {
      count_flags(engine.get(), input, &report);
    } catch (const std::exception& e) {
      set_error(&report, e.what());
      return report;
    }
  }
  report.ok = true;
  return report;
}

EngineReport run_engine_isolated(const std::string& name,
                                 const EngineConfig& config,
                                 const RunInput& input) {
  EngineReport report;
  int fds[2];
  if (pipe(fds) != 0) {
    set_error(&report, std::string("pipe: ") + std::strerror(errno));
    return report;
  }
  // Taken before the fork, because the child starts out with this process's memory, and that share
  // is subtracted from its peak below.
  long base_kib = resident_kib();
  // Empties the stdio buffers before they are copied: run_list_mode flushes all streams, so text
  // still pending here could be printed a second time from the child.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    set_error(&report, std::string("fork: ") + std::strerror(errno));
    close(fds[0]);
    close(fds[1]);
    return report;
  }
  if (child == 0) {
    close(fds[0]);
    EngineReport result = run_engine(name, config, input);
    // The report is sent as raw bytes, which works because both processes run the same program and
    // the struct holds no pointers. A pointer or std::string member would be meaningless in the
    // parent.
    const char* bytes = reinterpret_cast<const char*>(&result);
    size_t left = sizeof result;
    while (left > 0) {
      ssize_t n = write(fds[1], bytes, left);
      if (n <= 0) _exit(1);
      bytes += n;
      left -= size_t(n);
    }
    _exit(0);
  }
  // The parent must give up its own write end: otherwise read would never see end of file if the
  // child died early, and the loop below would hang.
  close(fds[1]);
  char* bytes = reinterpret_cast<char*>(&report);
  size_t got = 0;
  // A read may return only part of the report, so the loop gathers bytes until it is complete or
  // the pipe ends.
  while (got < sizeof report) {
    ssize_t n = read(fds[0], bytes + got, sizeof report - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fds[0]);
  int status = 0;
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  // wait4 returns the usage of this one child, so the peak of an engine measured earlier does not
  // leak into this row.
  wait4(child, &status, 0, &usage);
  // A partly received report is replaced as a whole, since its fields may be half filled. An
  // engine that failed in an orderly way still sends a full report, with its own error text.
  if (got != sizeof report) {
    report = EngineReport();
    set_error(&report, name + ": the measuring process died (status " +
                           std::to_string(status) + ")");
    return report;
  }
  // ru_maxrss is in KiB on Linux.
  report.peak_mib = double(usage.ru_maxrss - base_kib) / 1024.0;
  return report;
}

}  // namespace velk_bench
