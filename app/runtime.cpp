/*
 * Builds the process-wide state in declaration order and defines the window set's teardown here,
 * where the form types are complete.
 */
#include "app/runtime.h"

#include "browser/background_form.h"
#include "desktop/desktop_animation_form.h"
#include "game/game_form.h"
#include "login/login_form.h"
#include "tools/clear_form.h"
#include "update/check_update_form.h"
#include "update/update_worker.h"

namespace launcher {

Windows::Windows() = default;

// Destroyed in the reverse order of their creation.
Windows::~Windows() {
  animation.reset();
  clear.reset();
  game.reset();
  checkUpdate.reset();
  login.reset();
  background.reset();
}

// profile, constants and texts refer into the edition member, so edition must stay declared before
// them.
Runtime::Runtime(platform::Platform& platform, Edition editionValue)
    : platform(platform),
      system(platform.system()),
      app(platform.application()),
      edition(std::move(editionValue)),
      profile(edition.profile),
      constants(edition.constants),
      texts(edition.texts),
      log(system),
      update(system, log, edition.constants.updateMode, edition.constants.currentVersion) {
  // Lines go to the working directory until startUp moves the log to the temporary folder.
  log.setPath(".\\aa_updateself_log.txt");
}

Runtime::~Runtime() = default;

}  // namespace launcher
