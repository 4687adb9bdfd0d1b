/*
 * Converts between screen and form coordinates for the game window's frame, leaving the choice of
 * resize zone to resizeZone.
 */
#include "game/frame_geometry.h"

#include "game/game_rules.h"

namespace launcher {
namespace {

// The 16-bit cast keeps the sign: 0xFFF6 means -10, as happens on a monitor left of the primary
// one.
int low16(std::intptr_t v) { return static_cast<std::int16_t>(v & 0xFFFF); }
int high16(std::intptr_t v) { return static_cast<std::int16_t>((v >> 16) & 0xFFFF); }

}  // namespace

std::optional<std::intptr_t> resizeZoneAt(const platform::Form& form, std::intptr_t lParam) {
  const platform::Rect window = form.bounds();
  const platform::Point client{low16(lParam) - window.left, high16(lParam) - window.top};
  return resizeZone(client, form.clientSize());
}

platform::Point belowControl(const platform::Form& form, const platform::Control& control) {
  const platform::Rect window = form.bounds();
  const platform::Rect r = control.bounds();
  return {window.left + r.left, window.top + r.top + r.height};
}

}  // namespace launcher
