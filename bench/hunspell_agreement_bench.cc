// The spellers built from Debian's Hunspell dictionaries (the
// hunspell-spellers target) side by side with Hunspell on the same
// dictionaries, one table row per language:
//
//   hunspell_agreement_bench [--data DIR] [--only de-DE,fr-FR]
//                            [--corruptions N] [--suggestions N]
//
// Acceptance: every word of the language's Debian word list, N one-edit
// corruptions (fixed seed) and, for German, N words of the list joined into
// compound candidates, checked by the velk-speller and hunspell programs;
// the disagreements are printed, a sample of each side. Speed, through the
// two libraries in this process: archive load time, check words per second
// over the word list, and the median time of one suggestion search (the
// velk-speller defaults: ten suggestions, 0.5 s) for the first N
// corruptions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <hunspell/hunspell.hxx>
#include <string>
#include <vector>

#include "hunspell-agreement.h"
#include "velk_ol/zvelk-treller.h"

namespace {

using namespace velk_build::testing_util;
using Clock = std::chrono::steady_clock;

// Compares two spell checkers on the same words and prints the details of each language as it
// goes, then one table at the end. main picks the languages whose archive exists and collects a
// Row from measure for each. measure has both programs check one combined list, then uses the two
// sets of refused words to work out the agreement of each group of words. After that it loads both
// libraries into this process for the timings, so the speed figures do not include starting a
// program.
constexpr uint32_t kSeed = 16;
constexpr size_t kSample = 12;  // disagreements shown per side

// The name does three jobs: it finds the archive, is matched against --only and labels the table
// row. compounds turns on the joined-word group.
struct Language {
  const char* name;        // archive <data>/<name>.zvelk, locale
  const char* dictionary;  // /usr/share/hunspell/<dictionary>.aff/.dic
  const char* word_list;   // /usr/share/dict/<word_list>
  bool compounds;
};

const Language kLanguages[] = {
    {"de-DE", "de_DE", "ngerman", true},
    {"fr-FR", "fr_FR", "french", false},
    {"es-ES", "es_ES", "spanish", false},
    {"en-US-hunspell", "en_US", "american-english", false},
};

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Takes a copy because it sorts. An even count gives the upper of the two middle values: 1, 2, 3,
// 4 gives 3. No values give 0, which is what the table shows with --suggestions 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each word brings its own leading space, so the result can follow a label directly in the printf
// formats; an empty list becomes \" -\".
std::string sample(const std::vector<std::string>& words) {
  std::string s;
  for (size_t i = 0; i < words.size() && i < kSample; ++i) s += " " + words[i];
  return s.empty() ? " -" : s;
}

struct Row {
  std::string name;
  // joined stays 0 for languages without compounds, and main then leaves that part of the row out.
  size_t words = 0, corruptions = 0, joined = 0;
  double list_agreement = 0, corrupt_agreement = 0, joined_agreement = 0;
  double all_agreement = 0;
  long long archive_bytes = 0;
  double load_ms = 0, hunspell_load_ms = 0;
  double check_per_s = 0, hunspell_check_per_s = 0;
  double suggest_ms = 0, hunspell_suggest_ms = 0;
};

Row measure(const Language& l, const std::string& data, size_t corruptions,
            size_t suggestions) {
  Row r;
  r.name = l.name;
  const std::string archive = data + "/" + l.name + ".zvelk";
  const std::string dictionary =
      std::string("/usr/share/hunspell/") + l.dictionary;
  const std::vector<std::string> words =
      read_lines(std::string("/usr/share/dict/") + l.word_list);
  const std::vector<std::string> corrupt =
      one_edit_corruptions(words, corruptions, kSeed);
  const std::vector<std::string> joined =
      l.compounds ? joined_words(words, corruptions, kSeed)
                  : std::vector<std::string>{};
  r.words = words.size();
  r.corruptions = corrupt.size();
  r.joined = joined.size();
  // One list holds all the groups, so each checker is asked once and the same two result sets
  // serve all four agreement calls below.
  std::vector<std::string> all = words;
  all.insert(all.end(), corrupt.begin(), corrupt.end());
  all.insert(all.end(), joined.begin(), joined.end());

  TempDir dir;
  const std::set<std::string> ours =
      velk_speller_refuses(dir, VELK_SPELLER_EXE, archive, all);
  const std::set<std::string> reference =
      hunspell_refuses(dir, dictionary, all);
  const Agreement list = agreement(words, ours, reference);
  const Agreement bad = agreement(corrupt, ours, reference);
  const Agreement join = agreement(joined, ours, reference);
  const Agreement total = agreement(all, ours, reference);
  r.list_agreement = list.percent();
  r.corrupt_agreement = bad.percent();
  r.joined_agreement = join.percent();
  r.all_agreement = total.percent();
  std::printf("%s: %zu/%zu agree (%.3f%%)\n", l.name, total.agreed, total.total,
              total.percent());
  std::printf("  list words: velk only%s\n", sample(list.ours_only).c_str());
  std::printf("  list words: hunspell only%s\n",
              sample(list.hunspell_only).c_str());
  std::printf("  corruptions: velk only%s\n", sample(bad.ours_only).c_str());
  std::printf("  corruptions: hunspell only%s\n",
              sample(bad.hunspell_only).c_str());
  if (l.compounds) {
    size_t accepted = 0;
    // reference holds the words Hunspell refuses, so a joined word missing from it is one that
    // Hunspell accepts as a compound.
    for (const std::string& w : joined) accepted += reference.count(w) == 0;
    std::printf(
        "  joined: %zu of %zu are hunspell compounds; velk only%s; "
        "hunspell only%s\n",
        accepted, joined.size(), sample(join.ours_only).c_str(),
        sample(join.hunspell_only).c_str());
  }

  // Opened at its end, so the read position is the file size.
  std::ifstream size(archive, std::ios::binary | std::ios::ate);
  r.archive_bytes = static_cast<long long>(size.tellg());

  // The clock starts before the speller is constructed, so the time covers construction as well as
  // reading, as it does for Hunspell, whose constructor does the loading.
  auto t = Clock::now();
  velk_ol::ZVelkTreller speller;
  speller.read_zvelk(archive);
  r.load_ms = 1000 * seconds(t);
  t = Clock::now();
  Hunspell hunspell((dictionary + ".aff").c_str(),
                    (dictionary + ".dic").c_str());
  r.hunspell_load_ms = 1000 * seconds(t);

  // Gathers the results of the timed calls below and is tested at the end, so the calls have a use
  // and cannot be dropped as dead code.
  size_t accepted = 0;
  t = Clock::now();
  for (const std::string& w : words) accepted += speller.spell(w);
  r.check_per_s = words.size() / seconds(t);
  t = Clock::now();
  for (const std::string& w : words) accepted += hunspell.spell(w);
  r.hunspell_check_per_s = words.size() / seconds(t);

  // Set before the searches because they apply to suggest(): at most ten suggestions and half a
  // second a word.
  speller.set_queue_limit(10);
  speller.set_time_cutoff(0.5f);
  std::vector<double> ours_ms, theirs_ms;
  // Both libraries get the same word in turn, so the two medians rest on the same words. With the
  // defaults these are the first 200 of the 5000 corruptions.
  for (size_t i = 0; i < corrupt.size() && i < suggestions; ++i) {
    t = Clock::now();
    auto q = speller.suggest(corrupt[i]);
    ours_ms.push_back(1000 * seconds(t));
    t = Clock::now();
    auto s = hunspell.suggest(corrupt[i]);
    theirs_ms.push_back(1000 * seconds(t));
    accepted += q.size() + s.size();
  }
  r.suggest_ms = median(ours_ms);
  r.hunspell_suggest_ms = median(theirs_ms);
  if (accepted == 0) std::printf("  (nothing accepted or suggested)\n");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = VELK_DATA_DIR;
  std::string only;
  size_t corruptions = 5000, suggestions = 200;
  // Options come as a name and its value, so the index moves by two.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--data")) {
      data = argv[i + 1];
    } else if (!std::strcmp(argv[i], "--only")) {
      // The commas at both ends let the search below match whole names only: \",en-US,\" is not
      // found for en-US-hunspell, while \",de-DE,fr-FR,\" matches both of its languages.
      only = "," + std::string(argv[i + 1]) + ",";
    } else if (!std::strcmp(argv[i], "--corruptions")) {
      corruptions = std::strtoul(argv[i + 1], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--suggestions")) {
      suggestions = std::strtoul(argv[i + 1], nullptr, 10);
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::vector<Row> rows;
  for (const Language& l : kLanguages) {
    if (!only.empty() &&
        only.find("," + std::string(l.name) + ",") == std::string::npos)
      continue;
    // A missing archive costs only its own row; the other languages are still measured and the
    // exit status stays 0.
    if (!exists(data + "/" + l.name + ".zvelk")) {
      std::printf(
          "%s: %s/%s.zvelk is missing (build the hunspell-spellers "
          "target)\n",
          l.name, data.c_str(), l.name);
      continue;
    }
    rows.push_back(measure(l, data, corruptions, suggestions));
  }
  std::printf(
      "\n| speller | words + corruptions (+ joined) | agreement: list / "
      "corrupted / joined / all | archive | load ms (hunspell) | check "
      "words/s (hunspell) | suggest median ms (hunspell) |\n"
      "|---|---|---|---|---|---|---|\n");
  // std::to_string writes six decimals, so the first six characters of the joined agreement are
  // 98.765 for 98.765432 and 100.00 for 100.
  for (const Row& r : rows)
    std::printf(
        "| %s | %zu + %zu%s | %.2f / %.2f / %s / %.2f %% | %.1f MB | "
        "%.0f (%.0f) | %.0f (%.0f) | %.2f (%.2f) |\n",
        r.name.c_str(), r.words, r.corruptions,
        r.joined ? (" + " + std::to_string(r.joined)).c_str() : "",
        r.list_agreement, r.corrupt_agreement,
        r.joined ? (std::to_string(r.joined_agreement).substr(0, 6)).c_str()
                 : "-",
        r.all_agreement, r.archive_bytes / 1e6, r.load_ms, r.hunspell_load_ms,
        r.check_per_s, r.hunspell_check_per_s, r.suggest_ms,
        r.hunspell_suggest_ms);
  return 0;
}
