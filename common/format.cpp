/*
 * Expands a title pattern in one pass from left to right, copying plain bytes and taking one
 * argument for each %s or %d from a list already reduced to texts and 64-bit integers. A mismatch
 * throws, so no partly filled text reaches the caller.
 */
#include "common/format.h"

namespace launcher {

std::string formatPattern(std::string_view pattern, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 >= pattern.size())
      throw FormatError("Format '" + std::string(pattern) +
                        "' invalid or incompatible with argument");
    // Steps onto the placeholder's letter, which the loop's own increment then passes.
    const char spec = pattern[++i];
    if (spec == '%') {
      out += '%';
      continue;
    }
    if (spec != 's' && spec != 'd')
      throw FormatError("Format '" + std::string(pattern) +
                        "' invalid or incompatible with argument");
    // Only too few arguments are an error: with "%s" and two arguments the second is never read.
    if (next >= args.size())
      throw FormatError("No argument for format '" + std::string(pattern) + "'");
    const FormatArg& arg = args[next++];
    if (spec == 's') {
      const auto* text = std::get_if<std::string>(&arg);
      if (!text)
        throw FormatError("Format '" + std::string(pattern) +
                          "' invalid or incompatible with argument");
      out += *text;
    } else {
      const auto* number = std::get_if<std::int64_t>(&arg);
      if (!number)
        throw FormatError("Format '" + std::string(pattern) +
                          "' invalid or incompatible with argument");
      out += std::to_string(*number);
    }
  }
  return out;
}

}  // namespace launcher
