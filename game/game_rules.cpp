/*
 * Turns addresses, screen values, zones and window measurements into decisions, without touching a
 * window or a browser. A client command's address is split by readClientCommand; its screen text
 * then goes to decideScreen, and its server and player name to clientCommandTitle. Nothing is
 * remembered here between calls: the one thing that lasts is the caller's ZoneTitlePattern, which
 * the game-boot and client-command titles may overwrite, so the order of those calls affects later
 * titles. Placement starts from a default computed from the screen and gives way to the saved one
 * only if that passes every test.
 */
#include "game/game_rules.h"

#include <algorithm>

#include "base/profile_file.h"
#include "common/format.h"
#include "common/query.h"

namespace launcher {
namespace {

// An empty marker has to match nothing: find would report it at position 0, and a profile without
// a login marker would send every address back to the login page.
bool contains(const std::string& text, const std::string& marker) {
  return !marker.empty() && text.find(marker) != std::string::npos;
}

constexpr int kMinimumWidth = 130;
constexpr int kMinimumHeight = 50;
// The conversion must agree with the numbered flag set beside the pattern: fillZoneTitle passes an
// int for %d and the zone's text for %s.
constexpr const char* kFenwoPattern = "fenwo-Ondrith-Saltmere%d区";
constexpr const char* kRavkPattern = "ravk-Ondrith-Saltmere%s区";
constexpr const char* kNoPatternTitle = "%s[%s区]";

}  // namespace

GameNavigationDecision decideGameNavigation(const std::string& address,
                                            const BuildProfile& profile) {
  GameNavigationDecision d;
  if (address.empty()) return d;
  // Tested first, so an address holding both markers returns to the login page.
  if (contains(address, profile.loginPageMarker)) {
    d.rule = GameRule::ReturnToLogin;
    d.cancel = true;
  } else if (contains(address, profile.gameBootMarker)) {
    d.rule = GameRule::GameBoot;
    d.zone = getParamValue(address, "zoneid");
  }
  return d;
}

std::optional<ClientCommand> readClientCommand(const std::string& address) {
  if (address.find(kClientCommandMarker) == std::string::npos) return std::nullopt;
  ClientCommand c;
  c.screen = getParamValue(address, "screen");
  c.account = getParamValue(address, "account");
  c.server = getParamValue(address, "server");
  c.playerName = getParamValue(address, "playername");
  c.startService = getParamValue(address, "restart") == "1";
  return c;
}

ScreenDecision decideScreen(const std::string& value, platform::Size screen, int workAreaHeight) {
  if (value.empty()) return {};
  if (value == "0*0") return {ScreenAction::FreeSize, {}};
  if (value == "full") return {ScreenAction::Maximise, {}};
  const std::size_t star = value.find('*');
  const std::string widthText = star == std::string::npos ? std::string{} : value.substr(0, star);
  const std::string heightText = star == std::string::npos ? value : value.substr(star + 1);
  int width = readWholeNumber(widthText);
  int height = readWholeNumber(heightText);
  // Judges the requested size before the caps: "320*600" frees the size because 320 is not above
  // the limit. On a 1920 wide screen with a work area 1040 high, "1280*2000" becomes 1280 by 1040.
  if (width <= 320 || height <= 240) return {ScreenAction::FreeSize, {}};
  width = std::min(width, screen.width);
  height = std::min(height, workAreaHeight);
  return {ScreenAction::FixSize, {width, height}};
}

int zoneNumber(const std::string& zone) {
  // Nine digits at most keep stoi within int, as 999999999 still fits; a longer zone counts as no
  // number.
  if (zone.empty() || zone.size() > 9 || zone.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::stoi(zone);
}

std::string fillZoneTitle(const ZoneTitlePattern& pattern, const std::string& zone) {
  // Zone "30" fills the pattern with 6.
  if (pattern.numbered) return format(pattern.text, zoneNumber(zone) - 24);
  return format(pattern.text, zone);
}

std::string handOverTitle(const ZoneTitlePattern& pattern, const std::string& gameTitle,
                          const std::string& zone) {
  if (!pattern.text.empty()) return fillZoneTitle(pattern, zone);
  return format(kNoPatternTitle, gameTitle, zone);
}

std::string gameBootTitle(ZoneTitlePattern& pattern, const std::string& brand,
                          const std::string& gameTitle, const std::string& zone) {
  if (pattern.text.empty()) return format(kNoPatternTitle, gameTitle, zone);
  // Filled with the present pattern before the brand is looked at, so a FormatError here leaves
  // the pattern unreplaced. For "fenwo", zone 24 keeps the pattern, while zone 25 switches to the
  // numbered one and shows 1.
  std::string title = fillZoneTitle(pattern, zone);
  if (brand == "fenwo" && zoneNumber(zone) > 24) {
    pattern = {kFenwoPattern, true};
    title = fillZoneTitle(pattern, zone);
  }
  if (brand == "ravk") {
    pattern = {kRavkPattern, false};
    title = fillZoneTitle(pattern, zone);
  }
  return title;
}

std::string clientCommandTitle(ZoneTitlePattern& pattern, const std::string& brand,
                               const std::string& gameTitle, const std::string& zone,
                               const std::string& playerName) {
  // Leaves the pattern empty, so the brand rules below do not apply to a run that began without
  // one.
  if (pattern.text.empty()) return format(kNoPatternTitle, gameTitle, zone) + ":" + playerName;
  std::string title = fillZoneTitle(pattern, zone) + ":" + playerName;
  if (brand == "fenwo" && zoneNumber(zone) > 24) {
    pattern = {kFenwoPattern, true};
    title = fillZoneTitle(pattern, zone) + ":" + playerName;
  }
  if (brand == "ravk") {
    pattern = {kRavkPattern, false};
    title = fillZoneTitle(pattern, zone);
  }
  return title;
}

std::optional<std::intptr_t> resizeZone(platform::Point p, platform::Size s) {
  const int w = s.width;
  const int h = s.height;
  auto in = [&](int x0, int x1, int y0, int y1) {
    return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
  };
  // The 10 pixel corners come before the 3 pixel edges, which they overlap: in an 800 by 600
  // window (12, 1) is Top, but (5, 1) is TopLeft.
  if (in(0, 10, 0, 10)) return hit::TopLeft;
  if (in(w - 10, w, h - 10, h)) return hit::BottomRight;
  if (in(w - 10, w, 0, 10)) return hit::TopRight;
  if (in(0, 10, h - 10, h)) return hit::BottomLeft;
  if (in(3, w - 3, 0, 3)) return hit::Top;
  if (in(0, 3, 3, h - 3)) return hit::Left;
  if (in(w - 3, w, 3, h - 3)) return hit::Right;
  if (in(3, w - 3, h - 3, h)) return hit::Bottom;
  return std::nullopt;
}

platform::Rect defaultGamePlacement(platform::Size screen) {
  platform::Rect r;
  // The width taken off is twice the left margin, which centres the window: 1920 by 1080 gives
  // left 128, top 50, 1664 by 880. A 1280 by 720 screen gives 50, 20, 1180 by 640.
  if (screen.width >= 1366) {
    r.width = screen.width - 256;
    r.left = 128;
  } else {
    r.width = screen.width - 100;
    r.left = 50;
  }
  if (screen.height >= 960) {
    r.height = screen.height - 200;
    r.top = 50;
  } else {
    r.height = screen.height - 80;
    r.top = 20;
  }
  return r;
}

namespace {

bool overlaps(const platform::Rect& a, const platform::Rect& b) {
  const auto right = [](const platform::Rect& r) {
    // Summed in long long because saved values may lie near the limits of int, where left + width
    // would overflow.
    return static_cast<long long>(r.left) + r.width;
  };
  const auto bottom = [](const platform::Rect& r) {
    return static_cast<long long>(r.top) + r.height;
  };
  return a.left < right(b) && b.left < right(a) && a.top < bottom(b) && b.top < bottom(a);
}

}  // namespace

platform::Rect chooseGamePlacement(const SavedPlacement& saved, platform::Size screen,
                                   int workAreaHeight,
                                   const std::vector<platform::Rect>& monitors) {
  const platform::Rect d = defaultGamePlacement(screen);
  // Each missing value is filled on its own, so the tests below may see a mix of saved and default
  // numbers.
  const platform::Rect r{saved.left.value_or(d.left), saved.top.value_or(d.top),
                         saved.width.value_or(d.width), saved.height.value_or(d.height)};
  const bool coversScreen =
      r.left == 0 && r.top == 0 && r.width >= screen.width - 5 && r.height >= workAreaHeight - 5;
  const bool tooSmall = r.width < kMinimumWidth || r.height < kMinimumHeight;
  const std::vector<platform::Rect> screens =
      monitors.empty() ? std::vector<platform::Rect>{{0, 0, screen.width, screen.height}}
                       : monitors;
  bool offScreen = true;
  // Grows a box around all monitors, whose corner may be negative when one stands left of or above
  // the primary. Two of 1920 by 1080 side by side give 3840 by 1080, so a saved width of 4000 is
  // too large.
  int left = screens.front().left, top = screens.front().top;
  int right = left + screens.front().width, bottom = top + screens.front().height;
  for (const platform::Rect& monitor : screens) {
    if (overlaps(r, monitor)) offScreen = false;
    left = std::min(left, monitor.left);
    top = std::min(top, monitor.top);
    right = std::max(right, monitor.left + monitor.width);
    bottom = std::max(bottom, monitor.top + monitor.height);
  }
  // Larger than all the monitors together: no window of the launcher's was
  // ever that size on this machine (a title once widened one beyond it).
  const bool tooLarge = r.width > right - left || r.height > bottom - top;
  // One failed test discards all four saved values, so position and size stay matched.
  if (coversScreen || tooSmall || offScreen || tooLarge) return d;
  return r;
}

// Sees the key code alone, so C, V and X are kept with or without Ctrl.
KeyHandOff keyHandOff(std::uint32_t key) {
  switch (key) {
    case 0x08:  // backspace
    case 0x25:  // left
    case 0x26:  // up
    case 0x27:  // right
    case 0x28:  // down
    case 0x43:  // C
    case 0x56:  // V
    case 0x58:  // X
      return KeyHandOff::Kept;
    case 0x0D:  // enter
    case 0x1B:  // escape
      return KeyHandOff::Returned;
    default:
      return KeyHandOff::Accelerator;
  }
}

}  // namespace launcher
