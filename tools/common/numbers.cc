/*
 * Turns text into numbers within a range and numbers back into short text. Both parsers leave the
 * result untouched on failure and explain it with the allowed range and the text they got;
 * ParseDecimal uses FormatDecimal to print its limits.
 */
#include "numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velk_tools {

namespace {

std::string Got(const std::string& text) { return ", got '" + text + "'"; }

}  // namespace

bool ParseWholeNumber(const std::string& text, uint64_t min, uint64_t max,
                      uint64_t* value, std::string* why) {
  const std::string range = "expects a whole number from " +
                            std::to_string(min) + " to " + std::to_string(max);
  bool digits = !text.empty();
  // Checked before strtoull, which would skip blanks and accept a sign: "-1" would wrap around to
  // 18446744073709551615.
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (!digits) {
    *why = range + Got(text);
    return false;
  }
  // strtoull sets errno only on failure, so an old value must be cleared. On overflow it returns
  // the largest value, which could pass a wide range check.
  errno = 0;
  unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE || parsed < min || parsed > max) {
    *why = range + Got(text);
    return false;
  }
  *value = parsed;
  return true;
}

bool ParseDecimal(const std::string& text, double min, double max,
                  double* value, std::string* why) {
  const std::string range = "expects a number from " + FormatDecimal(min) +
                            " to " + FormatDecimal(max);
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
    *why = range + Got(text);
    return false;
  }
  char* end = nullptr;
  errno = 0;
  double parsed = std::strtod(text.c_str(), &end);
  // The end check refuses "1x", and isfinite refuses "inf" and "nan"; a NaN would pass both range
  // comparisons.
  if (end != text.c_str() + text.size() || !std::isfinite(parsed) ||
      errno == ERANGE || parsed < min || parsed > max) {
    *why = range + Got(text);
    return false;
  }
  *value = parsed;
  return true;
}

std::string FormatDecimal(double value) {
  char buffer[40];
  // Without this case, 100 would come out as "1e+02" at the first precision tried below.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  // 17 significant digits are enough for any double. For 0.25, precision 1 gives "0.2", which
  // reads back differently, and precision 2 gives "0.25".
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

}  // namespace velk_tools
