// A launcher the package system installed (a folder the player cannot
// write): the package system updates it and carries its menu entry, so it
// neither checks for a newer build nor writes a menu entry of its own; the
// desktop shortcut stays, and the player gets through at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/runtime.h"
#include "login/local_programs.h"
#include "tests/support/launcher_sandbox.h"
#include "update/update_worker.h"

namespace {

TEST(PackageManagedLauncher, LeavesItsUpdatesAndMenuEntryToThePackage) {
  for (const bool managed : {true, false}) {
    fake::LauncherSandbox box;
    box.system.setPackageManaged(managed);
    // No noupdate=1: only the installation switches the update off.
    ASSERT_TRUE(box.start({}));
    launcher::Runtime& rt = box.rt;
    EXPECT_EQ(rt.startup.updating, !managed);
    const std::string line = "self-update off: the package system updates this launcher (" +
                             box.system.executablePath() + ")";
    EXPECT_EQ(box.logged(line), managed);
    // The check counts as passed at once: the check-update window lets the
    // player through.
    if (managed) {
      const auto status = rt.updateWorker->status();
      EXPECT_EQ(status.FState, 2);
      EXPECT_TRUE(status.FStarted);
    }
    const auto versionAsked = [&] {
      for (const fake::HttpRequest& request : box.http.requests())
        if (request.url.starts_with(rt.profile.versionPageUrl)) return true;
      return false;
    };
    // A launcher of the player's own asks the version page (its worker, in
    // its own time); the package's never does, to the end of its run.
    if (!managed) {
      bool asked = false;
      for (int i = 0; i < 2000 && !asked; ++i) {
        asked = versionAsked();
        if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      EXPECT_TRUE(asked);
    }
    // The desktop shortcut either way; the menu entry only of a launcher the
    // player put somewhere of his own.
    EXPECT_EQ(box.system.shortcuts().size(), 1u) << managed;
    EXPECT_EQ(box.system.menuEntries().size(), managed ? 0u : 1u);
    EXPECT_EQ(box.logged("menu entry: the package's own (" +
                         launcher::menuEntryName(rt.startup.editionTag) + ")"),
              managed);
    box.shutDown();
    if (managed) {
      EXPECT_FALSE(versionAsked());
    }
  }
}

}  // namespace
