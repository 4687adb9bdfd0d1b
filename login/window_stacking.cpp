// The window-stacking step: the login window stays above its background;
// while the Flash question is up neither is made topmost, so the question
// stays in front; the check-update window stays above both.
#include "app/runtime.h"
#include "browser/background_form.h"
#include "login/login_form.h"
#include "update/check_update_form.h"

namespace launcher {

void Tpxwloginfrm::stackWindows() {
  TDLGBG* background = runtime_.windows.background.get();
  if (runtime_.shared.openQuestions > 0) {
    runtime_.log.write("setwindowpos on messagebox!");
    if (background) background->form().setZOrder(platform::ZOrder::Top);
    form_->setZOrder(platform::ZOrder::Top);
  } else {
    runtime_.log.write("setwindowpos!");
    if (background) background->form().setZOrder(platform::ZOrder::Top);
    form_->setZOrder(platform::ZOrder::Topmost);
    if (background && runtime_.app.foregroundWindow() != background->form().handle())
      background->form().bringToForeground();
  }
  Tcheckupdate* checkUpdate = runtime_.windows.checkUpdate.get();
  if (checkUpdate && checkUpdate->form().showing() && checkUpdate->form().visible()) {
    runtime_.log.write("setwindowpos on checkupdate!");
    checkUpdate->form().setZOrder(platform::ZOrder::Topmost);
  }
}

}  // namespace launcher
