/*
 * Binds the shared services and state into one context for the windows.
 */
#include "base/window_context.h"

namespace launcher {

// editionValue is moved into edition, so profile, constants and texts must refer to the member,
// which is declared before them.
WindowContext::WindowContext(platform::Platform& platform, Edition editionValue, WindowFlow& flow,
                             Workers& workers)
    : platform(platform),
      system(platform.system()),
      app(platform.application()),
      edition(std::move(editionValue)),
      profile(edition.profile),
      constants(edition.constants),
      texts(edition.texts),
      log(system),
      update(system, log, edition.constants.updateMode, edition.constants.currentVersion),
      flow(flow),
      workers(workers) {
  log.setPath(".\\aa_updateself_log.txt");
}

WindowContext::~WindowContext() = default;

}  // namespace launcher
