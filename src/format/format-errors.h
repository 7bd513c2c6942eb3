// format-errors.h: the throw sites of the format exceptions. Every one
// carries "velk-ol" as its file and the caller's line; messages are the
// class name, and for the header exceptions and the limits ": " and a fixed
// text ending in a newline.
#ifndef VELK_OL_SRC_FORMAT_FORMAT_ERRORS_H
#define VELK_OL_SRC_FORMAT_FORMAT_ERRORS_H

#include <string>

#include "velk_ol/velk-ol.h"

namespace velk_ol {
namespace format {

const char kSourceName[] = "velk-ol";

const char kHeaderEndedText[] = "Header ended unexpectedly\n";
const char kBrokenVelk3Text[] = "Found broken VELK3 header\n";
const char kVelk3EndedText[] = "VELK3 header ended unexpectedly\n";
const char kWrongTypeText[] =
    "Transducer has incorrect type, should be velk-optimized-lookup\n";

inline std::string with_text(const char* class_name, const std::string& text) {
  return std::string(class_name) + ": " + text;
}

// The text of a refusal by a limit: "<what> longer than <limit> bytes\n".
inline std::string over_limit_text(const char* what, size_t limit) {
  return std::string(what) + " longer than " + std::to_string(limit) +
         " bytes\n";
}

[[noreturn]] inline void throw_header(const char* text, unsigned long line) {
  throw HeaderParsingException(with_text("HeaderParsingException", text),
                               kSourceName, line);
}

[[noreturn]] inline void throw_type(unsigned long line) {
  throw TransducerTypeException(
      with_text("TransducerTypeException", kWrongTypeText), kSourceName, line);
}

// A symbol table that ends early: the message is the class name alone.
[[noreturn]] inline void throw_alphabet(unsigned long line) {
  throw AlphabetParsingException("AlphabetParsingException", kSourceName, line);
}

// A symbol table refused by a limit, with the limit's text.
[[noreturn]] inline void throw_alphabet_limit(const std::string& text,
                                              unsigned long line) {
  throw AlphabetParsingException(with_text("AlphabetParsingException", text),
                                 kSourceName, line);
}

[[noreturn]] inline void throw_index_table(unsigned long line) {
  throw IndexTableReadingException("IndexTableReadingException", kSourceName,
                                   line);
}

[[noreturn]] inline void throw_transition_table(unsigned long line) {
  throw TransitionTableReadingException("TransitionTableReadingException",
                                        kSourceName, line);
}

}  // namespace format
}  // namespace velk_ol

#endif  // VELK_OL_SRC_FORMAT_FORMAT_ERRORS_H
