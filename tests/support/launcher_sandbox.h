// A fresh launcher for one test: the fake platform with its own temporary
// folder, the runtime of an edition, and the log and update state file in
// that folder, as start-up would set them. Tests read the log through it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "tests/support/edition_under_test.h"
#include "tests/support/fake_platform.h"
#include "tests/unit/test_files.h"

namespace fake {

struct LauncherSandbox {
  explicit LauncherSandbox(launcher::Edition edition = launcher::currentEdition())
      : completed(completedEdition(edition).profile), rt(platform, std::move(edition)) {
    rt.startup.tempFolder = folder;
    rt.startup.editionTag = editionTag(rt.profile);
    rt.log.setPath(logPath);
    rt.update.setParamFilePath(paramPath);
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
};

}  // namespace fake
