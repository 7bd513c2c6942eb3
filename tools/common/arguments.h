// arguments.h: the command-line parser the three tools share. A tool lists
// its options; the parser splits the arguments into options (with their
// values) and operands, with the same rules everywhere:
//
//   -o FILE, -oFILE           a one-letter option and its value
//   --output FILE, --output=FILE
//   --                        ends the options; what follows are operands
//   -                         an operand (standard input, by convention)
//
// Anything else that starts with '-' must be a listed option.
#ifndef VELK_TOOLS_ARGUMENTS_H
#define VELK_TOOLS_ARGUMENTS_H

#include <stdexcept>
#include <string>
#include <vector>

namespace velk_tools {

// A mistake in the command line; the message names the argument.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message)
      : std::runtime_error(message) {}
};

struct OptionSpec {
  // Every spelling, e.g. {"-o", "--output"}; the first is the option's name
  // in ParsedOption::name.
  std::vector<std::string> spellings;
  bool takes_value = false;
};

struct ParsedOption {
  std::string name;      // the first spelling of its OptionSpec
  std::string spelling;  // as given, for messages
  std::string value;     // empty for a flag
};

struct ParsedArguments {
  std::vector<ParsedOption> options;  // in command-line order
  std::vector<std::string> operands;

  bool Has(const std::string& name) const;
  // The value of the last occurrence of `name`, or `fallback`.
  std::string Value(const std::string& name,
                    const std::string& fallback = "") const;
};

// Parses `args` (without the program name); throws UsageError.
ParsedArguments ParseArguments(const std::vector<std::string>& args,
                               const std::vector<OptionSpec>& known_options);

}  // namespace velk_tools

#endif  // VELK_TOOLS_ARGUMENTS_H
