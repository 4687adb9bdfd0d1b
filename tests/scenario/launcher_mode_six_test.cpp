// An edition that works with the AIR desktop client (launcher mode 6, client
// folder switch on), from start-up on the fake platform: the second reading
// of the settings file and the AIR login page, the AIR update movie, the
// desktop shortcut in their place, and the pass-through marker of the login
// navigation rules.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/runtime.h"
#include "app/startup.h"
#include "browser/background_form.h"
#include "common/paths.h"
#include "common/text.h"
#include "game/game_form.h"
#include "login/login_form.h"
#include "tests/support/edition_under_test.h"
#include "tests/support/launcher_sandbox.h"
#include "tests/unit/test_files.h"

namespace {

namespace fs = std::filesystem;

// The edition's build stamp: a settings file of this build carries it.
std::string stamp() { return launcher::currentEdition().profile.buildStamp; }
constexpr const char* kMac = "00163E123456";  // the fake's one adapter
const std::string kAirPage = "http://air.example/mini/airlogin.html?mac={@mac}";
const std::string kAirPageFilled = "http://air.example/mini/airlogin.html?mac=" + std::string(kMac);

platform::Bytes bytes(const std::string& s) { return platform::Bytes(s.begin(), s.end()); }

struct ModeSixOptions {
  bool clientFolder = true;
  bool updaterBeside = true;
  bool serviceBeside = false;
  bool emptyLoginPage = false;
};

// One launcher process of a mode-6 edition whose AIR login page differs from
// its login page and holds the machine identity's placeholder.
struct ModeSixRun {
  explicit ModeSixRun(const ModeSixOptions& o = {}) : sandbox(edition(o)) {
    fs::create_directories(platform.folder() / "drive");
    system.setDrives({{launcher::fromPath(platform.folder() / "drive"), platform::DriveType::Fixed,
                       5000ULL * 1048576}});
    system.setResource("RESUPDATER", bytes("FWS movie"));
    system.setResource("RESHELPER", bytes("service"));
    system.addRegistryKey(platform::RegistryRoot::LocalMachine,
                          "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4");
    if (o.updaterBeside)
      testfiles::write(exeFolder() + completed.profile.updaterProgram, "updater");
    if (o.serviceBeside)
      testfiles::write(exeFolder() + completed.constants.serviceProgramOld, "service");
  }

  static launcher::Edition edition(const ModeSixOptions& o) {
    launcher::Edition e = launcher::currentEdition();
    e.profile.launcherMode = 6;
    e.profile.clientFolder = o.clientFolder;
    e.profile.airLoginPageUrl = kAirPage;
    if (o.emptyLoginPage) e.profile.loginPageUrl.clear();
    return e;
  }
  void start() {
    ASSERT_TRUE(sandbox.startUp());
    app.run();
  }
  std::string exeFolder() const { return launcher::folderOf(system.executablePath()); }
  std::string settingsFile() const { return completed.constants.settingsFileName; }
  std::string settingsPath() const { return rt.shared.clientFolder + settingsFile(); }
  std::string setting(const std::string& key) {
    return system.readProfileString(settingsPath(), "setup", key, "<none>");
  }
  fake::FakeBrowser& loginBrowser() { return sandbox.loginWindow.page(); }
  std::string compiledLogin() const { return completed.profile.loginPageUrl; }
  std::string movie() const { return exeFolder() + completed.constants.airUpdateMovie; }
  std::string gameBoot(const std::string& query) const {
    return "http://g/" + completed.profile.gameBootMarker + query;
  }

  fake::LauncherSandbox sandbox;
  fake::FakePlatform& platform = sandbox.platform;
  fake::FakeSystem& system = sandbox.system;
  fake::FakeApplication& app = sandbox.app;
  const launcher::Edition completed = fake::completedEdition();
  launcher::Runtime& rt = sandbox.rt;
};

// Beside the updater program the AIR login page is loaded, with the machine
// identity filled in, although the second reading takes the settings file's
// value, which keeps the placeholder.
TEST(LauncherModeSix, BesideTheUpdaterTheAirLoginPageIsLoadedFilledIn) {
  ModeSixRun run;
  run.start();
  EXPECT_EQ(run.rt.shared.clientFolder, run.exeFolder());  // the updater lies there
  EXPECT_EQ(run.rt.profile.loginPageUrl, kAirPageFilled);
  EXPECT_EQ(run.rt.profile.airLoginPageUrl, kAirPageFilled);
  EXPECT_EQ(run.loginBrowser().navigations(), std::vector<std::string>{kAirPageFilled});
  // Created by the first writes, rewritten by the second: placeholders kept,
  // the one-shot keys as the first writes left them.
  EXPECT_EQ(run.setting("pmver"), stamp());
  EXPECT_EQ(run.setting("pm"), run.compiledLogin());
  EXPECT_EQ(run.setting("airpm"), kAirPage);
  EXPECT_EQ(run.setting("run_1"), "0");
  EXPECT_EQ(run.setting("pm_1"), run.compiledLogin());
  // The movie instead of the shortcut; no service in mode 6, and no F9.
  EXPECT_EQ(testfiles::read(run.movie()), "FWS movie");
  EXPECT_TRUE(run.system.shortcuts().empty());
  EXPECT_TRUE(run.system.programCalls().empty());
  EXPECT_FALSE(
      fs::exists(launcher::toPath(run.exeFolder() + run.completed.constants.serviceProgramNew)));
  EXPECT_TRUE(run.app.hotKeys().empty());
}

// The second reading applies the build-stamp rule to a file that another
// program changed between the launcher's runs: a file of this build gives
// its AIR login page (filled in), a file of another build does not.
TEST(LauncherModeSix, TheSecondReadingTakesTheFilesAirLoginPageByTheStampRule) {
  const struct Case {
    std::string stamp;
    std::string expected;
  } cases[] = {
      {stamp(), "http://edited/air?m=" + std::string(kMac) + "&p=9"},
      {"20140221", kAirPageFilled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    ModeSixRun run;
    testfiles::write(run.exeFolder() + run.settingsFile(),
                     "[setup]\npmver=" + c.stamp +
                         "\nairpm=http://edited/air?m={@MAC}&p={@pmid}\npmid=9\nrun_1=0\n");
    run.start();
    EXPECT_EQ(run.rt.profile.loginPageUrl, c.expected);
    EXPECT_EQ(run.loginBrowser().navigations(), std::vector<std::string>{c.expected});
  }
}

// Steps 16 to 18 of the set-up by what lies beside the launcher: the shortcut
// or the movie, and which page is loaded.
TEST(LauncherModeSix, WhatLiesBesideTheLauncherDecidesShortcutMovieAndPage) {
  const struct Case {
    const char* name;
    ModeSixOptions options;
    bool shortcut;
    bool movie;
    bool airPage;
  } cases[] = {
      {"nothing beside", {true, false, false, false}, true, false, false},
      {"updater beside", {true, true, false, false}, false, true, true},
      {"service beside", {true, false, true, false}, false, true, false},
      {"no login page", {true, false, false, true}, false, true, true},
      {"switch off, updater beside", {false, true, false, false}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModeSixRun run(c.options);
    run.start();
    EXPECT_EQ(run.system.shortcuts().size(), c.shortcut ? 1u : 0u);
    EXPECT_EQ(fs::exists(launcher::toPath(run.movie())), c.movie);
    EXPECT_EQ(run.rt.profile.loginPageUrl, c.airPage ? kAirPageFilled : run.compiledLogin());
  }
}

// With the switch off and no file beside the launcher, neither reading
// creates one.
TEST(LauncherModeSix, WithTheSwitchOffNoSettingsFileIsCreated) {
  ModeSixRun run({false, true, false, false});
  run.start();
  EXPECT_FALSE(fs::exists(launcher::toPath(run.exeFolder() + run.settingsFile())));
  EXPECT_EQ(run.rt.profile.loginPageUrl, kAirPageFilled);
}

// Outside mode 5 a game-boot address with the pass-through marker loads in
// the login browser: the login screen stays, the player is not in game, but
// the zone is read, the hidden game window is titled and the server info is
// asked for. Without the marker the game window takes the player, and the
// address gets no showlogin suffix.
TEST(LauncherModeSix, ThePassThroughMarkerKeepsAGameBootAddressInTheLoginBrowser) {
  ModeSixRun run;
  run.rt.profile.serverInfoUrlPattern = "http://info/s?zone=%s";
  run.start();
  launcher::Tpxwgamefrm& game = *run.rt.windows.game;
  const std::string passed =
      run.gameBoot("zoneid=12&pid=p") + run.completed.profile.passThroughMarker;
  EXPECT_FALSE(run.loginBrowser().beforeNavigate2(passed));
  run.app.advance(0);
  EXPECT_TRUE(run.rt.windows.login->form().visible());
  EXPECT_TRUE(run.rt.windows.background->form().visible());
  EXPECT_FALSE(game.form().visible());
  EXPECT_FALSE(run.rt.shared.inGame);
  EXPECT_TRUE(game.gameAddress().empty());
  EXPECT_EQ(run.rt.shared.currentZone.get(), "12");
  EXPECT_EQ(game.form().caption(), fake::zoneTitle(run.rt.profile, "12"));
  EXPECT_EQ(run.sandbox.gameWindow.title().caption(), fake::zoneTitle(run.rt.profile, "12"));
  bool asked = false;
  for (int i = 0; i < 2000 && !asked; ++i) {
    asked = !run.platform.fakeHttp().requests().empty();
    if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(asked);
  EXPECT_EQ(run.platform.fakeHttp().requests()[0].url, "http://info/s?zone=12");

  const std::string handed = run.gameBoot("zoneid=13&pid=p");
  EXPECT_TRUE(run.loginBrowser().beforeNavigate2(handed));
  run.app.advance(0);
  EXPECT_FALSE(run.rt.windows.login->form().visible());
  EXPECT_TRUE(game.form().visible());
  EXPECT_TRUE(run.rt.shared.inGame);
  EXPECT_EQ(game.gameAddress(), handed);
  EXPECT_EQ(game.form().caption(), fake::zoneTitle(run.rt.profile, "13"));
}

}  // namespace
