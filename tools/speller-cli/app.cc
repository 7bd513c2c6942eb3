#include "app.h"

#include <memory>

#include "archive-lookup.h"
#include "modes.h"
#include "options.h"
#include "text.h"
#include "zvelk-checker.h"

#ifndef VELK_SPELLER_VERSION
#define VELK_SPELLER_VERSION "unknown"
#endif

namespace velk_speller {

int RunSpeller(const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err,
               const std::vector<std::string>& search_directories) {
  ParseResult parsed = ParseOptions(args);
  if (!parsed.ok()) {
    err << "velk-speller: " << parsed.error << "\n"
        << "Try 'velk-speller --help'.\n";
    return kExitUsage;
  }
  const Options& options = parsed.options;
  if (options.help) {
    out << UsageText();
    return kExitOk;
  }
  if (options.ispell_version) {
    out << PipeBanner() << "\n";
    return kExitOk;
  }
  if (options.version) {
    out << "velk-speller " VELK_SPELLER_VERSION "\n";
    return kExitOk;
  }

  std::string path = options.archive;
  if (path.empty()) {
    const std::string name =
        options.dictionary.empty() ? kDefaultDictionary : options.dictionary;
    LookupResult found = FindArchive(name, search_directories);
    if (found.path.empty()) {
      err << "velk-speller: " << name << kArchiveSuffix << ": " << found.error
          << "\n";
      return kExitNoSpeller;
    }
    path = found.path;
  }
  std::string error;
  std::unique_ptr<ZVelkChecker> speller = ZVelkChecker::Load(path, &error);
  if (!speller) {
    err << "velk-speller: " << path << ": " << error << "\n";
    return kExitNoSpeller;
  }
  if (options.mode == Mode::kInfo) {
    out << speller->MetadataDump();
    out.flush();
    return kExitOk;
  }
  speller->SetLimits(options.limits);

  const std::string locale = speller->Locale();
  Tokenizer tokenizer(locale);
  ModeContext context{speller.get(), locale, &tokenizer, &options};
  switch (options.mode) {
    case Mode::kPipe:
      return RunPipeMode(context, in, out, err);
    case Mode::kList:
      return RunListMode(context, in, out, err);
    default:
      return RunWordMode(context, in, out, err);
  }
}

}  // namespace velk_speller
