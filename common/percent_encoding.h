// Percent-encoding of addresses, one rule with the characters each use
// keeps: letters, digits and "-._~" always stay, and so do the characters
// the caller names; every other byte becomes "%" and two upper-case
// hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

// Characters an address component keeps beside the unreserved ones.
inline constexpr std::string_view kKeepNothingElse = "";
// What ECMAScript's encodeURI keeps (a whole address).
inline constexpr std::string_view kKeepInAddress = "!*'();/?:@&=+$,#";
// What a path keeps (RFC 3986's pchar and "/").
inline constexpr std::string_view kKeepInPath = "/!$&'()*+;=:@";

// keepEscapes: a "%" followed by two hexadecimal digits stays as it is.
std::string percentEncode(std::string_view text, std::string_view keep = kKeepNothingElse,
                          bool keepEscapes = false);

// The upper-case hexadecimal digit of a value from 0 to 15.
char upperHexDigit(unsigned value);

}  // namespace launcher
