/*
 * Sorts an address by substring markers from the build profile and returns a decision without
 * acting on it. The game marker is tested before the AIR and account page markers, so an address
 * holding several takes the first match. One that matches none stays Other and is not cancelled.
 */
#include "login/login_navigation_rules.h"

#include "common/query.h"

namespace launcher {
namespace {

bool contains(const std::string& text, const std::string& marker) {
  // An empty marker would be found in every address, so it counts as absent and its rule stays
  // off.
  return !marker.empty() && text.find(marker) != std::string::npos;
}

}  // namespace

std::string withShowLoginSuffix(const std::string& address, const BuildProfile& profile) {
  // In mode 5 "p?a=1&b=2" gains the suffix, while "p?a=1" comes back unchanged for want of an "&".
  if (profile.launcherMode != 5 || address.find("exeparam_showlogin") != std::string::npos ||
      address.find('?') == std::string::npos || address.find('&') == std::string::npos)
    return address;
  return address + "&exeparam_showlogin=5&g_ad_pm_id=" + profile.adChannelId;
}

LoginNavigationDecision decideLoginNavigation(const std::string& address,
                                              const BuildProfile& profile) {
  LoginNavigationDecision d;
  if (address.empty()) return d;
  if (contains(address, profile.loginGameBootMarker)) {
    d.rule = LoginRule::Game;
    const bool passThrough =
        contains(address, profile.passThroughMarker) && profile.launcherMode != 5;
    d.cancel = !passThrough;
    d.handOver = !passThrough;
    d.readsZone = contains(address, profile.gameBootMarker);
    if (d.readsZone) d.zone = getParamValue(address, "zoneid");
    if (d.handOver) d.gameAddress = withShowLoginSuffix(address, profile);
    return d;
  }
  if (contains(address, profile.airGameBootMarker)) {
    d.rule = LoginRule::Air;
    d.cancel = true;
    return d;
  }
  if (contains(address, profile.accountPageMarker)) d.rule = LoginRule::AccountPage;
  return d;
}

bool isSafeQuotedArgument(std::string_view address) {
  for (const char c : address) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the 0x20 test
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

}  // namespace launcher
