/*
 * Escapes text byte by byte, so a character of several UTF-8 bytes gives one escape for each: C3
 * A9 becomes "%C3%A9".
 */
#include "common/percent_encoding.h"

namespace launcher {
namespace {

bool unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool hexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

char upperHexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }

std::string percentEncode(std::string_view text, std::string_view keep, bool keepEscapes) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // NUL is tested apart, so it is escaped even when keep contains it.
    if (c != '\0' && (unreserved(c) || keep.find(c) != std::string_view::npos)) {
      out += c;
    } else if (keepEscapes && c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) &&
               hexDigit(text[i + 2])) {
      // Copies only the "%"; its two digits are unreserved and pass on the next rounds. "%2F"
      // stays, while a final "%2" becomes "%252".
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += upperHexDigit(byte >> 4);
      out += upperHexDigit(byte);
    }
  }
  return out;
}

}  // namespace launcher
