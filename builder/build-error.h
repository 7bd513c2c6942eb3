// build-error.h: the one exception type of the speller builder.
#ifndef VELK_BUILD_BUILD_ERROR_H
#define VELK_BUILD_BUILD_ERROR_H

#include <stdexcept>
#include <string>

namespace velk_build {

// A fault in the builder's input, reported to the user as it stands, e.g.
// "words.txt:12: line is not valid UTF-8". Nothing is written when one is
// thrown.
class BuildError : public std::runtime_error {
 public:
  explicit BuildError(const std::string& message)
      : std::runtime_error(message) {}
  BuildError(const std::string& file, size_t line, const std::string& reason)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + reason) {}
};

}  // namespace velk_build

#endif  // VELK_BUILD_BUILD_ERROR_H
