// archive-lookup.h: finds the speller archive that -d NAME (or the default
// name) stands for.
#ifndef VELK_WORDCHECK_ARCHIVE_LOOKUP_H
#define VELK_WORDCHECK_ARCHIVE_LOOKUP_H

#include <string>
#include <vector>

namespace velk_speller {

// Archives are named NAME.zvelk.
constexpr const char* kArchiveSuffix = ".zvelk";

// The directories searched, in order: those of VELKTRELL_PATH (`path_list`,
// separated by ':'; empty entries are skipped), then `installed_dir`, then
// `build_dir`.
std::vector<std::string> SearchDirectories(const std::string& path_list,
                                           const std::string& installed_dir,
                                           const std::string& build_dir);

// The same with the installed and build-tree data directories compiled into
// the program.
std::vector<std::string> DefaultSearchDirectories(const char* path_list);

// The directories of VELKTRELL_PATH, then the installed data directory only:
// the search of a plug-in that the host loads from its installed place (the
// Enchant provider), which must not find archives in the tree it was built
// in.
std::vector<std::string> InstalledSearchDirectories(const char* path_list);

struct LookupResult {
  std::string path;   // the archive found, or empty
  std::string error;  // why none was found
};

// Looks NAME.zvelk up in `directories`; a name with '_' (as editors pass
// locale names: en_US) also matches the file with '-' (en-US.zvelk) in the
// same directory. A name with '/' is a path instead, taken with the suffix
// added or as it is.
LookupResult FindArchive(const std::string& name,
                         const std::vector<std::string>& directories);

// A speller archive found in the search directories.
struct ArchiveEntry {
  std::string name;  // the file name without the suffix, e.g. "en-US"
  std::string path;
};

// Every NAME.zvelk regular file in `directories`, each name once: the first
// directory that holds a name wins, as FindArchive would choose. Within a
// directory the names come in byte order; unreadable directories are
// skipped.
std::vector<ArchiveEntry> ListArchives(
    const std::vector<std::string>& directories);

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_ARCHIVE_LOOKUP_H
