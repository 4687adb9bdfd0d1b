// Where the game window's own frame answers: the resize zone under the
// system's hit-test point and the place the title bar's menu opens. Both
// read the form as it is on the screen; a borderless form's client area is
// the whole window on every platform.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/forms.h"
#include "platform/types.h"

namespace launcher {

// WM_NCHITTEST's lParam (a screen point, two signed 16-bit halves) made a
// client point of the form and tested against its resize zones; nullopt
// where the form's default answer applies.
std::optional<std::intptr_t> resizeZoneAt(const platform::Form& form, std::intptr_t lParam);

// The bottom-left corner of a control of the form, on the screen.
platform::Point belowControl(const platform::Form& form, const platform::Control& control);

}  // namespace launcher
