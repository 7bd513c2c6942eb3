// cli.cc: subcommands of velk-build.
#include "cli.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <new>
#include <set>

#include "arguments.h"
#include "build-error.h"
#include "checked-output.h"
#include "errmodel-builder.h"
#include "exit-status.h"
#include "files.h"
#include "fst-bridge.h"
#include "hunspell/hunspell-command.h"
#include "lexicon-builder.h"
#include "numbers.h"
#include "ol-writer.h"
#include "progress.h"
#include "text-input.h"
#include "zvelk-writer.h"

namespace velk_build {

namespace {

using velk_tools::UsageError;

// The general help, printed on standard output for --help and on standard error when the command
// is absent or unknown. It is plain text apart from the table in commands(), so a new subcommand
// needs a line here as well as an entry there.
const char kUsage[] =
    "usage: velk-build COMMAND [options]\n"
    "commands:\n"
    "  lexicon WORDS -o FILE    word list to a lexicon transducer\n"
    "  errmodel -o FILE         edit-distance error model\n"
    "  att FILE -o FILE         AT&T text to a transducer\n"
    "  print FILE [-o FILE]     transducer to AT&T text\n"
    "  archive -o OUT.zvelk --acceptor FILE [--errmodel FILE]\n"
    "          [--fallback-errmodel FILE [--fallback-above W]]\n"
    "  speller WORDS -o OUT.zvelk  word list to a speller archive\n"
    "  hunspell AFF DIC -o OUT.zvelk  Hunspell dictionary to a speller "
    "archive\n"
    "'velk-build COMMAND --help' describes a command.\n"
    "Files may be pipes or devices (/dev/stdin); an output that already\n"
    "exists is replaced only once the new one is complete, and no output may\n"
    "name an input.\n";

// Help text alone: what the parser accepts comes from kLexiconValued and kLexiconFlags, and an
// option has to stand in both places to be usable and described. The speller command prints this
// text too.
const char kLexiconOptions[] =
    "  --counts              lines are word[<TAB>count]; weight "
    "-ln(count/total)\n"
    "  --weights             lines are word<TAB>weight\n"
    "  --frequencies FREQS   counts for the words of a plain list, from lines\n"
    "                        word<TAB>count\n"
    "  --analyses            lines are surface<TAB>analysis[<TAB>weight]\n"
    "  --missing-count C     count given to a word without one (default 0.5)\n"
    "  --multichar A,B,...   multi-character symbols (tags such as +N)\n";

// The defaults quoted here are literal text and do not follow the initial values in
// ErrorModelOptions, so a changed default has to be changed here too. The help of the speller
// command repeats this text.
const char kErrmodelOptions[] =
    "  --alphabet STRING     the characters of STRING\n"
    "  --alphabet-from LEX   the input symbols of a lexicon file\n"
    "  --edits K             at most K edits (default 2, at most 5; from 3 "
    "on,\n"
    "                        searches take much longer)\n"
    "  --force               build a model larger than the size cap\n"
    "  --insertion W         weight of inserting a symbol (default 3)\n"
    "  --deletion W          weight of deleting a symbol (default 3)\n"
    "  --substitution W      weight of replacing a symbol (default 3)\n"
    "  --transposition W     weight of swapping two neighbours (default 2.5)\n"
    "  --keyboard qwerty     neighbouring keys substitute at\n"
    "  --keyboard-substitution W  (default 2)\n"
    "  --case-substitution W replacing a letter by its other case (default "
    "0.5)\n"
    "  --first-letter W      added to edits of the first letter (default 0)\n"
    "  --doubling W          a letter written once for twice (default: none)\n"
    "  --undoubling W        a letter written twice for once (default: none)\n"
    "  --train PAIRS         estimate weights from misspelling<TAB>correction\n"
    "  --weights-file FILE   name=value lines with the settings above\n"
    "                        (names without the dashes); options override it\n"
    "  --save-weights FILE   write the settings in force, trained weights\n"
    "                        included, as such a file\n"
    "  Every weight W, here and in a settings file, is a number from 0 to\n"
    "  1000000.\n";

// Holds its own lines for the edit weights and the metadata instead of joining the shared texts,
// since here the keyboard comes from the affix file and the locale has a default taken from that
// file's name.
const char kHunspellOptions[] =
    "  --counts FILE         word<TAB>count lines: forms weigh "
    "-ln(count/total)\n"
    "  --missing-count C     count of a form without one (default 0.5)\n"
    "  --affix-weight W      added for each affix of a form (default 0.5)\n"
    "  --compound-weight W   added for each compound part after the first\n"
    "                        (default 2)\n"
    "  --break-weight W      added for each BREAK join (default 4)\n"
    "  --no-analyses         leave the morphological fields out\n"
    "  --threads N           compile N parts of the lexicon at once (default\n"
    "                        2, at most 64; each holds one first letter's "
    "forms)\n"
    "  --no-errmodel         a speller of the lexicon alone\n"
    "  --edits K             at most K edits (default 2, at most 5; from 3 "
    "on,\n"
    "                        searches take much longer)\n"
    "  --force               build an error model larger than the size cap\n"
    "  --insertion W --deletion W --substitution W --transposition W\n"
    "  --keyboard-substitution W --case-substitution W --first-letter W\n"
    "                        edit weights, as for 'velk-build errmodel'\n"
    "  --rep-weight W        a REP replacement (default 1.5)\n"
    "  --map-weight W        a MAP substitution (default 1)\n"
    "  --try-weight W        extra for writing the least frequent letter\n"
    "                        (default 0.5)\n"
    "  --id ID --locale L --title T --description D --version V --date D\n"
    "  --producer P          index.xml metadata; the locale defaults to the\n"
    "                        affix file's name (de_DE.aff: de-DE)\n"
    "  Every weight W is a number from 0 to 1000000.\n";

const char kArchiveOptions[] =
    "  --acceptor FILE       the lexicon\n"
    "  --errmodel FILE       the error model (none: a speller that only "
    "checks)\n"
    "  --fallback-errmodel FILE  a wider error model that suggestions ask\n"
    "                        over the same lexicon when the main one finds\n"
    "                        nothing (member errmodel.fallback.velk; needs\n"
    "                        --errmodel, and --id may not be 'fallback')\n"
    "  --fallback-above W    ask it also when the main one's best suggestion\n"
    "                        weighs more than W, a number from 0 to 1000000\n";

// Added by run_command to the help of speller and archive.
const char kMetadataOptions[] =
    "  --id ID               automaton id (default 'default')\n"
    "  --locale L --title T --description D --version V --date D\n"
    "  --producer P          index.xml metadata\n";

// What parse and the help need to know of a subcommand. -o and --help are left out of the option
// sets because parse adds them for every command.
struct Command {
  // Compared with the first argument, and used in messages.
  const char* name;
  const char* synopsis;
  // Empty for att and print, which have no options of their own, and for speller and archive,
  // whose text run_command puts together from the shared pieces.
  const char* options;
  // Options that take a value and, below, those that take none, spelled with their dashes. The
  // kind decides whether parse files an option under Parsed::values or Parsed::flags.
  std::set<std::string> valued;
  std::set<std::string> flags;
  // The exact number of file operands. Handlers index Parsed::positional on the strength of this
  // number, without a check of their own.
  size_t positional;
};

// Options whose values are files the command reads, and those it writes;
// an output may be none of the inputs and no other output.
const std::set<std::string> kInputOptions{
    "--frequencies", "--alphabet-from", "--train",  "--weights-file",
    "--acceptor",    "--errmodel",      "--counts", "--fallback-errmodel"};
// -o is known throughout as --output. The set is sorted, so check_outputs takes --output first and
// a clash between the two is reported against --save-weights.
const std::set<std::string> kOutputOptions{"--output", "--save-weights"};

const std::set<std::string> kLexiconValued{"--multichar", "--frequencies",
                                           "--missing-count"};
// At most one of these may be given; the parser accepts them together and lexicon_options refuses
// the combination.
const std::set<std::string> kLexiconFlags{"--counts", "--weights",
                                          "--analyses"};
const std::set<std::string> kErrmodelFlags{"--force"};
// An edit setting listed here must also stand in kEditSettings or kErrmodelOnlyEditSettings, which
// apply_edit_options walks. Otherwise the option would be accepted by the parser and then have no
// effect.
const std::set<std::string> kErrmodelValued{"--alphabet",
                                            "--alphabet-from",
                                            "--edits",
                                            "--insertion",
                                            "--deletion",
                                            "--substitution",
                                            "--transposition",
                                            "--keyboard-substitution",
                                            "--case-substitution",
                                            "--first-letter",
                                            "--doubling",
                                            "--undoubling",
                                            "--keyboard",
                                            "--train",
                                            "--weights-file",
                                            "--save-weights"};
// The edit settings that errmodel and hunspell both take as options
// ("--edits" for "edits"); errmodel takes kErrmodelOnlyEditSettings too,
// while hunspell's keyboard comes from the affix file's KEY.
const std::vector<std::string> kEditSettings{"edits",
                                             "insertion",
                                             "deletion",
                                             "substitution",
                                             "transposition",
                                             "keyboard-substitution",
                                             "case-substitution",
                                             "first-letter"};
// Kept apart because hunspell builds its option set from kEditSettings: a name moved there would
// become an option of hunspell as well.
const std::vector<std::string> kErrmodelOnlyEditSettings{
    "doubling", "undoubling", "keyboard"};
// The edit options are not repeated here; commands() joins them in through
// options_named(kEditSettings).
const std::set<std::string> kHunspellValued{
    "--counts",          "--missing-count", "--affix-weight",
    "--compound-weight", "--break-weight",  "--threads",
    "--rep-weight",      "--map-weight",    "--try-weight"};
const std::set<std::string> kHunspellFlags{"--no-analyses", "--no-errmodel",
                                           "--force"};
// Shared by archive, speller and hunspell, and read in one place, metadata().
const std::set<std::string> kMetadataValued{
    "--id",      "--locale", "--title",   "--description",
    "--version", "--date",   "--producer"};

// Union of option sets, for commands that combine the options of others. A name found in several
// sets is kept once, so parse makes one OptionSpec of it.
std::set<std::string> join(std::initializer_list<std::set<std::string>> sets) {
  std::set<std::string> all;
  for (auto& s : sets) all.insert(s.begin(), s.end());
  return all;
}

// The options of settings: "--edits" for "edits".
std::set<std::string> options_named(const std::vector<std::string>& settings) {
  std::set<std::string> options;
  for (const std::string& s : settings) options.insert("--" + s);
  return options;
}

// The command line after parsing, with options keyed by their long names, dashes included.
// Handlers receive it with the operand count and the outputs already checked.
struct Parsed {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  bool has(const std::string& k) const { return values.count(k) != 0; }
  // Returns a copy, and `d` only when the option is absent: an option given with an empty value
  // yields the empty string, not the default. Callers that must tell the two apart ask has()
  // first.
  std::string get(const std::string& k, const std::string& d = "") const {
    auto it = values.find(k);
    return it == values.end() ? d : it->second;
  }
};

// The files named by `p`'s options and operands that the command reads.
std::vector<std::string> inputs_of(const Parsed& p) {
  // Operands are inputs in every command; an output is named through an option.
  std::vector<std::string> inputs = p.positional;
  // Looking at values alone matters for --counts: for hunspell it names a file, while for lexicon
  // and speller it is a flag, stands in p.flags and names none.
  for (const auto& [name, value] : p.values)
    if (kInputOptions.count(name)) inputs.push_back(value);
  return inputs;
}

// Refuses an output that is the same file as an input or as another
// output: writing it would destroy what the command reads.
void check_outputs(const Parsed& p) {
  const std::vector<std::string> inputs = inputs_of(p);
  std::vector<std::string> seen;
  for (const std::string& option : kOutputOptions) {
    if (!p.has(option)) continue;
    // get returns a temporary; binding it to a const reference keeps it alive to the end of this
    // loop round.
    const std::string& path = p.get(option);
    // Messages use the short spelling, as the help does.
    const std::string shown = option == "--output" ? "-o" : option;
    std::string input = velk_tools::InputNamedByOutput(path, inputs);
    if (!input.empty())
      throw UsageError(shown + " " + path + " is the input " + input +
                       " (the same file); choose another output");
    // `seen` holds the outputs already passed. With "-o m --save-weights m" the first round finds
    // it empty and adds "m"; the second finds "m" there and throws. The plain comparison of the
    // texts settles equal paths without depending on what InputNamedByOutput finds.
    std::string other = velk_tools::InputNamedByOutput(path, seen);
    if (!other.empty() ||
        std::find(seen.begin(), seen.end(), path) != seen.end())
      throw UsageError(shown + " " + path + " names another output too");
    seen.push_back(path);
  }
}

// Turns the arguments into a Parsed for `c`, throwing UsageError for a wrong number of operands or
// a clash of outputs. Both checks are left out with --help, so that "lexicon --help" works without
// a word list.
Parsed parse(const std::vector<std::string>& args, const Command& c) {
  std::vector<velk_tools::OptionSpec> specs{{{"--output", "-o"}, true},
                                            {{"--help", "-h"}, false}};
  for (const std::string& v : c.valued) specs.push_back({{v}, true});
  for (const std::string& f : c.flags) specs.push_back({{f}, false});
  // args[0] is the command's name and is skipped. `args` must not be empty; RunVelkBuild deals
  // with an empty list before it comes here.
  velk_tools::ParsedArguments parsed = velk_tools::ParseArguments(
      std::vector<std::string>(args.begin() + 1, args.end()), specs);
  Parsed p;
  p.positional = parsed.operands;
  for (const velk_tools::ParsedOption& o : parsed.options) {
    // --help is in no command's flag set, so it is tested by name; without that it would land
    // among the values and run_command would not see it.
    if (c.flags.count(o.name) || o.name == "--help") {
      p.flags.insert(o.name);
    } else {
      // If an option occurs more than once in parsed.options, the later value replaces the earlier
      // one, also for the input and output check below.
      p.values[o.name] = o.value;
    }
  }
  // The count must match exactly: hunspell with one operand gives "hunspell takes 2 file
  // arguments", lexicon with none "lexicon takes 1 file argument".
  if (!p.flags.count("--help") && p.positional.size() != c.positional)
    throw UsageError(std::string(c.name) + " takes " +
                     std::to_string(c.positional) + " file argument" +
                     (c.positional == 1 ? "" : "s"));
  // Done here, before any handler runs, so that a clash is refused while the input is still
  // untouched.
  if (!p.flags.count("--help")) check_outputs(p);
  return p;
}

// The steady clock does not jump when the system time is set, so the difference cannot come out
// negative.
double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t)
      .count();
}

// One line of figures about a transducer just written. An empty `path` leaves out the arrow, which
// command_speller uses to join two summaries with the path at the end.
std::string summary(const std::string& what, const WriteStats& s,
                    double seconds, const std::string& path) {
  // snprintf cuts the text at the buffer's size, which is enough for a short name and the figures.
  // The path can be long and is therefore appended outside the buffer.
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "%s: %zu states, %zu arcs, %zu symbols, index fill %.1f%%, "
                "%zu bytes, %.2f s",
                what.c_str(), s.states, s.arcs, s.symbols,
                100.0 * s.index_fill(), s.bytes, seconds);
  return std::string(buf) + (path.empty() ? "" : " -> " + path);
}

// The count of a word without one, from --missing-count.
double missing_count(const Parsed& p) {
  double c;
  // Written as !(c > 0) so that a NaN is refused along with zero and negative numbers. Zero cannot
  // be allowed because the weight -ln(count/total) would be infinite. `c` has no initial value and
  // is looked at only after parse_number succeeded.
  if (!parse_number(p.get("--missing-count"), &c) || !(c > 0))
    throw UsageError("--missing-count needs a positive number");
  return c;
}

// A weight option's value (0 to kMaxWeightSetting), or `fallback` when it
// is not given.
double weight_option(const Parsed& p, const std::string& name,
                     double fallback) {
  // Callers pass the setting's present value as `fallback`, so an option that is not given leaves
  // the setting as it was. The fallback itself is not checked against the range.
  if (!p.has(name)) return fallback;
  double w;
  std::string why;
  if (!parse_weight_setting(p.get(name), &w, &why))
    throw UsageError(name + ": " + why);
  return w;
}

// A whole-number option's value from `min` to `max`.
uint64_t whole_number_option(const Parsed& p, const std::string& name,
                             uint64_t min, uint64_t max) {
  uint64_t n = 0;
  std::string why;
  // Unlike weight_option this has no fallback: without the option the parser would be handed an
  // empty string, so callers test has() first.
  if (!velk_tools::ParseWholeNumber(p.get(name), min, max, &n, &why))
    throw UsageError(name + ": " + why);
  return n;
}

// The edit settings among `names` that are given as options ("--edits" for
// "edits"), over those already in `o`.
void apply_edit_options(const Parsed& p, const std::vector<std::string>& names,
                        ErrorModelOptions* o) {
  for (const std::string& name : names) {
    const std::string option = "--" + name;
    // Settings without an option are not touched, which is what lets values from a settings file
    // survive.
    if (!p.has(option)) continue;
    std::string why;
    // The option's text goes through the setter by setting name, so numbers and names such as the
    // keyboard's are judged there; `why` is put behind the option as the user typed it.
    if (!set_error_model_setting(name, p.get(option), o, &why))
      throw UsageError(option + ": " + why);
  }
}

LexiconOptions lexicon_options(const Parsed& p) {
  LexiconOptions o;
  // count() on a set is 0 or 1, so the sum is the number of different forms asked for. "--counts
  // --weights" gives 2 and is refused; --counts written twice still gives 1.
  int forms = int(p.flags.count("--counts")) + int(p.flags.count("--weights")) +
              int(p.flags.count("--analyses"));
  if (forms > 1)
    throw UsageError("--counts, --weights and --analyses exclude each other");
  // After the check above at most one of these three lines takes effect; with none of the flags
  // the form keeps its default.
  if (p.flags.count("--counts")) o.form = WordListForm::kCounts;
  if (p.flags.count("--weights")) o.form = WordListForm::kWeights;
  if (p.flags.count("--analyses")) o.form = WordListForm::kAnalyses;
  if (p.has("--frequencies")) {
    // The three forms bring their own second column, so a separate file of counts is accepted only
    // when `forms` is 0.
    if (forms) throw UsageError("--frequencies goes with a plain word list");
    o.frequencies_path = p.get("--frequencies");
  }
  if (p.has("--missing-count")) o.missing_count = missing_count(p);
  o.multichar = split_list(p.get("--multichar"));
  return o;
}

// Error-model settings: the settings file first, then the options, and
// --alphabet; all read before anything is built, so that a bad one is
// refused at once. The alphabet of --alphabet-from or of the lexicon and the
// trained weights come later (add_alphabet_and_training).
ErrorModelOptions errmodel_settings(const Parsed& p) {
  // Each later step writes over the earlier one. With "insertion=4" in the settings file and
  // "--insertion 2" on the command line the result is 2, while a deletion weight set only in the
  // file stays.
  ErrorModelOptions o;
  if (p.has("--weights-file")) {
    std::string f = p.get("--weights-file");
    // The path goes along with the contents to name the file in messages.
    apply_settings_file(read_file(f), f, &o);
  }
  apply_edit_options(p, kEditSettings, &o);
  apply_edit_options(p, kErrmodelOnlyEditSettings, &o);
  if (p.has("--alphabet") && p.has("--alphabet-from"))
    throw UsageError("--alphabet and --alphabet-from exclude each other");
  if (p.has("--alphabet")) {
    std::string s = p.get("--alphabet");
    // Checked before the string is split into characters, which needs whole UTF-8 sequences.
    if (!valid_utf8(s)) throw UsageError("--alphabet is not valid UTF-8");
    o.alphabet = alphabet_of_string(s);
  }
  return o;
}

// The alphabet when --alphabet did not give it (from --alphabet-from, else
// from `lexicon_bytes` when not null), and the weights of --train.
void add_alphabet_and_training(const Parsed& p,
                               const std::string* lexicon_bytes,
                               ErrorModelOptions* o) {
  // Nothing to do: errmodel_settings has filled the alphabet already. The branch has to come first
  // so that --alphabet wins over the symbols of the lexicon that speller passes in.
  if (p.has("--alphabet")) {
  } else if (p.has("--alphabet-from")) {
    std::string f = p.get("--alphabet-from");
    o->alphabet = alphabet_of_lexicon(read_file(f), f);
  } else if (lexicon_bytes) {
    o->alphabet = alphabet_of_lexicon(*lexicon_bytes, "lexicon");
  } else {
    // Reached by the errmodel command, which passes no lexicon; speller falls back on the one it
    // has just built.
    throw UsageError("errmodel needs --alphabet or --alphabet-from");
  }
  // A BuildError, not a UsageError: the options were in order but the data gave no symbols, so the
  // command ends with kExitFailure and without the hint to --help.
  if (o->alphabet.empty()) throw BuildError("the alphabet is empty");
  if (p.has("--train")) {
    std::string f = p.get("--train");
    // Training takes the alphabet as an argument and so has to follow the choice above.
    o->trained_weights =
        train_edit_weights(read_file(f), f, o->alphabet, o->training_smoothing);
    o->trained = true;
  }
}

SpellerMetadata metadata(const Parsed& p) {
  SpellerMetadata m;
  // id and producer keep the defaults of SpellerMetadata when not given; the other fields become
  // empty strings.
  m.id = p.get("--id", m.id);
  if (m.id.find('.') != std::string::npos ||
      m.id.find('/') != std::string::npos)
    throw UsageError("--id must not contain '.' or '/'");
  m.locale = p.get("--locale");
  m.title = p.get("--title");
  m.description = p.get("--description");
  m.version = p.get("--version");
  m.date = p.get("--date");
  m.producer = p.get("--producer", m.producer);
  return m;
}

// Commands that must have an output call this before they read anything, so a forgotten -o is
// reported at once instead of after a long build. print does not call it, as it can write to
// standard output.
std::string output_of(const Parsed& p, const char* command) {
  if (!p.has("--output") || p.get("--output").empty())
    throw UsageError(std::string(command) + " needs -o FILE");
  return p.get("--output");
}

// Shared by lexicon and speller. The options are checked first, then the list is read, compiled
// and turned into bytes in memory; writing a file is left to the caller. `progress` may be null.
std::string build_lexicon_bytes(const Parsed& p, Progress* progress,
                                WriteStats* stats) {
  LexiconOptions lo = lexicon_options(p);
  if (progress) progress->phase("reading " + p.positional[0]);
  auto entries = read_word_list(p.positional[0], lo);
  Automaton a = build_lexicon(entries, lo, progress);
  if (progress) progress->phase("writing");
  WriteOptions wo;
  wo.weighted = lo.form != WordListForm::kPlain;
  std::string bytes = write_optimized_lookup(a, wo, stats);
  if (progress) progress->finish();
  return bytes;
}

// The warning of slow_edits_warning, if any, on `err`.
void warn_of_slow_edits(int edits, const char* command, std::ostream& err) {
  const std::string warning = slow_edits_warning(edits);
  if (!warning.empty())
    err << "velk-build " << command << ": warning: " << warning << "\n";
}

// Builds the model of `eo` (errmodel_settings) over the alphabet and with
// the training that add_alphabet_and_training adds.
std::string build_errmodel_bytes(const Parsed& p, ErrorModelOptions eo,
                                 const std::string* lexicon,
                                 const char* command, Progress* progress,
                                 std::ostream& err, WriteStats* stats) {
  // `eo` is a copy, so the alphabet and the trained weights added here do not reach the caller's
  // settings.
  add_alphabet_and_training(p, lexicon, &eo);
  // The estimate depends on the alphabet and the number of edits, so it can be made only now, and
  // it has to come before the build, whose memory and time it is there to limit. --force is handed
  // on to it.
  check_error_model_size(eo, p.flags.count("--force") != 0);
  warn_of_slow_edits(eo.edits, command, err);
  Automaton m = build_error_model(eo, progress);
  // Written from `eo` after training, so the trained weights are in the text, and after
  // build_error_model, so a model that fails to build leaves no settings file.
  if (p.has("--save-weights"))
    velk_tools::WriteFileSafely(p.get("--save-weights"),
                                settings_file_text(eo));
  if (progress) progress->phase("writing");
  std::string bytes = write_optimized_lookup(m, {}, stats);
  if (progress) progress->finish();
  return bytes;
}

// What a command writes to and where its messages go.
struct Context {
  // `out` carries what was asked for, the help or print's text; summaries, warnings and errors go
  // to `err`, so that standard output can be piped on.
  std::ostream& out;
  std::ostream& err;
  bool show_progress;
};

// The pattern of the building commands: settle the output path, make the whole result in memory,
// hand it to WriteFileSafely in one piece, then report on `err`. An exception on the way ends the
// command before the output is written.
int command_lexicon(const Parsed& p, Context& c) {
  auto t0 = std::chrono::steady_clock::now();
  std::string out = output_of(p, "lexicon");
  Progress progress(c.show_progress);
  WriteStats st;
  std::string bytes = build_lexicon_bytes(p, &progress, &st);
  velk_tools::WriteFileSafely(out, bytes);
  c.err << summary("lexicon", st, seconds_since(t0), out) << "\n";
  return velk_tools::kExitSuccess;
}

int command_errmodel(const Parsed& p, Context& c) {
  auto t0 = std::chrono::steady_clock::now();
  std::string out = output_of(p, "errmodel");
  Progress progress(c.show_progress);
  WriteStats st;
  // No lexicon is at hand, hence the nullptr: the alphabet must come from --alphabet or
  // --alphabet-from. errmodel_settings runs first, as an argument of the call.
  std::string bytes = build_errmodel_bytes(p, errmodel_settings(p), nullptr,
                                           "errmodel", &progress, c.err, &st);
  velk_tools::WriteFileSafely(out, bytes);
  c.err << summary("errmodel", st, seconds_since(t0), out) << "\n";
  return velk_tools::kExitSuccess;
}

int command_att(const Parsed& p, Context& c) {
  auto t0 = std::chrono::steady_clock::now();
  std::string out = output_of(p, "att");
  const std::string& in = p.positional[0];
  AttResult r = parse_att(read_file(in), in);
  WriteOptions wo;
  // The text itself decides: a file in which the parser met no weights gives an unweighted
  // transducer.
  wo.weighted = r.has_weights;
  WriteStats st;
  std::string bytes = write_optimized_lookup(r.automaton, wo, &st);
  velk_tools::WriteFileSafely(out, bytes);
  c.err << summary("att", st, seconds_since(t0), out) << "\n";
  return velk_tools::kExitSuccess;
}

// "N states, M arcs, S symbols" of an automaton read back from a file.
std::string describe(const Automaton& a) {
  // An automaton keeps its arcs state by state, so the total has to be added up.
  size_t arcs = 0;
  for (auto& s : a.states) arcs += s.arcs.size();
  return std::to_string(a.states.size()) + " states, " + std::to_string(arcs) +
         " arcs, " + std::to_string(a.symbols.size()) + " symbols";
}

std::string seconds_text(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f s", seconds);
  return buf;
}

int command_print(const Parsed& p, Context& c) {
  auto t0 = std::chrono::steady_clock::now();
  const std::string& in = p.positional[0];
  std::string bytes = read_file(in);
  Automaton a = automaton_from_optimized_lookup(bytes, in);
  std::string text = print_att(a);
  if (p.has("--output")) {
    velk_tools::WriteFileSafely(p.get("--output"), text);
  } else {
    c.out << text;
    // Output to a stream is buffered, so a full disk or a closed pipe may show only when it is
    // flushed. On failure the command ends here, without the summary that would suggest success.
    if (!velk_tools::FlushChecked(c.out, "velk-build print", "standard output",
                                  c.err))
      return velk_tools::kExitFailure;
  }
  c.err << "print: " << describe(a) << ", " << bytes.size() << " bytes, "
        << seconds_text(seconds_since(t0)) << "\n";
  return velk_tools::kExitSuccess;
}

int command_archive(const Parsed& p, Context& c) {
  auto t0 = std::chrono::steady_clock::now();
  std::string out = output_of(p, "archive");
  if (!p.has("--acceptor")) throw UsageError("archive needs --acceptor FILE");
  // Throws on a bad --id, so it belongs with the option checks, ahead of the reading.
  SpellerMetadata m = metadata(p);
  // The options are checked before any file is read.
  const bool with_fallback = p.has("--fallback-errmodel");
  if (p.has("--fallback-above") && !with_fallback)
    throw UsageError("--fallback-above needs --fallback-errmodel");
  if (with_fallback && !p.has("--errmodel"))
    throw UsageError("--fallback-errmodel needs --errmodel");
  // Both models are stored under their ids, and the main one must not take the id reserved for the
  // fallback.
  if (with_fallback && m.id == kFallbackErrmodelId)
    throw UsageError("--id 'fallback' is the fallback error model's id");
  if (p.has("--fallback-above")) {
    // The separate flag tells a limit of 0 from no limit given. The 0.0 passed to weight_option is
    // not used, since the option is known to be there.
    m.has_fallback_above = true;
    m.fallback_above = float(weight_option(p, "--fallback-above", 0.0));
  }
  std::string acc = read_file(p.get("--acceptor"));
  // From here on an empty `em` stands for a speller without an error model.
  std::string em = p.has("--errmodel") ? read_file(p.get("--errmodel")) : "";
  const std::string fallback =
      with_fallback ? read_file(p.get("--fallback-errmodel")) : "";
  // All must load, or the archive would not.
  std::string summary =
      "archive: acceptor " +
      describe(automaton_from_optimized_lookup(acc, p.get("--acceptor"))) +
      ", " + std::to_string(acc.size()) + " bytes";
  if (!em.empty())
    summary +=
        "; errmodel " +
        describe(automaton_from_optimized_lookup(em, p.get("--errmodel"))) +
        ", " + std::to_string(em.size()) + " bytes";
  if (with_fallback) {
    summary += "; fallback errmodel " +
               describe(automaton_from_optimized_lookup(
                   fallback, p.get("--fallback-errmodel"))) +
               ", " + std::to_string(fallback.size()) + " bytes";
    m.fallback_errmodel_description =
        "fallback error model from " + p.get("--fallback-errmodel");
  }
  m.acceptor_description = "lexicon from " + p.get("--acceptor");
  if (!em.empty())
    m.errmodel_description = "error model from " + p.get("--errmodel");
  // Built in memory from the members' bytes as they were read; the automata parsed above served
  // for the check and the figures.
  std::string archive = zvelk_archive_bytes(acc, em, m, fallback);
  velk_tools::WriteFileSafely(out, archive);
  c.err << summary << "; " << archive.size() << " bytes, "
        << seconds_text(seconds_since(t0)) << " -> " << out << "\n";
  return velk_tools::kExitSuccess;
}

int command_speller(const Parsed& p, Context& c) {
  auto t0 = std::chrono::steady_clock::now();
  std::string out = output_of(p, "speller");
  SpellerMetadata m = metadata(p);
  // Read before the lexicon is built, so that a wrong weight or an unreadable settings file does
  // not cost the user that wait.
  const ErrorModelOptions settings = errmodel_settings(p);
  Progress progress(c.show_progress);
  WriteStats ls, es;
  std::string lex = build_lexicon_bytes(p, &progress, &ls);
  const double lexicon_seconds = seconds_since(t0);
  auto t1 = std::chrono::steady_clock::now();
  // `lex` goes in as the source of the alphabet, used when neither --alphabet nor --alphabet-from
  // is given; this is why the lexicon is built first.
  std::string em =
      build_errmodel_bytes(p, settings, &lex, "speller", &progress, c.err, &es);
  // The two times are taken separately, each before the archive is put together, so neither
  // includes writing it.
  const double errmodel_seconds = seconds_since(t1);
  m.acceptor_description = "lexicon from " + p.positional[0];
  m.errmodel_description = "edit-distance error model";
  velk_tools::WriteFileSafely(out, zvelk_archive_bytes(lex, em, m));
  c.err << summary("speller lexicon", ls, lexicon_seconds, "") << "; "
        << summary("errmodel", es, errmodel_seconds, out) << "\n";
  return velk_tools::kExitSuccess;
}

// The hunspell command's settings, read whole before anything is built.
HunspellSpellerSettings hunspell_settings(const Parsed& p) {
  HunspellSpellerSettings s;
  s.aff_path = p.positional[0];
  s.dic_path = p.positional[1];
  // An empty counts_path is also what an absent option yields, so an empty value, say from an
  // unset shell variable, would pass for "no counts" if it were not refused.
  if (p.has("--counts") && p.get("--counts").empty())
    throw UsageError("--counts needs a FILE");
  s.counts_path = p.get("--counts");
  s.metadata = metadata(p);
  // Depends on whether the option was given, not on its value: without it de_DE.aff gives de-DE,
  // while an explicitly empty --locale stays empty.
  if (!p.has("--locale")) s.metadata.locale = locale_of_dictionary(s.aff_path);

  // A reference into `s`: the assignments below change the result directly, and each setting's
  // present value serves as its own default.
  hunspell::HunspellLexiconOptions& lo = s.lexicon;
  lo.affix_weight = weight_option(p, "--affix-weight", lo.affix_weight);
  lo.compound_weight =
      weight_option(p, "--compound-weight", lo.compound_weight);
  lo.break_weight = weight_option(p, "--break-weight", lo.break_weight);
  lo.analyses = !p.flags.count("--no-analyses");
  if (p.has("--threads"))
    lo.threads = whole_number_option(p, "--threads", 1, hunspell::kMaxThreads);
  if (p.has("--missing-count")) lo.missing_count = missing_count(p);

  hunspell::HunspellErrorModelSettings& es = s.errmodel;
  // apply_edit_options works on an ErrorModelOptions, so the options are gathered in a temporary
  // one. Its number of edits and its weights are then copied whether or not an option was given,
  // so their defaults here are those of ErrorModelOptions.
  ErrorModelOptions edits;
  apply_edit_options(p, kEditSettings, &edits);
  es.edits = edits.edits;
  es.weights = edits.weights;
  es.rep_weight = weight_option(p, "--rep-weight", es.rep_weight);
  es.map_weight = weight_option(p, "--map-weight", es.map_weight);
  es.try_rank_weight = weight_option(p, "--try-weight", es.try_rank_weight);
  es.force = p.flags.count("--force") != 0;
  s.with_errmodel = !p.flags.count("--no-errmodel");
  return s;
}

int command_hunspell(const Parsed& p, Context& c) {
  auto t0 = std::chrono::steady_clock::now();
  std::string out = output_of(p, "hunspell");
  const HunspellSpellerSettings settings = hunspell_settings(p);
  // The number of edits has no bearing on a speller of the lexicon alone, so --no-errmodel also
  // silences the warning.
  if (settings.with_errmodel)
    warn_of_slow_edits(settings.errmodel.edits, "hunspell", c.err);
  Progress progress(c.show_progress);
  const HunspellSpeller speller = build_hunspell_speller(settings, &progress);
  velk_tools::WriteFileSafely(out, speller.archive);
  c.err << speller.summary << "; " << speller.archive.size() << " bytes, "
        << seconds_text(seconds_since(t0)) << " -> " << out << "\n";
  return velk_tools::kExitSuccess;
}

using Handler = int (*)(const Parsed&, Context&);

// Pairs a subcommand's description with the function that carries it out; run_command calls the
// handler only after parse has accepted the arguments.
struct Entry {
  Command command;
  Handler handler;
};

// One entry per subcommand, in the order of the usage text.
const std::vector<Entry>& commands() {
  // Built once, on the first call, with copies of the option sets above. RunVelkBuild searches it
  // from the front by name, so names must differ.
  static const std::vector<Entry> all{
      {{"lexicon",
        "velk-build lexicon WORDS -o FILE [options]\n"
        "Compiles a UTF-8 word list, one entry a line, into a "
        "deterministic, minimal,\nweight-pushed lexicon. A byte-order "
        "mark and white space around words are\nignored.\n",
        kLexiconOptions, kLexiconValued, kLexiconFlags, 1},
       command_lexicon},
      {{"errmodel",
        "velk-build errmodel -o FILE [options]\n"
        "Builds an edit-distance error model over single "
        "symbols; characters outside\nthe alphabet pass through "
        "unchanged at no cost. A model estimated at more\nthan 256 MB "
        "(the size grows with the square of the alphabet and with the\n"
        "number of edits) is refused unless --force is given.\n",
        kErrmodelOptions, kErrmodelValued, kErrmodelFlags, 0},
       command_errmodel},
      {{"att",
        "velk-build att FILE -o FILE\n"
        "Converts AT&T text (src<TAB>dst<TAB>in<TAB>out[<TAB>weight], "
        "state[<TAB>weight];\nepsilon @0@, @_EPSILON_SYMBOL_@ or <eps>) "
        "to a transducer.\n",
        "",
        {},
        {},
        1},
       command_att},
      {{"print",
        "velk-build print FILE [-o OUT]\n"
        "Prints a transducer as AT&T text (epsilon @0@).\n",
        "",
        {},
        {},
        1},
       command_print},
      {{"archive",
        "velk-build archive -o OUT.zvelk --acceptor FILE "
        "[--errmodel FILE]\n"
        "         [--fallback-errmodel FILE [--fallback-above W]] "
        "[metadata]\n"
        "Writes a speller archive with an index.xml.\n",
        "",
        join({kMetadataValued,
              {"--acceptor", "--errmodel", "--fallback-errmodel",
               "--fallback-above"}}),
        {},
        0},
       command_archive},
      {{"speller",
        "velk-build speller WORDS -o OUT.zvelk [options]\n"
        "Builds lexicon, error model (alphabet from the lexicon) "
        "and archive in one step.\n",
        "", join({kLexiconValued, kErrmodelValued, kMetadataValued}),
        join({kLexiconFlags, kErrmodelFlags}), 1},
       command_speller},
      {{"hunspell",
        "velk-build hunspell AFF DIC -o OUT.zvelk [options]\n"
        "Builds a speller from a Hunspell affix file and dictionary: every "
        "form\ntheir affixes make, compounds through flag diacritics, BREAK "
        "joins, and\nan error model from TRY, KEY, MAP and REP over the usual "
        "edits.\n",
        kHunspellOptions,
        join({kHunspellValued, kMetadataValued, options_named(kEditSettings)}),
        kHunspellFlags, 2},
       command_hunspell},
  };
  return all;
}

// Help is answered here for every command, before its handler is reached, and so needs neither
// operands nor an output.
int run_command(const Entry& e, const std::vector<std::string>& args,
                Context& c) {
  Parsed p = parse(args, e.command);
  if (p.flags.count("--help")) {
    c.out << e.command.synopsis;
    std::string opts = e.command.options;
    // These two commands have an empty options text in the table because theirs is joined from
    // constants that other help texts share.
    if (std::string(e.command.name) == "speller")
      opts = std::string(kLexiconOptions) + kErrmodelOptions + kMetadataOptions;
    if (std::string(e.command.name) == "archive")
      opts = std::string(kArchiveOptions) + kMetadataOptions;
    if (!opts.empty()) c.out << "options:\n" << opts;
    c.out << velk_tools::kExitStatusHelp;
    return velk_tools::FlushChecked(c.out, "velk-build", "standard output",
                                    c.err)
               ? velk_tools::kExitSuccess
               : velk_tools::kExitFailure;
  }
  return e.handler(p, c);
}

}  // namespace

// The input stream has no name because no command reads from it: inputs are opened by path, and
// standard input is reached as /dev/stdin.
int RunVelkBuild(const std::vector<std::string>& args, std::istream&,
                 std::ostream& out, std::ostream& err, bool show_progress) {
  // Asking for help is a success and goes to `out`; giving no command is a usage error, so the
  // same text goes to `err` with kExitUsage.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    (args.empty() ? err : out) << kUsage << velk_tools::kExitStatusHelp;
    if (args.empty()) return velk_tools::kExitUsage;
    return velk_tools::FlushChecked(out, "velk-build", "standard output", err)
               ? velk_tools::kExitSuccess
               : velk_tools::kExitFailure;
  }
  Context context{out, err, show_progress};
  for (const Entry& e : commands()) {
    if (args[0] != e.command.name) continue;
    const std::string tool = std::string("velk-build ") + e.command.name;
    // Exceptions of the handlers end here and become a message and an exit status. A matching
    // command returns from inside the loop, so the lines after it are reached for unknown names
    // alone.
    try {
      return run_command(e, args, context);
    } catch (const UsageError& u) {
      // Wrong options and operands get their own status and a pointer to the help; faults in the
      // data do not, as the help would not explain them.
      err << tool << ": " << u.what() << "\n"
          << "try 'velk-build " << e.command.name << " --help'\n";
      return velk_tools::kExitUsage;
    } catch (const std::bad_alloc&) {
      // bad_alloc is a std::exception too, so its handler has to precede the general one, where
      // the user would get the library's own wording.
      err << tool << ": out of memory\n";
      return velk_tools::kExitFailure;
    } catch (const std::exception& x) {
      // BuildError arrives here with its place in the text, giving for example "velk-build
      // lexicon: words.txt:12: line is not valid UTF-8".
      err << tool << ": " << x.what() << "\n";
      return velk_tools::kExitFailure;
    }
  }
  err << "velk-build: unknown command '" << args[0] << "'\n" << kUsage;
  return velk_tools::kExitUsage;
}

}  // namespace velk_build
