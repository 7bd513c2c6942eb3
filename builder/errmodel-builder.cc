// errmodel-builder.cc: edit-distance error model construction and training.
#include "errmodel-builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>

#include "build-error.h"
#include "fst-bridge.h"
#include "numbers.h"
#include "rewrite-training.h"
#include "text-input.h"

namespace velk_build {

namespace {

// Builds a weighted transducer that reads a misspelt word and writes candidate corrections within
// a bounded number of edits, and prepares what that needs. The alphabet comes from a lexicon or a
// string, and the weights from settings text or from training pairs; both are carried in
// ErrorModelOptions, which settings_file_text can write back out. build_error_model checks the
// edit bounds but not the size, so a caller that wants the size cap runs check_error_model_size
// first. The size estimate, the settings writer and the builder all go through model_rewrites, so
// they agree on which trained rewrites count.
const char kIdentity[] = "@_IDENTITY_SYMBOL_@";

// The trained rewrites that the model holds, with their weights: those read
// from a settings file and those seen at least rewrite_min_count times,
// when every symbol of both sides is in the alphabet (a symbol that only a
// rewrite knew would no longer pass through the identity symbol).
std::vector<std::pair<std::pair<std::string, std::string>, double>>
model_rewrites(const ErrorModelOptions& o) {
  std::vector<std::pair<std::pair<std::string, std::string>, double>> kept;
  if (!o.trained) return kept;
  const std::set<std::string> alphabet(o.alphabet.begin(), o.alphabet.end());
  SymbolSplitter split;
  auto known = [&](const std::string& side) {
    for (const std::string& c : split.split(side))
      if (!alphabet.count(c)) return false;
    return true;
  };
  for (const auto& [sides, r] : o.trained_weights.rewrite) {
    // A count of 0 marks a rewrite read from a settings file, which is kept whatever the minimum.
    // Counted ones need a minimum above 0: with a minimum of 3, a count of 2 is dropped and 3 is
    // kept, while a minimum of 0 drops every counted rewrite.
    const bool chosen = r.count == 0 || (o.rewrite_min_count > 0 &&
                                         r.count >= o.rewrite_min_count);
    if (chosen && known(sides.first) && known(sides.second))
      kept.emplace_back(sides, r.weight);
  }
  return kept;
}

// The doubling edits a model makes room for: none when no edit may be made
// beyond the bound.
int doubling_edit_levels(const ErrorModelOptions& o) {
  // A weight of 0 still turns doubling or undoubling on; only a negative one means off. Light
  // edits share these levels, so they ask for them even when both doubling kinds are off.
  const bool any = o.weights.doubling >= 0 || o.weights.undoubling >= 0 ||
                   o.light_edit_weight > 0;
  return any ? std::max(o.doubling_edits, 0) : 0;
}

}  // namespace

bool parse_weight_setting(const std::string& text, double* value,
                          std::string* why) {
  return velk_tools::ParseDecimal(text, 0.0, kMaxWeightSetting, value, why);
}

std::vector<std::string> alphabet_of_lexicon(const std::string& bytes,
                                             const std::string& file) {
  FileSymbols fs = read_file_symbols(bytes, file);
  std::vector<std::string> alphabet;
  std::set<std::string> seen;
  // Symbol 0 is left out because arcs use 0 for reading or writing nothing. Only the first
  // input_count symbols are taken, and the second bound keeps the index inside names.
  for (size_t s = 1; s < fs.input_count && s < fs.names.size(); ++s) {
    const std::string& name = fs.names[s];
    if (name.empty()) continue;
    if (name.size() >= 2 && name.front() == '@' && name.back() == '@')
      continue;  // flags and reserved symbols
    // Keeps file order and drops repeats. The builder tells symbols apart by position in the
    // alphabet, so a repeated name would get its own set of states and arcs.
    if (seen.insert(name).second) alphabet.push_back(name);
  }
  return alphabet;
}

// Symbols keep the order of their first appearance: "abca" gives a, b, c.
std::vector<std::string> alphabet_of_string(const std::string& text) {
  std::vector<std::string> alphabet;
  std::set<std::string> seen;
  for (auto& c : SymbolSplitter().split(text))
    if (seen.insert(c).second) alphabet.push_back(c);
  return alphabet;
}

// Returns false with a reason in *why when the name or value is not accepted. The tests run in
// order: fixed names first, then trained weights, whose names hold spaces, then the flat weights.
// So "substitution" sets the flat weight, while "substitution a b" sets the trained weight of that
// one pair.
bool set_error_model_setting(const std::string& name, const std::string& value,
                             ErrorModelOptions* options, std::string* why) {
  if (name == "edits") {
    uint64_t k = 0;
    if (!velk_tools::ParseWholeNumber(value, 1, kMaxEdits, &k, why))
      return false;
    options->edits = static_cast<int>(k);
    return true;
  }
  if (name == "doubling-edits") {
    uint64_t k = 0;
    if (!velk_tools::ParseWholeNumber(value, 0, kMaxDoublingEdits, &k, why))
      return false;
    options->doubling_edits = static_cast<int>(k);
    return true;
  }
  if (name == "light-edit-weight")
    return parse_weight_setting(value, &options->light_edit_weight, why);
  if (name == "rewrite-min-count") {
    uint64_t count = 0;
    if (!velk_tools::ParseWholeNumber(value, 0, kMaxRewriteMinCount, &count,
                                      why))
      return false;
    options->rewrite_min_count = static_cast<double>(count);
    return true;
  }
  if (name == "training-smoothing")
    return velk_tools::ParseDecimal(value, kMinTrainingSmoothing,
                                    kMaxTrainingSmoothing,
                                    &options->training_smoothing, why);
  if (name == "keyboard") {
    if (value != "qwerty" && value != "none") {
      *why = "expects qwerty or none, got '" + value + "'";
      return false;
    }
    // "none" is stored as an empty layout, for which keyboard_neighbours returns no pairs;
    // settings_file_text turns it back into "none".
    options->keyboard = value == "none" ? "" : value;
    return true;
  }
  if (name == "unseen" || name.find(' ') != std::string::npos) {
    std::vector<std::string> parts;
    // Empty parts are dropped, so several spaces between the symbols read the same as one.
    for (std::string& f : split_fields(name, ' '))
      if (!f.empty()) parts.push_back(f);
    double v;
    if (!parse_weight_setting(value, &v, why)) return false;
    TrainedWeights& t = options->trained_weights;
    const std::string& kind = parts[0];
    if (kind == "unseen" && parts.size() == 1) {
      t.unseen = v;
    } else if (kind == "substitution" && parts.size() == 3) {
      t.substitution[{parts[1], parts[2]}] = v;
    } else if (kind == "transposition" && parts.size() == 3) {
      t.transposition[{parts[1], parts[2]}] = v;
    } else if (kind == "insertion" && parts.size() == 2) {
      t.insertion[parts[1]] = v;
    } else if (kind == "deletion" && parts.size() == 2) {
      t.deletion[parts[1]] = v;
    } else if (kind == "rewrite" && parts.size() == 3) {
      // The count of 0 makes model_rewrites keep this rewrite regardless of rewrite_min_count. As
      // with the other trained maps, a later setting for the same key replaces the earlier one.
      t.rewrite[{parts[1], parts[2]}] = TrainedWeights::RewriteWeight{v, 0};
    } else {
      *why = "unknown setting";
      return false;
    }
    // Reached only after a recognised trained weight was stored. From here on the trained tables
    // and the unseen weight replace the flat insertion, deletion, substitution and transposition
    // weights.
    options->trained = true;
    return true;
  }
  EditWeights& w = options->weights;
  // The values accepted for these slots start at 0, so a setting can turn doubling or undoubling
  // on but cannot set the negative value that means off.
  double* slot = name == "insertion"               ? &w.insertion
                 : name == "deletion"              ? &w.deletion
                 : name == "substitution"          ? &w.substitution
                 : name == "transposition"         ? &w.transposition
                 : name == "keyboard-substitution" ? &w.keyboard_substitution
                 : name == "case-substitution"     ? &w.case_substitution
                 : name == "first-letter"          ? &w.first_letter
                 : name == "doubling"              ? &w.doubling
                 : name == "undoubling"            ? &w.undoubling
                                                   : nullptr;
  if (!slot) {
    *why = "unknown setting";
    return false;
  }
  // Parsed into a local first, so that a rejected value leaves the current weight as it was.
  double v;
  if (!parse_weight_setting(value, &v, why)) return false;
  *slot = v;
  return true;
}

// Settings take effect line by line, so later lines override earlier ones, and an exception leaves
// the lines before it applied. The check for an unseen weight waits until the end, so that line
// may stand anywhere in the file.
void apply_settings_file(const std::string& text, const std::string& file,
                         ErrorModelOptions* options) {
  auto lines = split_lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The comment is cut off before the line is split at '=', so neither a name nor a value can
    // contain '#'. When there is no '#', find returns npos and substr keeps the whole line.
    std::string line = lines[i].substr(0, lines[i].find('#'));
    auto trim = [](std::string s) {
      size_t b = s.find_first_not_of(" \t");
      if (b == std::string::npos) return std::string();
      size_t e = s.find_last_not_of(" \t");
      return s.substr(b, e - b + 1);
    };
    line = trim(line);
    if (line.empty()) continue;
    // The first '=' ends the name, which is why a trained symbol cannot contain one.
    size_t eq = line.find('=');
    const std::string name =
        eq == std::string::npos ? "" : trim(line.substr(0, eq));
    if (name.empty()) throw BuildError(file, i + 1, "expected name=value");
    std::string why;
    if (!set_error_model_setting(name, trim(line.substr(eq + 1)), options,
                                 &why))
      throw BuildError(file, i + 1, name + ": " + why);
  }
  // Without it every edit missing from the lists would be free.
  if (options->trained && !(options->trained_weights.unseen > 0))
    throw BuildError(file + ": trained edit weights need an 'unseen' weight");
}

// Writes the options as text that apply_settings_file can read. Settings that are off or at their
// default are mostly left out, and the trained section is written only when trained is set. Throws
// when a trained symbol that must be written would break the line format.
std::string settings_file_text(const ErrorModelOptions& o) {
  auto number = [](double v) {
    char buffer[32];
    // 17 significant digits are enough for a double to read back as exactly the same value; 0.1 is
    // written as 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return std::string(buffer);
  };
  // A blank would split the symbol into two fields, '#' would start a comment and '=' would end
  // the name, so such a symbol is refused rather than written as a line that reads back
  // differently.
  auto symbol = [](const std::string& s) {
    if (s.empty() || s.find_first_of(" \t#=") != std::string::npos)
      throw BuildError("cannot write the trained weight of symbol '" + s +
                       "' in a settings file");
    return s;
  };
  // Edits of symbols outside the alphabet have no arc in the model, so
  // leaving them out keeps the model the same.
  std::set<std::string> alphabet(o.alphabet.begin(), o.alphabet.end());
  // Tested before symbol() is called, so an unwritable symbol outside the alphabet is skipped
  // instead of raising an error. With an empty alphabet nothing is filtered here.
  auto used = [&](const std::string& s) {
    return alphabet.empty() || alphabet.count(s) != 0;
  };
  const EditWeights& w = o.weights;
  std::string text = "# Error-model settings (velk-build errmodel).\n";
  text += "edits = " + std::to_string(o.edits) + "\n";
  text += "keyboard = " + (o.keyboard.empty() ? "none" : o.keyboard) + "\n";
  text += "insertion = " + number(w.insertion) + "\n";
  text += "deletion = " + number(w.deletion) + "\n";
  text += "substitution = " + number(w.substitution) + "\n";
  text += "transposition = " + number(w.transposition) + "\n";
  text += "keyboard-substitution = " + number(w.keyboard_substitution) + "\n";
  text += "case-substitution = " + number(w.case_substitution) + "\n";
  text += "first-letter = " + number(w.first_letter) + "\n";
  // Below 0 (off) they have no setting.
  if (w.doubling >= 0) text += "doubling = " + number(w.doubling) + "\n";
  if (w.undoubling >= 0) text += "undoubling = " + number(w.undoubling) + "\n";
  if (o.doubling_edits > 0)
    text += "doubling-edits = " + std::to_string(o.doubling_edits) + "\n";
  if (o.light_edit_weight > 0)
    text += "light-edit-weight = " + number(o.light_edit_weight) + "\n";
  if (o.rewrite_min_count > 0)
    text += "rewrite-min-count = " + number(o.rewrite_min_count) + "\n";
  if (o.training_smoothing != kDefaultTrainingSmoothing)
    text += "training-smoothing = " + number(o.training_smoothing) + "\n";
  if (!o.trained) return text;
  const TrainedWeights& t = o.trained_weights;
  text += "# Trained edit weights";
  if (t.pairs) text += " from " + std::to_string(t.pairs) + " pairs";
  text += "; 'unseen' is the weight of every edit not listed.\n";
  text += "unseen = " + number(t.unseen) + "\n";
  for (const auto& [k, v] : t.substitution)
    if (used(k.first) && used(k.second))
      text += "substitution " + symbol(k.first) + " " + symbol(k.second) +
              " = " + number(v) + "\n";
  for (const auto& [k, v] : t.transposition)
    if (used(k.first) && used(k.second))
      text += "transposition " + symbol(k.first) + " " + symbol(k.second) +
              " = " + number(v) + "\n";
  for (const auto& [k, v] : t.insertion)
    if (used(k)) text += "insertion " + symbol(k) + " = " + number(v) + "\n";
  for (const auto& [k, v] : t.deletion)
    if (used(k)) text += "deletion " + symbol(k) + " = " + number(v) + "\n";
  SymbolSplitter split;
  // Checks each symbol of the side but returns the string unsplit, since a rewrite line holds each
  // side as one field.
  auto side = [&](const std::string& s) {
    for (const std::string& c : split.split(s)) symbol(c);
    return s;
  };
  // Counts are not written, so these rewrites read back with a count of 0. One seen 5 times under
  // a minimum of 3 is written here and stays in the model after reloading, although its count is
  // gone.
  for (const auto& r : model_rewrites(o))
    text += "rewrite " + side(r.first.first) + " " + side(r.first.second) +
            " = " + number(r.second) + "\n";
  return text;
}

// Counts the edits that turn each misspelling into its correction, then converts every count to a
// negative log frequency, so commoner edits weigh less. Empty lines are skipped; a line that is
// not valid UTF-8, or not two non-empty fields, throws with its line number.
TrainedWeights train_edit_weights(const std::string& text,
                                  const std::string& file,
                                  const std::vector<std::string>& alphabet,
                                  double smoothing) {
  using Pair = std::pair<std::string, std::string>;
  std::map<Pair, double> sub, trans, rewrites;
  std::map<std::string, double> ins, del;
  TrainedWeights t;
  SymbolSplitter split;
  auto lines = split_lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    if (!valid_utf8(line))
      throw BuildError(file, i + 1, "line is not valid UTF-8");
    auto f = split_fields(line);
    if (f.size() != 2 || f[0].empty() || f[1].empty())
      throw BuildError(file, i + 1,
                       "expected misspelling<TAB>correction[,correction...]");
    // Each correction in the list is aligned and counted as a pair of its own: a line giving
    // "the,tea" for "teh" adds two pairs.
    for (const std::string& correction : split_list(f[1])) {
      const auto steps =
          align_for_training(split.split(f[0]), split.split(correction));
      for (const AlignedStep& step : steps) {
        switch (step.kind) {
          case AlignedStep::kMatch:
            // This continues the loop over the steps, so matches skip the edit count below and do
            // not enlarge the denominator.
            continue;
          case AlignedStep::kSubstitution:
            sub[{step.from[0], step.to[0]}] += 1;
            break;
          case AlignedStep::kTransposition:
            // Keyed by the two symbols in the order the misspelling has them, which is the order
            // trans_weight looks them up in.
            trans[{step.from[0], step.from[1]}] += 1;
            break;
          case AlignedStep::kDeletion:
            del[step.from[0]] += 1;
            break;
          case AlignedStep::kInsertion:
            ins[step.to[0]] += 1;
            break;
        }
        ++t.edits;
      }
      // Rewrites are counted over the same steps but are not added to t.edits, so they are weighed
      // against the single-edit total.
      count_rewrites(steps, &rewrites);
      ++t.pairs;
    }
  }
  // Relative frequency among all possible edits over the alphabet.
  const double na = static_cast<double>(std::max<size_t>(alphabet.size(), 1));
  // Ordered pairs of different symbols for substitutions and again for transpositions, then one
  // insertion and one deletion per symbol. Two symbols give 2*2*1 + 2*2 = 8 possible edits.
  const double possible = 2 * na * (na - 1) + 2 * na;
  const double denom = static_cast<double>(t.edits) + smoothing * possible;
  // With two symbols, 2 edits seen and smoothing 1, denom is 2 + 8 = 10. An edit seen once weighs
  // -ln(2/10), about 1.61, and an unseen one -ln(1/10), about 2.30.
  auto weight = [&](double c) { return -std::log((c + smoothing) / denom); };
  for (auto& [k, c] : sub) t.substitution[k] = weight(c);
  for (auto& [k, c] : trans) t.transposition[k] = weight(c);
  for (auto& [k, c] : ins) t.insertion[k] = weight(c);
  for (auto& [k, c] : del) t.deletion[k] = weight(c);
  for (auto& [k, c] : rewrites)
    t.rewrite[k] = TrainedWeights::RewriteWeight{weight(c), c};
  t.unseen = weight(0);
  return t;
}

// Lists neighbouring keys in both directions, since the double loop visits each pair from either
// side. Any layout other than "qwerty" gives an empty list.
std::vector<std::pair<std::string, std::string>> keyboard_neighbours(
    const std::string& layout) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (layout != "qwerty") return pairs;
  // Rows with their horizontal offset in key widths.
  const std::vector<std::pair<std::string, double>> rows{{"1234567890", 0.0},
                                                         {"qwertyuiop", 0.5},
                                                         {"asdfghjkl", 0.75},
                                                         {"zxcvbnm", 1.25}};
  struct Key {
    char c;
    int row;
    double x;
  };
  std::vector<Key> keys;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (size_t i = 0; i < rows[r].first.size(); ++i)
      keys.push_back(Key{rows[r].first[i], r, rows[r].second + double(i)});
  for (const Key& k : keys)
    for (const Key& o : keys) {
      if (k.c == o.c) continue;
      // Offsets are multiples of 0.25, which a double holds exactly, so comparing with 1.0 is
      // exact. For 'a' at 0.75: 's' is one key along, 'q' at 0.5, 'w' at 1.5 and 'z' at 1.25 lie
      // within 0.75 in the next rows, and 'x' at 2.25 is too far.
      bool near =
          (k.row == o.row && std::fabs(k.x - o.x) == 1.0) ||
          (std::abs(k.row - o.row) == 1 && std::fabs(k.x - o.x) <= 0.75);
      if (!near) continue;
      std::string a(1, k.c), b(1, o.c);
      pairs.emplace_back(a, b);
      // Upper-case pairs are added only between two letters, since digits have no capital here.
      // Mixed pairs such as 'a' and 'S' are not neighbours.
      if (std::isalpha(static_cast<unsigned char>(k.c)) &&
          std::isalpha(static_cast<unsigned char>(o.c))) {
        auto up = [](char c) {
          return std::string(1, static_cast<char>(std::toupper(c)));
        };
        pairs.emplace_back(up(k.c), up(o.c));
      }
    }
  return pairs;
}

// Must change together with build_error_model, whose loops these formulas mirror. For two symbols,
// one edit, and no doubling, first-letter weight or rewrites: edit_arcs is 2*5+1 = 11 and
// helper_arcs 2*2 = 4, giving 1+1+4 = 6 states and 2*3+15 = 21 arcs.
ErrorModelSize estimate_error_model_size(const ErrorModelOptions& o) {
  // The arcs build_error_model makes, counted the same way: per main state,
  // one copy arc per symbol plus the identity's; per main state below the
  // edit bound (an edit cell), the edit arcs and the transposition and
  // doubling states' arcs.
  const uint64_t n = o.alphabet.size();
  // Negative bounds become 0 before the cast, as they would otherwise wrap to huge unsigned
  // numbers. The estimate does not reject them; build_error_model does.
  const uint64_t k = static_cast<uint64_t>(std::max(o.edits, 0));
  const uint64_t doubling_kinds =
      (o.weights.doubling >= 0 ? 1 : 0) + (o.weights.undoubling >= 0 ? 1 : 0);
  const uint64_t d = static_cast<uint64_t>(doubling_edit_levels(o));
  const uint64_t edit_cells = k * (d + 1);
  const uint64_t edit_arcs = n * (n + 3 + doubling_kinds) + 1;
  const uint64_t helper_arcs = n * (n + doubling_kinds);
  ErrorModelSize size;
  size.states = edit_cells + 1 + edit_cells * n * (2 + doubling_kinds);
  size.arcs =
      (edit_cells + 1) * (n + 1) + edit_cells * (edit_arcs + helper_arcs);
  if (o.weights.first_letter > 0) {
    size.states += 1;
    size.arcs += (n + 1) + edit_arcs;
  }
  // A rewrite is a chain per edit cell (and one more from the start state
  // of the first letter): an arc per position, a state between each two.
  // Both the given rewrites and the trained ones the model holds.
  const uint64_t chains =
      edit_cells + (o.weights.first_letter > 0 && k > 0 ? 1 : 0);
  // The longer side sets the chain length. Rewriting two symbols to one takes two arcs and one
  // state in between, once per chain; two empty sides cost nothing, just as the builder skips
  // them.
  auto add_chain = [&](size_t from, size_t to) {
    const uint64_t length = std::max(from, to);
    if (length == 0) return;
    size.states += chains * (length - 1);
    size.arcs += chains * length;
  };
  for (const Rewrite& r : o.rewrites) add_chain(r.from.size(), r.to.size());
  SymbolSplitter split;
  for (const auto& r : model_rewrites(o))
    add_chain(split.split(r.first.first).size(),
              split.split(r.first.second).size());
  constexpr uint64_t kBytesPerArc = 16;
  constexpr uint64_t kBytesPerState = 8;
  constexpr uint64_t kBytesPerSymbol = 24;  // its text and index slots
  constexpr uint64_t kFixedBytes = 1024;    // header, reserved symbols
  constexpr uint64_t kMemoryPerFileByte = 3;
  // Continuing the example of 21 arcs, 6 states and 2 symbols: 336 + 48 + 48 + 1024 = 1456 bytes
  // on disk, and three times that, 4368, of memory.
  size.bytes = size.arcs * kBytesPerArc + size.states * kBytesPerState +
               n * kBytesPerSymbol + kFixedBytes;
  size.memory_bytes = size.bytes * kMemoryPerFileByte;
  return size;
}

namespace {

std::string megabytes(uint64_t bytes) {
  char buf[32];
  // Decimal megabytes rounded to a whole number, so anything well under half a million bytes shows
  // as 0 MB.
  std::snprintf(buf, sizeof buf, "%.0f MB", double(bytes) / 1e6);
  return buf;
}

}  // namespace

void check_error_model_size(const ErrorModelOptions& o, bool force) {
  const ErrorModelSize size = estimate_error_model_size(o);
  // A model exactly at the cap passes. force lifts only this cap, not the limits on edits that
  // build_error_model enforces.
  if (size.bytes <= kMaxErrorModelBytes || force) return;
  throw BuildError(
      "an error model of " + std::to_string(o.alphabet.size()) +
      " symbols and " + std::to_string(o.edits) + " edits would have " +
      std::to_string(size.arcs) + " arcs, about " + megabytes(size.bytes) +
      " on disk and " + megabytes(size.memory_bytes) +
      " of memory to build, more than the " + megabytes(kMaxErrorModelBytes) +
      " cap; use fewer --edits or a smaller alphabet, or --force");
}

std::string slow_edits_warning(int edits) {
  // An empty string means there is nothing to warn about; kSlowEdits itself already warns.
  if (edits < kSlowEdits) return "";
  return "with " + std::to_string(edits) +
         " edits a suggestion search takes many times longer, and under the"
         " speller's default time cutoff it may stop before it finds the"
         " best suggestions; try a longer --time-cutoff with velk-speller,"
         " or fewer edits";
}

// Lays out all main and helper states first, then adds the arcs, because arcs point forward to
// states of later cells. Rewrite chains come last and add their own states as they go. Each edit
// puts its weight on one of its arcs and 0 on the rest, so a path's total is the sum of its edits.
Automaton build_error_model(const ErrorModelOptions& o, Progress* progress) {
  if (o.alphabet.empty()) throw BuildError("the error model needs an alphabet");
  if (o.edits < 1 || o.edits > kMaxEdits)
    throw BuildError("edits must be from 1 to " + std::to_string(kMaxEdits));
  if (o.doubling_edits < 0 || o.doubling_edits > kMaxDoublingEdits)
    throw BuildError("doubling edits must be from 0 to " +
                     std::to_string(kMaxDoublingEdits));
  const std::vector<std::string>& sigma = o.alphabet;
  const size_t n = sigma.size();
  const int K = o.edits;
  const EditWeights& w = o.weights;
  const TrainedWeights& tw = o.trained_weights;

  std::set<std::pair<std::string, std::string>> near;
  for (auto& p : keyboard_neighbours(o.keyboard)) near.insert(p);
  std::unordered_map<std::string, std::string> case_of;
  for (const auto& s : sigma) case_of[s] = other_case(s);

  // A weight trained for this very pair wins outright, even over a lower case or keyboard weight.
  // Otherwise those two can only lower the base: with substitution 10 and case 2 a change of case
  // costs 2, while a keyboard weight of 12 would leave it at 10.
  auto sub_weight = [&](const std::string& a, const std::string& b) {
    if (o.trained) {
      auto it = tw.substitution.find({a, b});
      if (it != tw.substitution.end()) return it->second;
    }
    double v = o.trained ? tw.unseen : w.substitution;
    if (case_of[a] == b) v = std::min(v, w.case_substitution);
    if (near.count({a, b})) v = std::min(v, w.keyboard_substitution);
    return v;
  };
  // m is the trained table for the kind of edit. The fallback is used only for an untrained model;
  // a trained one falls back to unseen.
  auto one = [&](const std::map<std::string, double>& m, const std::string& a,
                 double fallback) {
    if (o.trained) {
      auto it = m.find(a);
      return it != m.end() ? it->second : tw.unseen;
    }
    return fallback;
  };
  auto trans_weight = [&](const std::string& a, const std::string& b) {
    if (o.trained) {
      auto it = tw.transposition.find({a, b});
      return it != tw.transposition.end() ? it->second : tw.unseen;
    }
    return w.transposition;
  };

  Automaton m;
  // Symbols: the alphabet first, then the identity symbol.
  std::vector<uint32_t> sym(n);
  for (size_t i = 0; i < n; ++i) sym[i] = m.symbol(sigma[i]);
  const uint32_t id = m.symbol(kIdentity);
  // With a first-letter weight, a start state of its own makes every edit
  // made before the first copied symbol pay it too; changes of case do not,
  // since a capital or its absence is seldom what makes a word misspelt.
  const bool first_letter = w.first_letter > 0;
  // The first state added is number 0, where reading starts. With a first-letter weight that must
  // be this extra state, so it is added before the main states; otherwise main[0] takes that
  // place.
  const uint32_t start = first_letter ? m.add_state() : 0;
  if (first_letter) m.set_final(start, 0.0f);
  // Main states: cell(k, d) after k counted edits and d doubling edits
  // beyond them, for k < K; cell(K, d) is one state for every d, the copy
  // state after the last edit.
  const bool doubling = w.doubling >= 0, undoubling = w.undoubling >= 0;
  const int D = doubling_edit_levels(o);
  // With K = 2 and D = 1 the cells are (0,0)=0, (0,1)=1, (1,0)=2, (1,1)=3, and 4 for either d at k
  // = 2, five in all.
  auto cell = [&](int k, int d) {
    return k < K ? size_t(k) * size_t(D + 1) + size_t(d)
                 : size_t(K) * size_t(D + 1);
  };
  const size_t cells = cell(K, 0) + 1;
  std::vector<uint32_t> main(cells);
  for (size_t c = 0; c < cells; ++c) {
    main[c] = m.add_state();
    // A word may end in any main state at no extra cost, whether or not edits are left. Helper
    // states are not final, so a half-made transposition or doubling cannot end a word.
    m.set_final(main[c], 0.0f);
  }
  // For each edit cell c, first[c][a] after the first half of a
  // transposition (a read, nothing written) and second[c][a] after the
  // second (b read and written, a still owed).
  std::vector<std::vector<uint32_t>> first(cells), second(cells);
  for (int k = 0; k < K; ++k)
    for (int d = 0; d <= D; ++d)
      for (size_t i = 0; i < n; ++i) {
        // The last cell gets no helper states, because no edit starts there; its inner vectors
        // stay empty and must not be indexed.
        first[cell(k, d)].push_back(m.add_state());
        second[cell(k, d)].push_back(m.add_state());
      }
  // With weights for them, doubling a letter (x read, x x written) and
  // undoubling one (x x read, x written) are edits of their own, through
  // one state per symbol and edit cell each: letters are so often doubled
  // or not by mistake that these deserve less than other insertions and
  // deletions of the same letter. They lead to the next doubling cell while
  // doubling edits are left.
  auto doubling_target = [&](int k, int d) {
    // With K = 1 and D = 1, a doubling from cell(0,0) goes to cell(0,1) and leaves the counted
    // edit unspent; a second one goes from there to the last cell. With D = 0 each doubling uses a
    // counted edit. Valid only for k < K.
    return main[d < D ? cell(k, d + 1) : cell(k + 1, d)];
  };
  std::vector<std::vector<uint32_t>> doubled(cells), undoubled(cells);
  for (int k = 0; k < K; ++k)
    for (int d = 0; d <= D; ++d)
      for (size_t i = 0; i < n; ++i) {
        if (doubling) doubled[cell(k, d)].push_back(m.add_state());
        if (undoubling) undoubled[cell(k, d)].push_back(m.add_state());
      }
  auto arc = [&](uint32_t from, uint32_t in, uint32_t out, uint32_t to,
                 double weight) {
    m.states[from].arcs.push_back(Arc{in, out, to, static_cast<float>(weight)});
  };
  // The edits from q, counted from cell(k, d), each weighing `extra` more.
  // A light substitution or deletion (see light_edit_weight) leads where a
  // doubling does.
  auto edit_arcs = [&](uint32_t q, int k, int d, double extra) {
    const size_t c = cell(k, d);
    const uint32_t counted = main[cell(k + 1, d)];
    const uint32_t light = doubling_target(k, d);
    auto single = [&](uint32_t in, uint32_t out, double weight, double more) {
      // Insertions, which read nothing, are never light. The test uses the weight without the
      // first-letter extra: with a limit of 3, an edit of weight 2 and extra 5 costs 7 but still
      // counts as light.
      const bool is_light =
          in != 0 && o.light_edit_weight > 0 && weight <= o.light_edit_weight;
      arc(q, in, out, is_light ? light : counted, weight + more);
    };
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j)
        if (i != j)
          single(sym[i], sym[j], sub_weight(sigma[i], sigma[j]),
                 case_of[sigma[i]] == sigma[j] ? 0.0 : extra);
      single(sym[i], 0, one(tw.deletion, sigma[i], w.deletion), extra);
      single(0, sym[i], one(tw.insertion, sigma[i], w.insertion), extra);
      // Replaces a symbol outside the alphabet, read as the identity symbol, with a known one. No
      // trained pair can name it, so it takes the general weight; the deletion after the loop does
      // the same.
      single(id, sym[i], o.trained ? tw.unseen : w.substitution, extra);
      // Only the extra is paid here. The transposition weight depends on the second symbol too, so
      // it goes on the arc that reads that symbol.
      arc(q, sym[i], 0, first[c][i], extra);
      if (doubling) arc(q, sym[i], sym[i], doubled[c][i], w.doubling + extra);
      if (undoubling)
        arc(q, sym[i], sym[i], undoubled[c][i], w.undoubling + extra);
    }
    single(id, 0, o.trained ? tw.unseen : w.deletion, extra);
  };
  if (progress) progress->phase("building the error model", size_t(K) + 1);
  for (int k = 0; k <= K; ++k) {
    if (progress) progress->update(size_t(k));
    // All d share one state at k = K, so a single pass is made there; more would add its copy arcs
    // again.
    for (int d = 0; d <= (k < K ? D : 0); ++d) {
      const size_t c = cell(k, d);
      const uint32_t q = main[c];
      for (size_t i = 0; i < n; ++i) arc(q, sym[i], sym[i], q, 0.0);
      arc(q, id, id, q, 0.0);
      // Past the last allowed edit only copying remains, so that state gets no edit arcs.
      if (k == K) break;
      edit_arcs(q, k, d, 0.0);
      for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j)
          if (i != j)
            arc(first[c][i], sym[j], sym[j], second[c][i],
                trans_weight(sigma[i], sigma[j]));
        // Pays the symbol owed. For "eh" to "he": e is read with nothing written, h is read and
        // written, then e is written here without reading, and the path has used one counted edit.
        arc(second[c][i], 0, sym[i], main[cell(k + 1, d)], 0.0);
        // The first x was read and written on entry. Doubling now writes a second x without
        // reading, while undoubling reads a second x without writing; the weight was already paid
        // on entry.
        if (doubling) arc(doubled[c][i], 0, sym[i], doubling_target(k, d), 0.0);
        if (undoubling)
          arc(undoubled[c][i], sym[i], 0, doubling_target(k, d), 0.0);
      }
    }
  }
  if (first_letter) {
    // Copying the first symbol unchanged leads to main[0] for free, and from there edits cost
    // their normal weight.
    for (size_t i = 0; i < n; ++i) arc(start, sym[i], sym[i], main[0], 0.0);
    arc(start, id, id, main[0], 0.0);
    // These arcs reuse the helper states of cell(0,0), so start needs none of its own. They lead
    // into the main states, so the extra is paid once, on the edit that leaves start.
    edit_arcs(start, 0, 0, w.first_letter);
  }
  // Rewrites: a chain of states per rewrite and edit cell, reading and
  // writing the two strings position by position.
  std::vector<Rewrite> rewrites = o.rewrites;
  SymbolSplitter split;
  for (const auto& [sides, weight] : model_rewrites(o))
    rewrites.push_back(
        Rewrite{split.split(sides.first), split.split(sides.second), weight});
  for (const Rewrite& r : rewrites) {
    const size_t len = std::max(r.from.size(), r.to.size());
    if (len == 0) continue;
    for (int k = 0; k < K; ++k)
      for (int d = 0; d <= D; ++d) {
        std::vector<std::pair<uint32_t, double>> sources{
            {main[cell(k, d)], 0.0}};
        // Only cell(0,0) has a twin in start, so a rewrite at the beginning of a word gets one
        // more chain, which carries the first-letter weight.
        if (first_letter && k == 0 && d == 0)
          sources.emplace_back(start, w.first_letter);
        for (const auto& [q, extra] : sources) {
          uint32_t from = q;
          // The shorter side is padded with 0 at its end. Rewriting "ph" to "f" reads p and writes
          // f, then reads h and writes nothing. The whole weight sits on the first arc, and the
          // last arc enters the next counted cell, so a rewrite of any length uses one edit.
          for (size_t i = 0; i < len; ++i) {
            const uint32_t to =
                i + 1 == len ? main[cell(k + 1, d)] : m.add_state();
            arc(from, i < r.from.size() ? m.symbol(r.from[i]) : 0,
                i < r.to.size() ? m.symbol(r.to[i]) : 0, to,
                i == 0 ? r.weight + extra : 0.0);
            from = to;
          }
        }
      }
  }
  // The phase was announced with K + 1 steps and the loop reports 0 to K, so this last update
  // completes it once the rewrites are in.
  if (progress) progress->update(size_t(K) + 1);
  return m;
}

}  // namespace velk_build
