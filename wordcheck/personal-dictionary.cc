/*
 * Keeps a user's words in a set and in a text file of one word a line. Load() fills the set, Add()
 * extends it and notes the new words as unsaved, and Save() reads the file again, merges and
 * rewrites it. ParseWords() serves both readings, so they agree on what a line means. Failures of
 * the file helpers arrive as exceptions and leave as false with a message.
 */
#include "personal-dictionary.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files.h"

namespace velk_speller {

namespace {

std::set<std::string> ParseWords(const std::string& text) {
  std::set<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Without a '/' find() gives npos and the whole line stays. A line that starts with '/'
    // becomes empty and is skipped below.
    line = line.substr(0, line.find('/'));
    const char* blanks = " \t\r";
    size_t begin = line.find_first_not_of(blanks);
    if (begin == std::string::npos) continue;
    line = line.substr(begin, line.find_last_not_of(blanks) - begin + 1);
    words.insert(line);
  }
  return words;
}

// Makes every directory of `path` above its last component.
bool MakeParents(const std::string& path, std::string* error) {
  // The search starts at 1 to pass over the root slash: "/a/b/c.dic" makes "/a", then "/a/b".
  for (size_t at = path.find('/', 1); at != std::string::npos;
       at = path.find('/', at + 1)) {
    const std::string dir = path.substr(0, at);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = dir + ": cannot make the directory: " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string DefaultPersonalDictionaryPath(const char* xdg_data_home,
                                          const char* home,
                                          const std::string& name) {
  std::string base;
  // A relative XDG_DATA_HOME is treated as unset, so the path never depends on the current
  // directory through it.
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    base = xdg_data_home;
  } else if (home != nullptr && home[0] != '\0') {
    base = std::string(home) + "/.local/share";
  } else {
    return "";
  }
  return base + "/velktrell/personal/" + name + ".dic";
}

bool PersonalDictionary::Load(std::string* error) {
  if (path_.empty()) return true;
  struct stat st;
  // Only ENOENT means an empty dictionary; after other stat() failures the read is still tried,
  // and its error is reported.
  if (stat(path_.c_str(), &st) != 0 && errno == ENOENT) return true;
  try {
    std::set<std::string> read = ParseWords(velk_tools::ReadWholeFile(path_));
    words_.insert(read.begin(), read.end());
  } catch (const velk_tools::FileError& e) {
    *error = e.what();
    return false;
  }
  return true;
}

void PersonalDictionary::Add(const std::string& word) {
  // A word with '/' would be cut short when read back, so it is dropped without a message.
  if (word.empty() || word.find('/') != std::string::npos) return;
  // Only words new to the set count as unsaved, so adding a loaded word again causes no rewrite.
  if (words_.insert(word).second) added_.push_back(word);
}

bool PersonalDictionary::Save(std::string* error) {
  if (path_.empty() || added_.empty()) return true;
  std::set<std::string> all;
  struct stat st;
  if (stat(path_.c_str(), &st) == 0) {
    try {
      all = ParseWords(velk_tools::ReadWholeFile(path_));
    } catch (const velk_tools::FileError& e) {
      *error = e.what();
      // Giving up here keeps a file that cannot be read from being overwritten.
      return false;
    }
  } else if (!MakeParents(path_, error)) {
    return false;
  }
  all.insert(words_.begin(), words_.end());
  std::string text;
  for (const std::string& w : all) text += w + "\n";
  try {
    velk_tools::WriteFileSafely(path_, text);
  } catch (const velk_tools::FileError& e) {
    *error = e.what();
    return false;
  }
  // Cleared only after a successful write, so that a failed Save() can be tried again.
  added_.clear();
  return true;
}

}  // namespace velk_speller
