// lookup-cli.h: the velk-lookup command as a function of its arguments and
// streams, so that tests run it without a process.
//
//   velk-lookup [--memory] [--result-limit N] [--] FILE
//
// Loads the transducer FILE (through the stream reader, or with --memory by
// reading the whole file and using the bounded memory reader), then looks up
// one input per line of `in`. For each input it writes one line per result,
// INPUT<TAB>OUTPUT<TAB>WEIGHT, lowest weight first, then an empty line; an
// input without results writes INPUT<TAB>+?<TAB>inf and the empty line.
// An input with more than N results (kDefaultResultLimit unless given; 0 or
// "none": no bound) gets N of them and a note on `err`.
// Exit status as exit-status.h: 1 when FILE cannot be read or is not a
// transducer, or the output cannot be written (one line on `err`).
#ifndef VELK_TOOLS_LOOKUP_CLI_H
#define VELK_TOOLS_LOOKUP_CLI_H

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace velk_tools {

// The results printed for one input at most, unless --result-limit says
// otherwise. An analyser's most ambiguous words have tens or a few hundred
// analyses, so a thousand cuts none of them; a transducer whose ambiguity
// grows with the input (two readings per letter: 16.8 million lines, 52 s
// and 3.5 GB for 24 letters) stops at a thousand lines.
constexpr uint64_t kDefaultResultLimit = 1000;
// The largest --result-limit, the same as velk-speller's counts; far below
// it memory runs out anyway.
constexpr uint64_t kMaxResultLimit = 2147483647;

// `args` are the arguments after the program name.
int RunVelkLookup(const std::vector<std::string>& args, std::istream& in,
                  std::ostream& out, std::ostream& err);

}  // namespace velk_tools

#endif  // VELK_TOOLS_LOOKUP_CLI_H
