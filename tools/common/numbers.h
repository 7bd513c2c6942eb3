// numbers.h: numbers from the command line and from settings, read whole and
// checked against a range, so that no value wraps around or turns into
// infinity on its way to the code that uses it.
#ifndef VELK_TOOLS_NUMBERS_H
#define VELK_TOOLS_NUMBERS_H

#include <cstdint>
#include <string>

namespace velk_tools {

// Reads a whole decimal number from `min` to `max` (digits only, no sign, no
// blanks). On failure returns false and sets `why` to e.g. "expects a whole
// number from 0 to 2147483647, got '4294967296'".
bool ParseWholeNumber(const std::string& text, uint64_t min, uint64_t max,
                      uint64_t* value, std::string* why);

// Reads a finite decimal number (as strtod reads it, the whole text, no
// leading blank) from `min` to `max`. Fails like ParseWholeNumber.
bool ParseDecimal(const std::string& text, double min, double max,
                  double* value, std::string* why);

// The shortest decimal text that reads back as `value` ("0.5", "1e+30").
std::string FormatDecimal(double value);

}  // namespace velk_tools

#endif  // VELK_TOOLS_NUMBERS_H
