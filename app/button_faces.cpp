#include "app/button_faces.h"

#include "app/runtime.h"

namespace launcher {

bool loadButtonFaces(Runtime& runtime, platform::ImageButton& button,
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
