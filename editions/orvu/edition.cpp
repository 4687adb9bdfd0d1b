// The program built with this folder is the orvu edition as it stands.
#include "common/build_profile.h"
#include "editions/orvu/orvu_edition.h"

namespace launcher {

Edition currentEdition() { return orvuEdition(); }

}  // namespace launcher
