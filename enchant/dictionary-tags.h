// dictionary-tags.h: how the Enchant provider names the speller archives it
// offers, and which archive a dictionary tag that Enchant asks for means.
//
// Enchant names dictionaries by tags such as "en_US" (language, '_',
// territory); archives are named like "en-US.zvelk". A tag finds its archive
// as velk-speller's -d does (en_US also finds en-US.zvelk), and a tag of a
// language alone falls back to the first archive of that language.
#ifndef VELK_ENCHANT_DICTIONARY_TAGS_H
#define VELK_ENCHANT_DICTIONARY_TAGS_H

#include <string>
#include <vector>

#include "archive-lookup.h"

namespace velk_enchant {

// True when `tag` is made only of ASCII letters, digits, '_' and '-' and is
// not empty: the only tags looked up, so that no tag can name a path.
bool IsPlainTag(const std::string& tag);

// The tag listed for the archive NAME.zvelk: NAME with every '-' written as
// '_' ("en-US" -> "en_US"); empty when NAME is not a plain tag, since Enchant
// could never ask for it.
std::string TagForArchiveName(const std::string& name);

// The tags of `archives`, in their order, each once.
std::vector<std::string> ListedTags(
    const std::vector<velk_speller::ArchiveEntry>& archives);

// The path of the archive that `tag` means in `directories`, or empty:
// NAME.zvelk as FindArchive finds it; for a tag without '_' or '-' that no
// archive is named after, the first archive (in ListArchives order) whose
// name is the tag followed by '_' or '-' ("en" -> en-US.zvelk). A tag that is
// not plain means nothing.
std::string ArchiveForTag(const std::string& tag,
                          const std::vector<std::string>& directories);

}  // namespace velk_enchant

#endif  // VELK_ENCHANT_DICTIONARY_TAGS_H
