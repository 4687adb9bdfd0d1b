/*
 * Checks that an address is UTF-8 before escaping it, so malformed text throws and yields no
 * output.
 */
#include "update/encode_uri.h"

#include <stdexcept>

#include "common/percent_encoding.h"
#include "common/text.h"

namespace launcher {

std::string encodeDownloadUrl(std::string_view address) {
  if (!isValidUtf8(address)) throw std::invalid_argument("URI malformed");
  return percentEncode(address, kKeepInAddress);
}

}  // namespace launcher
