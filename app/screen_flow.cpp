#include "app/screen_flow.h"

#include "app/runtime.h"
#include "browser/background_form.h"
#include "game/game_form.h"
#include "game/game_rules.h"
#include "login/login_form.h"
#include "login/login_navigation_rules.h"
#include "login/server_info_worker.h"
#include "tools/clear_form.h"
#include "update/check_update_form.h"

namespace launcher {

// ---- The login screen and the game window ----

void ScreenFlow::hideLoginScreen() {
  if (Tpxwloginfrm* login = rt_.windows.login.get()) login->form().hide();
  if (TDLGBG* background = rt_.windows.background.get()) background->form().hide();
}

void ScreenFlow::showLoginScreen() {
  if (TDLGBG* background = rt_.windows.background.get()) background->form().show();
  if (Tpxwloginfrm* login = rt_.windows.login.get()) login->form().show();
  stackWindows();
}

// The hand-over: the login screen hides (when the navigation was
// cancelled), the zone is recorded, and the game window shows and loads the
// game address; the login page stops. The player is never left without a
// window: a hand-over that fails before the game window shows brings the
// login screen back.
void ScreenFlow::enterGame(const LoginNavigationDecision& decision) {
  Tpxwgamefrm* game = rt_.windows.game.get();
  if (decision.cancel) hideLoginScreen();
  rt_.shared.currentZone.set(decision.readsZone ? decision.zone : std::string{});
  if (decision.handOver && game != nullptr) {
    try {
      rt_.shared.inGame = true;
      rt_.log.writef("fix login stop jumpurl:%s", decision.gameAddress);
      game->setGameAddress(decision.gameAddress);
      game->form().show();
      if (Tpxwloginfrm* login = rt_.windows.login.get()) login->stopPage();
      game->NavigateGame(game->gameAddress());
    } catch (const std::exception&) {
      if (!game->form().showing()) {
        rt_.shared.inGame = false;
        showLoginScreen();
      }
      throw;
    }
  }
  if (decision.readsZone) {
    if (!decision.zone.empty() && game != nullptr)
      game->setTitles(
          handOverTitle(game->zoneTitlePattern(), rt_.profile.gameTitle, decision.zone));
    TGetServerInfo::start(rt_);
  }
}

void ScreenFlow::returnToLogin() {
  if (Tpxwgamefrm* game = rt_.windows.game.get()) game->form().hide();
  rt_.shared.inGame = false;
  if (Tpxwloginfrm* login = rt_.windows.login.get()) {
    login->LoginWeb(rt_.profile.loginPageUrl);
    showLoginScreen();
  }
}

void ScreenFlow::changeZone(const std::string& zone) {
  rt_.shared.currentZone.set(zone);
  rt_.shared.inGame = true;
  Tpxwgamefrm* game = rt_.windows.game.get();
  if (!zone.empty() && game != nullptr)
    game->setTitles(gameBootTitle(game->zoneTitlePattern(), rt_.profile.platformBrand,
                                  rt_.profile.gameTitle, zone));
  TGetServerInfo::start(rt_);
}

// A name that comes after the player changed zone is not this zone's.
void ScreenFlow::showServerName(const std::string& zone, const std::string& name) {
  if (rt_.shared.currentZone.get() != zone) {
    rt_.log.writef("server info for zone %s came after the zone changed", zone);
    return;
  }
  if (Tpxwgamefrm* game = rt_.windows.game.get()) game->setTitles(name);
}

void ScreenFlow::namePlayer(const std::string& hint) {
  if (Tpxwloginfrm* login = rt_.windows.login.get()) login->setTrayHint(hint);
  rt_.app.setTitle(hint);
}

// ---- The player's commands ----

void ScreenFlow::reload() {
  const bool inGame = rt_.shared.inGame;
  if (Tpxwgamefrm* game = rt_.windows.game.get();
      game != nullptr && game->form().showing() && !game->gameAddress().empty() && inGame) {
    rt_.log.write("F5 reload game_url!!!");
    game->NavigateGame(game->gameAddress());
  }
  if (Tpxwloginfrm* login = rt_.windows.login.get();
      login != nullptr && login->form().showing() && !inGame)
    reloadLoginPage(*login);
}

void ScreenFlow::reloadLoginPageKey() {
  Tpxwloginfrm* login = rt_.windows.login.get();
  const Tpxwgamefrm* game = rt_.windows.game.get();
  if (login == nullptr || !login->form().showing() || rt_.shared.inGame ||
      (game != nullptr && game->form().showing()))
    return;
  reloadLoginPage(*login);
}

void ScreenFlow::reloadLoginPage(Tpxwloginfrm& login) {
  rt_.log.write("F5 reload login_url!!!");
  login.LoginWeb(rt_.profile.loginPageUrl);
}

void ScreenFlow::showOrHide() {
  shownToggle_ = !shownToggle_;
  const bool shown = shownToggle_;
  const bool inGame = rt_.shared.inGame;
  const auto setVisible = [](platform::Form& form, bool visible) {
    if (visible)
      form.show();
    else
      form.hide();
  };
  if (TDLGBG* background = rt_.windows.background.get())
    setVisible(background->form(), shown && !inGame);
  if (Tpxwloginfrm* login = rt_.windows.login.get()) setVisible(login->form(), shown && !inGame);
  if (Tpxwgamefrm* game = rt_.windows.game.get()) setVisible(game->form(), shown && inGame);
  if (shown) {
    rt_.app.restore();
    stackWindows();
  }
}

void ScreenFlow::clearCaches() {
  if (Tclearfrm* clear = rt_.windows.clear.get()) clear->form().showModal();
}

// The HOSTS file is the system's: its editor runs with elevation, asked of
// the player at that moment.
void ScreenFlow::openHosts() {
  const Tpxwloginfrm* login = rt_.windows.login.get();
  rt_.system.shellExecute("runas", "notepad", rt_.system.hostsFilePath(), "",
                          platform::ShowMode::Normal,
                          login != nullptr ? login->form().handle() : 0);
}

// OK ends the message loop; the exit steps of the start-up follow.
void ScreenFlow::confirmExit() {
  platform::MessageBoxOptions options;
  options.defaultButton = 2;
  const platform::MessageBoxResult answer =
      rt_.app.messageBox(rt_.texts[UiText::ExitQuestion], rt_.texts[UiText::ExitQuestionCaption],
                         platform::MessageBoxButtons::OkCancel, platform::MessageBoxIcon::Question,
                         playerWindow(), options);
  if (answer == platform::MessageBoxResult::Ok) rt_.app.terminate();
}

void ScreenFlow::closeButton() {
  if (rt_.profile.closeToHide)
    showOrHide();
  else
    confirmExit();
}

// ---- What the windows ask of each other ----

bool ScreenFlow::gameInPlay() const {
  const Tpxwgamefrm* game = rt_.windows.game.get();
  return game != nullptr && game->form().showing() && !game->gameAddress().empty() &&
         rt_.shared.inGame;
}

platform::WindowHandle ScreenFlow::playerWindow() const {
  if (const Tpxwgamefrm* game = rt_.windows.game.get();
      game != nullptr && rt_.shared.inGame && game->form().visible())
    return game->form().handle();
  if (const Tpxwloginfrm* login = rt_.windows.login.get()) return login->form().handle();
  return 0;
}

void ScreenFlow::stackWindows() {
  const bool questionUp = rt_.shared.openQuestions > 0;
  rt_.log.write(questionUp ? "setwindowpos on messagebox!" : "setwindowpos!");
  if (TDLGBG* background = rt_.windows.background.get()) background->stackBelowLogin();
  if (Tpxwloginfrm* login = rt_.windows.login.get())
    login->form().setZOrder(questionUp ? platform::ZOrder::Top : platform::ZOrder::Topmost);
  if (Tcheckupdate* checkUpdate = rt_.windows.checkUpdate.get()) checkUpdate->keepOnTop();
}

void ScreenFlow::setLoginBlocked(bool blocked) {
  if (Tpxwloginfrm* login = rt_.windows.login.get()) login->setBlocked(blocked);
}

std::optional<platform::Rect> ScreenFlow::loginOuterBounds() const {
  const Tpxwloginfrm* login = rt_.windows.login.get();
  if (login == nullptr) return std::nullopt;
  return login->outerBounds();
}

void ScreenFlow::showVersion(const std::string& version) {
  if (Tpxwloginfrm* login = rt_.windows.login.get()) login->showVersion(version);
}

void ScreenFlow::moveLoginTo(platform::Point topLeft, bool force) {
  if (Tpxwloginfrm* login = rt_.windows.login.get()) login->moveTo(topLeft, force);
}

void ScreenFlow::showLogin() {
  if (Tpxwloginfrm* login = rt_.windows.login.get()) login->show();
}

// The background takes no keys: when the player activates the launcher
// through it (a click on its edge, a drag), the keyboard goes on to the login
// window and its page. A question up or a disabled login window (an update
// running) keeps the keyboard where it is.
void ScreenFlow::passKeyboardToLogin() {
  Tpxwloginfrm* login = rt_.windows.login.get();
  if (login == nullptr || rt_.shared.openQuestions > 0) return;
  platform::Form& loginForm = login->form();
  if (loginForm.visible() && loginForm.enabled()) loginForm.bringToForeground();
}

void ScreenFlow::playerPageSource(
    std::function<void(bool gamePage, const platform::Text& html)> done) {
  if (gameInPlay()) {
    rt_.windows.game->pageSource([done](const platform::Text& html) { done(true, html); });
  }
  Tpxwloginfrm* login = rt_.windows.login.get();
  if (login != nullptr && login->form().showing() && !rt_.shared.inGame)
    login->pageSource([done](const platform::Text& html) { done(false, html); });
}

void ScreenFlow::setGameBounds(const platform::Rect& bounds) {
  if (Tpxwgamefrm* game = rt_.windows.game.get()) game->form().setBounds(bounds);
}

}  // namespace launcher
