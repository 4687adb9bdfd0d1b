// The player's commands: the login window's buttons, the tray icon and its
// menu. The game window's menu, buttons and keys call the same handlers, so
// each one decides from the in-game flag which window the player sees.
#include "app/runtime.h"
#include "browser/background_form.h"
#include "game/game_form.h"
#include "login/login_form.h"
#include "tools/clear_form.h"

namespace launcher {

platform::WindowHandle Tpxwloginfrm::playerWindow() const {
  if (const Tpxwgamefrm* game = runtime_.windows.game.get();
      game != nullptr && runtime_.shared.inGame && game->form().visible())
    return game->form().handle();
  return form_->handle();
}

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

void Tpxwloginfrm::smgbtncloseClick() {
  if (runtime_.profile.closeToHide)
    mniNShowHideClick();
  else
    ConfirmExit();
}

// Owned by the window the player sees, so that the question is in front of
// it (the game window while in game). OK ends the message loop; the exit
// steps of the start-up follow.
void Tpxwloginfrm::ConfirmExit() {
  platform::MessageBoxOptions options;
  options.defaultButton = 2;
  const platform::MessageBoxResult answer = runtime_.app.messageBox(
      runtime_.texts[UiText::ExitQuestion], runtime_.texts[UiText::ExitQuestionCaption],
      platform::MessageBoxButtons::OkCancel, platform::MessageBoxIcon::Question, playerWindow(),
      options);
  if (answer == platform::MessageBoxResult::Ok) runtime_.app.terminate();
}

void Tpxwloginfrm::NcloseClick() { ConfirmExit(); }

void Tpxwloginfrm::mniNreloadwebClick() {
  const bool inGame = runtime_.shared.inGame;
  if (Tpxwgamefrm* game = runtime_.windows.game.get(); game != nullptr && game->form().showing() &&
                                                       game->wbrwsrwth_game != nullptr &&
                                                       !game->FGameUrl.empty() && inGame) {
    runtime_.log.write("F5 reload game_url!!!");
    game->NavigateGame(game->FGameUrl);
  }
  if (form_->showing() && wbrwsrwth1 != nullptr && !inGame) {
    runtime_.log.write("F5 reload login_url!!!");
    LoginWeb(runtime_.profile.loginPageUrl);
  }
}

// The toggle follows its own record, not what is on the screen: the first
// use after start-up hides, the next shows. While in game the login screen
// stays hidden and only the game window comes and goes.
void Tpxwloginfrm::mniNShowHideClick() {
  shownToggle_ = !shownToggle_;
  const bool shown = shownToggle_;
  const bool inGame = runtime_.shared.inGame;
  const auto setVisible = [](platform::Form& form, bool visible) {
    if (visible)
      form.show();
    else
      form.hide();
  };
  TDLGBG* background = runtime_.windows.background.get();
  if (background != nullptr) setVisible(background->form(), shown && !inGame);
  setVisible(*form_, shown && !inGame);
  if (Tpxwgamefrm* game = runtime_.windows.game.get()) setVisible(game->form(), shown && inGame);
  if (shown) {
    runtime_.app.restore();
    stackWindows();
  }
}

void Tpxwloginfrm::trycn1DblClick() { mniNShowHideClick(); }

void Tpxwloginfrm::mniNclearClick() {
  if (Tclearfrm* clear = runtime_.windows.clear.get()) clear->form().showModal();
}

void Tpxwloginfrm::mniHOSTS1Click() {
  runtime_.system.shellExecute("", "notepad", runtime_.system.hostsFilePath(), "",
                               platform::ShowMode::Normal, form_->handle());
}

}  // namespace launcher
