// The orvu edition's profile, constants and texts. The test editions beside it
// start from this edition and switch on what it leaves off.
#pragma once

#include "common/build_profile.h"

namespace launcher {

Edition orvuEdition();

}  // namespace launcher
