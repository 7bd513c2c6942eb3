// hunspell-command.cc: the build behind the hunspell subcommand of velk-build.
#include "hunspell/hunspell-command.h"

#include <cstdio>

#include "errmodel-builder.h"
#include "hunspell/hunspell-affix.h"
#include "hunspell/hunspell-dictionary.h"
#include "ol-writer.h"
#include "text-input.h"

namespace velk_build {

namespace {

// `ew` is null when no error model was built, and that alone drops the errmodel part. The counted
// and left-out parts appear only when their numbers are not zero.
std::string summary_of(const hunspell::HunspellLexiconStats& ls,
                       const WriteStats& lw, const WriteStats* ew,
                       const hunspell::AffixFile& aff) {
  char line[512];
  std::snprintf(line, sizeof line,
                "hunspell: %zu stems, %zu forms (%zu words, %zu compound "
                "parts, %zu forbidden%s%s); lexicon %zu states, %zu arcs, "
                "%zu bytes",
                ls.stems, ls.forms, ls.words, ls.parts, ls.forbidden,
                ls.analyses ? ", with analyses" : "",
                ls.counted ? ", counted" : "", lw.states, lw.arcs, lw.bytes);
  std::string summary = line;
  if (ew) {
    std::snprintf(line, sizeof line, "; errmodel %zu states, %zu arcs",
                  ew->states, ew->arcs);
    // The text is copied out of `line` before the buffer is written again, so both parts can share
    // it.
    summary += line;
  }
  if (ls.counted)
    summary += "; " + std::to_string(ls.counted) + " forms counted";
  if (ls.skipped)
    summary += "; " + std::to_string(ls.skipped) + " forms with '@' left out";
  if (!aff.unsupported.empty()) {
    summary += "; approximated:";
    for (const std::string& k : aff.unsupported) summary += " " + k;
  }
  return summary;
}

}  // namespace

// The name runs from after the last slash to the first dot, so "/x/sr_Latn.v2.aff" gives
// "sr-Latn". Without a slash, find_last_of returns npos, and npos + 1 wraps to 0, which keeps the
// whole path as the name.
std::string locale_of_dictionary(const std::string& aff_path) {
  std::string name = aff_path.substr(aff_path.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  for (char& c : name)
    if (c == '_') c = '-';
  return name;
}

HunspellSpeller build_hunspell_speller(const HunspellSpellerSettings& settings,
                                       Progress* progress) {
  const std::string& aff_path = settings.aff_path;
  const std::string& dic_path = settings.dic_path;
  progress->phase("reading " + aff_path);
  // The affix file has to be read first: the dictionary's encoding, flag syntax and alias tables
  // all come from it.
  const hunspell::AffixFile aff =
      hunspell::parse_affix_file(read_file(aff_path), aff_path);
  progress->phase("reading " + dic_path);
  const auto entries =
      hunspell::parse_dictionary(read_file(dic_path), dic_path, aff);
  // The model's alphabet is known once the lexicon is built; TRY's letters
  // are part of it, so a model too large over them alone is refused first.
  if (settings.with_errmodel)
    hunspell::hunspell_error_model_options(aff, {}, settings.errmodel);
  // The settings are const, so the counts go into a copy of the lexicon options. Without a counts
  // path the copy is used as it was given.
  hunspell::HunspellLexiconOptions lo = settings.lexicon;
  if (!settings.counts_path.empty())
    lo.counts = hunspell::parse_counts(read_file(settings.counts_path),
                                       settings.counts_path);

  hunspell::HunspellLexiconStats ls;
  Automaton lexicon =
      hunspell::build_hunspell_lexicon(aff, entries, lo, progress, &ls);
  progress->phase("writing the lexicon");
  WriteStats lw;
  const std::string lexicon_bytes = write_optimized_lookup(lexicon, {}, &lw);

  std::string errmodel_bytes;
  WriteStats ew;
  if (settings.with_errmodel) {
    progress->phase("building the error model");
    // This second call passes the letters of the finished lexicon, so the alphabet and the size
    // check now cover those as well as TRY's. The earlier call ran only for its check, and its
    // result was dropped.
    const ErrorModelOptions eo = hunspell::hunspell_error_model_options(
        aff, hunspell::lexicon_letters(lexicon), settings.errmodel);
    errmodel_bytes =
        write_optimized_lookup(build_error_model(eo, progress), {}, &ew);
  }
  // Assigning an empty automaton lets go of the states and arcs before the archive is put
  // together. It must stay below the error model, which still takes its letters from the lexicon;
  // the archive needs only the written bytes.
  lexicon = Automaton();
  progress->finish();

  SpellerMetadata meta = settings.metadata;
  meta.acceptor_description =
      "Hunspell dictionary " + dic_path + " with " + aff_path;
  // Without an error model the bytes stay empty, and the description keeps whatever the caller's
  // metadata held.
  if (!errmodel_bytes.empty())
    meta.errmodel_description =
        "edit model with the TRY, KEY, MAP and REP tables of " + aff_path;
  HunspellSpeller speller;
  speller.archive = zvelk_archive_bytes(lexicon_bytes, errmodel_bytes, meta);
  speller.summary =
      summary_of(ls, lw, settings.with_errmodel ? &ew : nullptr, aff);
  return speller;
}

}  // namespace velk_build
