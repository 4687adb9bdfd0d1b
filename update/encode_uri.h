// Percent-encoding of a download address as ECMAScript's encodeURI does it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace launcher {

// Every byte of a character outside the letters, digits and
// - _ . ! ~ * ' ( ) ; / ? : @ & = + $ , # becomes %XX (upper-case hex) of
// its UTF-8 bytes. Text that is not UTF-8 (a lone surrogate in the
// script's terms) is a std::invalid_argument, as encodeURI raises URIError.
std::string encodeDownloadUrl(std::string_view address);

}  // namespace launcher
