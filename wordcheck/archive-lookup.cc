/*
 * Finds speller archives by name and lists those available. SearchDirectories turns a
 * colon-separated list into an ordered list of directories, with the installed and the build
 * directory at the end. FindArchive and ListArchives walk such a list from the front, so an
 * earlier directory hides a later one with an archive of the same name. Nothing is opened or
 * checked beyond being a regular file.
 */
#include "archive-lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#ifndef VELK_SPELLER_DATA_DIR
#error "VELK_SPELLER_DATA_DIR must name the installed data directory"
#endif
#ifndef VELK_SPELLER_BUILD_DATA_DIR
#error "VELK_SPELLER_BUILD_DATA_DIR must name the build tree's data directory"
#endif

namespace velk_speller {

namespace {

// stat follows symbolic links, so a link to a regular file counts, while a dangling link or a
// directory does not.
bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::vector<std::string> SearchDirectories(const std::string& path_list,
                                           const std::string& installed_dir,
                                           const std::string& build_dir) {
  std::vector<std::string> directories;
  size_t begin = 0;
  // Empty parts are skipped: "a::b" gives a and b, and an empty list adds nothing. `begin` ends up
  // past the size, which stops the loop.
  while (begin <= path_list.size()) {
    size_t end = path_list.find(':', begin);
    if (end == std::string::npos) end = path_list.size();
    if (end > begin)
      directories.push_back(path_list.substr(begin, end - begin));
    begin = end + 1;
  }
  directories.push_back(installed_dir);
  directories.push_back(build_dir);
  return directories;
}

std::vector<std::string> DefaultSearchDirectories(const char* path_list) {
  return SearchDirectories(path_list ? path_list : "", VELK_SPELLER_DATA_DIR,
                           VELK_SPELLER_BUILD_DATA_DIR);
}

std::vector<std::string> InstalledSearchDirectories(const char* path_list) {
  std::vector<std::string> directories = DefaultSearchDirectories(path_list);
  // Relies on SearchDirectories putting the build directory last.
  directories.pop_back();  // the build tree's
  return directories;
}

LookupResult FindArchive(const std::string& name,
                         const std::vector<std::string>& directories) {
  LookupResult result;
  // A name with a slash is a path: the directories are not searched, and the name with the suffix
  // is tried before the name itself.
  if (name.find('/') != std::string::npos) {
    for (const std::string& path : {name + kArchiveSuffix, name}) {
      if (IsRegularFile(path)) {
        result.path = path;
        return result;
      }
    }
    result.error = "no such speller archive";
    return result;
  }
  std::vector<std::string> file_names{name + kArchiveSuffix};
  // A second spelling, so that xx_YY also finds an archive named xx-YY. The name as given is tried
  // first within a directory, but an earlier directory wins over the better spelling.
  std::string dashed = name;
  std::replace(dashed.begin(), dashed.end(), '_', '-');
  if (dashed != name) file_names.push_back(dashed + kArchiveSuffix);

  for (const std::string& directory : directories) {
    for (const std::string& file_name : file_names) {
      std::string path = JoinPath(directory, file_name);
      if (IsRegularFile(path)) {
        result.path = path;
        return result;
      }
    }
  }
  std::string searched;
  for (const std::string& directory : directories) {
    if (!searched.empty()) searched += ":";
    searched += directory;
  }
  result.error = "no speller archive of that name in " + searched;
  return result;
}

std::vector<ArchiveEntry> ListArchives(
    const std::vector<std::string>& directories) {
  const std::string suffix = kArchiveSuffix;
  std::vector<ArchiveEntry> entries;
  std::set<std::string> seen;
  for (const std::string& directory : directories) {
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) continue;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      const std::string file_name = entry->d_name;
      // A file named just like the suffix would leave an empty name, so it is skipped.
      if (file_name.size() <= suffix.size() || !EndsWith(file_name, suffix))
        continue;
      if (!IsRegularFile(JoinPath(directory, file_name))) continue;
      names.push_back(file_name.substr(0, file_name.size() - suffix.size()));
    }
    closedir(dir);
    // readdir gives no fixed order. Sorting is per directory, so the complete list keeps the
    // search order first.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      // The name was already found in an earlier directory, which is the one FindArchive would
      // choose.
      if (!seen.insert(name).second) continue;
      entries.push_back({name, JoinPath(directory, name + suffix)});
    }
  }
  return entries;
}

}  // namespace velk_speller
