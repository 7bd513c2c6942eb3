// lexicon-builder.cc: word-list parsing and lexicon compilation with OpenFst.
#include "lexicon-builder.h"

#include <fst/connect.h>
#include <fst/determinize.h>
#include <fst/encode.h>
#include <fst/minimize.h>
#include <fst/push.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <thread>
#include <unordered_map>

#include "build-error.h"
#include "fst-bridge.h"
#include "text-input.h"

namespace velk_build {

namespace {

// Parts of a lexicon are compiled on at most this many threads.
constexpr size_t kMaxBuildThreads = 8;

// Largest weight magnitude an entry may carry. Weights are floats, and
// minimization quantizes them in steps of 1/1024, which overflows (and drops
// the entry) above FLT_MAX / 1024, about 3.3e35; this bound is well inside.
constexpr double kMaxEntryWeight = 1e30;

// Word -> entry index, keeping first-appearance order.
struct CountTable {
  std::vector<std::string> words;
  std::vector<double> counts;  // negative: no count seen
  std::unordered_map<std::string, size_t> index;

  size_t add(const std::string& w) {
    auto it = index.find(w);
    if (it != index.end()) return it->second;
    index.emplace(w, words.size());
    words.push_back(w);
    counts.push_back(-1.0);
    return words.size() - 1;
  }
  void count(size_t i, double c) {
    counts[i] = counts[i] < 0 ? c : counts[i] + c;
  }
};

double parse_count(const std::string& field, const std::string& name,
                   size_t line) {
  double c;
  if (!parse_number(field, &c) || c < 0)
    throw BuildError(name, line,
                     "count '" + field + "' is not a non-negative number");
  return c;
}

// The tab-separated fields of a word-list line, each without the blanks
// around it, as every word-list tool reads them ("  hello  " is "hello").
std::vector<std::string> split_word_fields(const std::string& line) {
  std::vector<std::string> fields = split_fields(line);
  for (std::string& f : fields) f = trim_white_space(f);
  return fields;
}

void check_line(const std::string& line, const std::string& name, size_t no) {
  if (!valid_utf8(line)) throw BuildError(name, no, "line is not valid UTF-8");
  // Symbols are NUL-terminated in the transducer format.
  if (line.find('\0') != std::string::npos)
    throw BuildError(name, no, "line holds a NUL byte");
}

double parse_weight(const std::string& field, const std::string& name,
                    size_t line) {
  double w;
  if (!parse_number(field, &w))
    throw BuildError(name, line, "weight '" + field + "' is not a number");
  if (std::fabs(w) > kMaxEntryWeight)
    throw BuildError(name, line, "weight '" + field + "' is out of range");
  return w;
}

// The transducer format reads a symbol that begins and ends with "@" as a
// flag diacritic or a reserved symbol, with no text of its own; a word or
// analysis would lose it (a lone "@" included). Only declared flag
// diacritics may be such symbols.
void check_symbols(const std::string& text, const SymbolSplitter& splitter,
                   const std::string& name, size_t no) {
  for (const std::string& symbol : splitter.split(text)) {
    if (symbol.front() != '@' || symbol.back() != '@') continue;
    const bool flag = symbol.size() > 4 && symbol[2] == '.';
    if (!flag)
      throw BuildError(name, no,
                       "symbol '" + symbol +
                           "' reads as a reserved symbol in the transducer "
                           "format (declare '@' inside a longer symbol)");
  }
}

// The library's tokenizer reads a one-byte ASCII symbol alone even where a
// longer symbol begins with that byte, so a word whose spelling uses such a
// longer symbol could never be matched. Collects the surface symbols of a
// list and refuses the first such symbol, naming the line that uses it.
class SurfaceSymbols {
 public:
  void add(const std::string& surface, const SymbolSplitter& splitter,
           size_t line) {
    for (const std::string& symbol : splitter.split(surface)) {
      const unsigned char first = static_cast<unsigned char>(symbol[0]);
      if (symbol.size() == 1 && first < 0x80) {
        single_ascii_[first] = true;
      } else if (symbol.size() > 1 && first < 0x80) {
        first_use_.emplace(symbol, line);
      }
    }
  }
  void check(const std::string& name) const {
    size_t worst_line = 0;
    const std::string* worst = nullptr;
    for (const auto& use : first_use_) {
      if (!single_ascii_[static_cast<unsigned char>(use.first[0])]) continue;
      if (worst == nullptr || use.second < worst_line) {
        worst = &use.first;
        worst_line = use.second;
      }
    }
    if (worst != nullptr)
      throw BuildError(name, worst_line,
                       "symbol '" + *worst + "' cannot be read: '" +
                           worst->substr(0, 1) +
                           "' is a symbol of its own, and a one-byte symbol "
                           "is always read alone");
  }

 private:
  bool single_ascii_[0x80] = {};
  std::map<std::string, size_t> first_use_;
};

void counts_to_weights(const CountTable& table, double missing,
                       std::vector<LexiconEntry>* entries) {
  double total = 0;
  for (double c : table.counts) total += c > 0 ? c : missing;
  if (!std::isfinite(total))
    throw BuildError("the counts add up to more than a number can hold");
  for (size_t i = 0; i < table.words.size(); ++i) {
    double c = table.counts[i] > 0 ? table.counts[i] : missing;
    entries->push_back(LexiconEntry{table.words[i], "", -std::log(c / total)});
  }
}

}  // namespace

std::vector<LexiconEntry> parse_word_list(const std::string& text,
                                          const std::string& name,
                                          const LexiconOptions& options,
                                          const std::string& frequencies,
                                          const std::string& frequencies_name) {
  if (!(options.missing_count > 0))
    throw BuildError("the count of a word without a count must be positive");
  std::vector<LexiconEntry> entries;
  const SymbolSplitter splitter(options.multichar);
  SurfaceSymbols surfaces;
  std::vector<std::string> lines = split_lines(text);
  const bool with_freqs =
      !options.frequencies_path.empty() || !frequencies_name.empty();
  if (options.form == WordListForm::kCounts || with_freqs) {
    if (with_freqs && options.form != WordListForm::kPlain)
      throw BuildError("a frequency list goes with a plain word list only");
    CountTable table;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string line = trim_white_space(lines[i]);
      if (line.empty()) continue;
      check_line(line, name, i + 1);
      auto f = split_word_fields(line);
      if (f.size() > 2 || (with_freqs && f.size() != 1))
        throw BuildError(name, i + 1,
                         with_freqs ? "expected one word, found a tab"
                                    : "expected word or word<TAB>count");
      if (f[0].empty()) throw BuildError(name, i + 1, "empty word");
      check_symbols(f[0], splitter, name, i + 1);
      surfaces.add(f[0], splitter, i + 1);
      size_t k = table.add(f[0]);
      if (f.size() == 2) table.count(k, parse_count(f[1], name, i + 1));
    }
    if (with_freqs) {
      std::vector<std::string> flines = split_lines(frequencies);
      for (size_t i = 0; i < flines.size(); ++i) {
        const std::string line = trim_white_space(flines[i]);
        if (line.empty()) continue;
        check_line(line, frequencies_name, i + 1);
        auto f = split_word_fields(line);
        if (f.size() != 2 || f[0].empty())
          throw BuildError(frequencies_name, i + 1, "expected word<TAB>count");
        double c = parse_count(f[1], frequencies_name, i + 1);
        auto it = table.index.find(f[0]);
        if (it != table.index.end()) table.count(it->second, c);
      }
    }
    surfaces.check(name);
    counts_to_weights(table, options.missing_count, &entries);
    return entries;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = trim_white_space(lines[i]);
    const size_t no = i + 1;
    if (line.empty()) continue;
    check_line(line, name, no);
    auto f = split_word_fields(line);
    LexiconEntry e;
    switch (options.form) {
      case WordListForm::kPlain:
        if (f.size() != 1)
          throw BuildError(name, no,
                           "expected one word, found a tab (counts or weights "
                           "need --counts or --weights)");
        e.surface = f[0];
        break;
      case WordListForm::kWeights:
        if (f.size() != 2)
          throw BuildError(name, no, "expected word<TAB>weight");
        e.surface = f[0];
        e.weight = parse_weight(f[1], name, no);
        break;
      case WordListForm::kAnalyses:
        if (f.size() != 2 && f.size() != 3)
          throw BuildError(name, no,
                           "expected surface<TAB>analysis[<TAB>weight]");
        e.surface = f[0];
        e.analysis = f[1];
        if (e.analysis.empty()) throw BuildError(name, no, "empty analysis");
        if (f.size() == 3) e.weight = parse_weight(f[2], name, no);
        break;
      case WordListForm::kCounts:
        break;  // handled above
    }
    if (e.surface.empty()) throw BuildError(name, no, "empty word");
    check_symbols(e.surface, splitter, name, no);
    if (!e.analysis.empty()) check_symbols(e.analysis, splitter, name, no);
    surfaces.add(e.surface, splitter, no);
    entries.push_back(std::move(e));
  }
  surfaces.check(name);
  return entries;
}

std::vector<LexiconEntry> read_word_list(const std::string& path,
                                         const LexiconOptions& options) {
  std::string text = read_file(path);
  std::string freqs;
  if (!options.frequencies_path.empty())
    freqs = read_file(options.frequencies_path);
  return parse_word_list(text, path, options, freqs, options.frequencies_path);
}

Automaton build_lexicon(const std::vector<LexiconEntry>& entries,
                        const LexiconOptions& options, Progress* progress) {
  const bool analyses = options.form == WordListForm::kAnalyses;
  SymbolSplitter splitter(options.multichar);
  std::vector<std::string> symbols{""};
  std::unordered_map<std::string, int> label_of;
  auto label = [&](const std::string& s) {
    auto it = label_of.find(s);
    if (it != label_of.end()) return it->second;
    int l = static_cast<int>(symbols.size());
    symbols.push_back(s);
    label_of.emplace(s, l);
    return l;
  };

  // Entries as label sequences; with analyses, input and output symbols are
  // paired position by position (the shorter side padded with epsilons) and
  // each pair becomes one label, so that the acceptor algorithms handle the
  // analyser too.
  if (progress) progress->phase("splitting entries", entries.size());
  fst::EncodeMapper<fst::StdArc> encoder(fst::kEncodeLabels, fst::ENCODE);
  std::vector<std::vector<int>> paths(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const LexiconEntry& e = entries[i];
    std::vector<std::string> in = splitter.split(e.surface);
    std::vector<std::string> out;
    if (analyses) out = splitter.split(e.analysis);
    size_t len = std::max(in.size(), out.size());
    paths[i].reserve(len);
    for (size_t k = 0; k < len; ++k) {
      int il = k < in.size() ? label(in[k]) : 0;
      if (analyses) {
        int ol = k < out.size() ? label(out[k]) : 0;
        il = encoder(fst::StdArc(il, ol, fst::TropicalWeight::One(), 0)).ilabel;
      }
      paths[i].push_back(il);
    }
    if (progress && i % 4096 == 0) progress->update(i);
  }

  // Entries are split by their first label; each part is compiled on its own
  // (the union of its string automata, determinized and minimized), the
  // parts in parallel, then joined under one start state and minimized once
  // more, which is much cheaper than minimizing the whole prefix tree.
  std::map<int, std::vector<size_t>> by_first;
  bool empty_entry = false;
  float empty_weight = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].empty()) {
      float w = static_cast<float>(entries[i].weight);
      empty_weight = empty_entry ? std::min(empty_weight, w) : w;
      empty_entry = true;
      continue;
    }
    by_first[paths[i][0]].push_back(i);
  }
  std::vector<const std::vector<size_t>*> parts;
  for (auto& [first, members] : by_first) parts.push_back(&members);
  std::vector<fst::StdVectorFst> compiled(parts.size());
  std::vector<size_t> order(parts.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return parts[x]->size() > parts[y]->size();
  });
  std::atomic<size_t> next_part{0}, parts_done{0};
  // Only the calling thread draws progress (Progress is not thread-safe).
  auto work = [&](bool report) {
    for (;;) {
      size_t k = next_part.fetch_add(1);
      if (k >= order.size()) return;
      const auto& members = *parts[order[k]];
      fst::StdVectorFst u;
      const auto start = u.AddState();
      u.SetStart(start);
      for (size_t i : members) {
        auto q = start;
        for (int l : paths[i]) {
          auto r = u.AddState();
          u.AddArc(q, fst::StdArc(l, l, fst::TropicalWeight::One(), r));
          q = r;
        }
        u.SetFinal(q, static_cast<float>(entries[i].weight));
      }
      fst::StdVectorFst& d = compiled[order[k]];
      fst::Determinize(u, &d);
      u.DeleteStates();
      fst::Minimize(&d);
      ++parts_done;
      if (report && progress) progress->update(parts_done);
    }
  };
  if (progress) progress->phase("compiling parts", parts.size());
  const size_t thread_limit =
      options.max_threads ? std::min(options.max_threads, kMaxBuildThreads)
                          : kMaxBuildThreads;
  const size_t nthreads = std::max<size_t>(
      1, std::min<size_t>(thread_limit,
                          std::min<size_t>(std::thread::hardware_concurrency(),
                                           parts.size())));
  std::vector<std::thread> threads;
  for (size_t t = 1; t < nthreads; ++t) threads.emplace_back(work, false);
  work(true);
  for (auto& t : threads) t.join();
  if (progress) progress->update(parts.size());

  // Join: the start state takes over each part's single first arc.
  fst::StdVectorFst joined;
  const auto root = joined.AddState();
  joined.SetStart(root);
  if (empty_entry) joined.SetFinal(root, empty_weight);
  for (const fst::StdVectorFst& part : compiled) {
    const auto base = joined.NumStates();
    for (int q = 0; q < part.NumStates(); ++q) joined.AddState();
    for (int q = 0; q < part.NumStates(); ++q) {
      joined.SetFinal(base + q, part.Final(q));
      for (fst::ArcIterator<fst::StdVectorFst> it(part, q); !it.Done();
           it.Next()) {
        fst::StdArc arc = it.Value();
        arc.nextstate += base;
        joined.AddArc(q == part.Start() ? root : base + q, arc);
      }
    }
  }
  for (auto& part : compiled) part.DeleteStates();
  if (progress) progress->phase("minimizing");
  fst::Connect(&joined);
  // Minimizing a weighted acceptor pushes its weights toward the start.
  fst::Minimize(&joined);
  if (analyses) fst::Decode(&joined, encoder);
  if (progress) progress->finish();
  return automaton_from_fst(joined, symbols);
}

}  // namespace velk_build
