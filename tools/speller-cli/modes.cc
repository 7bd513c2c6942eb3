#include "modes.h"

#include <cstddef>
#include <vector>

#include "output.h"
#include "utf8.h"

#ifndef VELK_SPELLER_VERSION
#define VELK_SPELLER_VERSION "unknown"
#endif

namespace velk_speller {

namespace {

// What the banner claims, and why: Emacs (ispell.el) and other clients read
// "(but really Hunspell X.Y.Z)" to treat the program as hunspell (-i for
// the encoding, -D for the dictionaries, "-a" with no "-m"), and the ispell
// version before it to know the pipe protocol. The hunspell version is the
// one whose behaviour is answered here, 1.7.1 as Debian ships it.
#define VELK_SPELLER_ISPELL_VERSION "3.2.06"
#define VELK_SPELLER_HUNSPELL_VERSION "1.7.1"

const char kReplacementCharacter[] = "\xEF\xBF\xBD";  // U+FFFD

// Reads a line without its line feed (and without the carriage return of a
// CRLF ending). False at the end of the input.
bool ReadRawLine(std::istream& in, std::string* line) {
  if (!std::getline(in, *line)) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' ||
         c == '\v';
}

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Turns input lines into UTF-8 and answers back into the input's encoding.
class LineCodec {
 public:
  LineCodec(Encoding encoding, std::ostream& err)
      : encoding_(encoding), err_(err) {}

  std::string Decode(const std::string& raw, size_t number) {
    std::string text;
    if (encoding_ == Encoding::kLatin1) {
      for (unsigned char c : raw) {
        if (c < 0x80) {
          text += static_cast<char>(c);
        } else {
          text += static_cast<char>(0xC0 | (c >> 6));
          text += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      return text;
    }
    bool bad = false;
    for (size_t i = 0; i < raw.size();) {
      size_t len = velk_tools::Utf8CharacterLength(raw, i);
      if (len == 0) {
        text += kReplacementCharacter;
        bad = true;
        ++i;
      } else {
        text.append(raw, i, len);
        i += len;
      }
    }
    if (bad && !warned_) {
      warned_ = true;
      err_ << "velk-speller: line " << number
           << ": bytes that are not UTF-8 are read as U+FFFD (reported "
              "once)\n";
      err_.flush();
    }
    return text;
  }

  // True when `text` can be written in the input's encoding.
  bool CanEncode(const std::string& text) const {
    if (encoding_ == Encoding::kUtf8) return true;
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c >= 0x80 && c != 0xC2 && c != 0xC3) return false;
      if (c >= 0x80) ++i;
    }
    return true;
  }

  std::string Encode(const std::string& text) const {
    if (encoding_ == Encoding::kUtf8) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
        out += static_cast<char>(((c & 0x03) << 6) | (text[++i] & 0x3F));
      } else {
        out += '?';
        while (i + 1 < text.size() && (text[i + 1] & 0xC0) == 0x80) ++i;
      }
    }
    return out;
  }

 private:
  Encoding encoding_;
  std::ostream& err_;
  bool warned_ = false;
};

bool IsKnown(WordChecker* checker, const Token& token) {
  if (token.kind == TokenKind::kNumber) return true;
  if (checker->Spell(token.text)) return true;
  // "etc." and "e.g." are listed with their dots.
  if (token.kind != TokenKind::kHyphenated &&
      (token.dot_follows || token.kind == TokenKind::kDotted))
    return checker->Spell(token.text + ".");
  return false;
}

void CheckToken(const Token& token, WordChecker* checker,
                std::vector<CheckedWord>* out) {
  if (IsKnown(checker, token)) {
    out->push_back({token.text, token.offset, true});
    return;
  }
  if (token.parts.empty()) {
    out->push_back({token.text, token.offset, false});
    return;
  }
  for (const Token& part : token.parts) CheckToken(part, checker, out);
}

}  // namespace

std::string PipeBanner() {
  return "@(#) International Ispell Version " VELK_SPELLER_ISPELL_VERSION
         " (but really Hunspell " VELK_SPELLER_HUNSPELL_VERSION
         ") velk-speller " VELK_SPELLER_VERSION;
}

std::string AnalysisLimitNote(const std::string& word, uint64_t limit,
                              bool of_suggestions) {
  const std::string n = std::to_string(limit);
  return "velk-speller: " + word + ": " +
         (of_suggestions
              ? "a suggestion has more than " + n + " analyses; " + n +
                    " of each are shown"
              : "more than " + n + " analyses; " + n + " of them are shown") +
         " (--analysis-limit N or none raises the bound)\n";
}

std::vector<CheckedWord> CheckLine(const std::string& line,
                                   Tokenizer* tokenizer, WordChecker* checker) {
  std::vector<CheckedWord> words;
  for (const Token& token : tokenizer->Split(line))
    CheckToken(token, checker, &words);
  return words;
}

int RunWordMode(const ModeContext& context, std::istream& in, std::ostream& out,
                std::ostream& err) {
  const Options& options = *context.options;
  UserChecker user(context.speller, context.locale, options.limits.queue_limit);
  if (context.personal)
    for (const std::string& w : context.personal->words())
      user.AcceptForSession(w);
  WordChecker& checker =
      options.raw ? *context.speller : static_cast<WordChecker&>(user);
  std::string line;
  for (size_t number = 1; out && ReadRawLine(in, &line); ++number) {
    // A word list may open with a byte-order mark.
    if (number == 1) velk_tools::StripByteOrderMark(&line);
    // A word with bytes that are not UTF-8 is no word to look up.
    if (!velk_tools::IsValidUtf8(line)) {
      err << "velk-speller: line " << number << ": invalid UTF-8, skipped\n";
      err.flush();
      continue;
    }
    WordReport report;
    report.word = options.raw ? line : Trim(line);
    if (!options.raw && report.word.empty()) continue;
    report.correct = checker.Spell(report.word);
    const bool suggest = !report.correct || options.suggest_always;
    if (suggest) report.suggestions = checker.Suggest(report.word);
    // Searching for suggestions may have analysed other words.
    if (context.analyses_cut) context.analyses_cut();
    bool cut = false, suggestions_cut = false;
    if (options.analyse) {
      report.with_analyses = true;
      report.analyses = checker.Analyse(report.word);
      cut = context.analyses_cut && context.analyses_cut();
    }
    if (options.suggest_analyses) {
      report.with_suggestion_analyses = true;
      if (suggest)
        report.suggestion_analyses = checker.SuggestAnalyses(report.word);
      suggestions_cut = context.analyses_cut && context.analyses_cut();
    }
    out << (options.json ? JsonReport(report) : ReadableReport(report));
    out.flush();
    if (cut || suggestions_cut) {
      err << AnalysisLimitNote(report.word, options.limits.analysis_limit,
                               !cut);
      err.flush();
    }
  }
  return 0;
}

int RunPipeMode(const ModeContext& context, std::istream& in, std::ostream& out,
                std::ostream& err) {
  UserChecker checker(context.speller, context.locale,
                      context.options->limits.queue_limit);
  PersonalDictionary* personal = context.personal;
  if (personal)
    for (const std::string& w : personal->words()) checker.AcceptForSession(w);
  LineCodec codec(context.options->encoding, err);
  Tokenizer* tokenizer = context.tokenizer;
  const Markup markup = tokenizer->markup();
  bool terse = false;
  out << PipeBanner() << "\n";
  out.flush();
  std::string raw;
  for (size_t number = 1; out && ReadRawLine(in, &raw); ++number) {
    const std::string line = codec.Decode(raw, number);
    // Offsets count from the start of the line as received, so a line
    // escaped with '^' has its words one character further on.
    size_t skipped = 0;
    if (!line.empty()) {
      const std::string word = Trim(line.substr(1));
      switch (line[0]) {
        case '*':  // add to the personal dictionary
          if (!word.empty()) {
            checker.AcceptForSession(word);
            if (personal) personal->Add(word);
          }
          continue;
        case '&':  // add in lower case
          if (!word.empty()) {
            const std::string lower = checker.mapper().Lower(word);
            checker.AcceptForSession(lower);
            if (personal) personal->Add(lower);
          }
          continue;
        case '@':  // accept for this session
          if (!word.empty()) checker.AcceptForSession(word);
          continue;
        case '#':  // save the personal dictionary
          if (personal) {
            std::string error;
            if (!personal->Save(&error)) {
              err << "velk-speller: " << error << "\n";
              err.flush();
            }
          }
          continue;
        case '+':  // TeX mode
          tokenizer->SetMarkup(Markup::kTex);
          continue;
        case '-':  // back to the mode of the command line
          tokenizer->SetMarkup(markup);
          continue;
        case '~':  // formatter settings by file type: nothing to set
          continue;
        case '!':
          terse = true;
          continue;
        case '%':
          terse = false;
          continue;
        case '^':
          skipped = 1;
          break;
        default:
          break;
      }
    }
    for (const CheckedWord& w :
         CheckLine(line.substr(skipped), tokenizer, &checker)) {
      if (w.correct) {
        if (!terse) out << "*\n";
        continue;
      }
      std::vector<Suggestion> suggestions;
      for (Suggestion& s : checker.Suggest(w.word))
        if (codec.CanEncode(s.word)) suggestions.push_back(std::move(s));
      out << codec.Encode(
                 PipeMisspelling(w.word, w.offset + skipped, suggestions))
          << "\n";
    }
    out << "\n";
    out.flush();
  }
  return 0;
}

int RunListMode(const ModeContext& context, std::istream& in, std::ostream& out,
                std::ostream& err) {
  UserChecker checker(context.speller, context.locale,
                      context.options->limits.queue_limit);
  if (context.personal)
    for (const std::string& w : context.personal->words())
      checker.AcceptForSession(w);
  LineCodec codec(context.options->encoding, err);
  std::string raw;
  for (size_t number = 1; out && ReadRawLine(in, &raw); ++number) {
    const std::string line = codec.Decode(raw, number);
    for (const CheckedWord& w : CheckLine(line, context.tokenizer, &checker))
      if (!w.correct) out << codec.Encode(w.word) << "\n";
  }
  out.flush();
  return 0;
}

}  // namespace velk_speller
