// Tpxwgamefrm: the borderless, resizable game window. It draws its own title
// bar (icon, title text and six small image buttons) above the game browser,
// which fills the window but for a 3-pixel frame. It loads the game address
// it is given, watches the game page's navigations and carries out the
// page's client commands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/launcher_form.h"
#include "base/web_browser_with_ui.h"
#include "common/launch_limiter.h"
#include "game/game_rules.h"
#include "platform/forms.h"
#include "platform/types.h"

namespace launcher {

class WindowContext;

class Tpxwgamefrm : public LauncherForm {
 public:
  explicit Tpxwgamefrm(WindowContext& runtime);
  ~Tpxwgamefrm();

  // The application-wide message filter: sees every message the main
  // thread's loop retrieves, before dispatch; handled true keeps the
  // message from being dispatched.
  void ApplicationMessage(platform::Message& msg, bool& handled);

  // The one way to load an address in the game browser.
  void NavigateGame(const std::string& address);
  // The address the window's first showing loads, and the one F5 reloads.
  void setGameAddress(const std::string& address) { FGameUrl = address; }
  const std::string& gameAddress() const { return FGameUrl; }
  // The zone-title pattern for the rest of the run (the brand rules of a
  // zone change may replace it).
  ZoneTitlePattern& zoneTitlePattern() { return FZoneTitlePattern; }
  // Both titles: the window's caption and the title label.
  void setTitles(const std::string& title);
  // The source of the game page, for the cache dialog.
  void pageSource(std::function<void(const platform::Text& html)> done);

  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormClose();
  bool FormCloseQuery();
  void FormMouseDown(platform::MouseButton button, platform::Point clientPoint);
  void FormResize();
  // WM_NCHITTEST: a resize zone, or nullopt for the window's default answer.
  std::optional<std::intptr_t> WMNCHitTest(const platform::Message& message);
  // WM_SYSCOMMAND; true when the command is not to be passed on.
  bool WMSysCommand(std::uintptr_t command);

  void PlaceWindow(bool useSaved);
  void LayoutTitleBar();
  void FocusGamePage();

  void wbrwsrwth_gameBeforeNavigate2(platform::NavigationRequest& request);
  void wbrwsrwth_gameNewWindow2(platform::NewWindowRequest& request);
  void wbrwsrwth_gameNewWindow3(platform::NewWindowRequest& request);

  void smgbtnmenuMouseUp(platform::MouseButton button, platform::Point clientPoint);
  void smgbtncloseClick();
  void smgbtntuopanClick();
  void smgbtnminClick();
  void smgbtnmaxClick();
  void smgbtnhuifuClick();
  void mniNresetwinClick();

 private:
  friend struct FormInspector;  // the tests' view of the window's state

  // The game address: the address last passed to NavigateGame.
  std::string FGameUrl;
  // The game page has fixed the window's size: no resize zones, no dragging.
  bool FFixedSize = false;
  // Set by the first show; while clear, resizing saves nothing.
  bool FFirstShown = false;
  // Where a double-click toggles maximise and restore (client coordinates).
  TitleRect FTitleRect;
  // The zone-title pattern for the rest of the run (the brand rules may
  // replace the profile's).
  ZoneTitlePattern FZoneTitlePattern;

  // The new windows the game page opens and the service its commands start.
  LaunchLimiter launches_;

  void carryOutClientCommand(const ClientCommand& command);
  void applyScreen(const std::string& value);
  void startResourceCacheService();
  void loadFaces(platform::ImageButton& button, const std::string& name);
  bool maximisedLook() const;
  // The point of a double-click in this window's client coordinates, when
  // it was aimed at the window or at its title label or icon.
  std::optional<platform::Point> titleBarPoint(const platform::Message& message) const;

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
