/*
 * Compares an address, ignoring case, with a short list of allowed forms and refuses the rest.
 */
#include "browser/new_window_policy.h"

#include "common/text.h"

namespace launcher {

bool newWindowAllowed(std::string_view address) {
  if (address.empty() || equalsIgnoreCase(address, "about:blank")) return true;
  for (const std::string_view scheme : {"http://", "https://"})
    if (address.size() > scheme.size() &&
        equalsIgnoreCase(address.substr(0, scheme.size()), scheme))
      return true;
  return false;
}

}  // namespace launcher
