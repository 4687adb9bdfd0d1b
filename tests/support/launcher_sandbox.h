// A fresh launcher for one test: the fake platform with its own temporary
// folder, the runtime of an edition, and the log and update state file in
// that folder, as start-up would set them. Tests read the log through it,
// start the launcher up to its message loop, find its windows on the fake
// desktop and enter the game the way the player does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "app/startup.h"
#include "tests/support/edition_under_test.h"
#include "tests/support/fake_platform.h"
#include "tests/support/launcher_windows.h"
#include "tests/unit/test_files.h"

namespace fake {

struct LauncherSandbox {
  // Preset: the temporary folder, the log and the update state file are set
  // as start-up would set them, for tests that run a part without it.
  // LeftToStartUp: nothing is set, for the tests of start-up itself.
  enum class Paths { Preset, LeftToStartUp };

  explicit LauncherSandbox(launcher::Edition edition = launcher::currentEdition(),
                           Paths paths = Paths::Preset)
      : completed(completedEdition(edition).profile), rt(platform, std::move(edition)) {
    if (paths == Paths::LeftToStartUp) return;
    rt.startup.tempFolder = folder;
    rt.startup.editionTag = editionTag(rt.profile);
    rt.log.setPath(logPath);
    rt.update.setParamFilePath(paramPath);
  }
  // A launcher that was started ends through its exit steps.
  ~LauncherSandbox() {
    if (startedUp_ && !shutDownDone_) launcher::shutDown(rt);
  }
  LauncherSandbox(const LauncherSandbox&) = delete;
  LauncherSandbox& operator=(const LauncherSandbox&) = delete;

  // The start-up steps with these command-line arguments; false when they
  // end the program before the message loop.
  bool startUp(const std::vector<std::string>& arguments = {"noupdate=1"}) {
    startedUp_ = true;
    return launcher::startUp(rt, arguments);
  }
  // Start-up and the message loop's first round, which shows the login
  // screen. Start-up's own shell call (the desktop animation's copy, in an
  // edition with it) is set aside: tests read the calls the windows make.
  bool start(const std::vector<std::string>& arguments = {"noupdate=1"}) {
    if (!startUp(arguments)) return false;
    app.run();
    EXPECT_EQ(system.takeShellCalls().size(), rt.profile.desktopAnimation ? 1u : 0u);
    return true;
  }
  // The exit steps now (the destructor then leaves them out).
  void shutDown() {
    shutDownDone_ = true;
    launcher::shutDown(rt);
  }

  // The hand-over as the player meets it: the login page goes to a
  // game-boot address and the screen flow takes the player into the game
  // window. False when the login page kept the address for itself.
  bool enterGame(const std::string& gameBootAddress) {
    const bool passed = loginWindow.page().beforeNavigate2(gameBootAddress);
    app.advance(0);
    return passed;
  }
  // A game-boot address on the login page's host.
  std::string gameBoot(const std::string& query) const {
    const std::string& login = rt.profile.loginPageUrl;
    return "http://" + login.substr(7, login.find('/', 7) - 7) + "/" + rt.profile.gameBootMarker +
           query;
  }

  // The log's messages without their time stamps.
  std::vector<std::string> log() const { return testfiles::logMessages(logPath); }
  bool logged(const std::string& message) const {
    const std::vector<std::string> lines = log();
    return std::find(lines.begin(), lines.end(), message) != lines.end();
  }
  bool loggedStartingWith(const std::string& prefix) const {
    const std::vector<std::string> lines = log();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(prefix); });
  }

  FakePlatform platform;
  FakeSystem& system = platform.system();
  FakeApplication& app = platform.application();
  FakeHttp& http = platform.fakeHttp();
  std::string folder = system.tempFolder();
  // The completed profile, for the names of the log and the update state file.
  launcher::BuildProfile completed;
  std::string logPath = folder + completed.logFileName;
  std::string paramPath = folder + completed.updateParamFileName;
  launcher::Runtime rt;

  // The windows as the desktop shows them.
  LoginWindowOnDesktop loginWindow{platform};
  GameWindowOnDesktop gameWindow{platform};
  CheckUpdateWindowOnDesktop checkUpdateWindow{platform};
  ClearDialogOnDesktop clearDialog{platform};
  BackgroundWindowOnDesktop backgroundWindow{platform};
  AnimationWindowOnDesktop animationWindow{platform};

 private:
  bool startedUp_ = false;
  bool shutDownDone_ = false;
};

}  // namespace fake
