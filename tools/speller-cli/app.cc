/*
 * Carries one run of the speller from options to exit status. Requests that only print something
 * are answered first; then the archive is found and loaded, the limits, tokenizer and personal
 * dictionary are set up, and one of three modes reads the input. The modes get a ModeContext of
 * plain pointers to objects that Run owns, so those objects must outlive the mode call. Returns
 * that follow writing to standard output go through Finish, where a failed write overrides the
 * status. The -D listing takes a side path that loads no archive but may write small description
 * files to a cache directory.
 */
#include "app.h"

#include <sys/stat.h>

#include <memory>
#include <new>

#include "archive-check.h"
#include "archive-lookup.h"
#include "checked-output.h"
#include "files.h"
#include "modes.h"
#include "options.h"
#include "personal-dictionary.h"
#include "text.h"
#include "zvelk-checker.h"

#ifndef VELK_SPELLER_VERSION
// Has to be a string literal, because Run joins it to the neighbouring literals at compile time.
#define VELK_SPELLER_VERSION "unknown"
#endif

namespace velk_speller {

namespace {

const char kTool[] = "velk-speller";

using velk_tools::kExitFailure;
using velk_tools::kExitSuccess;
using velk_tools::kExitUsage;

// A failed flush outranks `status`: a mode that returned success still ends as kExitFailure when
// its output could not be written.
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
  // Loading is tried only when the file can be opened, so a system reason such as a missing file
  // is reported in place of the library's vaguer message.
  if (problem.empty()) {
    std::string error;
    speller = ZVelkChecker::Load(path, &error);
    if (!speller) problem = ExplainLoadFailure(path, error);
  }
  if (!speller) {
    err << kTool << ": " << path << ": " << problem << "\n";
    return nullptr;
  }
  // The archive is read once more for its member names, because the warning compares what the
  // metadata names with what the archive holds. The speller is returned with or without a warning.
  std::string members_error;
  std::string warning = MissingErrorModelWarning(
      path, speller->Metadata(), ArchiveMembers(path, &members_error));
  if (!warning.empty()) err << kTool << ": " << warning << "\n";
  return speller;
}

// The file hunspell's clients read to learn a dictionary's encoding and
// word characters (Emacs insists on one per dictionary).
std::string Description(const ArchiveEntry& entry) {
  return "# " + entry.name + ": the velk-speller archive " + entry.path +
         "\n"
         "# (velk-speller -d " +
         entry.name +
         "). velk-speller -D writes this file for programs that\n"
         "# read hunspell's affix files to learn a dictionary's encoding and\n"
         "# word characters; velk-speller reads only the archive.\n"
         "SET UTF-8\n"
         "WORDCHARS 0123456789'\xE2\x80\x99\n";
}

// Writes `entry`'s description into `directory`; its path without ".aff",
// or the archive's without its suffix when it cannot be written.
std::string Describe(const std::string& directory, const ArchiveEntry& entry) {
  // An empty result, here or after a failed write, tells ListDictionaries to show the archive's
  // own path instead.
  if (directory.empty()) return "";
  const std::string base = directory + "/" + entry.name;
  const std::string text = Description(entry);
  try {
    // A file that already holds exactly this text is left alone. A missing file throws and a
    // different text compares unequal; both lead on to writing, so a change in Description reaches
    // existing files at the next -D.
    if (velk_tools::ReadWholeFile(base + ".aff") == text) return base;
  } catch (const velk_tools::FileError&) {
  }
  try {
    // Creates the parents one by one, starting the search at 1 to pass over the leading slash: for
    // /home/u/.cache it tries /home and /home/u here, and the full path after the loop. Results of
    // mkdir are ignored, since a directory that exists fails too; if one is really missing, the
    // write below throws.
    for (size_t at = directory.find('/', 1); at != std::string::npos;
         at = directory.find('/', at + 1))
      mkdir(directory.substr(0, at).c_str(), 0700);
    mkdir(directory.c_str(), 0700);
    velk_tools::WriteFileSafely(base + ".aff", text);
  } catch (const velk_tools::FileError&) {
    return "";
  }
  return base;
}

// -D: the listing hunspell writes to standard error, which clients parse:
// the search path, every dictionary as a path (whose ".aff" file exists),
// then the dictionary that would be loaded.
void ListDictionaries(const std::string& loaded_name,
                      const SpellerEnvironment& environment,
                      std::ostream& err) {
  const std::vector<std::string>& dirs = environment.search_directories;
  err << "SEARCH PATH:\n";
  for (size_t i = 0; i < dirs.size(); ++i) err << (i ? ":" : "") << dirs[i];
  err << "\nAVAILABLE DICTIONARIES (path is not mandatory for -d option):\n";
  const std::string directory = DescriptionDirectory(environment);
  // When nothing is found the path is empty, and the listing simply goes without its LOADED part.
  const LookupResult loaded = FindArchive(loaded_name, dirs);
  std::string loaded_line;
  for (const ArchiveEntry& entry : ListArchives(dirs)) {
    std::string described = Describe(directory, entry);
    // The suffix is cut by length alone, so this relies on ListArchives returning paths that end
    // in kArchiveSuffix.
    const std::string shown =
        described.empty()
            ? entry.path.substr(
                  0, entry.path.size() - std::string(kArchiveSuffix).size())
            : described;
    err << shown << "\n";
    // Asks whether both are the same file, not the same text, because the loaded archive may have
    // been given as a path spelled differently from the listed one.
    if (!loaded.path.empty() && velk_tools::SameFile(loaded.path, entry.path))
      loaded_line = (described.empty() ? entry.path : described + ".aff");
  }
  // Stays empty for an archive outside the search directories, as only listed entries are
  // compared.
  if (!loaded_line.empty())
    err << "LOADED DICTIONARY:\n" << loaded_line << "\n" << loaded.path << "\n";
  err.flush();
}

// The personal dictionary: -p FILE, else the default for the speller.
std::string PersonalPath(const Options& options,
                         const SpellerEnvironment& environment,
                         const ZVelkChecker& speller,
                         const std::string& archive_path) {
  if (!options.personal_dictionary.empty()) return options.personal_dictionary;
  std::string name = speller.Locale();
  // "und" is the standard language tag for an undetermined language. It says as little as an empty
  // locale, and would make unrelated spellers share one personal dictionary, so the archive's file
  // name is used.
  if (name.empty() || name == "und") {
    size_t slash = archive_path.rfind('/');
    name = archive_path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string suffix = kArchiveSuffix;
    // The strict comparison keeps a file named by the suffix alone from ending up with an empty
    // name. Otherwise "/d/se" plus the suffix gives "se".
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      name.resize(name.size() - suffix.size());
  }
  return DefaultPersonalDictionaryPath(environment.xdg_data_home.empty()
                                           ? nullptr
                                           : environment.xdg_data_home.c_str(),
                                       environment.home.c_str(), name);
}

int Run(const std::vector<std::string>& args, std::istream& in,
        std::ostream& out, std::ostream& err,
        const SpellerEnvironment& environment) {
  const std::vector<std::string>& search_directories =
      environment.search_directories;
  ParseResult parsed = ParseOptions(args);
  if (!parsed.ok()) {
    err << kTool << ": " << parsed.error << "\n"
        << "Try 'velk-speller --help'.\n";
    return kExitUsage;
  }
  const Options& options = parsed.options;
  // When several of these options are given, the first tested wins: help, then the ispell banner,
  // then the version.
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

  const std::string name =
      options.dictionary.empty() ? kDefaultDictionary : options.dictionary;
  // Comes before the search and the load, so dictionaries can be listed even when the requested
  // one does not exist; the status is still success.
  if (options.list_dictionaries) {
    ListDictionaries(options.archive.empty() ? name : options.archive,
                     environment, err);
    if (options.mode == Mode::kPipe) out << PipeBanner() << "\n";
    return Finish(out, err, kExitSuccess);
  }
  // An archive given by path skips the search, and LoadSpeller reports it if it is unusable.
  std::string path = options.archive;
  if (path.empty()) {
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
  // Needs the loaded metadata but no input, so it returns before the personal dictionary is
  // touched.
  if (options.mode == Mode::kInfo) {
    out << DescribeMetadata(speller->Metadata());
    return Finish(out, err, kExitSuccess);
  }
  speller->SetLimits(options.limits);

  const std::string locale = speller->Locale();
  Tokenizer tokenizer(locale);
  tokenizer.SetMarkup(options.markup);
  PersonalDictionary personal(
      PersonalPath(options, environment, *speller, path));
  std::string personal_error;
  // A personal dictionary that fails to load is reported, yet checking goes on without ending the
  // run.
  if (!personal.Load(&personal_error))
    err << kTool << ": " << personal_error << "\n";
  ModeContext context{speller.get(), locale, &tokenizer, &options, &personal};
  ZVelkChecker* archive = speller.get();
  // RunWordMode calls this once to discard a mark left by the suggestion search, and again after
  // analysing to learn whether that analysis was cut. The raw pointer is valid because `speller`
  // lives until Run returns.
  context.analyses_cut = [archive] {
    return archive->TakeAnalysisLimitReached();
  };
  int status = kExitSuccess;
  switch (options.mode) {
    case Mode::kPipe:
      status = RunPipeMode(context, in, out, err);
      break;
    case Mode::kList:
      status = RunListMode(context, in, out, err);
      break;
    // Word mode takes whatever is left; kInfo has already returned above.
    default:
      status = RunWordMode(context, in, out, err);
      break;
  }
  return Finish(out, err, status);
}

}  // namespace

std::string DescriptionDirectory(const SpellerEnvironment& environment) {
  // A relative XDG_CACHE_HOME is ignored and the home directory is tried: "/c" gives
  // "/c/velktrell/hunspell", but "c" falls through. Testing for empty first keeps the index valid.
  if (!environment.xdg_cache_home.empty() &&
      environment.xdg_cache_home[0] == '/')
    return environment.xdg_cache_home + "/velktrell/hunspell";
  if (!environment.home.empty())
    return environment.home + "/.cache/velktrell/hunspell";
  return "";
}

int RunVelkSpeller(const std::vector<std::string>& args, std::istream& in,
                   std::ostream& out, std::ostream& err,
                   const SpellerEnvironment& environment) {
  // Catches only a lack of memory, wherever in Run it happens; other exceptions pass through to
  // the caller.
  try {
    return Run(args, in, out, err, environment);
  } catch (const std::bad_alloc&) {
    err << kTool << ": out of memory\n";
    return kExitFailure;
  }
}

}  // namespace velk_speller
