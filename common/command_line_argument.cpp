#include "common/command_line_argument.h"

namespace launcher {

std::string quotedCommandLineArgument(std::string_view text) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote each backslash is written twice, and the quote is one
    // more backslash's; elsewhere backslashes stand for themselves.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');  // before the closing quote
  out += '"';
  return out;
}

}  // namespace launcher
