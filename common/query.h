// The query-parameter reader: the value of one key in a text of the form
// key=value&key=value (the command line's parameter string and the query
// parts of addresses).
#pragma once

#include <string>
#include <string_view>

namespace launcher {

// The value after the first case-sensitive occurrence of key + "=", up to the
// next "&"; verbatim (no decoding, no trimming). When the exact-case search
// fails only the text's first pair can still match, without regard to case.
// Empty when there is none.
std::string getParamValue(std::string_view text, std::string_view key);

}  // namespace launcher
