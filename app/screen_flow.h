// Where the launcher's windows meet. Everything that passes from one window
// to another goes through here: the hand-over from the login screen to the
// game window and the way back, zone changes and the server's name, the
// player's commands (reload, show/hide, cache clearing, HOSTS, quit, F5 and
// F9), the window-stacking step, whether a game is in play, and the tray
// hint. A window decides from its own events and asks the flow for what
// concerns another window; no window reaches another one itself.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/window_flow.h"
#include "platform/types.h"

namespace launcher {

class Runtime;
class Tpxwloginfrm;

class ScreenFlow final : public WindowFlow {
 public:
  explicit ScreenFlow(Runtime& runtime) : rt_(runtime) {}
  ScreenFlow(const ScreenFlow&) = delete;
  ScreenFlow& operator=(const ScreenFlow&) = delete;

  // ---- The login screen and the game window ----
  // The login page went to a game-boot address: the login screen gives way
  // to the game window, which loads the decided address.
  void enterGame(const LoginNavigationDecision& decision) override;
  // The game page went back to the login page.
  void returnToLogin() override;
  // The game page went to another game-boot address; zone may be empty.
  void changeZone(const std::string& zone) override;
  // The server-info worker's name for the zone it asked about (main thread).
  void showServerName(const std::string& zone, const std::string& name) override;
  // A client command named the player: the tray hint and the application
  // title say so.
  void namePlayer(const std::string& hint) override;
  // The background window with the login window on it.
  void showLoginScreen() override;
  void hideLoginScreen() override;

  // ---- The player's commands ----
  // F5 and the menus' reload: the page the player sees.
  void reload() override;
  // F5 at the login screen, as the message filter sees it.
  void reloadLoginPageKey() override;
  // F9, the tray and the menus: the toggle follows its own record, not what
  // is on the screen (the first use hides, the next shows); in game the
  // login screen stays hidden and only the game window comes and goes.
  void showOrHide() override;
  void clearCaches() override;
  void openHosts() override;
  // The quit question, in front of the window the player sees.
  void confirmExit() override;
  // A close button: hides with the edition's close-to-hide switch, else
  // asks the quit question.
  void closeButton() override;

  // ---- What the windows ask of each other ----
  // The game window shows a page the player is in.
  bool gameInPlay() const override;
  // The game window while the player is in game and it is visible, else the
  // login window.
  platform::WindowHandle playerWindow() const override;
  // The login window above its background (and the check-update window
  // above both); while a question is up the login window is not made
  // topmost. Orders windows only, never moves the keyboard.
  void stackWindows() override;
  // The check-update window blocks the login window while it is up, and is
  // placed over its outer rectangle.
  void setLoginBlocked(bool blocked) override;
  std::optional<platform::Rect> loginOuterBounds() const override;
  void showVersion(const std::string& version) override;
  // The background window drags the login window along, shows it, and
  // passes it the keyboard.
  void moveLoginTo(platform::Point topLeft, bool force) override;
  void showLogin() override;
  void passKeyboardToLogin() override;
  // The source of the page the player sees, for the cache dialog: the game
  // page while a game is in play, the login page at the login screen;
  // done(gamePage, html) is called for it, not at all when neither shows.
  void playerPageSource(
      std::function<void(bool gamePage, const platform::Text& html)> done) override;
  // The cache dialog's "SIZE": the game window's place and size.
  void setGameBounds(const platform::Rect& bounds) override;

 private:
  void reloadLoginPage(Tpxwloginfrm& login);

  Runtime& rt_;
  bool shownToggle_ = true;
};

}  // namespace launcher
