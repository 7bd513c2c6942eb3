// velk-lookup-cli.h: the velk-lookup command, as a function over three
// streams so that it can be tested without running a process.
//
//   velk-lookup [--memory] FILE
//
// Loads the transducer FILE (through the stream reader, or with --memory by
// reading the whole file and using the bounded memory reader), then looks up
// one input per line of `in`. For each input it writes one line per result,
// INPUT<TAB>OUTPUT<TAB>WEIGHT, lowest weight first, then an empty line; an
// input without results writes INPUT<TAB>+?<TAB>inf and the empty line.
// Exit status: 0 on success, 1 when FILE cannot be read or is malformed (one
// line on `err`), 2 for a usage error.
#ifndef VELK_TOOLS_VELK_LOOKUP_CLI_H
#define VELK_TOOLS_VELK_LOOKUP_CLI_H

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "velk_ol/speller.h"

namespace velk_tools {

inline const char* velk_lookup_usage() {
  return "Usage: velk-lookup [--memory] FILE\n"
         "Looks up each line of standard input in the transducer FILE and\n"
         "prints INPUT<TAB>OUTPUT<TAB>WEIGHT lines, lowest weight first, and\n"
         "an empty line after each input.\n"
         "  --memory  read FILE into memory and load it from there\n"
         "  --help    print this help\n";
}

// The message of a format exception without its trailing newline.
inline std::string velk_lookup_strip(std::string message) {
  while (!message.empty() && message.back() == '\n') {
    message.pop_back();
  }
  return message;
}

// Reads a whole stream; false on a read error.
inline bool velk_lookup_slurp(FILE* f, std::vector<char>* data) {
  char block[1 << 16];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) {
    data->insert(data->end(), block, block + got);
  }
  return !std::ferror(f);
}

// Loads `path`; on failure writes one line to `err` and returns null.
inline std::unique_ptr<velk_ol::Transducer> velk_lookup_load(const char* path,
                                                             bool memory,
                                                             FILE* err) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(err, "velk-lookup: %s: %s\n", path, std::strerror(errno));
    return nullptr;
  }
  std::unique_ptr<velk_ol::Transducer> transducer;
  std::string problem;
  try {
    if (memory) {
      std::vector<char> data;
      if (!velk_lookup_slurp(f, &data)) {
        problem = std::strerror(errno);
      } else {
        transducer.reset(new velk_ol::Transducer(data.data(), data.size()));
      }
    } else {
      transducer.reset(new velk_ol::Transducer(f));
    }
  } catch (const velk_ol::TrellException& e) {
    problem = velk_lookup_strip(e.message);
  } catch (const std::exception& e) {
    // std::out_of_range from a header with more input symbols than symbols.
    problem = e.what();
  }
  std::fclose(f);
  if (!transducer) {
    std::fprintf(err, "velk-lookup: %s: %s\n", path, problem.c_str());
  }
  return transducer;
}

// Looks up every line of `in` and prints the results to `out`.
inline void velk_lookup_lines(velk_ol::Transducer* transducer, FILE* in,
                              FILE* out) {
  std::string line;
  int c;
  bool more = true;
  while (more) {
    line.clear();
    while ((c = std::getc(in)) != EOF && c != '\n') {
      line.push_back(char(c));
    }
    if (c == EOF) {
      more = false;
      if (line.empty()) {
        break;  // no unterminated last line
      }
    }
    velk_ol::WeightedStringQueue results = transducer->lookup(&line[0]);
    if (results.empty()) {
      std::fprintf(out, "%s\t+?\tinf\n", line.c_str());
    }
    while (!results.empty()) {
      const std::pair<std::string, float>& top = results.top();
      std::fprintf(out, "%s\t%s\t%.9g\n", line.c_str(), top.first.c_str(),
                   double(top.second));
      results.pop();
    }
    std::fputc('\n', out);
  }
  std::fflush(out);
}

inline int velk_lookup_main(int argc, char** argv, FILE* in, FILE* out,
                            FILE* err) {
  bool memory = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(velk_lookup_usage(), out);
      return 0;
    }
    if (arg == "--memory") {
      memory = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(err, "velk-lookup: unknown option %s\n", arg.c_str());
      std::fputs(velk_lookup_usage(), err);
      return 2;
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      std::fputs(velk_lookup_usage(), err);
      return 2;
    }
  }
  if (path == nullptr) {
    std::fputs(velk_lookup_usage(), err);
    return 2;
  }
  std::unique_ptr<velk_ol::Transducer> transducer =
      velk_lookup_load(path, memory, err);
  if (!transducer) {
    return 1;
  }
  velk_lookup_lines(transducer.get(), in, out);
  return 0;
}

}  // namespace velk_tools

#endif  // VELK_TOOLS_VELK_LOOKUP_CLI_H
