// Splits a Windows-style parameter string into separate arguments, so that a
// program can be started without a shell. Pure text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

// Blanks separate arguments; double quotes group blanks into one; 2n
// backslashes before a quote give n backslashes and the quote groups, 2n+1
// give n backslashes and a literal quote; other backslashes are literal.
std::vector<std::string> splitCommandLine(std::string_view line);

}  // namespace platform::posix
