// The game window's rules as plain functions: which rule takes a navigation
// of the game browser, the client commands and their screen values, the zone
// titles of the platform brands, the resize zones of the borderless frame,
// the window's placement and the keys the game page keeps for itself.
// Tpxwgamefrm applies what they decide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/build_profile.h"
#include "platform/types.h"

namespace launcher {

// ---- Navigation of the game browser ----

enum class GameRule {
  ReturnToLogin,  // the game page went back to the login page
  GameBoot,       // a game-boot address: zone, titles, server-info worker
  Other,          // only logged
};

struct GameNavigationDecision {
  GameRule rule = GameRule::Other;
  bool cancel = false;
  std::string zone;  // "zoneid" of a game-boot address
};

GameNavigationDecision decideGameNavigation(const std::string& address,
                                            const BuildProfile& profile);

// ---- Client commands ----

inline constexpr const char* kClientCommandMarker = "client_command.html?";

struct ClientCommand {
  std::string screen;
  std::string account;
  std::string server;
  std::string playerName;
  bool startService = false;  // "restart" exactly "1"
};

// The command an address carries; nullopt when it is no client command.
std::optional<ClientCommand> readClientCommand(const std::string& address);

enum class ScreenAction { None, FreeSize, Maximise, FixSize };

struct ScreenDecision {
  ScreenAction action = ScreenAction::None;
  platform::Size size;  // FixSize: the window's new size
};

// The "screen" value: empty, "0*0", "full" or W*H. A size not above 320*240
// frees the window's size; a larger one is capped to the screen's width and
// the work area's height.
ScreenDecision decideScreen(const std::string& value, platform::Size screen, int workAreaHeight);

// ---- Zone titles ----

// The zone-title pattern as the run goes on: the profile's pattern until a
// brand rule replaces it. A numbered pattern takes the zone's number minus 24.
struct ZoneTitlePattern {
  std::string text;
  bool numbered = false;
};

// The zone read as a decimal whole number; 0 when it is not one.
int zoneNumber(const std::string& zone);

// The pattern filled with the zone; FormatError when it does not take it.
std::string fillZoneTitle(const ZoneTitlePattern& pattern, const std::string& zone);

// The title the login window's hand-over sets: the pattern with the zone, or
// the game title with the zone in brackets when there is no pattern.
std::string handOverTitle(const ZoneTitlePattern& pattern, const std::string& gameTitle,
                          const std::string& zone);

// The game-boot title rule and the client-command title rule; each may
// replace the pattern for the rest of the run.
std::string gameBootTitle(ZoneTitlePattern& pattern, const std::string& brand,
                          const std::string& gameTitle, const std::string& zone);
std::string clientCommandTitle(ZoneTitlePattern& pattern, const std::string& brand,
                               const std::string& gameTitle, const std::string& zone,
                               const std::string& playerName);

// ---- Frame ----

namespace hit {
inline constexpr std::intptr_t Left = 10;
inline constexpr std::intptr_t Right = 11;
inline constexpr std::intptr_t Top = 12;
inline constexpr std::intptr_t TopLeft = 13;
inline constexpr std::intptr_t TopRight = 14;
inline constexpr std::intptr_t Bottom = 15;
inline constexpr std::intptr_t BottomLeft = 16;
inline constexpr std::intptr_t BottomRight = 17;
}  // namespace hit

// The resize zone under a point in client coordinates of a window of that
// size; nullopt where the window's default answer applies.
std::optional<std::intptr_t> resizeZone(platform::Point client, platform::Size window);

// Left, top, right and bottom in client coordinates; right and bottom are
// outside.
struct TitleRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool contains(platform::Point p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
};

struct SavedPlacement {
  std::optional<int> left, top, width, height;  // nullopt: missing or not a number
};

// The default placement on a primary screen of that size.
platform::Rect defaultGamePlacement(platform::Size screen);

// Where the window goes: the saved placement unless it is missing, covers
// the primary screen from its corner as a maximised window would, lies off
// every monitor (none of its pixels on one) or is smaller than the window's
// minimum size. Without monitors the primary screen is the only one.
platform::Rect chooseGamePlacement(const SavedPlacement& saved, platform::Size screen,
                                   int workAreaHeight,
                                   const std::vector<platform::Rect>& monitors = {});

// ---- Keys ----

enum class KeyHandOff {
  Kept,         // the page keeps it: not translated as an accelerator
  Returned,     // dispatched again in the usual way
  Accelerator,  // offered to the page's accelerator translation
};

// For WM_KEYDOWN / WM_KEYUP with a key code of at most 255.
KeyHandOff keyHandOff(std::uint32_t virtualKey);

}  // namespace launcher
