/*
 * Percent-encodes a download address byte by byte, after refusing text that is not valid UTF-8.
 */
#include "update/encode_uri.h"

#include <cstring>

#include "common/text.h"

namespace launcher {

namespace {
bool keptAsIs(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating zero, so without the first test a zero byte would be kept.
  return c != 0 && std::strchr("-_.!~*'();/?:@&=+$,#", c) != nullptr;
}
}  // namespace

std::string encodeDownloadUrl(std::string_view address) {
  if (!isValidUtf8(address)) throw std::invalid_argument("URI malformed");
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(address.size());
  for (const char ch : address) {
    const auto c = static_cast<unsigned char>(ch);
    if (keptAsIs(c)) {
      out += ch;
    } else {
      // "é" is C3 A9 in UTF-8 and becomes %C3%A9; a '%' already present becomes %25.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace launcher
