// What some tests read of a window's own state, which no control shows: the
// login page monitor's counters, the game window's frame switches and
// title-bar zone, the background's blend. The windows name this struct as
// their friend; nothing but tests includes it.
#pragma once

#include <array>
#include <cstdint>

#include "browser/background_form.h"
#include "game/game_form.h"
#include "login/login_form.h"

namespace launcher {

struct FormInspector {
  // The login page monitor: 0 pending, 1 loaded, -1 failed.
  static std::int32_t& loadState(Tpxwloginfrm& login) { return login.FLoadState; }
  static std::int32_t& navigationCount(Tpxwloginfrm& login) { return login.FNavCount; }
  static bool accountProbePending(const Tpxwloginfrm& login) { return login.FAccountProbe; }
  // The login browser's rectangle after set-up.
  static platform::Rect loginBrowserRect(const Tpxwloginfrm& login) {
    return login.loginBrowserRect;
  }
  // The platform's browsers and the title label (the Win32 back end's tests
  // drive the real controls).
  static platform::Browser& loginPage(Tpxwloginfrm& login) { return login.wbrwsrwth1->browser(); }
  static platform::Browser& gamePage(Tpxwgamefrm& game) { return game.wbrwsrwth_game->browser(); }
  static platform::Label& gameTitle(Tpxwgamefrm& game) { return *game.stlbr_title; }

  // The game window: a fixed size (no resize zones), its first showing,
  // the double-click zone of its title bar.
  static bool& fixedSize(Tpxwgamefrm& game) { return game.FFixedSize; }
  static bool& firstShown(Tpxwgamefrm& game) { return game.FFirstShown; }
  static TitleRect titleRect(const Tpxwgamefrm& game) { return game.FTitleRect; }

  // Blend operation, flags, constant opacity, alpha format.
  static std::array<std::uint8_t, 4> blend(const TDLGBG& background) { return background.FBlend; }
};

}  // namespace launcher
