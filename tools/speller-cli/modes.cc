#include "modes.h"

#include <cstddef>
#include <vector>

#include "output.h"
#include "user-checker.h"

#ifndef VELK_SPELLER_VERSION
#define VELK_SPELLER_VERSION "unknown"
#endif

namespace velk_speller {

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The protocol version the banner claims: editors' ispell modes parse it and
// need 3.1 or later for the commands answered here.
#define VELK_SPELLER_ISPELL_VERSION "3.2.06"

// Reads line `number` without its line feed (and without the carriage return
// of a CRLF ending, or the byte order mark that may open a file). False at
// the end of the input.
bool ReadLine(std::istream& in, size_t number, std::string* line) {
  if (!std::getline(in, *line)) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  if (number == 1 && line->compare(0, 3, kByteOrderMark) == 0)
    line->erase(0, 3);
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

// Reports a line that is not UTF-8; true when the line may be used.
bool CheckEncoding(const std::string& line, size_t number, std::ostream& err) {
  if (IsValidUtf8(line)) return true;
  err << "velk-speller: line " << number << ": invalid UTF-8, skipped\n";
  err.flush();
  return false;
}

}  // namespace

std::string PipeBanner() {
  return "@(#) International Ispell Version " VELK_SPELLER_ISPELL_VERSION
         " (but really velk-speller " VELK_SPELLER_VERSION ")";
}

int RunWordMode(const ModeContext& context, std::istream& in, std::ostream& out,
                std::ostream& err) {
  const Options& options = *context.options;
  UserChecker user(context.speller, context.locale, options.limits.queue_limit);
  WordChecker& checker =
      options.raw ? *context.speller : static_cast<WordChecker&>(user);
  std::string line;
  for (size_t number = 1; out && ReadLine(in, number, &line); ++number) {
    if (!CheckEncoding(line, number, err)) continue;
    WordReport report;
    report.word = options.raw ? line : Trim(line);
    if (!options.raw && report.word.empty()) continue;
    report.correct = checker.Spell(report.word);
    const bool suggest = !report.correct || options.suggest_always;
    if (suggest) report.suggestions = checker.Suggest(report.word);
    if (options.analyse) {
      report.with_analyses = true;
      report.analyses = checker.Analyse(report.word);
    }
    if (options.suggest_analyses) {
      report.with_suggestion_analyses = true;
      if (suggest)
        report.suggestion_analyses = checker.SuggestAnalyses(report.word);
    }
    out << (options.json ? JsonReport(report) : ReadableReport(report));
    out.flush();
  }
  return 0;
}

int RunPipeMode(const ModeContext& context, std::istream& in, std::ostream& out,
                std::ostream& err) {
  UserChecker checker(context.speller, context.locale,
                      context.options->limits.queue_limit);
  bool terse = false;
  out << PipeBanner() << "\n";
  out.flush();
  std::string line;
  for (size_t number = 1; out && ReadLine(in, number, &line); ++number) {
    if (!CheckEncoding(line, number, err)) {
      out << "\n";
      out.flush();
      continue;
    }
    // Offsets count from the start of the line as received, so a line
    // escaped with '^' has its words one character further on.
    size_t skipped = 0;
    if (!line.empty()) {
      switch (line[0]) {
        case '*':  // add to the personal dictionary: kept for the session
        case '@':  // accept for the session
        {
          std::string word = Trim(line.substr(1));
          if (!word.empty()) checker.AcceptForSession(word);
          continue;
        }
        case '#':  // save the personal dictionary: nothing is saved
        case '+':  // formatter modes: not supported, ignored
        case '-':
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
    for (const Token& token : context.tokenizer->Split(line.substr(skipped))) {
      if (token.kind == TokenKind::kNumber || checker.Spell(token.text)) {
        if (!terse) out << "*\n";
        continue;
      }
      out << PipeMisspelling(token.text, token.offset + skipped,
                             checker.Suggest(token.text))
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
  std::string line;
  for (size_t number = 1; out && ReadLine(in, number, &line); ++number) {
    if (!CheckEncoding(line, number, err)) continue;
    for (const Token& token : context.tokenizer->Split(line)) {
      if (token.kind == TokenKind::kWord && !checker.Spell(token.text))
        out << token.text << "\n";
    }
  }
  out.flush();
  return 0;
}

}  // namespace velk_speller
