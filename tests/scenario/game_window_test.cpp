// From login to game and back on the fake platform: the login browser's
// hand-over, the game window's navigation rules and client commands, its
// frame, placement and saved position, and the application's message filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/runtime.h"
#include "app/startup.h"
#include "browser/background_form.h"
#include "common/log_line.h"
#include "common/paths.h"
#include "common/text.h"
#include "game/game_form.h"
#include "login/login_form.h"
#include "tests/support/edition_under_test.h"
#include "tests/support/form_inspector.h"
#include "tests/support/launcher_sandbox.h"
#include "tests/unit/program_arguments.h"
#include "tests/unit/test_files.h"

namespace {

using platform::Message;
namespace msg = platform::msg;

std::intptr_t point(int x, int y) { return (static_cast<std::intptr_t>(y) << 16) | (x & 0xFFFF); }

// Launcher mode 5: its hand-over suffix and its F9 hot key (launcher mode 6
// has tests of its own).
launcher::Edition inLauncherModeFive() {
  launcher::Edition e = launcher::currentEdition();
  e.profile.launcherMode = 5;
  return e;
}

using GameButton = fake::GameWindowOnDesktop::Button;
using Inspect = launcher::FormInspector;

class GameWindowTest : public ::testing::Test {
 protected:
  void start() { ASSERT_TRUE(sandbox.start()); }

  launcher::Tpxwloginfrm& login() { return *rt.windows.login; }
  launcher::Tpxwgamefrm& game() { return *rt.windows.game; }
  platform::Form& background() { return rt.windows.background->form(); }
  fake::FakeBrowser& loginBrowser() { return sandbox.loginWindow.page(); }
  fake::FakeBrowser& gameBrowser() { return sandbox.gameWindow.page(); }
  fake::FakeForm& gameForm() { return sandbox.gameWindow.form(); }
  fake::FakeLabel& gameTitle() { return sandbox.gameWindow.title(); }
  fake::FakeImageButton& button(GameButton which) { return sandbox.gameWindow.button(which); }
  std::vector<std::string> log() { return sandbox.log(); }
  bool logged(const std::string& line) { return sandbox.logged(line); }
  std::string paramFile() { return rt.update.paramFilePath(); }
  // Where the resource cache service the game page may restart lies.
  std::string serviceProgramPath() {
    const std::string folder =
        rt.shared.clientFolder.empty() ? system.tempFolder() : rt.shared.clientFolder;
    return folder + (rt.shared.serviceProgram.empty() ? rt.constants.serviceProgramOld
                                                      : rt.shared.serviceProgram);
  }
  std::string host() {
    return rt.profile.loginPageUrl.substr(7, rt.profile.loginPageUrl.find('/', 7) - 7);
  }
  std::string gameBoot(const std::string& query) { return sandbox.gameBoot(query); }
  // The completed profile's title of a zone, and the launcher's title.
  std::string zoneTitle(const std::string& zone) { return fake::zoneTitle(rt.profile, zone); }
  std::string launcherTitle() { return rt.profile.launcherTitle; }
  // Hands the player over with a zone-12 game-boot address.
  void handOver() { ASSERT_TRUE(sandbox.enterGame(gameBoot("zoneid=12&u=a"))); }

  fake::LauncherSandbox sandbox{inLauncherModeFive()};
  fake::FakePlatform& platform = sandbox.platform;
  fake::FakeApplication& app = sandbox.app;
  fake::FakeSystem& system = sandbox.system;
  launcher::Runtime& rt = sandbox.rt;
};

TEST_F(GameWindowTest, TheHandOverHidesTheLoginScreenAndLoadsTheGameWithTheShowloginSuffix) {
  start();
  const std::string address = gameBoot("zoneid=12&u=a");
  EXPECT_TRUE(loginBrowser().beforeNavigate2(address));
  app.advance(0);

  EXPECT_FALSE(login().form().visible());
  EXPECT_FALSE(background().visible());
  EXPECT_TRUE(game().form().visible());
  EXPECT_TRUE(rt.shared.inGame);
  EXPECT_EQ(rt.shared.currentZone.get(), "12");
  const std::string suffixed = address + "&exeparam_showlogin=5&g_ad_pm_id=";
  EXPECT_EQ(game().gameAddress(), suffixed);
  // The first show loads it, and the hand-over once more.
  EXPECT_EQ(gameBrowser().navigations(), (std::vector<std::string>{suffixed, suffixed}));
  EXPECT_GE(loginBrowser().stopCount(), 1);
  EXPECT_EQ(game().form().caption(), zoneTitle("12"));
  EXPECT_EQ(gameTitle().caption(), zoneTitle("12"));
  // The login page had not settled: its monitor stops at its next tick.
  app.advance(200);
  EXPECT_FALSE(sandbox.loginWindow.monitor().enabled());
  EXPECT_TRUE(logged("login stop jumpurl:" + address));
  EXPECT_TRUE(logged("fix login stop jumpurl:" + suffixed));
  // The first show placed it on the 1920x1080 screen.
  EXPECT_EQ(game().form().bounds(), (platform::Rect{128, 50, 1664, 880}));

  // Inside a frame of the login page: handed over alike.
  EXPECT_TRUE(loginBrowser().beforeNavigate2(gameBoot("zoneid=13&f=1"), "inner", false));
  EXPECT_EQ(game().form().caption(), zoneTitle("13"));
  EXPECT_EQ(gameBrowser().navigations().back(),
            gameBoot("zoneid=13&f=1") + "&exeparam_showlogin=5&g_ad_pm_id=");
}

// A page that makes its frames navigate to half-megabyte addresses: each of
// the lines that log them is cut, the addresses themselves are not, so a
// frame's game-boot address is handed over whole.
TEST_F(GameWindowTest, HugeFrameAddressesAreCutInTheLogButNavigatedWhole) {
  start();
  const std::string padding(500 * 1024, 'p');
  for (int i = 0; i < 20; ++i)
    EXPECT_FALSE(loginBrowser().beforeNavigate2(
        "http://" + host() + "/ad.html?n=" + std::to_string(i) + "&x=" + padding, "ad", false));
  const std::string boot = gameBoot("zoneid=12&x=" + padding);
  EXPECT_TRUE(loginBrowser().beforeNavigate2(boot, "inner", false));
  app.advance(0);

  EXPECT_EQ(game().gameAddress(), boot + "&exeparam_showlogin=5&g_ad_pm_id=");
  EXPECT_EQ(gameBrowser().navigations().back(), game().gameAddress());
  const std::string logFile = system.tempFolder() + rt.profile.logFileName;
  EXPECT_LT(std::filesystem::file_size(fake::toPath(logFile)), 400u * 1024);
  const std::vector<std::string> lines = log();
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), launcher::kMaxLogMessageBytes + 32) << line.substr(0, 80);
    if (line.size() > launcher::kMaxLogMessageBytes) {
      EXPECT_NE(line.find("...[cut: "), std::string::npos) << line.substr(0, 80);
    }
  }
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.starts_with("fix login stop jumpurl:" + boot.substr(0, 100));
  }));
}

// An error after the login screen was hidden and before the game window
// shows brings the login screen back: the player is never left without one.
TEST_F(GameWindowTest, AGameWindowThatCannotBeShownLeavesTheLoginScreenUp) {
  start();
  gameForm().setShowFails(true);
  const std::string address = gameBoot("zoneid=12&u=a");
  EXPECT_TRUE(loginBrowser().beforeNavigate2(address));
  app.advance(0);
  EXPECT_FALSE(game().form().visible());
  EXPECT_TRUE(login().form().visible());
  EXPECT_TRUE(background().visible());
  EXPECT_FALSE(rt.shared.inGame);
  EXPECT_TRUE(logged("login jumpurl:" + address + " [error:the window cannot be shown]"));
  // The next hand-over works.
  gameForm().setShowFails(false);
  handOver();
  EXPECT_TRUE(game().form().visible());
  EXPECT_FALSE(login().form().visible());
}

TEST_F(GameWindowTest, AddressesThatAreNoGameBootOnlyPassWithALogLine) {
  start();
  const struct {
    std::string address;
    bool cancel;
    std::string line;
  } cases[] = {
      {"http://elsewhere/page.html", false, "login jumpurl:http://elsewhere/page.html"},
      {rt.profile.loginPageUrl + "a=1", false,
       "login get account:" + rt.profile.loginPageUrl + "a=1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loginBrowser().beforeNavigate2(c.address), c.cancel) << c.address;
    EXPECT_TRUE(logged(c.line)) << c.line;
  }
  EXPECT_TRUE(Inspect::accountProbePending(login()));
  EXPECT_FALSE(game().form().visible());
  EXPECT_FALSE(rt.shared.inGame);
}

// A settings file (or anything) that makes the login page itself a game-boot
// address hands over while the login screen is being shown for the first
// time; the login screen stays hidden when that show completes.
TEST_F(GameWindowTest, AHandOverDuringTheFirstShowLeavesTheLoginScreenHidden) {
  ASSERT_TRUE(sandbox.startUp());
  rt.profile.loginPageUrl = gameBoot("zoneid=12&u=a");
  loginBrowser().setNavigateFiresBeforeNavigate(true);
  app.run();
  app.advance(0);
  EXPECT_TRUE(rt.shared.inGame);
  EXPECT_TRUE(game().form().visible());
  EXPECT_FALSE(login().form().visible());
  EXPECT_FALSE(background().visible());
  EXPECT_EQ(game().form().caption(), zoneTitle("12"));
}

TEST_F(GameWindowTest, TheGamePageReturningToTheLoginPageBringsTheLoginScreenBack) {
  start();
  handOver();
  const std::size_t loads = loginBrowser().navigations().size();
  // In a frame of the game page.
  EXPECT_TRUE(gameBrowser().beforeNavigate2(rt.profile.loginPageUrl + "back=1", "f", false));
  EXPECT_FALSE(game().form().visible());
  EXPECT_TRUE(login().form().visible());
  EXPECT_TRUE(background().visible());
  EXPECT_FALSE(rt.shared.inGame);
  EXPECT_GE(gameBrowser().stopCount(), 1);
  ASSERT_EQ(loginBrowser().navigations().size(), loads + 1);
  EXPECT_EQ(loginBrowser().navigations().back(), rt.profile.loginPageUrl);
  EXPECT_TRUE(logged("game stop jumpurl:" + rt.profile.loginPageUrl + "back=1"));
  // Titles and the game address survive; a second hand-over loads it again
  // without another first-show placement.
  game().form().setBounds({5, 6, 700, 500});
  handOver();
  EXPECT_EQ(game().form().bounds(), (platform::Rect{5, 6, 700, 500}));
  EXPECT_TRUE(game().form().visible());
}

TEST_F(GameWindowTest, GameBootNavigationsOfTheGamePageRetitleAndEnterTheGame) {
  start();
  handOver();
  EXPECT_FALSE(gameBrowser().beforeNavigate2(gameBoot("zoneid=30&x=1")));
  EXPECT_EQ(rt.shared.currentZone.get(), "30");
  EXPECT_EQ(game().form().caption(), zoneTitle("30"));
  // Without a zone: cleared, titles kept.
  EXPECT_FALSE(gameBrowser().beforeNavigate2(gameBoot("x=1")));
  EXPECT_EQ(rt.shared.currentZone.get(), "");
  EXPECT_EQ(game().form().caption(), zoneTitle("30"));
  EXPECT_TRUE(rt.shared.inGame);
  EXPECT_FALSE(gameBrowser().beforeNavigate2("http://g/other.html"));
  EXPECT_TRUE(logged("game jumpurl:http://g/other.html"));
}

// A title of any length never sizes the game window: its label keeps its
// size and cuts the text with an ellipsis.
TEST_F(GameWindowTest, ALongTitleNeverSizesTheGameWindow) {
  start();
  handOver();
  const platform::Rect window = game().form().bounds();
  const platform::Rect label = gameTitle().bounds();
  gameBrowser().newWindow3("http://g/client_command.html?server=12&playername=" +
                           std::string(30000, 'W'));
  EXPECT_EQ(gameTitle().caption(), zoneTitle("12") + ":" + std::string(30000, 'W'));
  EXPECT_EQ(game().form().bounds(), window);
  EXPECT_EQ(gameTitle().bounds(), label);
  EXPECT_TRUE(gameTitle().ellipsis());
}

TEST_F(GameWindowTest, ClientCommandsSizeTitleAndFreeTheWindow) {
  system.setScreenSize({1280, 1024});
  system.setWorkArea({0, 0, 1280, 984});
  start();
  handOver();
  const platform::Rect before = game().form().bounds();
  EXPECT_TRUE(gameBrowser().newWindow3(
      "http://g/client_command.html?screen=1024*768&server=12&playername=Li"));
  EXPECT_EQ(game().form().bounds(), (platform::Rect{before.left, before.top, 1024, 768}));
  EXPECT_TRUE(Inspect::fixedSize(game()));
  EXPECT_EQ(game().form().caption(), zoneTitle("12") + ":Li");
  EXPECT_EQ(gameTitle().caption(), zoneTitle("12") + ":Li");
  auto& tray = sandbox.loginWindow.tray();
  EXPECT_EQ(tray.hint(), launcherTitle() + ":Li");
  EXPECT_EQ(app.title(), launcherTitle() + ":Li");
  // A fixed size has no resize zones and no dragging.
  EXPECT_FALSE(gameForm().sendMessage(
      {gameForm().handle(), msg::NcHitTest, 0, point(before.left + 2, before.top + 2), {}}));
  const int drags = gameForm().moveDragCount();
  gameForm().raiseMouseDown(platform::MouseButton::Left, {300, 10});
  EXPECT_EQ(gameForm().moveDragCount(), drags);

  // Too large: capped to the screen's width and the work area's height.
  gameBrowser().newWindow3("http://g/client_command.html?screen=2000*2000");
  EXPECT_EQ(game().form().bounds().width, 1280);
  EXPECT_EQ(game().form().bounds().height, 984);
  // No player name: the tray hint ends in ":".
  gameBrowser().newWindow3("http://g/client_command.html?screen=0*0");
  EXPECT_FALSE(Inspect::fixedSize(game()));
  EXPECT_EQ(tray.hint(), launcherTitle() + ":");
  EXPECT_EQ(rt.shared.currentZone.get(), "");
  for (const char* small : {"320*600", "800*240", "800", "abc"}) {
    Inspect::fixedSize(game()) = true;
    gameBrowser().newWindow3(std::string("http://g/client_command.html?screen=") + small);
    EXPECT_FALSE(Inspect::fixedSize(game())) << small;
  }
}

// Zones and player names of client commands and game-boot addresses reach
// the titles, the tray hint and the application title without their line
// breaks, control characters and bidirectional overrides.
TEST_F(GameWindowTest, TitlesFromThePageLoseControlsAndDirectionOverrides) {
  start();
  handOver();
  auto& tray = sandbox.loginWindow.tray();
  struct Case {
    std::string query;
    std::string zone;
    std::string player;
  } cases[] = {
      {"server=12&playername=Li\nLei", "12", "LiLei"},
      {"server=1\t2&playername=\xE2\x80\xAE"
       "ieL iL",
       "12", "ieL iL"},
      {"server=12\xE2\x81\xA6&playername=\x1b[31mLi\xC2\x85\xE2\x80\xA8", "12", "[31mLi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_TRUE(gameBrowser().newWindow3("http://g/client_command.html?" + c.query));
    EXPECT_EQ(game().form().caption(), zoneTitle(c.zone) + ":" + c.player);
    EXPECT_EQ(gameTitle().caption(), zoneTitle(c.zone) + ":" + c.player);
    EXPECT_EQ(tray.hint(), launcherTitle() + ":" + c.player);
    EXPECT_EQ(app.title(), launcherTitle() + ":" + c.player);
  }
  EXPECT_FALSE(
      gameBrowser().beforeNavigate2(gameBoot("zoneid=1\xE2\x80\xAE"
                                             "3\r\n&x=1")));
  EXPECT_EQ(game().form().caption(), zoneTitle("13"));
}

TEST_F(GameWindowTest, FullMaximisesWithoutSavingTheMaximisedSize) {
  start();
  handOver();
  system.writeProfileString(paramFile(), "param", "gw", "900");
  EXPECT_TRUE(gameBrowser().newWindow3("http://g/client_command.html?screen=full"));
  EXPECT_EQ(game().form().windowState(), platform::WindowState::Maximized);
  EXPECT_FALSE(button(GameButton::Maximise).visible());
  EXPECT_TRUE(button(GameButton::Restore).visible());
  EXPECT_TRUE(Inspect::firstShown(game()));
  EXPECT_EQ(system.readProfileString(paramFile(), "param", "gw", ""), "900");
  // The maximised look has no resize zones.
  const platform::Rect r = game().form().bounds();
  EXPECT_FALSE(gameForm().sendMessage(
      {gameForm().handle(), msg::NcHitTest, 0, point(r.left + 2, r.top + 2), {}}));
}

// A page may open web addresses and blank windows it fills by script; what
// reaches local files, runs script or goes to another program is refused.
// The login and game browsers follow the same rule.
TEST_F(GameWindowTest, NewWindowsOutsideTheCommandsOpenOnlyWebAddressesAndBlankPages) {
  start();
  handOver();
  const std::pair<const char*, bool> cases[] = {
      {"http://g/help.html", false},
      {"HTTPS://g/pay", false},
      {"about:blank", false},
      {"About:Blank", false},
      {"", false},  // window.open() with no address: a blank window
      {"file:///etc/passwd", true},
      {"javascript:alert(1)", true},
      {"vbscript:msgbox(1)", true},
      {"data:text/html,<script>alert(1)</script>", true},
      {"mailto:a@b.c", true},
      {"about:config", true},
      {"http://", true},
  };
  for (const auto& [address, cancel] : cases) {
    EXPECT_EQ(gameBrowser().newWindow3(address), cancel) << "game: " << address;
    EXPECT_EQ(loginBrowser().newWindow3(address), cancel) << "login: " << address;
  }
  EXPECT_TRUE(logged("game NewWindow:http://g/help.html"));
  EXPECT_TRUE(logged("game NewWindow refused:file:///etc/passwd"));
  EXPECT_TRUE(logged("login NewWindow refused:mailto:a@b.c"));
  EXPECT_FALSE(gameBrowser().newWindow2());
}

TEST_F(GameWindowTest, RestartStartsTheResourceCacheServiceOnlyWhenItIsThere) {
  start();
  handOver();
  const std::string program = serviceProgramPath();
  std::filesystem::remove(launcher::toPath(program));
  gameBrowser().newWindow3("http://g/client_command.html?restart=1");
  EXPECT_TRUE(system.programCalls().empty());
  for (const char* value : {"true", "01"}) {
    testfiles::write(program, "MZ");
    gameBrowser().newWindow3(std::string("http://g/client_command.html?restart=") + value);
    EXPECT_TRUE(system.programCalls().empty()) << value;
  }
  gameBrowser().newWindow3("http://g/client_command.html?restart=1");
  ASSERT_EQ(system.programCalls().size(), 1u);
  EXPECT_EQ(system.programCalls()[0].scriptPath, program);
  EXPECT_TRUE(system.programCalls()[0].arguments.empty());
}

// A page that opens windows in a loop: 20 window.open calls of web addresses
// in half a second open 5, and no more until a minute has passed since the
// first; the same address twice within 2 s opens once. The login and game
// pages each have their own count.
TEST_F(GameWindowTest, APageOpensAtMostAHandfulOfWindowsAMinuteAndEachAddressOnce) {
  start();
  handOver();
  for (auto* browser : {&loginBrowser(), &gameBrowser()}) {
    const std::string who = browser == &loginBrowser() ? "login" : "game";
    SCOPED_TRACE(who);
    std::vector<bool> cancelled;
    for (int i = 0; i < 20; ++i) {
      cancelled.push_back(browser->newWindow3("http://g/ad?n=" + std::to_string(i)));
      app.advance(25);
    }
    EXPECT_EQ(std::count(cancelled.begin(), cancelled.end(), false), 5);
    EXPECT_TRUE(std::all_of(cancelled.begin(), cancelled.begin() + 5, [](bool c) { return !c; }));
    EXPECT_TRUE(logged(who + " NewWindow refused, 5 windows or programs started in the last " +
                       "minute:http://g/ad?n=5"));
    app.advance(60000);  // a minute after the first
    EXPECT_FALSE(browser->newWindow3("http://g/pay"));
    app.advance(1500);
    EXPECT_TRUE(browser->newWindow3("http://g/pay"));
    EXPECT_TRUE(logged(who + " NewWindow refused, the same again within 2 s:http://g/pay"));
    app.advance(1000);
    EXPECT_FALSE(browser->newWindow3("http://g/pay"));
    app.advance(60000);
  }
}

// Three restart=1 commands start the service once; it is started again only
// once it has ended, and a page's starts count with its windows.
TEST_F(GameWindowTest, RestartStartsTheServiceOnlyWhenItIsNotRunning) {
  start();
  handOver();
  const std::string program = serviceProgramPath();
  testfiles::write(program, "MZ");
  for (int i = 0; i < 3; ++i) {
    gameBrowser().newWindow3("http://g/client_command.html?restart=1");
    app.advance(3000);
  }
  EXPECT_EQ(system.programCalls().size(), 1u);
  EXPECT_TRUE(logged("resource cache service already running:" + program));
  system.setProgramRunning(program, false);
  gameBrowser().newWindow3("http://g/client_command.html?restart=1");
  EXPECT_EQ(system.programCalls().size(), 2u);
  // Ended again at once: a start within 2 s of the last is refused, and so
  // is one after 5 launches of the page within a minute.
  system.setProgramRunning(program, false);
  gameBrowser().newWindow3("http://g/client_command.html?restart=1");
  EXPECT_EQ(system.programCalls().size(), 2u);
  EXPECT_TRUE(logged("resource cache service refused, the same again within 2 s:" + program));
  for (int i = 0; i < 3; ++i) gameBrowser().newWindow3("http://g/help" + std::to_string(i));
  app.advance(3000);
  gameBrowser().newWindow3("http://g/client_command.html?restart=1");
  EXPECT_EQ(system.programCalls().size(), 2u);
  EXPECT_TRUE(logged("resource cache service refused, 5 windows or programs started in the " +
                     std::string("last minute:") + program));
}

// A Linux build names its programs without ".exe": beside a launcher so
// named, the service is found under that name too; the Windows name wins
// where both lie, and a Windows launcher looks for its own name only.
TEST_F(GameWindowTest, RestartFindsTheServiceUnderTheNameOfTheLaunchersSystem) {
  start();
  handOver();
  const std::string windowsName = serviceProgramPath();
  ASSERT_TRUE(windowsName.ends_with(".exe")) << windowsName;
  const std::string linuxName = windowsName.substr(0, windowsName.size() - 4);
  const std::string folder = launcher::folderOf(windowsName);
  struct Case {
    const char* what;
    const char* launcher;
    std::vector<std::string> files;
    std::string started;  // empty: none
  };
  const std::vector<Case> cases = {
      {"Linux launcher, Linux service", "launcher", {linuxName}, linuxName},
      {"Linux launcher, both names", "launcher", {linuxName, windowsName}, windowsName},
      {"Linux launcher, Windows service", "launcher", {windowsName}, windowsName},
      {"Windows launcher, Linux service", "launcher.exe", {linuxName}, ""},
      {"Windows launcher, Windows service", "LAUNCHER.EXE", {windowsName}, windowsName},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(launcher::toPath(linuxName));
    std::filesystem::remove(launcher::toPath(windowsName));
    for (const std::string& file : c.files) testfiles::write(file, "MZ");
    system.setExecutablePath(folder + c.launcher);
    const std::size_t before = system.programCalls().size();
    app.advance(3000);  // past the limit on the same start again
    gameBrowser().newWindow3("http://g/client_command.html?restart=1");
    if (c.started.empty()) {
      EXPECT_EQ(system.programCalls().size(), before) << c.what;
      EXPECT_TRUE(logged("resource cache service not found:" + windowsName)) << c.what;
    } else {
      ASSERT_EQ(system.programCalls().size(), before + 1) << c.what;
      EXPECT_EQ(system.programCalls().back().scriptPath, c.started) << c.what;
      system.setProgramRunning(c.started, false);
    }
    app.advance(60000);  // out of the minute's count of starts
  }
}

TEST_F(GameWindowTest, TheAirHandOverStartsTheUpdaterBesideTheLauncherOrStays) {
  start();
  const std::string updater = system.tempFolder() + rt.profile.updaterProgram;
  const std::string air =
      "http://" + host() + "/" + rt.profile.airGameBootMarker + "pid=p&qid=q&zoneid=2";
  // Missing program: logged, the login screen stays.
  EXPECT_TRUE(loginBrowser().beforeNavigate2(air));
  EXPECT_TRUE(system.shellCalls().empty());
  EXPECT_TRUE(login().form().visible());
  EXPECT_FALSE(app.terminated());
  EXPECT_TRUE(logged("air client program not found:" + updater));
  // An address that would break out of its quotes is refused.
  testfiles::write(updater, "MZ");
  EXPECT_TRUE(loginBrowser().beforeNavigate2(air + "&x=\"a"));
  EXPECT_TRUE(system.shellCalls().empty());
  EXPECT_TRUE(login().form().visible());
  // A failed start stays too.
  system.setShellExecuteResult(false);
  loginBrowser().beforeNavigate2(air);
  EXPECT_TRUE(login().form().visible());
  EXPECT_FALSE(app.terminated());
  // Started: full path, the address as one quoted argument; the launcher ends.
  system.setShellExecuteResult(true);
  loginBrowser().beforeNavigate2(air);
  const auto calls = system.shellCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].file, updater);
  EXPECT_EQ(calls[1].parameters, "\"" + air + "\"");
  EXPECT_EQ(calls[1].directory, system.tempFolder());
  EXPECT_TRUE(app.terminated());
  // Once per run.
  loginBrowser().beforeNavigate2(air);
  EXPECT_EQ(system.shellCalls().size(), 2u);
}

// The AIR address reaches the updater as the page gave it, whatever its last
// characters: the updater reads its one argument back from the parameters.
class AirAddressTest : public GameWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AirAddressTest, TheUpdaterReadsTheAddressBackWhole) {
  start();
  testfiles::write(system.tempFolder() + rt.profile.updaterProgram, "MZ");
  const std::string air =
      "http://" + host() + "/" + rt.profile.airGameBootMarker + "pid=p&qid=q" + GetParam();
  EXPECT_TRUE(loginBrowser().beforeNavigate2(air));
  const auto calls = system.shellCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(testfiles::argumentsRead(calls[0].parameters), std::vector<std::string>{air});
  EXPECT_TRUE(app.terminated());
}

INSTANTIATE_TEST_SUITE_P(Endings, AirAddressTest,
                         ::testing::Values("&agent=dev\\", "&agent=dev\\\\", "&agent=dev",
                                           "&path=a\\b\\&agent=dev", "&agent=dev%5C",
                                           "&agent=d e v\\"));

TEST_F(GameWindowTest, ResizeZonesAndDraggingOfTheNormalWindow) {
  start();
  handOver();
  const platform::Rect r = game().form().bounds();
  const struct {
    int x, y;
    std::optional<std::intptr_t> zone;
  } cases[] = {
      {5, 5, 13},
      {50, 5, std::nullopt},
      {50, 2, 12},
      {r.width - 1, r.height - 1, 17},
      {1, r.height / 2, 10},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gameForm().sendMessage(
                  {gameForm().handle(), msg::NcHitTest, 0, point(r.left + c.x, r.top + c.y), {}}),
              c.zone)
        << c.x << "," << c.y;
  const int drags = gameForm().moveDragCount();
  gameForm().raiseMouseDown(platform::MouseButton::Left, {300, 10});
  EXPECT_EQ(gameForm().moveDragCount(), drags + 1);
  // The title label drags too.
  gameTitle().raiseMouseDown(platform::MouseButton::Left, {3, 3});
  EXPECT_EQ(gameForm().moveDragCount(), drags + 2);

  // Maximised, the window takes the work area of its monitor as the
  // platform answers it (here a second monitor right of the first, with a
  // taskbar at its top): the game window does not put the primary screen's
  // size in its place. Then the system commands.
  platform::MinMaxInfo info;
  info.maxPosition = {1920, 40};
  info.maxSize = {1280, 984};
  gameForm().sendMessage(
      {gameForm().handle(), msg::GetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&info), {}});
  EXPECT_EQ(info.maxPosition, (platform::Point{1920, 40}));
  EXPECT_EQ(info.maxSize, (platform::Size{1280, 984}));
  EXPECT_EQ(
      gameForm().sendMessage({gameForm().handle(), msg::SysCommand, platform::sc::Minimize, 0, {}}),
      std::optional<std::intptr_t>(0));
  EXPECT_FALSE(gameForm().sendMessage(
      {gameForm().handle(), msg::SysCommand, platform::sc::Maximize, 0, {}}));
  // Restore places the window at its saved position and gives the page the keyboard.
  system.writeProfileString(paramFile(), "param", "gx", "11");
  system.writeProfileString(paramFile(), "param", "gy", "12");
  system.writeProfileString(paramFile(), "param", "gw", "700");
  system.writeProfileString(paramFile(), "param", "gh", "500");
  const int focused = gameBrowser().focusCount();
  EXPECT_FALSE(
      gameForm().sendMessage({gameForm().handle(), msg::SysCommand, platform::sc::Restore, 0, {}}));
  EXPECT_EQ(game().form().bounds(), (platform::Rect{11, 12, 700, 500}));
  EXPECT_EQ(gameBrowser().focusCount(), focused + 1);
}

TEST_F(GameWindowTest, TheTitleBarLaysOutAndADoubleClickOnItTogglesMaximise) {
  start();
  handOver();
  game().form().setBounds({100, 100, 800, 600});
  EXPECT_EQ(button(GameButton::Close).bounds().left, 780);
  EXPECT_EQ(button(GameButton::Maximise).bounds().left, 762);
  EXPECT_EQ(button(GameButton::Restore).bounds().left, 762);
  EXPECT_EQ(button(GameButton::Minimise).bounds().left, 744);
  EXPECT_EQ(button(GameButton::Tray).bounds().left, 726);
  EXPECT_EQ(button(GameButton::Menu).bounds().left, 708);
  EXPECT_EQ(gameBrowser().bounds(), (platform::Rect{3, 24, 794, 573}));
  EXPECT_EQ(Inspect::titleRect(game()).left, 32);
  EXPECT_EQ(Inspect::titleRect(game()).right, 706);

  const platform::WindowHandle window = gameForm().handle();
  // On the icon: nothing.
  app.deliver({window, msg::LButtonDblClk, 0, point(20, 10), {}});
  EXPECT_EQ(game().form().windowState(), platform::WindowState::Normal);
  // The same rows of the login page: nothing.
  app.deliver({loginBrowser().handle(), msg::LButtonDblClk, 0, point(100, 10), {}});
  EXPECT_EQ(game().form().windowState(), platform::WindowState::Normal);
  // The title bar: maximise, then restore.
  app.deliver({window, msg::LButtonDblClk, 0, point(100, 10), {}});
  EXPECT_EQ(game().form().windowState(), platform::WindowState::Maximized);
  EXPECT_TRUE(button(GameButton::Restore).visible());
  // On the title label, in its own coordinates.
  app.deliver({gameTitle().handle(), msg::LButtonDblClk, 0, point(20, 5), {}});
  EXPECT_EQ(game().form().windowState(), platform::WindowState::Normal);
  EXPECT_TRUE(button(GameButton::Maximise).visible());
}

TEST_F(GameWindowTest, AResizeIsSavedAndTheNextFirstShowUsesIt) {
  start();
  handOver();
  game().form().setBounds({40, 30, 1000, 700});
  EXPECT_EQ(system.readProfileString(paramFile(), "param", "gx", ""), "40");
  EXPECT_EQ(system.readProfileString(paramFile(), "param", "gh", ""), "700");
  // A move alone saves nothing.
  game().form().setBounds({45, 35, 1000, 700});
  EXPECT_EQ(system.readProfileString(paramFile(), "param", "gx", ""), "40");
  // The menu's reset uses the defaults; PlaceWindow(true) the saved values.
  ASSERT_TRUE(sandbox.gameWindow.menu().clickItem("重置窗口"));
  EXPECT_EQ(game().form().bounds(), (platform::Rect{128, 50, 1664, 880}));
  game().PlaceWindow(true);
  EXPECT_EQ(game().form().bounds(), (platform::Rect{128, 50, 1664, 880}));  // saved by the reset
  // Saved values off the screen or too small fall back to the defaults.
  const struct {
    const char *x, *y, *w, *h;
    platform::Rect expected;
  } cases[] = {
      {"10", "20", "800", "600", {10, 20, 800, 600}},
      {"5000", "20", "800", "600", {128, 50, 1664, 880}},
      {"10", "20", "100", "600", {128, 50, 1664, 880}},
      {"0", "0", "1920", "1040", {128, 50, 1664, 880}},
      {"x", "20", "800", "600", {128, 20, 800, 600}},
  };
  for (const auto& c : cases) {
    system.writeProfileString(paramFile(), "param", "gx", c.x);
    system.writeProfileString(paramFile(), "param", "gy", c.y);
    system.writeProfileString(paramFile(), "param", "gw", c.w);
    system.writeProfileString(paramFile(), "param", "gh", c.h);
    Inspect::firstShown(game()) = false;  // placing is not a resize to save here
    game().PlaceWindow(true);
    EXPECT_EQ(game().form().bounds(), c.expected) << c.x << " " << c.w;
  }
}

// The saved place is read in one step and a resize writes it in one; a
// state file of 50 MB is no state file: the window takes the default place
// and a resize leaves the file as it is.
TEST_F(GameWindowTest, TheSavedPlaceTakesOneStepAndAHugeStateFileIsLeftAlone) {
  start();
  handOver();
  using Steps = fake::FakeSystem::ProfileSteps;
  const Steps before = system.profileSteps(paramFile());
  game().form().setBounds({40, 30, 1000, 700});
  EXPECT_EQ(system.profileSteps(paramFile()), (Steps{before.reads, before.writes + 1}));
  Inspect::firstShown(game()) = false;
  game().PlaceWindow(true);
  EXPECT_EQ(system.profileSteps(paramFile()), (Steps{before.reads + 1, before.writes + 1}));
  EXPECT_EQ(game().form().bounds(), (platform::Rect{40, 30, 1000, 700}));

  const std::string head = "[param]\r\ngx=40\r\ngy=30\r\ngw=1000\r\ngh=700\r\n";
  testfiles::write(paramFile(), head);
  std::filesystem::resize_file(fake::toPath(paramFile()), 50u * 1024 * 1024);
  game().PlaceWindow(true);
  EXPECT_EQ(game().form().bounds(), (platform::Rect{128, 50, 1664, 880}));
  Inspect::firstShown(game()) = true;
  game().form().setBounds({60, 30, 1000, 700});
  EXPECT_EQ(std::filesystem::file_size(fake::toPath(paramFile())), 50u * 1024 * 1024);
  std::string kept(head.size(), '\0');
  std::ifstream(fake::toPath(paramFile()), std::ios::binary).read(kept.data(), kept.size());
  EXPECT_EQ(kept, head);
}

// The window goes back to a monitor beside the primary one where the player
// left it; a place that no monitor shows any more (a monitor unplugged)
// gives the default placement.
TEST_F(GameWindowTest, ASavedPlaceOnAnyMonitorIsKeptAndOneOffEveryMonitorIsNot) {
  system.setMonitors({{0, 0, 1920, 1080}, {-1600, -300, 1600, 900}});
  const struct {
    const char *x, *y;
    platform::Rect expected;
  } cases[] = {
      {"-1500", "-200", {-1500, -200, 900, 600}},
      {"300", "200", {300, 200, 900, 600}},
      {"-1500", "700", {128, 50, 1664, 880}},
      {"2000", "200", {128, 50, 1664, 880}},
  };
  start();
  handOver();
  for (const auto& c : cases) {
    system.writeProfileString(paramFile(), "param", "gx", c.x);
    system.writeProfileString(paramFile(), "param", "gy", c.y);
    system.writeProfileString(paramFile(), "param", "gw", "900");
    system.writeProfileString(paramFile(), "param", "gh", "600");
    // Shown for the first time again, as at the next start.
    game().form().hide();
    Inspect::firstShown(game()) = false;
    game().form().show();
    EXPECT_EQ(game().form().bounds(), c.expected) << c.x << "," << c.y;
  }
}

TEST_F(GameWindowTest, F9HidesAndShowsTheGameWindowWhileInGame) {
  start();
  handOver();
  ASSERT_TRUE(app.pressHotKey(rt.startup.hotKeyId));
  EXPECT_FALSE(game().form().visible());
  EXPECT_FALSE(login().form().visible());
  ASSERT_TRUE(app.pressHotKey(rt.startup.hotKeyId));
  EXPECT_TRUE(game().form().visible());
  EXPECT_FALSE(login().form().visible());
  EXPECT_FALSE(background().visible());
}

TEST_F(GameWindowTest, F9AtLoginTogglesTheLoginScreenAndF5ReloadsIt) {
  start();
  ASSERT_TRUE(app.pressHotKey(rt.startup.hotKeyId));
  EXPECT_FALSE(login().form().visible());
  EXPECT_FALSE(background().visible());
  ASSERT_TRUE(app.pressHotKey(rt.startup.hotKeyId));
  EXPECT_TRUE(login().form().visible());
  EXPECT_TRUE(background().visible());
  const std::size_t loads = loginBrowser().navigations().size();
  app.deliver({loginBrowser().handle(), msg::KeyDown, platform::vk::F5, 0, {}});
  EXPECT_EQ(loginBrowser().navigations().size(), loads + 1);
  EXPECT_TRUE(logged("F5 reload login_url!!!"));
  // In game, F5 outside the game page reloads nothing at login.
  handOver();
  app.deliver({loginBrowser().handle(), msg::KeyDown, platform::vk::F5, 0, {}});
  EXPECT_EQ(loginBrowser().navigations().size(), loads + 1);
  // F12 only with the debug switch.
  app.deliver({gameForm().handle(), msg::KeyDown, platform::vk::F12, 0, {}});
  EXPECT_TRUE(system.shellCalls().empty());
  rt.shared.debug = true;
  app.deliver({gameForm().handle(), msg::KeyDown, platform::vk::F12, 0, {}});
  ASSERT_EQ(system.shellCalls().size(), 1u);
  EXPECT_EQ(system.shellCalls()[0].file, rt.profile.loginPageUrl);
}

TEST_F(GameWindowTest, KeysOfTheGamePagePassTheDialogStepThenTheAcceleratorStep) {
  start();
  handOver();
  const platform::WindowHandle page = gameBrowser().handle();
  const struct {
    std::uint32_t message;
    std::uintptr_t key;
    bool accelerator;
    bool dispatched;  // by the dialog step, or by the loop
  } cases[] = {
      {msg::KeyDown, 'A', true, true},   {msg::KeyUp, 'A', true, true},
      {msg::KeyDown, 0x25, false, true}, {msg::KeyDown, 'C', false, true},
      {msg::KeyDown, 0x08, false, true}, {msg::KeyDown, 0x0D, false, true},
      {msg::KeyDown, 0x1B, false, true}, {msg::LButtonDown, 0, true, true},
      {msg::KeyDown, 0x100, true, true},
  };
  for (const auto& c : cases) {
    const std::size_t before = gameBrowser().acceleratorMessages().size();
    app.clearDispatched();
    EXPECT_EQ(app.deliver({page, c.message, c.key, 0, {}}), c.dispatched) << c.key;
    EXPECT_EQ(gameBrowser().acceleratorMessages().size(), before + (c.accelerator ? 1 : 0))
        << c.key;
  }
  // Enter and escape are dispatched once more by the loop after the dialog step.
  app.clearDispatched();
  app.deliver({page, msg::KeyDown, 0x0D, 0, {}});
  EXPECT_EQ(app.dispatched().size(), 2u);
  app.clearDispatched();
  app.deliver({page, msg::KeyDown, 'C', 0, {}});
  EXPECT_EQ(app.dispatched().size(), 1u);
  // Messages for other windows do not pass the dialog step: the loop
  // dispatches them, and no accelerator sees them.
  const std::size_t before = gameBrowser().acceleratorMessages().size();
  EXPECT_TRUE(app.deliver({gameForm().handle(), msg::KeyDown, 'A', 0, {}}));
  EXPECT_EQ(gameBrowser().acceleratorMessages().size(), before);
  // While the page is busy no accelerator step.
  gameBrowser().setBusy(true);
  app.deliver({page, msg::KeyDown, 'A', 0, {}});
  EXPECT_EQ(gameBrowser().acceleratorMessages().size(), before);
}

// The login page's keys pass its accelerator step, as a browser's do: Tab
// between the form's fields, Ctrl+C / Ctrl+V, Enter. A key the page takes is
// not dispatched again; one it leaves is, once. F5 stays the launcher's
// reload, and keys for other windows never reach the page.
TEST_F(GameWindowTest, KeysOfTheLoginPagePassItsAcceleratorStepOnce) {
  start();
  const platform::WindowHandle page = loginBrowser().handle();
  const platform::WindowHandle field = app.addChildWindow(page);  // the document's window
  const struct {
    const char* name;
    platform::WindowHandle window;
    std::uint32_t message;
    std::uintptr_t key;
    bool taken;  // the page's answer
    bool accelerator;
    std::size_t dispatched;
  } cases[] = {
      {"Tab on the page, taken", field, msg::KeyDown, 0x09, true, true, 0},
      {"Ctrl+V on the page, taken", field, msg::KeyDown, 'V', true, true, 0},
      {"its release", field, msg::KeyUp, 'V', true, true, 0},
      {"Enter left to the page's own handling", field, msg::KeyDown, 0x0D, false, true, 1},
      {"a letter on the browser's own window", page, msg::KeyDown, 'A', false, true, 1},
      {"F5 is the launcher's", field, msg::KeyDown, platform::vk::F5, true, false, 1},
      {"a click is no key", field, msg::LButtonDown, 0, true, false, 1},
      {"a key for the login window itself", login().form().handle(), msg::KeyDown, 0x09, true,
       false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    loginBrowser().setAcceleratorConsumed(c.taken);
    const std::size_t before = loginBrowser().acceleratorMessages().size();
    app.clearDispatched();
    app.deliver({c.window, c.message, c.key, 0, {}});
    EXPECT_EQ(loginBrowser().acceleratorMessages().size(), before + (c.accelerator ? 1 : 0));
    EXPECT_EQ(app.dispatched().size(), c.dispatched);
  }
}

TEST_F(GameWindowTest, TheTitleBarCarriesTheIconAndThreeFacesPerButton) {
  start();
  using Face = platform::ImageButton::Face;
  const std::vector<fake::FakeImageButton*> buttons =
      sandbox.gameWindow.form().controls<fake::FakeImageButton>();
  ASSERT_EQ(buttons.size(), 6u);
  for (fake::FakeImageButton* b : buttons) {
    auto& button = *b;
    for (Face face : {Face::Normal, Face::Over, Face::Down}) {
      ASSERT_TRUE(button.hasFace(face));
      EXPECT_EQ(button.faceSize(face), (platform::Size{18, 18}));
    }
  }
  EXPECT_TRUE(sandbox.gameWindow.icon().hasPicture());
  EXPECT_EQ(app.title(), launcherTitle());
}

TEST_F(GameWindowTest, TheCloseButtonAsksAndTheMinimiseButtonMinimises) {
  start();
  handOver();
  button(GameButton::Minimise).click();
  EXPECT_TRUE(app.minimized());
  app.queueAnswer(platform::MessageBoxResult::Cancel);
  button(GameButton::Close).click();
  EXPECT_FALSE(app.terminated());
  EXPECT_TRUE(game().form().visible());
  app.queueAnswer(platform::MessageBoxResult::Ok);
  button(GameButton::Close).click();
  EXPECT_TRUE(app.terminated());
}

}  // namespace
