// velk-quality-bench: runs the default speller and its peers on one
// misspellings file and prints a table of accuracy, speed and memory.
//
//   velk-quality-bench [--misspellings FILE] [--speller FILE.zvelk]
//       [--word-list FILE] [--edited-text FILE | --no-flags]
//       [--hunspell-dictionary FILE.aff] [--aspell-language NAME]
//       [--engines NAME,...] [-n N] [-w W] [-b B] [-t S]
//       [--details DIR] [--in-process]
//
// Detection is the share of the misspellings that an engine flags; false
// alarms are the shares of the common-word and of the proper-noun tokens of
// the edited text that it flags (flagging.h says how they are counted).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engines.h"
#include "runner.h"
#include "scoring.h"

namespace {

// Limits of the library's search in the benchmark: ten suggestions, as the
// table scores; no weight limit and no beam, which on the development
// misspellings only lose corrections ranked low without saving time (the
// ten-best limit already prunes); and a time cutoff of one second of
// processor time as a guard against pathological words (the search reads
// the clock only every million steps, so ordinary words never reach it).
constexpr unsigned long kQueueLimit = 10;
constexpr float kWeightLimit = -1.0f;
constexpr float kBeam = -1.0f;
constexpr float kTimeCutoff = 1.0f;

struct Options {
  std::string misspellings = VELK_DEFAULT_MISSPELLINGS;
  std::string word_list = "/usr/share/dict/american-english";
  std::string edited_text = VELK_DEFAULT_EDITED_TEXT;  // "" with --no-flags
  std::string details_dir;
  std::vector<std::string> engines = velk_bench::engine_names();
  bool isolated = true;
  velk_bench::EngineConfig config;
};

[[noreturn]] void usage(int status) {
  std::fprintf(status ? stderr : stdout,
               "usage: velk-quality-bench [--misspellings FILE] "
               "[--speller FILE.zvelk]\n"
               "         [--word-list FILE]\n"
               "         [--edited-text FILE | --no-flags] "
               "[--velk-speller PROGRAM]\n"
               "         [--hunspell-dictionary FILE.aff] "
               "[--aspell-language NAME]\n"
               "         [--engines NAME,...] [-n N] [-w W] [-b B] [-t S] "
               "[--details DIR] [--in-process]\n"
               "engines: velktrell, hunspell, nuspell, aspell\n");
  std::exit(status);
}

std::vector<std::string> split_commas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ','))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

double number(const char* flag, const char* text) {
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0') {
    std::fprintf(stderr, "velk-quality-bench: %s: not a number: %s\n", flag,
                 text);
    std::exit(2);
  }
  return value;
}

Options parse(int argc, char** argv) {
  Options options;
  options.config.velk_archive = VELK_DEFAULT_SPELLER;
  options.config.velk_speller_program = VELK_DEFAULT_SPELLER_PROGRAM;
  options.config.hunspell_aff = "/usr/share/hunspell/en_US.aff";
  options.config.nuspell_dictionary = "/usr/share/hunspell/en_US.aff";
  options.config.velk_limits.queue_limit = kQueueLimit;
  options.config.velk_limits.weight_limit = kWeightLimit;
  options.config.velk_limits.beam = kBeam;
  options.config.velk_limits.time_cutoff = kTimeCutoff;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage(2);
      return argv[++i];
    };
    velk_bench::VelkLimits& limits = options.config.velk_limits;
    if (arg == "--misspellings") {
      options.misspellings = value();
    } else if (arg == "--speller") {
      options.config.velk_archive = value();
    } else if (arg == "--word-list") {
      options.word_list = value();
    } else if (arg == "--edited-text") {
      options.edited_text = value();
    } else if (arg == "--no-flags") {
      options.edited_text.clear();
    } else if (arg == "--velk-speller") {
      options.config.velk_speller_program = value();
    } else if (arg == "--hunspell-dictionary") {
      options.config.hunspell_aff = value();
      options.config.nuspell_dictionary = options.config.hunspell_aff;
    } else if (arg == "--aspell-language") {
      options.config.aspell_language = value();
    } else if (arg == "--engines") {
      options.engines = split_commas(value());
    } else if (arg == "--details") {
      options.details_dir = value();
    } else if (arg == "--in-process") {
      options.isolated = false;
    } else if (arg == "-n") {
      limits.queue_limit = (unsigned long)number("-n", value());
    } else if (arg == "-w") {
      limits.weight_limit = float(number("-w", value()));
    } else if (arg == "-b") {
      limits.beam = float(number("-b", value()));
    } else if (arg == "-t") {
      limits.time_cutoff = float(number("-t", value()));
    } else if (arg == "-h" || arg == "--help") {
      usage(0);
    } else {
      usage(2);
    }
  }
  return options;
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "velk-quality-bench: %s: cannot read\n", path.c_str());
    std::exit(2);
  }
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Reads `path` with `reader` (one of the readers of scoring.h and
// flagging.h); ends the program with status 2 when it cannot.
template <class Reader>
auto read_file(const std::string& path, Reader reader) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "velk-quality-bench: %s: cannot read\n", path.c_str());
    std::exit(2);
  }
  try {
    return reader(in, path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velk-quality-bench: %s\n", e.what());
    std::exit(2);
  }
}

void print_row(const std::string& name, const velk_bench::EngineReport& r) {
  if (!r.ok) {
    std::printf("| %-9s | failed: %s |\n", name.c_str(), r.error);
    return;
  }
  auto pct = [&](size_t n) { return r.words ? 100.0 * n / r.words : 0.0; };
  auto share = [](size_t n, size_t of) { return of ? 100.0 * n / of : 0.0; };
  char flags[64] = "|    n/a |    n/a |     n/a ";
  if (r.flags_run)
    std::snprintf(flags, sizeof flags, "| %5.2f%% | %5.3f%% | %6.2f%% ",
                  share(r.misspellings_flagged, r.words),
                  share(r.common_flagged, r.common_tokens),
                  share(r.proper_flagged, r.proper_tokens));
  std::printf(
      "| %-9s | %5.1f%% | %5.1f%% | %5.1f%% | %6zu %s| %8.3f | %8.3f "
      "| %10.0f | %10.0f | %8.1f | %7.1f |\n",
      name.c_str(), pct(r.within1), pct(r.within5), pct(r.within10), r.empty,
      flags, r.median_ms, r.p99_ms, r.checks_per_second,
      r.shuffled_checks_per_second, r.load_ms, r.peak_mib);
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(argc, argv);
  const auto misspellings =
      read_file(options.misspellings, velk_bench::read_misspellings);
  std::vector<std::string> word_list = read_lines(options.word_list);
  std::vector<velk_bench::EditedWord> edited_text;
  if (!options.edited_text.empty())
    edited_text = read_file(options.edited_text, velk_bench::read_edited_text);

  const velk_bench::VelkLimits& limits = options.config.velk_limits;
  std::printf(
      "%zu misspellings from %s; check throughput over %zu words of %s\n"
      "velktrell: %s, queue limit %lu, weight limit %g, beam %g, time cutoff "
      "%g s\n",
      misspellings.size(), options.misspellings.c_str(), word_list.size(),
      options.word_list.c_str(), options.config.velk_archive.c_str(),
      limits.queue_limit, limits.weight_limit, limits.beam, limits.time_cutoff);
  if (!options.edited_text.empty())
    std::printf(
        "detection over the misspellings; false alarms over %zu word forms "
        "of %s\n",
        edited_text.size(), options.edited_text.c_str());
  std::printf("\n");
  std::printf(
      "| engine    | acc@1  | acc@5  | acc@10 | no sug | detect | f.a.   "
      "| f.a. pr | med ms   | p99 ms   | checks/s   | shuffled/s | load ms  "
      "| peak MiB |\n"
      "|-----------|--------|--------|--------|--------|--------|--------"
      "|---------|----------|----------|------------|------------|----------"
      "|----------|\n");
  std::fflush(stdout);
  int failures = 0;
  for (const std::string& name : options.engines) {
    velk_bench::RunInput input;
    input.misspellings = &misspellings;
    input.word_list = &word_list;
    if (!options.edited_text.empty()) input.edited_text = &edited_text;
    if (!options.details_dir.empty())
      input.details_path = options.details_dir + "/" + name + ".tsv";
    velk_bench::EngineReport report =
        options.isolated
            ? velk_bench::run_engine_isolated(name, options.config, input)
            : velk_bench::run_engine(name, options.config, input);
    print_row(name, report);
    std::fflush(stdout);
    if (!report.ok) ++failures;
  }
  return failures ? 1 : 0;
}
