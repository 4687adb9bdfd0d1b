// Test edition air: the orvu edition as an edition that works with the AIR
// desktop client, so that the branches orvu leaves dark are built and run.
//  - Launcher mode 6: with the maker's updater program beside the launcher,
//    the settings file is read a second time and the AIR login page is
//    loaded instead of the login page; no F9 hot key is registered; a
//    game-boot address carrying the pass-through marker loads in the login
//    browser instead of going to the game window.
//  - Client folder switch on: mode 6 writes the AIR update movie (the
//    resource RESUPDATER) beside the launcher only with this switch.
//  - The AIR login page is a page of its own on the login host, so that a
//    run shows which of the two pages was loaded.
#include "common/build_profile.h"
#include "editions/orvu/orvu_edition.h"

#ifndef LAUNCHER_LOGIN_HOST
#define LAUNCHER_LOGIN_HOST "127.0.0.1:18090"
#endif

namespace launcher {

Edition currentEdition() {
  Edition edition = orvuEdition();
  edition.profile.launcherMode = 6;
  edition.profile.clientFolder = true;
  edition.profile.airLoginPageUrl =
      std::string("http://") + LAUNCHER_LOGIN_HOST + "/mini/airlogin.html?mac={@mac}";
  return edition;
}

}  // namespace launcher
