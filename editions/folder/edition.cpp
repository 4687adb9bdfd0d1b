// Test edition folder: the orvu edition with the client folder switch on,
// so that the branches orvu leaves dark are built and run. Orvu's launcher
// mode 5 stays: with the switch on, the client folder is made on the fixed
// drive with the most free space (on Linux the user's data folder), the
// settings file is created there by the set-up's writes, and the resource
// cache service programs are written there and started from there.
#include "common/build_profile.h"
#include "editions/orvu/orvu_edition.h"

namespace launcher {

Edition currentEdition() {
  Edition edition = orvuEdition();
  edition.profile.clientFolder = true;
  return edition;
}

}  // namespace launcher
