// The order of version texts ("1.0.9.0"): piece by piece, split at the dots,
// each piece compared as a number, a missing piece counting as 0 (so
// "1.0.9" and "1.0.9.0" are the same version). A text with a piece that is
// not a plain decimal number has no place in the order.
#pragma once

#include <optional>
#include <string_view>

namespace launcher {

// Negative, 0 or positive as a is older than, the same as or newer than b;
// nullopt when either text is not a version.
std::optional<int> compareVersions(std::string_view a, std::string_view b);

// Whether candidate is a version newer than current; false when either is
// not a version.
bool isNewerVersion(std::string_view candidate, std::string_view current);

}  // namespace launcher
