/*
 * Translates between archive names and dictionary tags. Listing writes '-' as '_', so a listed tag
 * no longer tells which separator the file name has; the way back leaves that to FindArchive and
 * scans the archive list only for a tag without a separator. Both directions refuse names that are
 * not plain.
 */
#include "dictionary-tags.h"

#include <algorithm>
#include <set>

namespace velk_enchant {

namespace {

// Explicit ranges keep the answer independent of the C locale and refuse the bytes of non-ASCII
// UTF-8 characters.
bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}

}  // namespace

bool IsPlainTag(const std::string& tag) {
  return !tag.empty() && std::all_of(tag.begin(), tag.end(), [](char c) {
    return IsAsciiAlnum(c) || c == '_' || c == '-';
  });
}

std::string TagForArchiveName(const std::string& name) {
  if (!IsPlainTag(name)) return "";
  std::string tag = name;
  std::replace(tag.begin(), tag.end(), '-', '_');
  return tag;
}

std::vector<std::string> ListedTags(
    const std::vector<velk_speller::ArchiveEntry>& archives) {
  std::vector<std::string> tags;
  std::set<std::string> seen;
  for (const velk_speller::ArchiveEntry& archive : archives) {
    std::string tag = TagForArchiveName(archive.name);
    if (!tag.empty() && seen.insert(tag).second) tags.push_back(tag);
  }
  return tags;
}

std::string ArchiveForTag(const std::string& tag,
                          const std::vector<std::string>& directories) {
  if (!IsPlainTag(tag)) return "";
  velk_speller::LookupResult found =
      velk_speller::FindArchive(tag, directories);
  if (!found.path.empty()) return found.path;
  if (tag.find_first_of("_-") != std::string::npos) return "";
  for (const velk_speller::ArchiveEntry& archive :
       velk_speller::ListArchives(directories)) {
    const std::string& name = archive.name;
    // The size test comes first so that name[tag.size()] is a real character; the separator test
    // keeps "e" from matching "en-US".
    if (IsPlainTag(name) && name.size() > tag.size() &&
        name.compare(0, tag.size(), tag) == 0 &&
        (name[tag.size()] == '_' || name[tag.size()] == '-')) {
      return archive.path;
    }
  }
  return "";
}

}  // namespace velk_enchant
