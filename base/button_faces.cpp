#include "base/button_faces.h"

#include "base/window_context.h"

namespace launcher {

bool loadButtonFaces(WindowContext& runtime, platform::ImageButton& button,
                     std::span<const ButtonFace> faces) {
  for (const ButtonFace& face : faces) {
    const auto picture = runtime.system.resource(face.resource);
    if (picture && !button.setFace(face.face, *picture)) {
      runtime.log.writef("button face %s is not a picture", face.resource);
      return false;
    }
  }
  return true;
}

}  // namespace launcher
