// The player's commands on the login window's buttons, the tray icon and its
// menu. Those that concern more than this window are the screen flow's,
// which the game window's menu, buttons and keys reach as well.
#include "base/window_context.h"
#include "login/login_form.h"

namespace launcher {

void Tpxwloginfrm::openInBrowserProgram(const std::string& address) {
  runtime_.system.shellExecute("open", "iexplore.exe", address, "", platform::ShowMode::Normal,
                               form_->handle());
}

void Tpxwloginfrm::smgbtnkefuClick() { openInBrowserProgram(runtime_.profile.serviceUrl); }
void Tpxwloginfrm::smgbtnmainwebClick() { openInBrowserProgram(runtime_.profile.homePageUrl); }
void Tpxwloginfrm::smgbtnchongzhiClick() { openInBrowserProgram(runtime_.profile.rechargeUrl); }
void Tpxwloginfrm::smgbtnbbsClick() { openInBrowserProgram(runtime_.profile.forumUrl); }
void Tpxwloginfrm::smgother1Click() { openInBrowserProgram(""); }

void Tpxwloginfrm::smgbtnminiClick() { runtime_.app.minimize(); }

void Tpxwloginfrm::smgbtncloseClick() { runtime_.flow.closeButton(); }
void Tpxwloginfrm::ConfirmExit() { runtime_.flow.confirmExit(); }
void Tpxwloginfrm::NcloseClick() { runtime_.flow.confirmExit(); }
void Tpxwloginfrm::mniNreloadwebClick() { runtime_.flow.reload(); }
void Tpxwloginfrm::mniNShowHideClick() { runtime_.flow.showOrHide(); }
void Tpxwloginfrm::trycn1DblClick() { runtime_.flow.showOrHide(); }
void Tpxwloginfrm::mniNclearClick() { runtime_.flow.clearCaches(); }
void Tpxwloginfrm::mniHOSTS1Click() { runtime_.flow.openHosts(); }

}  // namespace launcher
