#include "update/replacement.h"

#include <gtest/gtest.h>

#include "app/runtime.h"
#include "common/text.h"
#include "tests/support/fake_platform.h"
#include "tests/unit/test_files.h"

namespace {

class ReplacementTest : public ::testing::Test {
 protected:
  explicit ReplacementTest(int updateMode = 1) : rt(platform, edition(updateMode)) {
    rt.log.setPath(logPath);
    rt.startup.editionTag = "zqx_orvu";
    rt.update.setDownloadPath(downloadPath);
  }
  static launcher::Edition edition(int updateMode) {
    launcher::Edition e = launcher::currentEdition();
    e.constants.updateMode = updateMode;
    return e;
  }
  std::vector<std::string> log() { return testfiles::logMessages(logPath); }
  // Runs a call that should end the process; returns the exit code.
  template <class F>
  std::optional<int> expectExit(F&& call) {
    try {
      call();
    } catch (const fake::ProcessExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }

  fake::FakePlatform platform;
  fake::FakeSystem& system = platform.system();
  std::string folder = system.tempFolder();
  std::string logPath = folder + "aa_updateself_orvuzqx_log.txt";
  std::string downloadPath = folder + "aa_4711.zqx_orvu.kestro.tmp";
  launcher::Runtime rt;
};

TEST_F(ReplacementTest, ExitWithoutAWaitingDownloadDoesNothing) {
  launcher::doCopyOnExit(rt);
  EXPECT_TRUE(system.scriptCalls().empty());
  EXPECT_TRUE(log().empty());
}

TEST_F(ReplacementTest, ExitWithAWaitingDownloadStartsTheScriptWithoutRestartAndEnds) {
  rt.update.setCopyOnExit(true);
  EXPECT_EQ(expectExit([&] { launcher::doCopyOnExit(rt); }), 0);
  EXPECT_FALSE(rt.update.copyOnExit());

  const std::string exe = system.executablePath();
  const std::string script = folder + "aa_zqx_orvu_update_kestro_self.bat";
  EXPECT_EQ(testfiles::read(script), "rem fake replacement script, no restart\r\n");
  ASSERT_EQ(system.scriptCalls().size(), 1u);
  const fake::ScriptCall call = system.scriptCalls()[0];
  EXPECT_EQ(call.scriptPath, script);
  const std::vector<std::string> args = {
      logPath, "4711", launcher::fileNameOf(exe), downloadPath, exe, folder, "zqx_orvu"};
  EXPECT_EQ(call.arguments, args);
  EXPECT_EQ(call.workingDirectory, launcher::folderOf(exe));

  const std::string params = launcher::scriptParameterString(args);
  EXPECT_EQ(params.substr(0, 2 + logPath.size() + 1), " \"" + logPath + "\"");
  const std::vector<std::string> expected = {
      "doCopyOnExit()", "restartWithBatKillCopy", "getTmpFile:" + downloadPath,
      "restartWithBatKillCopy(0):" + script + " :" + launcher::folderOf(exe) +
          " :param=>: " + params,
      "run " + launcher::scriptCommandLine(script, params) + " ==> 9999"};
  EXPECT_EQ(log(), expected);
  bool slept = false;
  for (const auto& s : system.sleeps()) slept |= s.milliseconds == 1000;
  EXPECT_TRUE(slept);
}

TEST_F(ReplacementTest, CopyNowRestartsAndClearsTheFlagFirst) {
  rt.update.setCopyOnExit(true);
  EXPECT_EQ(expectExit([&] { launcher::doCopyNow(rt); }), 0);
  EXPECT_FALSE(rt.update.copyOnExit());
  EXPECT_EQ(testfiles::read(folder + "aa_zqx_orvu_update_kestro_self.bat"),
            "rem fake replacement script, restart\r\n");
  EXPECT_TRUE(log()[2].starts_with("restartWithBatKillCopy(1):"));
}

TEST_F(ReplacementTest, AScriptThatDoesNotStartStillEndsTheProcess) {
  system.setStartScriptResult(0);
  EXPECT_EQ(expectExit([&] { launcher::doCopyNow(rt); }), 0);
  EXPECT_TRUE(log().back().ends_with(" ==> 0"));
}

TEST_F(ReplacementTest, AScriptThatCannotBeWrittenIsShownAndTheLauncherGoesOn) {
  system.setTempPath(folder + "no-such-folder/");
  rt.update.setCopyOnExit(true);
  platform.application().queueAnswer(platform::MessageBoxResult::Ok);
  EXPECT_EQ(expectExit([&] { launcher::doCopyOnExit(rt); }), std::nullopt);
  ASSERT_EQ(platform.application().messageBoxes().size(), 1u);
  EXPECT_NE(platform.application().messageBoxes()[0].text.find("no-such-folder"),
            std::string::npos);
  EXPECT_FALSE(rt.update.copyOnExit());
  EXPECT_TRUE(system.scriptCalls().empty());
}

class ReplacementWithoutUpdatesTest : public ReplacementTest {
 protected:
  ReplacementWithoutUpdatesTest() : ReplacementTest(0) {}
};

TEST_F(ReplacementWithoutUpdatesTest, UpdateModeZeroNeverWritesAScript) {
  rt.update.setCopyOnExit(true);
  launcher::doCopyNow(rt);
  EXPECT_FALSE(rt.update.copyOnExit());
  EXPECT_TRUE(system.scriptCalls().empty());
}

TEST(ScriptCommandLineTest, PathWithBlanksIsQuoted) {
  EXPECT_EQ(launcher::scriptCommandLine("C:\\T\\a.bat", " \"x\""), "C:\\T\\a.bat  \"x\"");
  EXPECT_EQ(launcher::scriptCommandLine("C:\\Users\\A B\\a.bat", " \"x\""),
            "\"C:\\Users\\A B\\a.bat\"  \"x\"");
}

TEST_F(ReplacementTest, ShortcutNeedsTheLnkExtension) {
  const std::string target = folder + "launcher.exe";
  struct Case {
    const char* fileName;
    bool ok;
  };
  const Case cases[] = {{"orvuSaltmere极速登录器.lnk", true},
                        {"a.LNK", true},
                        {"a.Lnk", true},
                        {"a.txt", false},
                        {"a", false},
                        {"a.lnk.exe", false}};
  for (const Case& c : cases) {
    const std::size_t before = system.shortcuts().size();
    if (c.ok) {
      launcher::createShortcut(rt, target, "", c.fileName, "desc");
      ASSERT_EQ(system.shortcuts().size(), before + 1) << c.fileName;
      const fake::ShortcutCall s = system.shortcuts().back();
      EXPECT_EQ(launcher::fileNameOf(s.linkPath), c.fileName);
      EXPECT_EQ(s.target, target);
      EXPECT_EQ(s.workingDirectory, folder);
      EXPECT_EQ(s.description, "desc");
    } else {
      try {
        launcher::createShortcut(rt, target, "", c.fileName, "desc");
        ADD_FAILURE() << c.fileName;
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "快捷方式的扩展名必须是 'LNK'!");
      }
      EXPECT_EQ(system.shortcuts().size(), before) << c.fileName;
    }
  }
}

}  // namespace
