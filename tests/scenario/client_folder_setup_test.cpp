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
#include "tests/support/fake_platform.h"
#include "tests/unit/test_files.h"

namespace {

namespace fs = std::filesystem;
using platform::RegistryRoot;

constexpr const char* kRuntimeKey = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\";
constexpr const char* kStamp = "201406101653";

platform::Bytes bytes(const std::string& s) { return platform::Bytes(s.begin(), s.end()); }

launcher::Edition withClientFolder() {
  launcher::Edition e = launcher::currentEdition();
  e.profile.clientFolder = true;
  return e;
}

// One launcher process with the switch on: one fixed drive (a folder of the
// test) with the given free space, the managed runtimes named by their
// registry keys, and the two service builds as resources.
struct ClientFolderRun {
  explicit ClientFolderRun(std::uint64_t freeMb = 5000,
                           std::vector<std::string> runtimes = {"v2.0.50727", "v4"}) {
    fs::create_directories(platform.folder() / "drive");
    drive = launcher::fromPath(platform.folder() / "drive");
    system.setDrives({{drive, platform::DriveType::Fixed, freeMb * 1048576}});
    for (const std::string& key : runtimes)
      system.addRegistryKey(RegistryRoot::LocalMachine, kRuntimeKey + key);
    system.setResource("RESHELPER", bytes("older build"));
    system.setResource("RESHELPER4", bytes("newer build"));
  }
  ~ClientFolderRun() { launcher::shutDown(rt); }

  void start() {
    ASSERT_TRUE(launcher::startUp(rt, {"noupdate=1"}));
    app.run();
  }
  std::string onDrive() const { return launcher::clientFolderOnDrive(drive, "\\vtkngame\\zqx\\"); }
  std::string exeFolder() const { return launcher::folderOf(system.executablePath()); }
  std::string setting(const std::string& folder, const std::string& key) {
    return system.readProfileString(folder + "orvu_pm_config.ini", "setup", key, "<none>");
  }
  bool logged(const std::string& line) const {
    for (const std::string& l :
         testfiles::logMessages(system.tempFolder() + "aa_updateself_orvuzqx_log.txt"))
      if (l == line) return true;
    return false;
  }
  std::string compiledLogin() const { return launcher::currentEdition().profile.loginPageUrl; }

  fake::FakePlatform platform;
  fake::FakeSystem& system = platform.system();
  fake::FakeApplication& app = platform.application();
  launcher::Runtime rt{platform, withClientFolder()};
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
  } written[] = {{"pmver", kStamp},
                 {"pm", run.compiledLogin()},
                 {"airpm", run.compiledLogin()},
                 {"adurl", ""},
                 {"pmid", ""},
                 {"run_1", "0"},
                 {"pm_1", run.compiledLogin()}};
  for (const auto& w : written) EXPECT_EQ(run.setting(folder, w.key), w.value) << w.key;
  EXPECT_FALSE(exists(run.exeFolder() + "orvu_pm_config.ini"));
  EXPECT_EQ(run.rt.profile.loginPageUrl, run.compiledLogin());

  // Both builds written whole and runnable; the newer runtime's build started
  // from the folder.
  EXPECT_EQ(testfiles::read(folder + "zqxhelper.exe"), "older build");
  EXPECT_EQ(testfiles::read(folder + "zqxhelper4.exe"), "newer build");
  EXPECT_TRUE(executable(folder + "zqxhelper.exe"));
  EXPECT_TRUE(executable(folder + "zqxhelper4.exe"));
  ASSERT_EQ(run.system.programCalls().size(), 1u);
  EXPECT_EQ(run.system.programCalls()[0].scriptPath, folder + "zqxhelper4.exe");
  EXPECT_TRUE(run.system.programCalls()[0].arguments.empty());
  EXPECT_EQ(run.system.programCalls()[0].workingDirectory, folder);
  // Nothing of the service lies beside the launcher, so the shortcut is written.
  EXPECT_FALSE(exists(run.exeFolder() + "zqxhelper.exe"));
  EXPECT_EQ(run.system.shortcuts().size(), 1u);
}

// A later start finds the folder on its drive and the file it wrote there:
// an edited file of this build is read from the folder, and a one-shot
// request in it is served once.
TEST(ClientFolderSetup, TheNextStartFindsTheFolderAndReadsItsSettingsFile) {
  ClientFolderRun run;
  const std::string folder = run.onDrive();
  fs::create_directories(launcher::toPath(folder));
  testfiles::write(folder + "orvu_pm_config.ini",
                   std::string("[setup]\npmver=") + kStamp +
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
      {{"v2.0.50727"}, true, "zqxhelper.exe"},
      {{"v2.0.50727", "v3.5", "v4"}, true, "zqxhelper4.exe"},
      {{"v4.0"}, true, "zqxhelper4.exe"},
      {{"V4", "4.0", "v3.5"}, true, "zqxhelper.exe"},  // only a lower-case v counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    ClientFolderRun run(5000, c.keys);
    run.start();
    const std::string folder = run.onDrive();
    EXPECT_EQ(exists(folder + "zqxhelper.exe"), c.written);
    EXPECT_EQ(exists(folder + "zqxhelper4.exe"), c.written);
    if (c.started) {
      ASSERT_EQ(run.system.programCalls().size(), 1u);
      EXPECT_EQ(run.system.programCalls()[0].scriptPath, folder + *c.started);
    } else {
      EXPECT_TRUE(run.system.programCalls().empty());
    }
    // The settings file is there whatever the runtime.
    EXPECT_EQ(run.setting(folder, "pmver"), kStamp);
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
  EXPECT_FALSE(exists(run.exeFolder() + "orvu_pm_config.ini"));
  EXPECT_FALSE(exists(run.exeFolder() + "zqxhelper.exe"));
  EXPECT_TRUE(run.system.programCalls().empty());
}

// A service build beside the launcher keeps the launcher's folder as the
// client folder: the file is created there, the builds are rewritten there
// and started from there, and no shortcut is written.
TEST(ClientFolderSetup, AServiceBuildBesideTheLauncherKeepsEverythingThere) {
  ClientFolderRun run;
  testfiles::write(run.exeFolder() + "zqxhelper.exe", "stale build");
  run.start();
  const std::string here = run.exeFolder();
  EXPECT_EQ(run.rt.shared.clientFolder, here);
  EXPECT_TRUE(run.rt.profile.clientFolder);
  EXPECT_FALSE(fs::exists(launcher::toPath(run.onDrive())));
  EXPECT_EQ(run.setting(here, "pmver"), kStamp);
  EXPECT_EQ(testfiles::read(here + "zqxhelper.exe"), "older build");
  ASSERT_EQ(run.system.programCalls().size(), 1u);
  EXPECT_EQ(run.system.programCalls()[0].scriptPath, here + "zqxhelper4.exe");
  EXPECT_EQ(run.system.programCalls()[0].workingDirectory, here);
  EXPECT_TRUE(run.system.shortcuts().empty());
}

// A folder that cannot be made leaves nothing to write into: the set-up goes
// on without a settings file or a service, and the login page is the
// compiled one.
TEST(ClientFolderSetup, AFolderThatCannotBeMadeStartsNothing) {
  ClientFolderRun run;
  testfiles::write(run.drive + "/vtkngame", "a file where the folder would go");
  run.start();
  EXPECT_EQ(run.rt.shared.clientFolder, run.onDrive());
  EXPECT_FALSE(fs::is_directory(launcher::toPath(run.onDrive())));
  EXPECT_TRUE(run.system.programCalls().empty());
  EXPECT_EQ(run.rt.profile.loginPageUrl, run.compiledLogin());
  ASSERT_TRUE(run.rt.windows.login != nullptr);
  EXPECT_TRUE(run.rt.windows.login->form().visible());
}

}  // namespace
