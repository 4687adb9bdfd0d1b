// The Flash version check: an invisible browser of the login window loads
// the check page; a page that finds the plug-in too old leaves for the
// plug-in's download address, and that navigation is the verdict.
#pragma once

#include <string>

namespace launcher {

struct FlashVerdict {
  std::string version;      // "fls_v", as it is
  std::string fullVersion;  // "fls_rv", each "%20" shown as a blank
};

FlashVerdict readFlashVerdict(const std::string& address);

// Whether a navigation of the check browser is a verdict: not empty and not
// the check page itself (the marker found case-sensitively anywhere).
bool isFlashVerdict(const std::string& address, const std::string& checkMarker);

}  // namespace launcher
