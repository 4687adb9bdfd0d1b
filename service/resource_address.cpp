#include "service/resource_address.h"

#include "common/percent_encoding.h"

namespace hbnhelper {
// Back slashes become "/", escapes already in the path stay.
std::string percentEncodePath(std::string_view path) {
  std::string slashed(path);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  return launcher::percentEncode(slashed, launcher::kKeepInPath, true);
}

std::string resourceAddress(std::string_view prefix, std::string_view path) {
  return std::string(prefix) + percentEncodePath(path);
}

}  // namespace hbnhelper
