// The faces of a window's image buttons, read from the program's resources.
// Every window loads them the same way: a missing resource leaves that face
// as the design has it, and a resource that holds no picture ends that
// button's faces there, with a log line, so that the window still opens.
#pragma once

#include <span>
#include <string>

#include "platform/forms.h"

namespace launcher {

class WindowContext;

struct ButtonFace {
  std::string resource;
  platform::ImageButton::Face face;
};

// Loads the faces in the order given; false when one of them held no
// picture (the faces after it are left as they are).
bool loadButtonFaces(WindowContext& runtime, platform::ImageButton& button,
                     std::span<const ButtonFace> faces);

}  // namespace launcher
