/*
 * Splits a tool's arguments into options and operands in one pass from left to right. An argument
 * that looks like an option is tried against the listed spellings in order, and the first match
 * decides whether a value is expected. Results are stored under the first listed spelling, so
 * lookups through Has and Value must use that one.
 */
#include "arguments.h"

namespace velk_tools {

namespace {

bool IsLong(const std::string& spelling) {
  return spelling.size() > 2 && spelling[0] == '-' && spelling[1] == '-';
}

bool IsShort(const std::string& spelling) {
  return spelling.size() == 2 && spelling[0] == '-' && spelling[1] != '-';
}

}  // namespace

bool ParsedArguments::Has(const std::string& name) const {
  for (const ParsedOption& o : options)
    if (o.name == name) return true;
  return false;
}

std::string ParsedArguments::Value(const std::string& name,
                                   const std::string& fallback) const {
  // Searches from the end, so after "-o a -o b" the result is "b".
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->name == name) return it->value;
  return fallback;
}

ParsedArguments ParseArguments(const std::vector<std::string>& args,
                               const std::vector<OptionSpec>& known_options) {
  ParsedArguments parsed;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const OptionSpec* match = nullptr;
    std::string spelling = arg;
    std::string value;
    bool inline_value = false;
    for (const OptionSpec& option : known_options) {
      for (const std::string& s : option.spellings) {
        if (arg == s) {
          match = &option;
        } else if (IsLong(s) && arg.compare(0, s.size() + 1, s + "=") == 0) {
          // The '=' is part of the comparison: "--output=x" matches "--output", but "--outputs=x"
          // does not. "--output=" gives an empty value that still counts as given.
          match = &option;
          spelling = s;
          value = arg.substr(s.size() + 1);
          inline_value = true;
        } else if (IsShort(s) && option.takes_value && arg.size() > 2 &&
                   arg.compare(0, 2, s) == 0) {
          // Flags are not tried here, so with flags -a and -b the argument "-ab" is an unknown
          // option.
          match = &option;
          spelling = s;
          value = arg.substr(2);
          inline_value = true;
        }
        if (match) break;
      }
      if (match) break;
    }
    if (!match) throw UsageError("unknown option " + arg);
    if (!match->takes_value && inline_value)
      throw UsageError(spelling + " takes no value");
    if (match->takes_value && !inline_value) {
      if (i + 1 >= args.size()) throw UsageError(spelling + " needs a value");
      // The next argument is taken whatever it looks like: "-o --" stores "--" and does not end
      // the options.
      value = args[++i];
    }
    parsed.options.push_back({match->spellings[0], spelling, value});
  }
  return parsed;
}

}  // namespace velk_tools
