// The hand-over and game window rules as tables: addresses through the login
// browser's and the game browser's rules, client commands and their screen
// values, the brand titles, the resize zones, the placement and the keys.
#include "game/game_rules.h"

#include <gtest/gtest.h>

#include "common/format.h"
#include "login/login_navigation_rules.h"

namespace {

using launcher::BuildProfile;
using launcher::GameRule;
using launcher::LoginRule;

// The orvu edition's markers after start-up, with the devsite host.
BuildProfile orvu() {
  BuildProfile p;
  p.gameBootMarker = "kestro_gameboot.php?";
  p.loginGameBootMarker = "kestro_gameboot.php?";
  p.airGameBootMarker = "kestro_airgameboot.php?";
  p.passThroughMarker = "&iswd=1";
  p.accountPageMarker = "h:1/mini/login.html?";
  p.loginPageMarker = "/h:1/mini/login.html?";
  p.launcherMode = 5;
  p.adChannelId = "";
  return p;
}

const std::string kSuffix = "&exeparam_showlogin=5&g_ad_pm_id=";

TEST(LoginNavigationRules, AddressesThroughTheRules) {
  struct Case {
    const char* address;
    LoginRule rule;
    bool cancel;
    bool readsZone;
    const char* zone;
    std::string gameAddress;
  } cases[] = {
      {"http://g/kestro_gameboot.php?zoneid=12&u=a", LoginRule::Game, true, true, "12",
       "http://g/kestro_gameboot.php?zoneid=12&u=a" + kSuffix},
      // Inside a frame the address is the same text: handed over alike.
      {"http://g/frame/kestro_gameboot.php?u=a&zoneid=7", LoginRule::Game, true, true, "7",
       "http://g/frame/kestro_gameboot.php?u=a&zoneid=7" + kSuffix},
      // No zone: handed over, the zone reads empty.
      {"http://g/kestro_gameboot.php?u=a&v=b", LoginRule::Game, true, true, "",
       "http://g/kestro_gameboot.php?u=a&v=b" + kSuffix},
      // No "&": unchanged.
      {"http://g/kestro_gameboot.php?zoneid=3", LoginRule::Game, true, true, "3",
       "http://g/kestro_gameboot.php?zoneid=3"},
      // The suffix already there (anywhere): unchanged.
      {"http://g/kestro_gameboot.php?zoneid=3&exeparam_showlogin=1", LoginRule::Game, true, true,
       "3", "http://g/kestro_gameboot.php?zoneid=3&exeparam_showlogin=1"},
      // A fragment stays where it is; the suffix goes to the end.
      {"http://g/kestro_gameboot.php?zoneid=4&a=1#top", LoginRule::Game, true, true, "4",
       "http://g/kestro_gameboot.php?zoneid=4&a=1#top" + kSuffix},
      // Both markers: the game rule wins over the account page.
      {"http://h:1/mini/login.html?next=kestro_gameboot.php?zoneid=5&x=1", LoginRule::Game, true,
       true, "5", "http://h:1/mini/login.html?next=kestro_gameboot.php?zoneid=5&x=1" + kSuffix},
      // Mode 5 ignores the pass-through marker.
      {"http://g/kestro_gameboot.php?zoneid=9&iswd=1", LoginRule::Game, true, true, "9",
       "http://g/kestro_gameboot.php?zoneid=9&iswd=1" + kSuffix},
      // The AIR marker does not hold the game marker.
      {"http://g/kestro_airgameboot.php?zoneid=2&pid=p", LoginRule::Air, true, false, "", ""},
      {"http://h:1/mini/login.html?a=1", LoginRule::AccountPage, false, false, "", ""},
      {"http://elsewhere/page.html", LoginRule::Other, false, false, "", ""},
      {"", LoginRule::Other, false, false, "", ""},
      // Markers compare with letter case.
      {"http://g/KESTRO_GAMEBOOT.php?zoneid=1&a=b", LoginRule::Other, false, false, "", ""},
  };
  const BuildProfile profile = orvu();
  for (const Case& c : cases) {
    const auto d = launcher::decideLoginNavigation(c.address, profile);
    EXPECT_EQ(d.rule, c.rule) << c.address;
    EXPECT_EQ(d.cancel, c.cancel) << c.address;
    EXPECT_EQ(d.handOver, c.rule == LoginRule::Game) << c.address;
    EXPECT_EQ(d.readsZone, c.readsZone) << c.address;
    EXPECT_EQ(d.zone, c.zone) << c.address;
    EXPECT_EQ(d.gameAddress, c.gameAddress) << c.address;
  }
}

TEST(LoginNavigationRules, PassThroughOutsideModeFiveLoadsInTheLoginBrowserButReadsTheZone) {
  BuildProfile profile = orvu();
  profile.launcherMode = 6;
  const auto passed =
      launcher::decideLoginNavigation("http://g/kestro_gameboot.php?zoneid=9&iswd=1", profile);
  EXPECT_EQ(passed.rule, LoginRule::Game);
  EXPECT_FALSE(passed.cancel);
  EXPECT_FALSE(passed.handOver);
  EXPECT_TRUE(passed.readsZone);
  EXPECT_EQ(passed.zone, "9");
  // Outside mode 5 a handed-over address gets no suffix.
  const auto handed =
      launcher::decideLoginNavigation("http://g/kestro_gameboot.php?zoneid=9&a=1", profile);
  EXPECT_TRUE(handed.handOver);
  EXPECT_EQ(handed.gameAddress, "http://g/kestro_gameboot.php?zoneid=9&a=1");
}

TEST(LoginNavigationRules, TheAdChannelGoesIntoTheSuffix) {
  BuildProfile profile = orvu();
  profile.adChannelId = "77";
  EXPECT_EQ(launcher::withShowLoginSuffix("http://g/x?a=1&b=2", profile),
            "http://g/x?a=1&b=2&exeparam_showlogin=5&g_ad_pm_id=77");
  EXPECT_EQ(launcher::withShowLoginSuffix("http://g/x&a=1", profile), "http://g/x&a=1");
}

TEST(LoginNavigationRules, OnlyAddressesThatStayOneQuotedArgumentGoToTheUpdater) {
  const std::pair<std::string, bool> cases[] = {
      {"http://g/kestro_airgameboot.php?pid=1&qid=2", true},
      {"http://g/a b?x=1", true},
      {"http://g/a\"b", false},
      {"http://g/a\" --evil \"", false},
      {"http://g/a\nb", false},
      {"http://g/a\tb", false},
      {std::string("http://g/a\0b", 12), false},
      {"http://g/a\x7f", false},
      {"http://g/区", true},
      // Backslashes, also at the end: the quoting doubles them before the
      // closing quote, so the updater reads them back as they are.
      {"http://g/kestro_airgameboot.php?pid=1\\", true},
      {"http://g/kestro_airgameboot.php?pid=1\\\\", true},
      {"http://g/a\\b?x=1", true},
  };
  for (const auto& [address, safe] : cases)
    EXPECT_EQ(launcher::isSafeQuotedArgument(address), safe) << address;
}

TEST(GameNavigationRules, AddressesThroughTheRules) {
  struct Case {
    const char* address;
    GameRule rule;
    bool cancel;
    const char* zone;
  } cases[] = {
      {"http://h:1/mini/login.html?back=1", GameRule::ReturnToLogin, true, ""},
      // In a frame: the same address text.
      {"http://frame.host/x/http://h:1/mini/login.html?", GameRule::ReturnToLogin, true, ""},
      // Both markers: back to login.
      {"http://h:1/mini/login.html?n=kestro_gameboot.php?zoneid=3", GameRule::ReturnToLogin, true,
       ""},
      // The login page marker needs its slash before the host.
      {"http:h:1/mini/login.html?", GameRule::Other, false, ""},
      {"http://g/kestro_gameboot.php?zoneid=12&a=1", GameRule::GameBoot, false, "12"},
      {"http://g/kestro_gameboot.php?a=1", GameRule::GameBoot, false, ""},
      {"http://g/game.html", GameRule::Other, false, ""},
      {"", GameRule::Other, false, ""},
  };
  const BuildProfile profile = orvu();
  for (const Case& c : cases) {
    const auto d = launcher::decideGameNavigation(c.address, profile);
    EXPECT_EQ(d.rule, c.rule) << c.address;
    EXPECT_EQ(d.cancel, c.cancel) << c.address;
    EXPECT_EQ(d.zone, c.zone) << c.address;
  }
}

TEST(ClientCommands, KeysReadFromTheAddress) {
  EXPECT_FALSE(launcher::readClientCommand("http://g/other.html?screen=full"));
  const auto c = launcher::readClientCommand(
      "http://g/client_command.html?screen=1024*768&account=a&server=12&playername=Li&restart=1");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->screen, "1024*768");
  EXPECT_EQ(c->account, "a");
  EXPECT_EQ(c->server, "12");
  EXPECT_EQ(c->playerName, "Li");
  EXPECT_TRUE(c->startService);
  for (const char* restart : {"true", "01", "", "1 "}) {
    const auto r = launcher::readClientCommand(
        std::string("http://g/client_command.html?restart=") + restart + "&x=1");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->startService) << restart;
  }
}

TEST(ClientCommands, ScreenValues) {
  using launcher::ScreenAction;
  struct Case {
    const char* value;
    ScreenAction action;
    platform::Size size;
  } cases[] = {
      {"", ScreenAction::None, {}},
      {"0*0", ScreenAction::FreeSize, {}},
      {"full", ScreenAction::Maximise, {}},
      {"1024*768", ScreenAction::FixSize, {1024, 768}},
      {"2000*2000", ScreenAction::FixSize, {1280, 984}},
      {"321*241", ScreenAction::FixSize, {321, 241}},
      {"320*600", ScreenAction::FreeSize, {}},
      {"800*240", ScreenAction::FreeSize, {}},
      {"800", ScreenAction::FreeSize, {}},
      {"abc", ScreenAction::FreeSize, {}},
      {"*768", ScreenAction::FreeSize, {}},
      {"1024*768*2", ScreenAction::FreeSize, {}},
      {"FULL", ScreenAction::FreeSize, {}},
      {"-1024*768", ScreenAction::FreeSize, {}},
  };
  for (const Case& c : cases) {
    const auto d = launcher::decideScreen(c.value, {1280, 1024}, 984);
    EXPECT_EQ(d.action, c.action) << c.value;
    EXPECT_EQ(d.size, c.size) << c.value;
  }
}

TEST(ZoneTitles, GameBootRuleOfTheThreeBrands) {
  struct Case {
    const char* brand;
    const char* pattern;
    const char* zone;
    const char* title;
    const char* patternAfter;
    bool numberedAfter;
  } cases[] = {
      {"orvu", "orvu-Saltmere-%s区", "12", "orvu-Saltmere-12区", "orvu-Saltmere-%s区", false},
      {"orvu", "", "12", "orvuSaltmere[12区]", "", false},
      {"fenwo", "fenwo-Saltmere-%s区", "30", "fenwo-Ondrith-Saltmere6区",
       "fenwo-Ondrith-Saltmere%d区", true},
      {"fenwo", "fenwo-Saltmere-%s区", "24", "fenwo-Saltmere-24区", "fenwo-Saltmere-%s区", false},
      {"fenwo", "fenwo-Saltmere-%s区", "x", "fenwo-Saltmere-x区", "fenwo-Saltmere-%s区", false},
      {"ravk", "ravk-Saltmere-%s区", "3", "ravk-Ondrith-Saltmere3区", "ravk-Ondrith-Saltmere%s区",
       false},
      // Brands compare with letter case.
      {"Fenwo", "Fenwo-Saltmere-%s区", "30", "Fenwo-Saltmere-30区", "Fenwo-Saltmere-%s区", false},
  };
  for (const Case& c : cases) {
    launcher::ZoneTitlePattern pattern{c.pattern};
    const std::string gameTitle = std::string(c.brand) + "Saltmere";
    EXPECT_EQ(launcher::gameBootTitle(pattern, c.brand, gameTitle, c.zone), c.title)
        << c.brand << " " << c.zone;
    EXPECT_EQ(pattern.text, c.patternAfter) << c.brand << " " << c.zone;
    EXPECT_EQ(pattern.numbered, c.numberedAfter) << c.brand << " " << c.zone;
  }
}

TEST(ZoneTitles, ClientCommandRuleOfTheThreeBrands) {
  struct Case {
    const char* brand;
    const char* pattern;
    const char* zone;
    const char* player;
    const char* title;
  } cases[] = {
      {"orvu", "orvu-Saltmere-%s区", "12", "Li", "orvu-Saltmere-12区:Li"},
      {"orvu", "orvu-Saltmere-%s区", "12", "", "orvu-Saltmere-12区:"},
      {"orvu", "", "12", "Li", "orvuSaltmere[12区]:Li"},
      {"fenwo", "fenwo-Saltmere-%s区", "30", "Li", "fenwo-Ondrith-Saltmere6区:Li"},
      {"fenwo", "fenwo-Saltmere-%s区", "20", "Li", "fenwo-Saltmere-20区:Li"},
      {"ravk", "ravk-Saltmere-%s区", "3", "Li", "ravk-Ondrith-Saltmere3区"},
  };
  for (const Case& c : cases) {
    launcher::ZoneTitlePattern pattern{c.pattern};
    const std::string gameTitle = std::string(c.brand) + "Saltmere";
    EXPECT_EQ(launcher::clientCommandTitle(pattern, c.brand, gameTitle, c.zone, c.player), c.title)
        << c.brand << " " << c.zone;
  }
}

// Once the fenwo rule has replaced the pattern, every later title of either
// rule and of the hand-over is the brand title with the zone's number minus
// 24, instead of a format error.
TEST(ZoneTitles, TheFenwoPatternGivesTheBrandTitleForEveryLaterTitle) {
  launcher::ZoneTitlePattern pattern{"fenwo-Saltmere-%s区"};
  const std::string gameTitle = "fenwoSaltmere";
  ASSERT_EQ(launcher::gameBootTitle(pattern, "fenwo", gameTitle, "30"),
            "fenwo-Ondrith-Saltmere6区");
  EXPECT_EQ(launcher::gameBootTitle(pattern, "fenwo", gameTitle, "31"),
            "fenwo-Ondrith-Saltmere7区");
  EXPECT_EQ(launcher::clientCommandTitle(pattern, "fenwo", gameTitle, "40", "Li"),
            "fenwo-Ondrith-Saltmere16区:Li");
  EXPECT_EQ(launcher::handOverTitle(pattern, gameTitle, "26"), "fenwo-Ondrith-Saltmere2区");
  // The client command's own replacement does the same.
  launcher::ZoneTitlePattern fromCommand{"fenwo-Saltmere-%s区"};
  launcher::clientCommandTitle(fromCommand, "fenwo", gameTitle, "25", "A");
  EXPECT_EQ(launcher::handOverTitle(fromCommand, gameTitle, "27"), "fenwo-Ondrith-Saltmere3区");
}

TEST(ZoneTitles, APatternThatDoesNotTakeTheZoneIsAFormatError) {
  launcher::ZoneTitlePattern broken{"x-%d区"};
  EXPECT_THROW(launcher::handOverTitle(broken, "g", "12"), launcher::FormatError);
}

TEST(ZoneTitles, ZoneNumbers) {
  const std::pair<const char*, int> cases[] = {
      {"12", 12}, {"0", 0}, {"", 0}, {"x", 0}, {"-3", 0}, {"12a", 0}, {"9999999999", 0},
  };
  for (const auto& [zone, number] : cases) EXPECT_EQ(launcher::zoneNumber(zone), number) << zone;
}

TEST(Frame, ResizeZones) {
  namespace hit = launcher::hit;
  const platform::Size s{400, 300};
  struct Case {
    platform::Point p;
    std::optional<std::intptr_t> zone;
  } cases[] = {
      {{5, 5}, hit::TopLeft},
      {{0, 0}, hit::TopLeft},
      {{9, 9}, hit::TopLeft},
      {{50, 5}, std::nullopt},
      {{50, 2}, hit::Top},
      {{10, 0}, hit::Top},
      {{395, 295}, hit::BottomRight},
      {{390, 290}, hit::BottomRight},
      {{399, 0}, hit::TopRight},
      {{390, 9}, hit::TopRight},
      {{0, 299}, hit::BottomLeft},
      {{2, 150}, hit::Left},
      {{3, 150}, std::nullopt},
      {{397, 150}, hit::Right},
      {{396, 150}, std::nullopt},
      {{200, 297}, hit::Bottom},
      {{200, 296}, std::nullopt},
      {{400, 150}, std::nullopt},
      {{200, 300}, std::nullopt},
      {{-1, 5}, std::nullopt},
      {{200, 150}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher::resizeZone(c.p, s), c.zone) << c.p.x << "," << c.p.y;
}

TEST(Frame, DefaultPlacementByScreenSize) {
  const std::pair<platform::Size, platform::Rect> cases[] = {
      {{1920, 1080}, {128, 50, 1664, 880}},
      {{1280, 1024}, {50, 50, 1180, 824}},
      {{1024, 768}, {50, 20, 924, 688}},
      {{1366, 959}, {128, 20, 1110, 879}},
  };
  for (const auto& [screen, rect] : cases)
    EXPECT_EQ(launcher::defaultGamePlacement(screen), rect) << screen.width;
}

TEST(Frame, SavedPlacementOrTheDefault) {
  const platform::Rect def{128, 50, 1664, 880};
  struct Case {
    launcher::SavedPlacement saved;
    platform::Rect expected;
  } cases[] = {
      {{}, def},
      {{10, 20, 800, 600}, {10, 20, 800, 600}},
      // Covers the screen from its corner as a maximised window would.
      {{0, 0, 1920, 1040}, def},
      {{0, 0, 1900, 1040}, {0, 0, 1900, 1040}},
      // A missing value takes the default's.
      {{10, 20, std::nullopt, 600}, {10, 20, 1664, 600}},
      // Smaller than the window's minimum size.
      {{10, 20, 129, 600}, def},
      {{10, 20, 800, 49}, def},
      {{10, 20, 130, 50}, {10, 20, 130, 50}},
      // Off the screen on every side; partly on it is kept.
      {{1920, 20, 800, 600}, def},
      {{10, 1080, 800, 600}, def},
      {{-800, 20, 800, 600}, def},
      {{10, -600, 800, 600}, def},
      {{-799, -599, 800, 600}, {-799, -599, 800, 600}},
      // Wider or taller than the screen (a window once widened by its title).
      {{10, 20, 32767, 600}, def},
      {{10, 20, 800, 1081}, def},
      {{10, 20, 1920, 1080}, {10, 20, 1920, 1080}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher::chooseGamePlacement(c.saved, {1920, 1080}, 1040), c.expected)
        << c.saved.left.value_or(-1) << "," << c.saved.top.value_or(-1);
}

// Three monitors: the primary, one to its left placed lower (a dead corner
// above it), one to its right. A placement with a pixel on any of them is
// kept; one in the dead corner or beyond every monitor is not.
TEST(Frame, SavedPlacementOnAnyMonitor) {
  const std::vector<platform::Rect> monitors{
      {0, 0, 1920, 1080}, {-1280, 200, 1280, 1024}, {1920, 0, 2560, 1440}};
  const platform::Rect def{128, 50, 1664, 880};
  struct Case {
    launcher::SavedPlacement saved;
    platform::Rect expected;
  } cases[] = {
      {{2000, 100, 1200, 800}, {2000, 100, 1200, 800}},    // on the right monitor
      {{-1200, 300, 1000, 700}, {-1200, 300, 1000, 700}},  // on the left one
      {{-1000, -500, 800, 701}, {-1000, -500, 800, 701}},  // one row on the left one
      {{-1000, -500, 800, 700}, def},                      // in the corner above it
      {{4480, 100, 800, 600}, def},                        // right of every monitor
      {{3000, 1440, 800, 600}, def},                       // below the right one
      {{-2200, 300, 800, 600}, def},                       // left of every monitor
      {{1900, 1000, 800, 600}, {1900, 1000, 800, 600}},    // across two
      {{0, 0, 1920, 1040}, def},                           // maximised on the primary
      {{1920, 0, 2560, 1400}, {1920, 0, 2560, 1400}},      // filling the right one
      {{-1280, 0, 5760, 1440}, {-1280, 0, 5760, 1440}},    // as large as all three
      {{-1280, 0, 5761, 1000}, def},                       // wider than all three
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher::chooseGamePlacement(c.saved, {1920, 1080}, 1040, monitors), c.expected)
        << c.saved.left.value_or(-1) << "," << c.saved.top.value_or(-1);
}

TEST(Keys, KeptReturnedAndOfferedKeys) {
  using launcher::KeyHandOff;
  const std::pair<std::uint32_t, KeyHandOff> cases[] = {
      {0x08, KeyHandOff::Kept},        {0x25, KeyHandOff::Kept},
      {0x26, KeyHandOff::Kept},        {0x27, KeyHandOff::Kept},
      {0x28, KeyHandOff::Kept},        {'C', KeyHandOff::Kept},
      {'V', KeyHandOff::Kept},         {'X', KeyHandOff::Kept},
      {0x0D, KeyHandOff::Returned},    {0x1B, KeyHandOff::Returned},
      {'A', KeyHandOff::Accelerator},  {0x74, KeyHandOff::Accelerator},
      {0x09, KeyHandOff::Accelerator}, {0x2E, KeyHandOff::Accelerator},
  };
  for (const auto& [key, handOff] : cases) EXPECT_EQ(launcher::keyHandOff(key), handOff) << key;
}

}  // namespace
