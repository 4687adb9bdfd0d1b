// Tpxwgamefrm: the borderless, resizable game window. It draws its own title
// bar (icon, title text and six small image buttons) above the game browser,
// which fills the window but for a 3-pixel frame.
#pragma once

#include <memory>
#include <string>

#include "app/launcher_form.h"
#include "browser/web_browser_with_ui.h"
#include "platform/forms.h"
#include "platform/types.h"

namespace launcher {

class Runtime;

class Tpxwgamefrm : public LauncherForm {
 public:
  explicit Tpxwgamefrm(Runtime& runtime);
  ~Tpxwgamefrm();

  // The application-wide message filter: sees every message the main
  // thread's loop retrieves, before dispatch; handled true keeps the
  // message from being dispatched.
  void ApplicationMessage(platform::Message& msg, bool& handled);

  // The one way to load an address in the game browser.
  void NavigateGame(const std::string& address);

  // The game address: the address last passed to NavigateGame.
  std::string FGameUrl;

 public:
  std::unique_ptr<platform::Image> titleimage;
  std::unique_ptr<platform::Label> stlbr_title;

  std::unique_ptr<platform::ImageButton> smgbtnmenu;
  std::unique_ptr<platform::ImageButton> smgbtnclose;
  std::unique_ptr<platform::ImageButton> smgbtntuopan;
  std::unique_ptr<platform::ImageButton> smgbtnmin;
  std::unique_ptr<platform::ImageButton> smgbtnmax;
  std::unique_ptr<platform::ImageButton> smgbtnhuifu;  // the restore button

  std::unique_ptr<TWebBrowserWithUI> wbrwsrwth_game;

  // The title bar's popup menu and the indices of its items.
  std::unique_ptr<platform::PopupMenu> pm1;
  int mniNreloadweb = -1;
  int mniNShowHide = -1;
  int mniNclear = -1;
  int mniNHosts = -1;
  int mniN1 = -1;
  int mniNresetwin = -1;
  int mniN2 = -1;
  int mniNclose = -1;
};

}  // namespace launcher
