// The tray menu's commands, which the game window's menu, buttons and keys
// share: reload, show/hide, cache clearing, the HOSTS file and quitting.
#include "app/runtime.h"
#include "browser/background_form.h"
#include "game/game_form.h"
#include "login/login_form.h"
#include "tools/clear_form.h"

namespace launcher {

void Tpxwloginfrm::mniNreloadwebClick() {
  const bool inGame = runtime_.shared.inGame;
  if (Tpxwgamefrm* game = runtime_.windows.game.get();
      game != nullptr && game->form().showing() && !game->FGameUrl.empty() && inGame) {
    runtime_.log.write("F5 reload game_url!!!");
    game->NavigateGame(game->FGameUrl);
  }
  if (form_->showing() && !inGame) {
    runtime_.log.write("F5 reload login_url!!!");
    LoginWeb(runtime_.profile.loginPageUrl);
  }
}

// The toggle follows its own record, not what is on the screen: the first
// use after start-up hides.
void Tpxwloginfrm::mniNShowHideClick() {
  shownToggle_ = !shownToggle_;
  const bool shown = shownToggle_;
  const bool inGame = runtime_.shared.inGame;
  TDLGBG* background = runtime_.windows.background.get();
  if (inGame || !shown) {
    if (background) background->form().hide();
    form_->hide();
  } else {
    if (background) background->form().show();
    form_->show();
  }
  if (Tpxwgamefrm* game = runtime_.windows.game.get()) {
    if (inGame && shown)
      game->form().show();
    else
      game->form().hide();
  }
  if (shown) {
    runtime_.app.restore();
    if (!inGame) stackWindows();
  }
}

void Tpxwloginfrm::mniNclearClick() {
  if (Tclearfrm* clear = runtime_.windows.clear.get()) clear->form().show();
}

void Tpxwloginfrm::mniHOSTS1Click() {
  const std::string hosts =
      runtime_.system.expandEnvironment("%SystemRoot%\\System32\\drivers\\etc\\hosts");
  runtime_.system.shellExecute("", "notepad", hosts, "");
}

void Tpxwloginfrm::ConfirmExit() {
  platform::MessageBoxOptions options;
  options.defaultButton = 2;
  const platform::MessageBoxResult answer = runtime_.app.messageBox(
      runtime_.texts[UiText::ExitQuestion], runtime_.texts[UiText::ExitQuestionCaption],
      platform::MessageBoxButtons::OkCancel, platform::MessageBoxIcon::Question, form_->handle(),
      options);
  if (answer == platform::MessageBoxResult::Ok) runtime_.app.terminate();
}

}  // namespace launcher
