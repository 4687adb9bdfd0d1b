// Test edition folder: the orvu edition with the client folder switched on (launcher mode 5: the
// resource cache service runs from the client folder).
#include "common/build_profile.h"
#include "editions/orvu/orvu_edition.h"

namespace launcher {

Edition currentEdition() {
  Edition edition = orvuEdition();
  edition.profile.clientFolder = true;
  return edition;
}

}  // namespace launcher
