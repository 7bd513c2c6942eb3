// personal-dictionary.h: the words a user has added to a speller, kept in a
// file between sessions.
//
// The file holds one word a line, UTF-8. On reading, blank lines are
// skipped, and so is what follows a '/' (the affix flags of hunspell's
// personal dictionaries, which may share the file: no word this program
// checks holds a '/'). Save() merges the words added since Load() into what
// the file holds by then, so that two sessions do not lose each other's
// words, and writes the file whole (a temporary file and a rename).
#ifndef VELK_WORDCHECK_PERSONAL_DICTIONARY_H
#define VELK_WORDCHECK_PERSONAL_DICTIONARY_H

#include <set>
#include <string>
#include <vector>

namespace velk_speller {

// Where a speller's personal dictionary is kept when none is named:
// $XDG_DATA_HOME/velktrell/personal/NAME.dic, with $XDG_DATA_HOME defaulting
// to $HOME/.local/share; "" when neither variable is set. `name` is the
// speller's locale tag (en-US) or, without one, its archive name.
std::string DefaultPersonalDictionaryPath(const char* xdg_data_home,
                                          const char* home,
                                          const std::string& name);

class PersonalDictionary {
 public:
  // `path` "" keeps the words for the session only.
  explicit PersonalDictionary(std::string path = "") : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // Reads the file; a missing file is an empty dictionary. On a read error
  // returns false with the reason in `error` ("PATH: cannot read: ...").
  bool Load(std::string* error);

  // The words read and added so far.
  const std::set<std::string>& words() const { return words_; }

  // Adds `word`, to be written by the next Save().
  void Add(const std::string& word);
  bool HasUnsavedWords() const { return !added_.empty(); }

  // Writes the file (creating its directory); false with the reason in
  // `error` when it cannot.
  bool Save(std::string* error);

 private:
  std::string path_;
  std::set<std::string> words_;
  std::vector<std::string> added_;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_PERSONAL_DICTIONARY_H
