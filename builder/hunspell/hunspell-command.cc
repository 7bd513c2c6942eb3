// hunspell-command.cc: the hunspell subcommand of velk-build.
#include "hunspell/hunspell-command.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "build-error.h"
#include "errmodel-builder.h"
#include "hunspell/hunspell-affix.h"
#include "hunspell/hunspell-dictionary.h"
#include "hunspell/hunspell-errmodel.h"
#include "hunspell/hunspell-lexicon.h"
#include "ol-writer.h"
#include "progress.h"
#include "text-input.h"
#include "zvelk-writer.h"

namespace velk_build {

namespace {

struct Usage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const char kHelp[] =
    "velk-build hunspell AFF DIC -o OUT.zvelk [options]\n"
    "Builds a speller from a Hunspell affix file and dictionary: every form\n"
    "their affixes make, compounds through flag diacritics, BREAK joins, and\n"
    "an error model from TRY, KEY, MAP and REP over the usual edits.\n"
    "options:\n"
    "  --counts FILE         word<TAB>count lines: forms weigh "
    "-ln(count/total)\n"
    "  --missing-count C     count of a form without one (default 0.5)\n"
    "  --affix-weight W      added for each affix of a form (default 0.5)\n"
    "  --compound-weight W   added for each compound part after the first\n"
    "                        (default 2)\n"
    "  --break-weight W      added for each BREAK join (default 4)\n"
    "  --no-analyses         leave the morphological fields out\n"
    "  --threads N           compile N parts of the lexicon at once (default\n"
    "                        2; each holds one first letter's forms)\n"
    "  --no-errmodel         a speller of the lexicon alone\n"
    "  --edits K             at most K edits (default 2, at most 5)\n"
    "  --insertion W --deletion W --substitution W --transposition W\n"
    "  --keyboard-substitution W --case-substitution W --first-letter W\n"
    "                        edit weights, as for 'velk-build errmodel'\n"
    "  --rep-weight W        a REP replacement (default 1.5)\n"
    "  --map-weight W        a MAP substitution (default 1)\n"
    "  --try-weight W        extra for writing the least frequent letter\n"
    "                        (default 0.5)\n"
    "  --id ID --locale L --title T --description D --version V --date D\n"
    "  --producer P          index.xml metadata; the locale defaults to the\n"
    "                        affix file's name (de_DE.aff: de-DE)\n";

const std::set<std::string> kValued{"--output",
                                    "--counts",
                                    "--missing-count",
                                    "--affix-weight",
                                    "--compound-weight",
                                    "--break-weight",
                                    "--edits",
                                    "--insertion",
                                    "--deletion",
                                    "--substitution",
                                    "--transposition",
                                    "--keyboard-substitution",
                                    "--case-substitution",
                                    "--first-letter",
                                    "--rep-weight",
                                    "--map-weight",
                                    "--try-weight",
                                    "--id",
                                    "--threads",
                                    "--locale",
                                    "--title",
                                    "--description",
                                    "--version",
                                    "--date",
                                    "--producer"};
const std::set<std::string> kFlags{"--help", "--no-analyses", "--no-errmodel"};

struct Args {
  std::vector<std::string> files;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  bool has(const std::string& k) const { return values.count(k) != 0; }
  std::string get(const std::string& k, const std::string& d = "") const {
    auto it = values.find(k);
    return it == values.end() ? d : it->second;
  }
};

Args parse_args(const std::vector<std::string>& args) {
  Args a;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "-o") arg = "--output";
    if (arg.size() < 2 || arg[0] != '-') {
      a.files.push_back(arg);
      continue;
    }
    std::string value;
    bool inline_value = false;
    const size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      inline_value = true;
    }
    if (kFlags.count(arg)) {
      if (inline_value) throw Usage(arg + " takes no value");
      a.flags.insert(arg);
    } else if (kValued.count(arg)) {
      if (!inline_value) {
        if (i + 1 >= args.size()) throw Usage(args[i] + " needs a value");
        value = args[++i];
      }
      a.values[arg] = value;
    } else {
      throw Usage("unknown option " + arg);
    }
  }
  if (a.flags.count("--help")) return a;
  if (a.files.size() != 2) throw Usage("hunspell takes 2 file arguments");
  if (a.get("--output").empty()) throw Usage("hunspell needs -o FILE");
  return a;
}

double weight_option(const Args& a, const std::string& name, double d) {
  if (!a.has(name)) return d;
  double v;
  if (!parse_number(a.get(name), &v) || v < 0)
    throw Usage(name + " needs a non-negative number");
  return v;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t)
      .count();
}

}  // namespace

std::string locale_of_dictionary(const std::string& aff_path) {
  std::string name = aff_path.substr(aff_path.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  for (char& c : name)
    if (c == '_') c = '-';
  return name;
}

int run_hunspell_command(const std::vector<std::string>& args,
                         std::ostream& out, std::ostream& err,
                         bool show_progress) {
  using hunspell::AffixFile;
  try {
    const Args a = parse_args(args);
    if (a.flags.count("--help")) {
      out << kHelp;
      return 0;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const std::string& aff_path = a.files[0];
    const std::string& dic_path = a.files[1];
    const std::string output = a.get("--output");

    SpellerMetadata meta;
    meta.id = a.get("--id", meta.id);
    if (meta.id.find_first_of("./") != std::string::npos)
      throw Usage("--id must not contain '.' or '/'");
    meta.locale = a.get("--locale", locale_of_dictionary(aff_path));
    meta.title = a.get("--title");
    meta.description = a.get("--description");
    meta.version = a.get("--version");
    meta.date = a.get("--date");
    meta.producer = a.get("--producer", meta.producer);

    hunspell::HunspellLexiconOptions lo;
    lo.affix_weight = weight_option(a, "--affix-weight", lo.affix_weight);
    lo.compound_weight =
        weight_option(a, "--compound-weight", lo.compound_weight);
    lo.break_weight = weight_option(a, "--break-weight", lo.break_weight);
    lo.analyses = !a.flags.count("--no-analyses");
    if (a.has("--threads")) {
      const double t = weight_option(a, "--threads", 0);
      if (t < 1 || t > 64 || t != static_cast<size_t>(t))
        throw Usage("--threads needs a whole number from 1 to 64");
      lo.threads = static_cast<size_t>(t);
    }
    if (a.has("--missing-count")) {
      lo.missing_count = weight_option(a, "--missing-count", 0);
      if (!(lo.missing_count > 0))
        throw Usage("--missing-count needs a positive number");
    }

    hunspell::HunspellErrorModelSettings es;
    {
      ErrorModelOptions edits;
      for (const char* name :
           {"edits", "insertion", "deletion", "substitution", "transposition",
            "keyboard-substitution", "case-substitution", "first-letter"}) {
        const std::string opt = std::string("--") + name;
        std::string why;
        if (a.has(opt) &&
            !set_error_model_setting(name, a.get(opt), &edits, &why))
          throw Usage(opt + ": " + why);
      }
      es.edits = edits.edits;
      es.weights = edits.weights;
    }
    es.rep_weight = weight_option(a, "--rep-weight", es.rep_weight);
    es.map_weight = weight_option(a, "--map-weight", es.map_weight);
    es.try_rank_weight = weight_option(a, "--try-weight", es.try_rank_weight);

    Progress progress(show_progress);
    progress.phase("reading " + aff_path);
    const AffixFile aff =
        hunspell::parse_affix_file(read_file(aff_path), aff_path);
    progress.phase("reading " + dic_path);
    const auto entries =
        hunspell::parse_dictionary(read_file(dic_path), dic_path, aff);
    if (a.has("--counts")) {
      const std::string f = a.get("--counts");
      lo.counts = hunspell::parse_counts(read_file(f), f);
    }

    hunspell::HunspellLexiconStats ls;
    Automaton lexicon =
        hunspell::build_hunspell_lexicon(aff, entries, lo, &progress, &ls);
    progress.phase("writing the lexicon");
    WriteStats lw;
    const std::string lexicon_bytes = write_optimized_lookup(lexicon, {}, &lw);

    std::string errmodel_bytes;
    WriteStats ew;
    if (!a.flags.count("--no-errmodel")) {
      progress.phase("building the error model");
      const ErrorModelOptions eo = hunspell::hunspell_error_model_options(
          aff, hunspell::lexicon_letters(lexicon), es);
      errmodel_bytes = write_optimized_lookup(build_error_model(eo), {}, &ew);
    }
    lexicon = Automaton();
    progress.finish();

    meta.acceptor_description =
        "Hunspell dictionary " + dic_path + " with " + aff_path;
    if (!errmodel_bytes.empty())
      meta.errmodel_description =
          "edit model with the TRY, KEY, MAP and REP tables of " + aff_path;
    write_zvelk(output, lexicon_bytes, errmodel_bytes, meta);
    std::ifstream written(output, std::ios::binary | std::ios::ate);

    char line[512];
    std::snprintf(line, sizeof line,
                  "hunspell: %zu stems, %zu forms (%zu words, %zu compound "
                  "parts, %zu forbidden%s%s); lexicon %zu states, %zu arcs, "
                  "%zu bytes",
                  ls.stems, ls.forms, ls.words, ls.parts, ls.forbidden,
                  ls.analyses ? ", with analyses" : "",
                  ls.counted ? ", counted" : "", lw.states, lw.arcs, lw.bytes);
    err << line;
    if (!errmodel_bytes.empty()) {
      std::snprintf(line, sizeof line, "; errmodel %zu states, %zu arcs",
                    ew.states, ew.arcs);
      err << line;
    }
    if (ls.counted) err << "; " << ls.counted << " forms counted";
    if (ls.skipped) err << "; " << ls.skipped << " forms with '@' left out";
    if (!aff.unsupported.empty()) {
      err << "; approximated:";
      for (const std::string& k : aff.unsupported) err << " " << k;
    }
    std::snprintf(line, sizeof line, "; %lld bytes, %.2f s -> ",
                  static_cast<long long>(written.tellg()), seconds_since(t0));
    err << line << output << "\n";
    return 0;
  } catch (const Usage& u) {
    err << "velk-build hunspell: " << u.what() << "\n"
        << "try 'velk-build hunspell --help'\n";
    return 2;
  } catch (const std::exception& x) {
    err << "velk-build hunspell: " << x.what() << "\n";
    return 1;
  }
}

}  // namespace velk_build
