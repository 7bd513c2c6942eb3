// flagging.h: the detection and false-alarm measures of the quality
// benchmark, kept apart from the programs they drive so that they can be
// tested on small hand-made cases.
//
// Every engine is asked through its list mode: the entries are written one a
// line, each followed by a line holding only kListSentinel, a word that no
// engine accepts. The program prints the words it flags in input order, so
// the words printed between two sentinels are what it flagged of one entry;
// an entry counts as flagged when the program flags it or any part of it,
// however the program splits it.
//
// An edited-text file has one word form a line: the word, a tab, its count,
// a tab, and "common" or "proper" (tagged as a proper noun); lines starting
// with '#' are comments.
#ifndef VELK_BENCH_QUALITY_FLAGGING_H
#define VELK_BENCH_QUALITY_FLAGGING_H

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "scoring.h"

namespace velk_bench {

// Letters only, no vowel, in no English word list: every engine flags it.
constexpr char kListSentinel[] = "zqxjkvwq";

struct EditedWord {
  std::string word;
  size_t count = 0;
  bool proper = false;
};

// Reads an edited-text file; a malformed line throws std::runtime_error
// naming `source` and the line number.
inline std::vector<EditedWord> read_edited_text(std::istream& in,
                                                const std::string& source) {
  std::vector<EditedWord> words;
  for_each_data_line(in, source, [&](const std::string& line, auto fail) {
    const size_t tab1 = line.find('\t');
    const size_t tab2 =
        tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) fail("expected word<TAB>count<TAB>kind");
    EditedWord word;
    word.word = line.substr(0, tab1);
    const std::string count = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string kind = line.substr(tab2 + 1);
    if (word.word.empty()) fail("empty word");
    if (count.empty() ||
        count.find_first_not_of("0123456789") != std::string::npos)
      fail("count is not a number");
    word.count = std::stoul(count);
    if (kind == "proper") {
      word.proper = true;
    } else if (kind != "common") {
      fail("kind is neither common nor proper");
    }
    words.push_back(std::move(word));
  });
  return words;
}

// The standard input of a list-mode run over `entries`.
inline std::string list_mode_input(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) {
    text += entry;
    text += '\n';
    text += kListSentinel;
    text += '\n';
  }
  return text;
}

// How a program reports a flagged word.
enum class ListOutput {
  kWordLines,     // the word alone on a line (hunspell -l, aspell list, ...)
  kNuspellLines,  // "& Wrong: WORD. How about: ..." or "# Wrong: WORD. ..."
};

// The word a line of output flags, or "" when the line flags nothing.
inline std::string flagged_word(const std::string& line, ListOutput kind) {
  std::string text = line;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (kind == ListOutput::kWordLines) return text;
  static const char kWrong[] = "Wrong: ";
  if (text.size() < 2 || (text[0] != '&' && text[0] != '#') || text[1] != ' ')
    return "";
  const size_t at = text.find(kWrong);
  if (at == std::string::npos) return "";
  const size_t start = at + sizeof kWrong - 1;
  size_t end = text.find(". ", start);
  if (end == std::string::npos) {
    end = text.size();
    if (end > start && text[end - 1] == '.') --end;
  }
  return text.substr(start, end - start);
}

// Which of `entries` entries a list-mode run flagged, from its standard
// output. Throws std::runtime_error when the output does not hold one
// sentinel per entry (the program stopped early or split the sentinel).
inline std::vector<bool> flagged_entries(const std::string& output,
                                         size_t entries, ListOutput kind) {
  std::vector<bool> flagged;
  flagged.reserve(entries);
  bool current = false;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string word =
        flagged_word(output.substr(start, end - start), kind);
    start = end + 1;
    if (word.empty()) continue;
    if (word == kListSentinel) {
      flagged.push_back(current);
      current = false;
    } else {
      current = true;
    }
  }
  if (flagged.size() != entries || current)
    throw std::runtime_error(
        "list mode gave " + std::to_string(flagged.size()) +
        " entry ends for " + std::to_string(entries) + " entries");
  return flagged;
}

// The parts an entry is checked in when an engine is asked word by word:
// the pieces between hyphens and spaces.
inline std::vector<std::string> entry_parts(const std::string& entry) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : entry) {
    if (c == '-' || c == ' ') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Detection (misspellings flagged) and false alarms (tokens of edited text
// flagged, common words and proper nouns apart).
class FlagTally {
 public:
  void add_misspelling(bool flagged) {
    ++misspellings_;
    if (flagged) ++detected_;
  }
  void add_edited(const EditedWord& word, bool flagged) {
    Tokens& tokens = word.proper ? proper_ : common_;
    tokens.total += word.count;
    if (flagged) tokens.flagged += word.count;
  }
  size_t misspellings() const { return misspellings_; }
  size_t detected() const { return detected_; }
  double detection() const {
    return misspellings_ ? double(detected_) / double(misspellings_) : 0.0;
  }
  size_t common_tokens() const { return common_.total; }
  size_t common_flagged() const { return common_.flagged; }
  size_t proper_tokens() const { return proper_.total; }
  size_t proper_flagged() const { return proper_.flagged; }
  double common_false_alarms() const { return common_.share(); }
  double proper_false_alarms() const { return proper_.share(); }

 private:
  struct Tokens {
    size_t total = 0;
    size_t flagged = 0;
    double share() const { return total ? double(flagged) / double(total) : 0; }
  };
  size_t misspellings_ = 0;
  size_t detected_ = 0;
  Tokens common_, proper_;
};

}  // namespace velk_bench

#endif  // VELK_BENCH_QUALITY_FLAGGING_H
