// Test edition anim: the orvu edition with the desktop animation, autorun and autorun game-start
// switched on.
#include "common/build_profile.h"
#include "editions/orvu/orvu_edition.h"

namespace launcher {

Edition currentEdition() {
  Edition edition = orvuEdition();
  edition.profile.desktopAnimation = true;
  edition.profile.autorun = true;
  edition.profile.autorunGameStart = true;
  return edition;
}

}  // namespace launcher
