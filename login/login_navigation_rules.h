// The login browser's navigation rules as a plain decision: which rule takes
// an address, whether the navigation is cancelled, and what a hand-over to
// the game window carries. Tpxwloginfrm::wbrwsrwth1BeforeNavigate2 applies it.
#pragma once

#include <string>
#include <string_view>

#include "common/build_profile.h"

namespace launcher {

enum class LoginRule {
  Game,         // a game-boot address: handed to the game window (or passed through)
  Air,          // an AIR game-boot address: handed to the maker's updater program
  AccountPage,  // the login page itself: arms the account probe
  Other,        // only logged
};

struct LoginNavigationDecision {
  LoginRule rule = LoginRule::Other;
  bool cancel = false;
  // Game rule: the game window takes the player (false under pass-through).
  bool handOver = false;
  // Game rule with the game-boot marker: the zone is read, the titles are set
  // and a server-info worker starts.
  bool readsZone = false;
  std::string zone;         // "zoneid" of the address; empty when absent
  std::string gameAddress;  // what the game window loads, with the showlogin suffix
};

// The suffix that tells the game page it was started by the launcher; added
// in launcher mode 5 to an address with a query that holds "&" and no
// "exeparam_showlogin" yet.
std::string withShowLoginSuffix(const std::string& address, const BuildProfile& profile);

LoginNavigationDecision decideLoginNavigation(const std::string& address,
                                              const BuildProfile& profile);

// Whether an address may go to another program as one quoted argument: no
// double quote and no control character can end or split it. Backslashes
// are the quoting's (quotedCommandLineArgument) to keep whole.
bool isSafeQuotedArgument(std::string_view address);

}  // namespace launcher
