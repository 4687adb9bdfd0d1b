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

Runtime::Runtime(platform::Platform& platform, Edition editionValue)
    : WindowContext(platform, std::move(editionValue), screenFlow, workerThreads) {}

Runtime::~Runtime() = default;

UpdateRun* Runtime::updateRun() { return updateWorker.get(); }

}  // namespace launcher
