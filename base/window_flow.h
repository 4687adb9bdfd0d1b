// The screen flow as the windows see it: what a window asks for that
// concerns another window or the whole launcher (the hand-over, zone
// changes, the player's commands, the stacking step). app/ implements it
// (ScreenFlow) and hands it to every window; no window sees another.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/types.h"

namespace launcher {

// The login window's decision to hand the player over (login/).
struct LoginNavigationDecision;

class WindowFlow {
 public:
  virtual ~WindowFlow() = default;

  // ---- The login screen and the game window ----
  // The login page went to a game-boot address: the login screen gives way
  // to the game window, which loads the decided address.
  virtual void enterGame(const LoginNavigationDecision& decision) = 0;
  // The game page went back to the login page.
  virtual void returnToLogin() = 0;
  // The game page went to another game-boot address; zone may be empty.
  virtual void changeZone(const std::string& zone) = 0;
  // The server-info worker's name for the zone it asked about (main thread).
  virtual void showServerName(const std::string& zone, const std::string& name) = 0;
  // A client command named the player: the tray hint and the application
  // title say so.
  virtual void namePlayer(const std::string& hint) = 0;
  // The background window with the login window on it.
  virtual void showLoginScreen() = 0;
  virtual void hideLoginScreen() = 0;

  // ---- The player's commands ----
  // F5 and the menus' reload: the page the player sees.
  virtual void reload() = 0;
  // F5 at the login screen, as the message filter sees it.
  virtual void reloadLoginPageKey() = 0;
  // F9, the tray and the menus: the toggle follows its own record, not what
  // is on the screen (the first use hides, the next shows); in game the
  // login screen stays hidden and only the game window comes and goes.
  virtual void showOrHide() = 0;
  virtual void clearCaches() = 0;
  virtual void openHosts() = 0;
  // The quit question, in front of the window the player sees.
  virtual void confirmExit() = 0;
  // A close button: hides with the edition's close-to-hide switch, else
  // asks the quit question.
  virtual void closeButton() = 0;

  // ---- What the windows ask of each other ----
  // The game window shows a page the player is in.
  virtual bool gameInPlay() const = 0;
  // The game window while the player is in game and it is visible, else the
  // login window.
  virtual platform::WindowHandle playerWindow() const = 0;
  // The login window above its background (and the check-update window
  // above both); while a question is up the login window is not made
  // topmost. Orders windows only, never moves the keyboard.
  virtual void stackWindows() = 0;
  // The check-update window blocks the login window while it is up, and is
  // placed over its outer rectangle.
  virtual void setLoginBlocked(bool blocked) = 0;
  virtual std::optional<platform::Rect> loginOuterBounds() const = 0;
  virtual void showVersion(const std::string& version) = 0;
  // The background window drags the login window along, shows it, and
  // passes it the keyboard.
  virtual void moveLoginTo(platform::Point topLeft, bool force) = 0;
  virtual void showLogin() = 0;
  virtual void passKeyboardToLogin() = 0;
  // The source of the page the player sees, for the cache dialog: the game
  // page while a game is in play, the login page at the login screen;
  // done(gamePage, html) is called for it, not at all when neither shows.
  virtual void playerPageSource(
      std::function<void(bool gamePage, const platform::Text& html)> done) = 0;
  // The cache dialog's "SIZE": the game window's place and size.
  virtual void setGameBounds(const platform::Rect& bounds) = 0;

 protected:
  WindowFlow() = default;
  WindowFlow(const WindowFlow&) = default;
  WindowFlow& operator=(const WindowFlow&) = default;
};

}  // namespace launcher
