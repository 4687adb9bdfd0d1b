/*
 * Lists the accepted forms, so an address that matches none is refused.
 */
#include "common/new_window_policy.h"

#include "common/text.h"

namespace launcher {

bool newWindowAllowed(std::string_view address) {
  return address.empty() || equalsIgnoreCase(address, "about:blank") || isWebAddress(address);
}

}  // namespace launcher
