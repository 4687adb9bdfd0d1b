// Test edition air: the orvu edition with launcher mode 6 (AIR login page and update movie) and the
// client folder switched on.
#include "common/build_profile.h"
#include "editions/orvu/orvu_edition.h"

namespace launcher {

Edition currentEdition() {
  Edition edition = orvuEdition();
  edition.profile.launcherMode = 6;
  edition.profile.clientFolder = true;
  return edition;
}

}  // namespace launcher
