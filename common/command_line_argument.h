// One argument of a command line in the form Windows programs read their
// command lines (CommandLineToArgvW and the C runtime; the Linux back end
// splits parameters by the same rules): enclosed in double quotes, a double
// quote inside written \", and a run of backslashes doubled where a quote
// follows it, the closing one included. A text ending in "\" would otherwise
// escape the closing quote and run on into what follows.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

std::string quotedCommandLineArgument(std::string_view text);

}  // namespace launcher
