// The window-stacking step: the login window stays above its background;
// while the Flash question is up neither is made topmost, so the question
// stays in front; the check-update window stays above both. The step orders
// windows and never moves the keyboard: it runs at every activation of the
// login window, so a player who clicks into the page and types reaches the
// page.
#include "app/runtime.h"
#include "browser/background_form.h"
#include "login/login_form.h"
#include "update/check_update_form.h"

namespace launcher {

void Tpxwloginfrm::stackWindows() {
  TDLGBG* background = runtime_.windows.background.get();
  const bool questionUp = runtime_.shared.openQuestions > 0;
  runtime_.log.write(questionUp ? "setwindowpos on messagebox!" : "setwindowpos!");
  if (background) background->stackBelowLogin();
  form_->setZOrder(questionUp ? platform::ZOrder::Top : platform::ZOrder::Topmost);
  if (Tcheckupdate* checkUpdate = runtime_.windows.checkUpdate.get()) checkUpdate->keepOnTop();
}

}  // namespace launcher
