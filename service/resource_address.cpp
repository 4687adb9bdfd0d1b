/*
 * Builds a download address by appending a percent-encoded path to a prefix, which is taken
 * unchanged and with no slash added between them.
 */
#include "service/resource_address.h"

namespace hbnhelper {
namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool keptAsIs(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~/!$&'()*+;=:@").find(c) != std::string_view::npos;
}

}  // namespace

// An escape already present is kept, not encoded twice: "a b%20c" becomes "a%20b%20c", while the
// bare sign in "100%" becomes "%25".
std::string percentEncodePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '\\') {
      out += '/';
    } else if (keptAsIs(c) || (c == '%' && i + 2 < path.size() && isHexDigit(path[i + 1]) &&
                               isHexDigit(path[i + 2]))) {
      out += c;
    } else {
      // Unsigned, because a negative char would index outside kHex.
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string resourceAddress(std::string_view prefix, std::string_view path) {
  return std::string(prefix) + percentEncodePath(path);
}

}  // namespace hbnhelper
