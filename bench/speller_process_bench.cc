// velk-speller against Aspell as whole processes, side by side in one run:
// how long a process takes to start, load its dictionary and answer, and
// the most memory it holds. Both speak the ispell pipe protocol (-a), one
// word a line:
//   - start-up alone (--version on both sides): the process and its shared
//     objects, before any dictionary;
//   - one correct word ("receive"): start-up, loading and one check;
//   - one misspelled word ("recieve"): the same and one suggestion search;
//   - the 2,180 development misspellings: a whole suggestion run.
// Each command runs under velk_peak_rss, so that its peak is its own; the
// runs of the two programs alternate. Prints a table (medians of the times,
// the largest peak).
//
//   speller_process_bench [RUNS] [ARCHIVE] [MISSPELLINGS] [VELK_SPELLER]
// RUNS (default 30) is the number of one-word runs; the suggestion run
// goes 3 times. VELK_SPELLER is the program to measure (default: the one
// built here), e.g. an older build for a before-and-after table.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Measure {
  long peak_kib = 0;
  double milliseconds = 0;
  int status = 0;
};

std::string temp_path(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/velk-process-bench-" +
         std::to_string(getpid()) + "-" + name;
}

// Runs `command` under velk_peak_rss with `input` as its standard input and
// its output discarded.
Measure run(const std::vector<std::string>& command, const std::string& input) {
  const std::string report = temp_path("report");
  std::vector<std::string> args = {VELK_PEAK_RSS_EXE, report};
  args.insert(args.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Measure m;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) !=
      0) {
    m.status = -1;
    return m;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(report);
  long long microseconds = 0;
  in >> m.peak_kib >> microseconds;
  m.milliseconds = microseconds / 1000.0;
  std::remove(report.c_str());
  return m;
}

std::string write_input(const char* name, const std::string& text) {
  const std::string path = temp_path(name);
  std::ofstream(path) << text;
  return path;
}

// The misspellings (first field of each line) of a misspelling list.
std::string misspellings_of(const std::string& path) {
  std::ifstream in(path);
  std::string line, words;
  while (std::getline(in, line)) {
    words += line.substr(0, line.find('\t')) + "\n";
  }
  return words;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Row {
  std::string program;
  std::string task;
  std::vector<double> ms;
  long peak_kib = 0;
  bool failed = false;

  void add(const Measure& m) {
    ms.push_back(m.milliseconds);
    peak_kib = std::max(peak_kib, m.peak_kib);
    failed = failed || m.status != 0;
  }
};

bool have_aspell() {
  return std::system("aspell -v >/dev/null 2>&1") == 0 &&
         std::system("echo | aspell -a -d en_US >/dev/null 2>&1") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
  const std::string archive = argc > 2 ? argv[2] : VELK_DEFAULT_SPELLER;
  const std::string list = argc > 3 ? argv[3] : VELK_DEFAULT_MISSPELLINGS;
  const std::string velk_speller = argc > 4 ? argv[4] : VELK_SPELLER_EXE;
  const std::vector<std::string> velk = {velk_speller, "-a", archive};
  const std::vector<std::string> aspell = {"aspell", "-a", "-d", "en_US"};
  const std::vector<std::string> velk_version = {velk_speller, "--version"};
  const std::vector<std::string> aspell_version = {"aspell", "--version"};
  const bool with_aspell = have_aspell();
  if (!with_aspell) std::fprintf(stderr, "aspell -d en_US not found\n");

  struct Task {
    const char* name;
    std::string input;
    int runs;
    bool version_only = false;  // both programs run with --version
  };
  const std::string words = misspellings_of(list);
  const size_t count = std::count(words.begin(), words.end(), '\n');
  const Task tasks[] = {
      {"start-up (--version)", write_input("none", ""), runs, true},
      {"one correct word", write_input("correct", "receive\n"), runs},
      {"one misspelled word", write_input("misspelled", "recieve\n"), runs},
      {"suggest all misspellings", write_input("list", words), 3},
  };
  std::vector<Row> rows;
  for (const Task& task : tasks) {
    Row v{"velk-speller", task.name, {}, 0, false};
    Row a{"aspell", task.name, {}, 0, false};
    const std::vector<std::string> velk_command =
        task.version_only ? velk_version : velk;
    const std::vector<std::string> aspell_command =
        task.version_only ? aspell_version : aspell;
    for (int i = 0; i < task.runs; ++i) {
      v.add(run(velk_command, task.input));
      if (with_aspell) a.add(run(aspell_command, task.input));
    }
    rows.push_back(v);
    if (with_aspell) rows.push_back(a);
    std::remove(task.input.c_str());
  }

  std::printf("archive: %s\nmisspellings: %s (%zu words)\n\n", archive.c_str(),
              list.c_str(), count);
  std::printf(
      "| program      | task                     | runs | median ms | "
      "min ms  | peak RSS MiB |\n");
  std::printf(
      "|--------------|--------------------------|------|-----------|"
      "---------|--------------|\n");
  for (const Row& r : rows) {
    std::printf("| %-12s | %-24s | %4zu | %9.2f | %7.2f | %12.1f |%s\n",
                r.program.c_str(), r.task.c_str(), r.ms.size(), median(r.ms),
                *std::min_element(r.ms.begin(), r.ms.end()),
                r.peak_kib / 1024.0, r.failed ? " (failed)" : "");
  }
  return 0;
}
