#include "app.h"

#include <memory>
#include <new>

#include "archive-check.h"
#include "archive-lookup.h"
#include "checked-output.h"
#include "modes.h"
#include "options.h"
#include "text.h"
#include "zvelk-checker.h"

#ifndef VELK_SPELLER_VERSION
#define VELK_SPELLER_VERSION "unknown"
#endif

namespace velk_speller {

namespace {

const char kTool[] = "velk-speller";

using velk_tools::kExitFailure;
using velk_tools::kExitSuccess;
using velk_tools::kExitUsage;

int Finish(std::ostream& out, std::ostream& err, int status) {
  if (!velk_tools::FlushChecked(out, kTool, "standard output", err))
    return kExitFailure;
  return status;
}

// Loads the archive at `path`; on failure says why on `err` and returns
// null. Warns when the archive can never suggest.
std::unique_ptr<ZVelkChecker> LoadSpeller(const std::string& path,
                                          std::ostream& err) {
  std::string problem = UnreadableArchive(path);
  std::unique_ptr<ZVelkChecker> speller;
  if (problem.empty()) {
    std::string error;
    speller = ZVelkChecker::Load(path, &error);
    if (!speller) problem = ExplainLoadFailure(path, error);
  }
  if (!speller) {
    err << kTool << ": " << path << ": " << problem << "\n";
    return nullptr;
  }
  std::string members_error;
  std::string warning = MissingErrorModelWarning(
      path, speller->Metadata(), ArchiveMembers(path, &members_error));
  if (!warning.empty()) err << kTool << ": " << warning << "\n";
  return speller;
}

int Run(const std::vector<std::string>& args, std::istream& in,
        std::ostream& out, std::ostream& err,
        const std::vector<std::string>& search_directories) {
  ParseResult parsed = ParseOptions(args);
  if (!parsed.ok()) {
    err << kTool << ": " << parsed.error << "\n"
        << "Try 'velk-speller --help'.\n";
    return kExitUsage;
  }
  const Options& options = parsed.options;
  if (options.help) {
    out << UsageText();
    return Finish(out, err, kExitSuccess);
  }
  if (options.ispell_version) {
    out << PipeBanner() << "\n";
    return Finish(out, err, kExitSuccess);
  }
  if (options.version) {
    out << "velk-speller " VELK_SPELLER_VERSION "\n";
    return Finish(out, err, kExitSuccess);
  }

  std::string path = options.archive;
  if (path.empty()) {
    const std::string name =
        options.dictionary.empty() ? kDefaultDictionary : options.dictionary;
    LookupResult found = FindArchive(name, search_directories);
    if (found.path.empty()) {
      err << kTool << ": " << name << kArchiveSuffix << ": " << found.error
          << "\n";
      return kExitFailure;
    }
    path = found.path;
  }
  std::unique_ptr<ZVelkChecker> speller = LoadSpeller(path, err);
  if (!speller) return kExitFailure;
  if (options.mode == Mode::kInfo) {
    out << DescribeMetadata(speller->Metadata());
    return Finish(out, err, kExitSuccess);
  }
  speller->SetLimits(options.limits);

  const std::string locale = speller->Locale();
  Tokenizer tokenizer(locale);
  ModeContext context{speller.get(), locale, &tokenizer, &options};
  int status = kExitSuccess;
  switch (options.mode) {
    case Mode::kPipe:
      status = RunPipeMode(context, in, out, err);
      break;
    case Mode::kList:
      status = RunListMode(context, in, out, err);
      break;
    default:
      status = RunWordMode(context, in, out, err);
      break;
  }
  return Finish(out, err, status);
}

}  // namespace

int RunVelkSpeller(const std::vector<std::string>& args, std::istream& in,
                   std::ostream& out, std::ostream& err,
                   const std::vector<std::string>& search_directories) {
  try {
    return Run(args, in, out, err, search_directories);
  } catch (const std::bad_alloc&) {
    err << kTool << ": out of memory\n";
    return kExitFailure;
  }
}

}  // namespace velk_speller
