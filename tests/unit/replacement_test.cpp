#include "update/replacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "app/runtime.h"
#include "base/checksum.h"
#include "base/installation_confirmation.h"
#include "base/profile_file.h"
#include "common/crc_code.h"
#include "common/text.h"
#include "platform/win32/replacement_script.h"
#include "tests/support/fake_platform.h"
#include "tests/unit/native_system.h"
#include "tests/unit/native_test_support.h"
#include "tests/unit/test_files.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/win32_system.h"
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/posix_system.h"

extern char** environ;
#endif

namespace {

using testsystem::nativeSystem;
using testsystem::ownProcessId;

// Polls a condition for at most 20 s.
template <class Condition>
bool waitUntil(Condition&& condition) {
  for (int i = 0; i < 800; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return condition();
}

using testfiles::ScratchFolder;

// A process for the script to kill by its id: a suspended command processor
// on Windows, a sleeping child elsewhere. Whatever is left of it is ended on
// destruction.
class Victim {
 public:
  Victim() {
#ifdef _WIN32
    wchar_t line[] = L"cmd.exe /d /c exit";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                       nullptr, nullptr, &startup, &process_)) {
      CloseHandle(process_.hThread);
    } else {
      startError_ = static_cast<int>(GetLastError());
    }
#else
    char sleep[] = "sleep", seconds[] = "60";
    char* argv[] = {sleep, seconds, nullptr};
    startError_ = posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ);
    if (startError_ != 0) pid_ = 0;
#endif
  }
  Victim(const Victim&) = delete;
  Victim& operator=(const Victim&) = delete;
  ~Victim() {
#ifdef _WIN32
    if (process_.hProcess) {
      TerminateProcess(process_.hProcess, 1);
      CloseHandle(process_.hProcess);
    }
#else
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
#endif
  }
  std::uint32_t processId() const {
#ifdef _WIN32
    return process_.dwProcessId;
#else
    return static_cast<std::uint32_t>(pid_);
#endif
  }
  // Why it did not start (the system's error code), for a failure message.
  int startError() const { return startError_; }
  // Whether it was killed (waits for that at most 20 s).
  bool killed() {
#ifdef _WIN32
    return process_.hProcess && WaitForSingleObject(process_.hProcess, 20000) == WAIT_OBJECT_0;
#else
    int status = 0;
    reaped_ = pid_ > 0 && waitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    return reaped_ && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
#endif
  }

 private:
#ifdef _WIN32
  PROCESS_INFORMATION process_{};
#else
  pid_t pid_ = 0;
  bool reaped_ = false;
#endif
  int startError_ = 0;
};

class ReplacementTest : public ::testing::Test {
 protected:
  explicit ReplacementTest(int updateMode = 1) : rt(platform, edition(updateMode)) {
    rt.log.setPath(logPath);
    rt.update.setParamFilePath(paramPath);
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
  std::string paramPath = folder + "aa_updateself_orvuzqx_param.ini";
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
  const std::vector<std::string> args = {logPath,
                                         "4711",
                                         launcher::fileNameOf(exe),
                                         downloadPath,
                                         exe,
                                         folder,
                                         "zqx_orvu",
                                         folder + "aa_zqx_orvu_update_kestro_self.confirmed",
                                         ""};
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

// Every start of the script counts as an attempt at installing the waiting
// build, before the script runs: one that fails, or a launcher killed on the
// way, stays on record. The script ends only this executable's processes,
// by the ids gathered here.
TEST_F(ReplacementTest, EachInstallationIsCountedBeforeTheScriptRuns) {
  const std::string exe = system.executablePath();
  system.setExecutableProcesses(exe, {812, 4711, 813});
  const auto setting = [&](const char* key) {
    return launcher::ProfileFile(system, paramPath).readString("setup", key, "<none>");
  };
  struct Step {
    const char* checksum;
    const char* count;
  };
  const Step steps[] = {{"1234abcd", "1"}, {"1234abcd", "2"}, {"0badc0de", "1"}};
  for (const Step& step : steps) {
    rt.update.setReadyChecksum(step.checksum);
    EXPECT_EQ(expectExit([&] { launcher::doCopyNow(rt); }), 0);
    EXPECT_EQ(setting("failedmd5"), step.checksum);
    EXPECT_EQ(setting("failedcount"), step.count);
  }
  const std::vector<fake::ScriptCall> calls = system.scriptCalls();
  ASSERT_EQ(calls.size(), 3u);
  ASSERT_EQ(calls[0].arguments.size(), 9u);
  EXPECT_EQ(calls[0].arguments[8], "812 813");
}

// The installed build, on its first login window, clears the record and
// leaves the mark the waiting script looks for; any other build does not.
TEST_F(ReplacementTest, OnlyTheInstalledBuildConfirmsItself) {
  const std::string exe = system.executablePath();
  testfiles::write(exe, "the new build");
  const std::string own = launcher::checksumText(launcher::fileCrc32(exe).value);
  const std::string mark = folder + "aa_zqx_orvu_update_kestro_self.confirmed";
  struct Case {
    const char* name;
    std::string failedmd5;
    int failedcount;
    bool confirms;
  };
  const Case cases[] = {{"the build on record", own, 1, true},
                        {"after two failures", own, 2, true},
                        {"another build on record", "0badc0de", 1, false},
                        {"nothing on record", "", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(fake::toPath(mark));
    testfiles::write(paramPath, "[setup]\r\nforcecopy=1\r\nlastver=1.0.9.0\r\nlastmd5=" + own +
                                    "\r\nfailedmd5=" + c.failedmd5 +
                                    "\r\nfailedcount=" + std::to_string(c.failedcount) + "\r\n");
    rt.update.initloaclparam(rt.random);
    launcher::confirmInstallation(rt);
    EXPECT_EQ(std::filesystem::exists(fake::toPath(mark)), c.confirms);
    launcher::ProfileFile file(system, paramPath);
    EXPECT_EQ(file.readString("setup", "failedcount", ""),
              c.confirms ? "0" : std::to_string(c.failedcount));
    EXPECT_EQ(file.readString("setup", "ownver", "<none>"), c.confirms ? "1.0.9.0" : "<none>");
    EXPECT_EQ(rt.update.trustedOwnVersion(), c.confirms ? "1.0.9.0" : "1.0.8.0");
  }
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

// Temporary folders with every character that the command processor gives a
// meaning to and that a Windows user name may hold, and how each travels on
// cmd's command line: inside quotes, with '%' in the form that its variable
// expansion turns back into '%'.
struct AwkwardFolder {
  const char* name;
  const char* cmdForm;
};
constexpr AwkwardFolder kAwkwardFolders[] = {
    {"A B", "A B"},
    {"a&b", "a&b"},
    {"c^d", "c^d"},
    {"x%OS%y", "x%%cd:~,%OS%%cd:~,%y"},
    {"50%", "50%%cd:~,%"},
    {"Jürgen", "Jürgen"},
    {"张三", "张三"},
    {"e!f (g)", "e!f (g)"},
    {"tmp a&b%c ü", "tmp a&b%%cd:~,%c ü"},
};

TEST(ScriptCommandLineTest, TheScriptPathIsAlwaysQuoted) {
  for (const AwkwardFolder& folder : kAwkwardFolders) {
    const std::string temp = std::string("C:\\Users\\") + folder.name + "\\Temp\\";
    EXPECT_EQ(launcher::scriptCommandLine(temp + "a.bat", " \"x\" \"1\""),
              "\"" + temp + "a.bat\"  \"x\" \"1\"");
  }
  EXPECT_EQ(launcher::scriptCommandLine("C:\\T\\a.bat", " \"x\""), "\"C:\\T\\a.bat\"  \"x\"");
}

TEST(ScriptCommandLineTest, CmdGetsEveryPathQuotedAndEveryPercentInert) {
  for (const AwkwardFolder& folder : kAwkwardFolders) {
    const std::string temp = std::string("C:\\Users\\") + folder.name + "\\";
    const std::string cmdTemp = std::string("C:\\Users\\") + folder.cmdForm + "\\";
    const std::optional<std::string> line = platform::win32::batchCommandLine(
        temp + "aa_zqx_orvu_update_kestro_self.bat",
        {temp + "log.txt", "4711", "launcher.exe", temp + "aa_4711.zqx_orvu.kestro.tmp",
         "D:\\Game\\launcher.exe", temp, "zqx_orvu"});
    ASSERT_TRUE(line) << folder.name;
    EXPECT_EQ(*line, "cmd.exe /d /v:off /s /c \"\"" + cmdTemp +
                         "aa_zqx_orvu_update_kestro_self.bat\"  \"" + cmdTemp +
                         "log.txt\" \"4711\" \"launcher.exe\" \"" + cmdTemp +
                         "aa_4711.zqx_orvu.kestro.tmp\" \"D:\\Game\\launcher.exe\" \"" + cmdTemp +
                         "\" \"zqx_orvu\"\"")
        << folder.name;
  }
  EXPECT_EQ(platform::win32::batchCommandLine("C:\\T\\s.bat", {}),
            "cmd.exe /d /v:off /s /c \"\"C:\\T\\s.bat\" \"");
}

TEST(ScriptCommandLineTest, TextsThatQuotesCannotHoldAreRefused) {
  for (const std::string& bad :
       {std::string("a\"b"), std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)}) {
    EXPECT_EQ(platform::win32::cmdQuoted(bad), std::nullopt);
    EXPECT_EQ(platform::win32::batchCommandLine(bad, {"x"}), std::nullopt);
    EXPECT_EQ(platform::win32::batchCommandLine("C:\\T\\s.bat", {"x", bad}), std::nullopt);
  }
}

// The replacement script of this platform, run by this platform's script
// starter from each awkward folder (holding the script, the log, the
// downloads and the program): the program is replaced and started again,
// the log gets the script's lines, and only this edition's downloads go.
class ScriptInAwkwardFolderTest : public ::testing::TestWithParam<AwkwardFolder> {};

TEST_P(ScriptInAwkwardFolderTest, ReplacesAndRestartsTheProgram) {
  namespace fs = std::filesystem;
  const std::string tag = "zqx_orvu";
  const ScratchFolder base("replacement");
  const fs::path dir = base.path() / launcher::toPath(GetParam().name);
  fs::create_directories(dir);
  const std::unique_ptr<platform::System> system = nativeSystem();
  const platform::ScriptText script = system->replacementScript(true);
  const bool batch = script.fileSuffix == ".bat";
  // The new build writes a file into its working folder when it starts, and
  // confirms that it came up (the mark the POSIX script waits for).
  const std::string program = "launcher-" + std::to_string(ownProcessId()) + script.fileSuffix;
  const std::string newBuild = batch ? "@echo started>started.txt\r\n"
                                     : "#!/bin/sh\necho started > started.txt\n: > confirmed\n";
  testfiles::write(launcher::fromPath(dir / program), "old");
  testfiles::write(launcher::fromPath(dir / ("aa_77." + tag + ".kestro.tmp")), newBuild);
  testfiles::write(launcher::fromPath(dir / ("aa_1." + tag + ".kestro.tmp")), "earlier");
  testfiles::write(launcher::fromPath(dir / "aa_1.other.kestro.tmp"), "other edition");
  const std::string scriptPath =
      launcher::fromPath(dir / ("aa_" + tag + "_update_kestro_self" + script.fileSuffix));
  testfiles::write(scriptPath, std::string(script.content.begin(), script.content.end()));

  const std::string folder = launcher::fromPath(dir / "");
  Victim victim;
  ASSERT_NE(victim.processId(), 0u) << "error " << victim.startError();
  const std::uint32_t pid = system->startScript(
      scriptPath,
      {folder + "aa_updateself_orvuzqx_log.txt", std::to_string(victim.processId()), program,
       folder + "aa_77." + tag + ".kestro.tmp", folder + program, folder, tag, folder + "confirmed",
       ""},
      folder);
  ASSERT_NE(pid, 0u);
  // The script's last step removes the earlier download; the restarted
  // program may still be starting then.
  EXPECT_TRUE(waitUntil([&] {
    return !fs::exists(dir / ("aa_1." + tag + ".kestro.tmp")) && fs::exists(dir / "started.txt");
  }));
  const std::string log = testfiles::read(folder + "aa_updateself_orvuzqx_log.txt");
  EXPECT_EQ(testfiles::read(folder + program), newBuild) << log;
  EXPECT_FALSE(fs::exists(dir / ("aa_77." + tag + ".kestro.tmp")));
  EXPECT_TRUE(fs::exists(dir / "aa_1.other.kestro.tmp"));
  const std::string stars(48, '*');
  EXPECT_NE(log.find(stars), log.rfind(stars)) << log;
  EXPECT_NE(log.find("start copy file"), std::string::npos) << log;
  EXPECT_NE(log.find("start exe"), std::string::npos) << log;
  EXPECT_TRUE(victim.killed());
}

// A step of the replacement that fails: the program stays byte for byte, the
// download stays, the log says which step failed, and the old program is
// started once (it writes a file when it starts) when a start was asked for.
TEST(ScriptFailureTest, AFailedStepLeavesTheProgramAndStartsItOnce) {
  namespace fs = std::filesystem;
  const std::unique_ptr<platform::System> system = nativeSystem();
  const platform::ScriptText script = system->replacementScript(true);
  const bool batch = script.fileSuffix == ".bat";
  const std::string oldBuild =
      batch ? "@echo old>>old-started.txt\r\n" : "#!/bin/sh\necho old >> old-started.txt\n";
  struct Case {
    const char* name;
    bool restart;
    bool downloadThere;    // false: the copy fails
    bool readOnlyProgram;  // Windows: the move over it fails
    bool lockedProgram;    // Windows: held open as a virus scanner holds it
    const char* step;
  };
  std::vector<Case> cases = {{"no download, restart", true, false, false, false, "copy file"},
                             {"no download, no restart", false, false, false, false, "copy file"}};
  if (batch) {
    cases.push_back({"read-only program", true, true, true, false, "the executable is read-only"});
    cases.push_back({"locked program", true, true, false, true, "move into place"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder dir("replacement");
    const std::string folder = launcher::fromPath(dir.path() / "");
    const std::string program = folder + "launcher" + script.fileSuffix;
    const std::string download = folder + "aa_77.zqx_orvu.kestro.tmp";
    const std::string log = folder + "update.log";
    testfiles::write(program, oldBuild);
    fs::permissions(launcher::toPath(program), fs::perms::owner_all);
    if (c.downloadThere) testfiles::write(download, "new build");
#ifdef _WIN32
    if (c.readOnlyProgram)
      SetFileAttributesW(launcher::toPath(program).c_str(), FILE_ATTRIBUTE_READONLY);
#endif
    const platform::ScriptText text = system->replacementScript(c.restart);
    const std::string scriptPath = folder + "aa_zqx_orvu_update_kestro_self" + text.fileSuffix;
    testfiles::write(scriptPath, std::string(text.content.begin(), text.content.end()));
    std::optional<nativetest::FileHolder> holder;
    if (c.lockedProgram) holder.emplace(launcher::toPath(program), false);
    Victim victim;
    ASSERT_NE(system->startScript(scriptPath,
                                  {log, std::to_string(victim.processId()), "launcher", download,
                                   program, folder, "zqx_orvu", folder + "confirmed", ""},
                                  folder),
              0u);
    EXPECT_TRUE(victim.killed());
    const std::string stars(48, '*');
    // The script has ended once its closing line is in.
    EXPECT_TRUE(waitUntil([&] {
      const std::string text = testfiles::read(log);
      return text.find(stars) != text.rfind(stars);
    })) << testfiles::read(log);
    const std::string logText = testfiles::read(log);
    EXPECT_NE(logText.find(std::string("replacement failed: ") + c.step), std::string::npos)
        << logText;
    EXPECT_EQ(testfiles::read(program), oldBuild);
    EXPECT_EQ(fs::exists(launcher::toPath(download)), c.downloadThere);
    if (c.restart) {
      EXPECT_TRUE(waitUntil([&] { return fs::exists(dir.path() / "old-started.txt"); }));
    }
    // Whatever was to start has started by now; it started once at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string started = testfiles::read(folder + "old-started.txt");
    EXPECT_EQ(started.empty() ? 0 : std::count(started.begin(), started.end(), '\n'),
              c.restart ? 1 : 0);
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(launcher::fromPath(entry.path().filename()).find(".update"), std::string::npos)
          << "left behind: " << launcher::fromPath(entry.path());
    holder.reset();
#ifdef _WIN32
    SetFileAttributesW(launcher::toPath(program).c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
  }
}

// The command line itself: a script in a folder whose name cmd would expand
// (%OS% is always defined) is found and gets its arguments.
TEST(ScriptStartTest, AScriptInAFolderNamedLikeAVariableStarts) {
  namespace fs = std::filesystem;
  const ScratchFolder base("replacement");
  const fs::path dir = base.path() / "x%OS%y";
  fs::create_directories(dir);
  const std::unique_ptr<platform::System> system = nativeSystem();
  const bool batch = system->replacementScript(false).fileSuffix == ".bat";
  const fs::path script = dir / (batch ? "s.bat" : "s.sh");
  testfiles::write(launcher::fromPath(script),
                   batch ? "@echo %~2>%1\r\n" : "printf '%s\\n' \"$2\" > \"$1\"\n");
  const std::string out = launcher::fromPath(base.path() / "out.txt");
  ASSERT_NE(system->startScript(launcher::fromPath(script), {out, "a b"}, base.text()), 0u);
  EXPECT_TRUE(waitUntil([&] { return testfiles::read(out).starts_with("a b"); }))
      << testfiles::read(out);
}

// The folders to run the script from: the awkward ones except those whose
// '%' Wine's command processor cannot pass through %1..%9 (it reads the
// text put in for them once more and drops or expands every '%'; startScript
// passes a folder's short name instead, and only "tmp a&b%c ü" has one
// without '%' there). On Windows a '%' in an argument stays what it is.
constexpr AwkwardFolder kRunFolders[] = {kAwkwardFolders[0], kAwkwardFolders[1], kAwkwardFolders[2],
                                         kAwkwardFolders[5], kAwkwardFolders[6], kAwkwardFolders[7],
                                         kAwkwardFolders[8]};

INSTANTIATE_TEST_SUITE_P(Folders, ScriptInAwkwardFolderTest, ::testing::ValuesIn(kRunFolders),
                         [](const ::testing::TestParamInfo<AwkwardFolder>& info) {
                           return "Folder" + std::to_string(info.index);
                         });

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
