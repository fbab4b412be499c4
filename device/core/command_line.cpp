/*
 * Splits in one pass, a quote merely toggling grouping, so a"b c"d is the one argument ab cd.
 */
#include "device/core/command_line.h"

namespace dev::core::process {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inArgument) arguments.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  // An unclosed quote runs to the end and its text is kept.
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

}  // namespace dev::core::process
