// Fuzz target: an address through the rules that read it, as a page or a
// hostile server may send it: the login browser's navigation rules (the
// hand-over to the game window with its show-login suffix, the AIR
// hand-over's quoted argument), the game browser's game-boot rule, the
// client commands with their screen values and titles, and the new-window
// policy.
//
// Input: the address; the last bytes choose the edition's markers, the
// brand and the screen.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/command_line_argument.h"
#include "common/format.h"
#include "common/new_window_policy.h"
#include "common/query.h"
#include "common/text.h"
#include "fuzz/fuzz_check.h"
#include "game/game_rules.h"
#include "login/login_navigation_rules.h"
#include "platform/posix/command_line.h"

namespace {

using launcher::BuildProfile;

const std::string kSuffix = "&exeparam_showlogin=5&g_ad_pm_id=";

// The editions' markers after start-up: launcher mode 5 with and without an
// ad channel, mode 6 (the AIR edition), and a profile without markers.
BuildProfile profileFor(unsigned choice) {
  BuildProfile p;
  if (choice % 4 != 3) {
    p.gameBootMarker = "kestro_gameboot.php?";
    p.loginGameBootMarker = "kestro_gameboot.php?";
    p.airGameBootMarker = "kestro_airgameboot.php?";
    p.passThroughMarker = "&iswd=1";
    p.accountPageMarker = "127.0.0.1:18090/mini/login.html?";
    p.loginPageMarker = "/127.0.0.1:18090/mini/login.html?";
  }
  p.launcherMode = choice % 4 == 2 ? 6 : 5;
  p.adChannelId = choice % 4 == 1 ? "77" : "";
  p.gameTitle = "Saltmere";
  return p;
}

bool holds(const std::string& text, const std::string& marker) {
  return !marker.empty() && text.find(marker) != std::string::npos;
}

// A value read from the address: a piece of it without "&".
void checkReadValue(const std::string& value, const std::string& address) {
  FUZZ_CHECK(value.find('&') == std::string::npos);
  FUZZ_CHECK(address.find(value) != std::string::npos);
}

void checkLoginRules(const std::string& address, const BuildProfile& p) {
  const launcher::LoginNavigationDecision d = launcher::decideLoginNavigation(address, p);
  FUZZ_CHECK((d.rule == launcher::LoginRule::Game) == holds(address, p.loginGameBootMarker));
  FUZZ_CHECK(!d.handOver || d.rule == launcher::LoginRule::Game);
  FUZZ_CHECK(!d.readsZone || d.rule == launcher::LoginRule::Game);
  if (d.rule == launcher::LoginRule::Game) FUZZ_CHECK(d.cancel == d.handOver);
  if (d.rule == launcher::LoginRule::Air) FUZZ_CHECK(d.cancel);
  if (d.rule == launcher::LoginRule::AccountPage || d.rule == launcher::LoginRule::Other)
    FUZZ_CHECK(!d.cancel);
  if (!d.readsZone) FUZZ_CHECK(d.zone.empty());
  checkReadValue(d.zone, address);
  if (!d.handOver) {
    FUZZ_CHECK(d.gameAddress.empty());
    return;
  }
  // The game window gets the address, at most with the suffix added once,
  // and reads the same zone from it.
  FUZZ_CHECK(d.gameAddress == address || d.gameAddress == address + kSuffix + p.adChannelId);
  FUZZ_CHECK(launcher::withShowLoginSuffix(d.gameAddress, p) == d.gameAddress);
  if (d.readsZone) {
    const launcher::GameNavigationDecision g = launcher::decideGameNavigation(d.gameAddress, p);
    FUZZ_CHECK(g.rule != launcher::GameRule::GameBoot || g.zone == d.zone);
  }
}

// An address that may go to the AIR updater as one quoted argument is read
// back by that program as exactly that address, whatever it ends with.
void checkQuotedArgument(const std::string& address) {
  if (!launcher::isSafeQuotedArgument(address)) return;
  const std::vector<std::string> arguments =
      platform::posix::splitCommandLine(launcher::quotedCommandLineArgument(address));
  FUZZ_CHECK(arguments.size() == 1 && arguments.front() == address);
}

void checkGameRules(const std::string& address, const BuildProfile& p) {
  const launcher::GameNavigationDecision d = launcher::decideGameNavigation(address, p);
  FUZZ_CHECK((d.rule == launcher::GameRule::ReturnToLogin) == holds(address, p.loginPageMarker));
  FUZZ_CHECK(d.cancel == (d.rule == launcher::GameRule::ReturnToLogin));
  if (d.rule != launcher::GameRule::GameBoot) FUZZ_CHECK(d.zone.empty());
  checkReadValue(d.zone, address);
}

void checkTitle(const std::string& title, const launcher::ZoneTitlePattern& pattern,
                const std::string& zone, const std::string& playerName) {
  FUZZ_CHECK(title.size() <= pattern.text.size() + zone.size() + playerName.size() + 64);
  if (!pattern.numbered) FUZZ_CHECK(title.find(zone) != std::string::npos);
}

void checkClientCommand(const std::string& address, const std::string& brand, platform::Size screen,
                        int workAreaHeight) {
  const std::optional<launcher::ClientCommand> command = launcher::readClientCommand(address);
  FUZZ_CHECK(command.has_value() ==
             (address.find(launcher::kClientCommandMarker) != std::string::npos));
  if (!command) return;
  for (const std::string* value :
       {&command->screen, &command->account, &command->server, &command->playerName})
    checkReadValue(*value, address);
  FUZZ_CHECK(command->startService == (launcher::getParamValue(address, "restart") == "1"));

  const launcher::ScreenDecision screenDecision =
      launcher::decideScreen(command->screen, screen, workAreaHeight);
  FUZZ_CHECK((screenDecision.action == launcher::ScreenAction::None) == command->screen.empty());
  if (screenDecision.action == launcher::ScreenAction::FixSize) {
    FUZZ_CHECK(screenDecision.size.width > 320 && screenDecision.size.width <= screen.width);
    FUZZ_CHECK(screenDecision.size.height > 240 && screenDecision.size.height <= workAreaHeight);
  }

  // The titles, from the edition's pattern or none; the brand rules may
  // replace the pattern. A title rule never fails on what a page sends.
  for (const std::string& start : {std::string("orvu-Saltmere-%s区"), std::string()}) {
    launcher::ZoneTitlePattern pattern{start, false};
    const std::string zone = command->server;
    const std::string handOver = launcher::handOverTitle(pattern, "Saltmere", zone);
    checkTitle(handOver, pattern, zone, "");
    const std::string boot = launcher::gameBootTitle(pattern, brand, "Saltmere", zone);
    checkTitle(boot, pattern, zone, "");
    const std::string title =
        launcher::clientCommandTitle(pattern, brand, "Saltmere", zone, command->playerName);
    checkTitle(title, pattern, zone, command->playerName);
  }
}

// A new window opens only for a web address or a blank window.
void checkNewWindow(const std::string& address) {
  if (!launcher::newWindowAllowed(address)) return;
  if (address.empty() || launcher::equalsIgnoreCase(address, "about:blank")) return;
  const std::size_t colon = address.find(':');
  FUZZ_CHECK(colon != std::string::npos);
  const std::string scheme = launcher::asciiLower(address.substr(0, colon));
  FUZZ_CHECK(scheme == "http" || scheme == "https");
  FUZZ_CHECK(address.compare(colon, 3, "://") == 0 && address.size() > colon + 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const unsigned profileChoice = input.ConsumeIntegral<std::uint8_t>();
  const char* const brands[] = {"orvu", "fenwo", "ravk"};
  const std::string brand = brands[input.ConsumeIntegralInRange<unsigned>(0, 2)];
  const platform::Size screen{input.ConsumeIntegralInRange<int>(640, 7680),
                              input.ConsumeIntegralInRange<int>(480, 4320)};
  const int workAreaHeight = screen.height - input.ConsumeIntegralInRange<int>(0, 100);
  const std::string address = input.ConsumeRemainingBytesAsString();

  const BuildProfile profile = profileFor(profileChoice);
  checkLoginRules(address, profile);
  checkQuotedArgument(address);
  checkGameRules(address, profile);
  try {
    checkClientCommand(address, brand, screen, workAreaHeight);
  } catch (const launcher::FormatError&) {
    FUZZ_CHECK(!"a title rule failed on a page's values");
  }
  checkNewWindow(address);
  return 0;
}
