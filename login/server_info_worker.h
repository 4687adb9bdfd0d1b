// TGetServerInfo: asks the operator's server-info service for the name of
// the zone the player entered and, when the answer is accepted, shows it as
// the game window's title.
#pragma once

#include "login/server_info_answer.h"

namespace launcher {

class WindowContext;

class TGetServerInfo {
 public:
  // Starts one worker owned by the runtime. It copies the address and the
  // current zone now; the titles change on the main thread, only while that
  // zone is still the current one.
  static void start(WindowContext& rt);
};

}  // namespace launcher
