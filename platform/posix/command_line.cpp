/*
 * Splits the line in one pass, collecting characters in a buffer that is moved to the result at an
 * unquoted blank or at the end.
 */
#include "platform/posix/command_line.h"

namespace platform::posix {

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\') {
      std::size_t count = 0;
      while (i < line.size() && line[i] == '\\') ++count, ++i;
      if (i < line.size() && line[i] == '"') {
        // Three backslashes and a quote give one backslash and a literal quote; i stays on the
        // quote, which the loop's ++i then skips.
        current.append(count / 2, '\\');
        if (count % 2 == 1) {
          current += '"';
        } else {
          quoted = !quoted;
        }
      } else {
        current.append(count, '\\');
        --i;  // the loop's ++i moves on to the character after the run
      }
      inArgument = true;
    } else if (c == '"') {
      quoted = !quoted;
      // Set even without characters, so "" yields an empty argument.
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

}  // namespace platform::posix
