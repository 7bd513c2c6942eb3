/*
 * Turns arguments and streams into an exit status: options are parsed and checked first, then the
 * one operand is loaded as a transducer, then the input is answered line by line, and a final
 * flush decides between success and failure. Usage mistakes travel as UsageError and end the run
 * before the file is opened. A failed load comes back as a null pointer with its message already
 * written. The result limit passes unchanged from the option to the library call, with 0 standing
 * for no bound.
 */
#include "lookup-cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "arguments.h"
#include "checked-output.h"
#include "exit-status.h"
#include "files.h"
#include "numbers.h"
#include "velk_ol/speller.h"

namespace velk_tools {

namespace {

const char kTool[] = "velk-lookup";

const char kUsage[] =
    "Usage: velk-lookup [--memory] [--result-limit N] [--] FILE\n"
    "Looks up each line of standard input in the transducer FILE and\n"
    "prints INPUT<TAB>OUTPUT<TAB>WEIGHT lines, lowest weight first, and\n"
    "an empty line after each input.\n"
    "  --memory            read FILE into memory and load it from there\n"
    "  --result-limit N    at most N results per input (default 1000, at\n"
    "                      most 2147483647; 0 or 'none': no limit); an input\n"
    "                      with more is noted on standard error\n"
    "  -h, --help          print this help\n";

// The word --result-limit takes for "no limit".
constexpr const char* kNoLimit = "none";

// A library message on one line, without its trailing line feed.
std::string OneLine(std::string message) {
  // Carriage returns count as line ends too, so "a\r\n" becomes "a"; a message made of line ends
  // alone becomes empty.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
    message.pop_back();
  // Breaks inside the message turn into spaces, since Load promises one line: "a\nb" becomes "a
  // b".
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  return message;
}

// Loads `path`; on failure writes one line to `err` and returns null.
std::unique_ptr<velk_ol::Transducer> Load(const std::string& path, bool memory,
                                          std::ostream& err) {
  // Stays null unless a constructor below finishes, which is what the test at the end relies on to
  // tell failure from success.
  std::unique_ptr<velk_ol::Transducer> transducer;
  std::string problem;
  try {
    if (memory) {
      std::string data = ReadWholeFile(path);
      // For an empty file &data[0] is still a valid pointer, to the string's terminating null, and
      // the size passed is 0.
      transducer.reset(new velk_ol::Transducer(&data[0], data.size()));
    } else {
      CheckReadable(path);
      FILE* f = std::fopen(path.c_str(), "rb");
      if (f == nullptr) throw FileError(path + ": " + std::strerror(errno));
      try {
        transducer.reset(new velk_ol::Transducer(f));
      } catch (...) {
        // The stream is closed here as well as after a normal load, because a throwing constructor
        // would skip the line below. The exception then goes on to the outer handlers, which word
        // the message.
        std::fclose(f);
        throw;
      }
      std::fclose(f);
    }
  } catch (const FileError& e) {
    // This text is used as it stands, while the handlers below put the path in front themselves.
    problem = e.what();
  } catch (const velk_ol::TrellException& e) {
    problem = path + ": not an optimized-lookup transducer (" +
              OneLine(e.message) + ")";
  } catch (const std::bad_alloc&) {
    // Has to come before the std::exception handler, its base class; otherwise a lack of memory
    // would be reported as a file of the wrong format.
    problem = path + ": out of memory while loading it";
  } catch (const std::exception& e) {
    // std::out_of_range from a header with more input symbols than symbols.
    problem = path + ": not an optimized-lookup transducer (" +
              OneLine(e.what()) + ")";
  }
  if (!transducer) err << kTool << ": " << problem << "\n";
  return transducer;
}

// Looks up every line of `in`, at most `limit` results each (0: all);
// stops early when `out` fails.
void LookUpLines(velk_ol::Transducer* transducer, uint64_t limit,
                 std::istream& in, std::ostream& out, std::ostream& err) {
  std::string line;
  char weight[32];
  while (out && std::getline(in, line)) {
    std::string input = line;  // lookup may write into its argument
    bool stopped = false;
    // An empty line is looked up like any other. The cast loses nothing even where size_t has 32
    // bits, as ResultLimit accepts at most 2147483647.
    velk_ol::WeightedStringQueue results =
        transducer->lookup(&input[0], size_t(limit), &stopped);
    if (results.empty()) out << line << "\t+?\tinf\n";
    for (; !results.empty(); results.pop()) {
      // The longest finite number in this format, such as -1.23456789e-308, takes 16 characters,
      // so the buffer has room to spare.
      std::snprintf(weight, sizeof weight, "%.9g",
                    double(results.top().second));
      out << line << '\t' << results.top().first << '\t' << weight << '\n';
    }
    out << '\n';
    if (stopped) {
      const std::string n = std::to_string(limit);
      err << kTool << ": " << line << ": more than " << n << " results; " << n
          << " of them are shown (--result-limit N or none raises the "
             "bound)\n";
    }
  }
}

// A missing option gives the default, while "none" and "0" both give 0. A value that does not
// parse within the range, such as 2147483648, throws UsageError, which the caller answers with the
// usage text.
uint64_t ResultLimit(const ParsedArguments& parsed) {
  if (!parsed.Has("--result-limit")) return kDefaultResultLimit;
  const std::string value = parsed.Value("--result-limit");
  if (value == kNoLimit) return 0;
  uint64_t n = 0;
  std::string why;
  if (!ParseWholeNumber(value, 0, kMaxResultLimit, &n, &why))
    throw UsageError("--result-limit: " + why + " (or '" + kNoLimit + "')");
  return n;
}

}  // namespace

int RunVelkLookup(const std::vector<std::string>& args, std::istream& in,
                  std::ostream& out, std::ostream& err) {
  ParsedArguments parsed;
  uint64_t limit = kDefaultResultLimit;
  try {
    parsed = ParseArguments(args, {{{"--memory"}, false},
                                   {{"--result-limit"}, true},
                                   {{"--help", "-h"}, false}});
    // Tested before the operands are counted, so that --help works without a FILE.
    if (parsed.Has("--help")) {
      out << kUsage << kExitStatusHelp;
      return FlushChecked(out, kTool, "standard output", err) ? kExitSuccess
                                                              : kExitFailure;
    }
    if (parsed.operands.size() != 1)
      throw UsageError(parsed.operands.empty()
                           ? "needs a transducer FILE"
                           : "takes one FILE, got '" + parsed.operands[1] +
                                 "' too");
    // Resolved inside this try block and before loading, so a mistyped limit is a usage error and
    // costs no load.
    limit = ResultLimit(parsed);
  } catch (const UsageError& e) {
    err << kTool << ": " << e.what() << "\n" << kUsage;
    return kExitUsage;
  }
  std::unique_ptr<velk_ol::Transducer> transducer =
      Load(parsed.operands[0], parsed.Has("--memory"), err);
  if (!transducer) return kExitFailure;
  // Lookup can need much memory when there is no bound. Lines answered before the failure may
  // already have been written.
  try {
    LookUpLines(transducer.get(), limit, in, out, err);
  } catch (const std::bad_alloc&) {
    err << kTool << ": out of memory\n";
    return kExitFailure;
  }
  // LookUpLines stops without a message when the output fails; this check turns that into a
  // failure status.
  return FlushChecked(out, kTool, "standard output", err) ? kExitSuccess
                                                          : kExitFailure;
}

}  // namespace velk_tools
