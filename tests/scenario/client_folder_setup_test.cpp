// The login window's set-up in an edition with the client folder switch on
// (launcher mode 5), from start-up on the fake platform: the client folder on
// the chosen drive, the settings file that the set-up's writes create there,
// and the resource cache service programs written into it and started from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "app/startup.h"
#include "common/paths.h"
#include "common/text.h"
#include "login/local_programs.h"
#include "login/login_form.h"
#include "tests/support/edition_under_test.h"
#include "tests/support/launcher_sandbox.h"
#include "tests/unit/test_files.h"

namespace {

namespace fs = std::filesystem;
using platform::RegistryRoot;

constexpr const char* kRuntimeKey = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\";

platform::Bytes bytes(const std::string& s) { return platform::Bytes(s.begin(), s.end()); }

// The edition's build stamp, and its two service builds: for the older and
// for the newer managed runtime.
std::string stamp() { return launcher::currentEdition().profile.buildStamp; }
std::string olderService() { return launcher::currentEdition().constants.serviceProgramOld; }
std::string newerService() { return launcher::currentEdition().constants.serviceProgramNew; }

// Launcher mode 5 with the switch on (launcher mode 6 has tests of its own).
launcher::Edition withClientFolder() {
  launcher::Edition e = launcher::currentEdition();
  e.profile.clientFolder = true;
  e.profile.launcherMode = 5;
  return e;
}

// One launcher process with the switch on: one fixed drive (a folder of the
// test) with the given free space, the managed runtimes named by their
// registry keys, and the two service builds as resources.
struct ClientFolderRun {
  explicit ClientFolderRun(std::uint64_t freeMb = 5000,
                           std::vector<std::string> runtimes = {"v2.0.50727", "v4"})
      : sandbox(withClientFolder()) {
    fs::create_directories(platform.folder() / "drive");
    drive = launcher::fromPath(platform.folder() / "drive");
    system.setDrives({{drive, platform::DriveType::Fixed, freeMb * 1048576}});
    for (const std::string& key : runtimes)
      system.addRegistryKey(RegistryRoot::LocalMachine, kRuntimeKey + key);
    system.setResource("RESHELPER", bytes("older build"));
    system.setResource("RESHELPER4", bytes("newer build"));
  }
  void start() {
    ASSERT_TRUE(sandbox.startUp());
    app.run();
  }
  std::string onDrive() const {
    return launcher::clientFolderOnDrive(drive, completed.constants.clientFolderName);
  }
  std::string exeFolder() const { return launcher::folderOf(system.executablePath()); }
  std::string settingsFile() const { return completed.constants.settingsFileName; }
  std::string setting(const std::string& folder, const std::string& key) {
    return system.readProfileString(folder + settingsFile(), "setup", key, "<none>");
  }
  bool logged(const std::string& line) const { return sandbox.logged(line); }
  std::string compiledLogin() const { return completed.profile.loginPageUrl; }

  fake::LauncherSandbox sandbox;
  fake::FakePlatform& platform = sandbox.platform;
  fake::FakeSystem& system = sandbox.system;
  fake::FakeApplication& app = sandbox.app;
  const launcher::Edition completed = fake::completedEdition(withClientFolder());
  launcher::Runtime& rt = sandbox.rt;
  std::string drive;
};

bool exists(const std::string& path) { return fs::exists(launcher::toPath(path)); }

bool executable(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return true;  // any file can be run there
#else
  // Run by its owner; by others exactly where they may read it.
  const fs::perms p = fs::status(launcher::toPath(path)).permissions();
  const auto has = [p](fs::perms bit) { return (p & bit) != fs::perms::none; };
  return has(fs::perms::owner_exec) && has(fs::perms::group_exec) == has(fs::perms::group_read) &&
         has(fs::perms::others_exec) == has(fs::perms::others_read);
#endif
}

TEST(ClientFolderSetup, AFreshMachineGetsTheFolderTheSettingsFileAndTheRunningService) {
  ClientFolderRun run;
  run.start();
  const std::string folder = run.onDrive();
  EXPECT_EQ(run.rt.shared.clientFolder, folder);
  EXPECT_TRUE(fs::is_directory(launcher::toPath(folder)));
  EXPECT_TRUE(run.rt.profile.clientFolder);
  EXPECT_TRUE(run.logged("app param:(" + folder + "):(00163E123456)"));
  EXPECT_FALSE(run.logged("check has dir:(" + folder + ")"));  // it was made, not found

  // The set-up's writes create the settings file there, not beside the launcher.
  const struct {
    const char* key;
    std::string value;
  } written[] = {{"pmver", stamp()},
                 {"pm", run.compiledLogin()},
                 {"airpm", run.completed.profile.airLoginPageUrl},
                 {"adurl", ""},
                 {"pmid", ""},
                 {"run_1", "0"},
                 {"pm_1", run.compiledLogin()}};
  for (const auto& w : written) EXPECT_EQ(run.setting(folder, w.key), w.value) << w.key;
  EXPECT_FALSE(exists(run.exeFolder() + run.settingsFile()));
  EXPECT_EQ(run.rt.profile.loginPageUrl, run.compiledLogin());

  // Both builds written whole and runnable; the newer runtime's build started
  // from the folder.
  EXPECT_EQ(testfiles::read(folder + olderService()), "older build");
  EXPECT_EQ(testfiles::read(folder + newerService()), "newer build");
  EXPECT_TRUE(executable(folder + olderService()));
  EXPECT_TRUE(executable(folder + newerService()));
  ASSERT_EQ(run.system.programCalls().size(), 1u);
  EXPECT_EQ(run.system.programCalls()[0].scriptPath, folder + newerService());
  EXPECT_TRUE(run.system.programCalls()[0].arguments.empty());
  EXPECT_EQ(run.system.programCalls()[0].workingDirectory, folder);
  // Nothing of the service lies beside the launcher, so the shortcut is written.
  EXPECT_FALSE(exists(run.exeFolder() + olderService()));
  EXPECT_EQ(run.system.shortcuts().size(), 1u);
}

// A later start finds the folder on its drive and the file it wrote there:
// an edited file of this build is read from the folder, and a one-shot
// request in it is served once.
TEST(ClientFolderSetup, TheNextStartFindsTheFolderAndReadsItsSettingsFile) {
  ClientFolderRun run;
  const std::string folder = run.onDrive();
  fs::create_directories(launcher::toPath(folder));
  testfiles::write(folder + run.settingsFile(),
                   std::string("[setup]\npmver=") + stamp() +
                       "\npm=http://edited/login?m={@mac}\nrun_1=1\npm_1=http://once/\n");
  run.start();
  EXPECT_EQ(run.rt.shared.clientFolder, folder);
  EXPECT_TRUE(run.logged("check has dir:(" + folder + ")"));
  EXPECT_EQ(run.rt.profile.loginPageUrl, "http://once/");
  EXPECT_EQ(run.setting(folder, "pm"), "http://edited/login?m={@mac}");
  EXPECT_EQ(run.setting(folder, "run_1"), "0");
}

// Which runtimes the registry names decides what is written and started.
TEST(ClientFolderSetup, TheInstalledRuntimesChooseTheServiceBuild) {
  const struct Case {
    std::vector<std::string> keys;
    bool written;
    std::optional<std::string> started;  // file name in the client folder
  } cases[] = {
      {{}, false, std::nullopt},
      {{"v1.1.4322"}, false, std::nullopt},
      {{"v2.0.50727"}, true, olderService()},
      {{"v2.0.50727", "v3.5", "v4"}, true, newerService()},
      {{"v4.0"}, true, newerService()},
      {{"V4", "4.0", "v3.5"}, true, olderService()},  // only a lower-case v counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    ClientFolderRun run(5000, c.keys);
    run.start();
    const std::string folder = run.onDrive();
    EXPECT_EQ(exists(folder + olderService()), c.written);
    EXPECT_EQ(exists(folder + newerService()), c.written);
    if (c.started) {
      ASSERT_EQ(run.system.programCalls().size(), 1u);
      EXPECT_EQ(run.system.programCalls()[0].scriptPath, folder + *c.started);
    } else {
      EXPECT_TRUE(run.system.programCalls().empty());
    }
    // The settings file is there whatever the runtime.
    EXPECT_EQ(run.setting(folder, "pmver"), stamp());
  }
}

// Too little space on every drive clears the switch: the launcher's own folder
// is used, as with the switch off, and a missing settings file is not created.
TEST(ClientFolderSetup, TooLittleSpaceFallsBackToTheLaunchersFolderWithTheSwitchOff) {
  ClientFolderRun run(512);
  run.start();
  EXPECT_FALSE(run.rt.profile.clientFolder);
  EXPECT_EQ(run.rt.shared.clientFolder, run.exeFolder());
  EXPECT_FALSE(fs::exists(launcher::toPath(run.onDrive())));
  EXPECT_FALSE(exists(run.exeFolder() + run.settingsFile()));
  EXPECT_FALSE(exists(run.exeFolder() + olderService()));
  EXPECT_TRUE(run.system.programCalls().empty());
}

// A service build beside the launcher keeps the launcher's folder as the
// client folder: the file is created there, the builds are rewritten there
// and started from there, and no shortcut is written.
TEST(ClientFolderSetup, AServiceBuildBesideTheLauncherKeepsEverythingThere) {
  ClientFolderRun run;
  testfiles::write(run.exeFolder() + olderService(), "stale build");
  run.start();
  const std::string here = run.exeFolder();
  EXPECT_EQ(run.rt.shared.clientFolder, here);
  EXPECT_TRUE(run.rt.profile.clientFolder);
  EXPECT_FALSE(fs::exists(launcher::toPath(run.onDrive())));
  EXPECT_EQ(run.setting(here, "pmver"), stamp());
  EXPECT_EQ(testfiles::read(here + olderService()), "older build");
  ASSERT_EQ(run.system.programCalls().size(), 1u);
  EXPECT_EQ(run.system.programCalls()[0].scriptPath, here + newerService());
  EXPECT_EQ(run.system.programCalls()[0].workingDirectory, here);
  EXPECT_TRUE(run.system.shortcuts().empty());
}

// A folder that cannot be made leaves nothing to write into: the set-up goes
// on without a settings file or a service, and the login page is the
// compiled one.
TEST(ClientFolderSetup, AFolderThatCannotBeMadeStartsNothing) {
  ClientFolderRun run;
  // A file where the client folder's first part would go.
  const std::string name = run.completed.constants.clientFolderName;
  const std::string first = name.substr(1, name.find_first_of("\\/", 1) - 1);
  testfiles::write(run.drive + "/" + first, "a file where the folder would go");
  run.start();
  EXPECT_EQ(run.rt.shared.clientFolder, run.onDrive());
  EXPECT_FALSE(fs::is_directory(launcher::toPath(run.onDrive())));
  EXPECT_TRUE(run.system.programCalls().empty());
  EXPECT_EQ(run.rt.profile.loginPageUrl, run.compiledLogin());
  ASSERT_TRUE(run.rt.windows.login != nullptr);
  EXPECT_TRUE(run.rt.windows.login->form().visible());
}

// The client folder is made for the player alone, and a folder that others
// may write (made by someone else, or with what the drive's root hands
// down) gets no service build written into it or started from it.
TEST(ClientFolderSetup, TheServiceIsWrittenAndStartedOnlyInAFolderOnlyThePlayerWrites) {
  {
    ClientFolderRun run;
    run.start();
    EXPECT_EQ(run.system.privateFolders(), std::vector<std::string>{run.onDrive()});
  }
  {
    ClientFolderRun run;
    std::string folder = run.onDrive();
    folder.pop_back();  // the folder itself, without its separator
    run.system.setWritableByOthers(folder, true);
    run.start();
    EXPECT_FALSE(exists(run.onDrive() + olderService()));
    EXPECT_FALSE(exists(run.onDrive() + newerService()));
    EXPECT_TRUE(run.system.programCalls().empty());
    EXPECT_TRUE(run.logged("client folder writable by others, service not used:" + folder));
  }
  {
    // Writable by others after its writing: not started.
    ClientFolderRun run;
    run.system.setWritableByOthers(run.onDrive() + newerService(), true);
    run.start();
    EXPECT_EQ(testfiles::read(run.onDrive() + newerService()), "newer build");
    EXPECT_TRUE(run.system.programCalls().empty());
    EXPECT_TRUE(run.logged("client folder writable by others, service not used:" + run.onDrive() +
                           newerService()));
  }
}

}  // namespace
