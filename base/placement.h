// Placing a window centred over an area, each coordinate rounded to the
// nearest whole number with halves going to the even neighbour.
#pragma once

#include <cmath>

#include "platform/types.h"

namespace launcher {

inline platform::Rect centredOver(platform::Rect bounds, const platform::Rect& area) {
  bounds.left = static_cast<int>(std::nearbyint(area.left + (area.width - bounds.width) / 2.0));
  bounds.top = static_cast<int>(std::nearbyint(area.top + (area.height - bounds.height) / 2.0));
  return bounds;
}

inline platform::Rect centredOnScreen(const platform::Rect& bounds, const platform::Size& screen) {
  return centredOver(bounds, {0, 0, screen.width, screen.height});
}

}  // namespace launcher
