// The native system services of this build (Linux or Windows under Wine)
// that both back ends offer alike, on real files, processes and scripts in a
// scratch folder. What one back end does its own way is tested beside it, in
// tests/unit/posix/ and tests/unit/win32/.
#include "tests/unit/native_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/file_bytes.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/posix/command_line.h"
#include "platform/posix/desktop_entry.h"
#include "platform/shared/ini_profile.h"
#include "platform/win32/replacement_script.h"
#include "tests/unit/native_test_support.h"

namespace {

using namespace nativetest;
using launcher::fromPath;
using launcher::toPath;
using testsystem::nativeSystem;
using testsystem::ownProcessId;

// ---- profile files ----

TEST(IniProfileStoreTest, ReadsLikeTheProfileApi) {
  // Section and key names are matched without regard to case. Blanks around a value go, then one
  // pair of quotes, so the blanks inside the quotes survive. A key that is present but empty gives
  // the empty text; the default is for a missing key, section or file.
  ScratchFolder dir;
  const std::string file = fromPath(dir / "launcher.ini");
  writeAll(dir / "launcher.ini",
           "[Setup]\r\nUserName = alice \r\nQuoted=\"  spaced  \"\r\nEmpty=\r\n"
           "[param]\r\ngx=5\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"setup", "USERNAME", "alice"},
      {"SETUP", "quoted", "  spaced  "},
      {"Setup", "Empty", ""},
      {"setup", "missing", "<default>"},
      {"nosuchsection", "gx", "<default>"},
      {"PARAM", "GX", "5"},
  };
  platform::IniProfileStore store;
  for (const Case& c : cases)
    EXPECT_EQ(store.readProfileString(file, c.section, c.key, "<default>"), c.expected)
        << c.section << "/" << c.key;
  EXPECT_EQ(store.readProfileString(fromPath(dir / "none.ini"), "setup", "a", "dflt"), "dflt");
  // The raw reading keeps the quotes that readProfileString takes off.
  EXPECT_EQ(store.readValue(file, "setup", "quoted"), "\"  spaced  \"");
}

TEST(IniProfileStoreTest, WritesInPlaceAndKeepsEverythingElse) {
  ScratchFolder dir;
  const std::string fresh = fromPath(dir / "fresh.ini");
  const std::string file = fromPath(dir / "launcher.ini");
  writeAll(dir / "launcher.ini", "; kept\n[Setup]\nA=1\nB=2\n[param]\ngx=5\n");
  platform::IniProfileStore store;

  // Neither the file nor the section exists yet; one write creates both.
  ASSERT_TRUE(store.writeProfileString(fresh, "Setup", "user", "bob"));
  EXPECT_EQ(readAll(dir / "fresh.ini"), "[Setup]\r\nuser=bob\r\n");

  // The existing line is found as B and keeps that spelling, although the caller writes b.
  ASSERT_TRUE(store.writeProfileString(file, "SETUP", "b", "3"));
  // A new key goes to the end of its own section, before [param], not to the end of the file,
  // where it would belong to the wrong section.
  ASSERT_TRUE(store.writeProfileString(file, "setup", "C", "4"));
  // The input had bare LF line ends: a save writes the whole file with CR LF, including the lines
  // it did not change.
  EXPECT_EQ(readAll(dir / "launcher.ini"),
            "; kept\r\n[Setup]\r\nA=1\r\nB=3\r\nC=4\r\n[param]\r\ngx=5\r\n");

  // A missing folder is not created, and the failure comes back as false, not as an exception.
  EXPECT_FALSE(store.writeProfileString(fromPath(dir / "no" / "such.ini"), "s", "k", "v"));
}

TEST(IniProfileStoreTest, DeletesKeysAndListsSections) {
  ScratchFolder dir;
  const std::string file = fromPath(dir / "r.ini");
  writeAll(dir / "r.ini", "[A]\r\nx=1\r\ny=2\r\n[B\\C]\r\nx=3\r\n");
  platform::IniProfileStore store;
  EXPECT_TRUE(store.deleteProfileKey(file, "a", "X"));
  // Deleting a key that is not there is a success: the wanted state is already reached.
  EXPECT_TRUE(store.deleteProfileKey(file, "b\\c", "nothere"));
  EXPECT_EQ(readAll(dir / "r.ini"), "[A]\r\ny=2\r\n[B\\C]\r\nx=3\r\n");
  // The backslash is an ordinary character of a section name, so B\C is one section and not a path
  // of two.
  EXPECT_EQ(store.sectionNames(file), (std::vector<std::string>{"A", "B\\C"}));
  EXPECT_TRUE(store.sectionNames(fromPath(dir / "none.ini")).empty());
}

// ---- whole-file saves ----

TEST(WholeFileTest, ASaveReplacesTheFileAndLeavesNothingBeside) {
  ScratchFolder dir;
  const fs::path state = dir / "state.ini";
  const fs::path script = dir / "script.sh";
  platform::IniProfileStore store;
  writeAll(state, "[setup]\r\nforcecopy=1\r\n[param]\r\ngx=5\r\n");
  for (const char* version : {"1.0.8.1", "1.0.8.2"}) {
    ASSERT_TRUE(store.writeProfileString(fromPath(state), "setup", "forcecopy", "0"));
    ASSERT_TRUE(store.writeProfileString(fromPath(state), "setup", "lastver", version));
    launcher::writeFileBytes(script, bytesOf(std::string("echo ") + version), "script.sh");
  }
  EXPECT_EQ(readAll(state), "[setup]\r\nforcecopy=0\r\nlastver=1.0.8.2\r\n[param]\r\ngx=5\r\n");
  EXPECT_EQ(readAll(script), "echo 1.0.8.2");
  EXPECT_TRUE(store.deleteProfileKey(fromPath(state), "setup", "lastver"));
  EXPECT_EQ(readAll(state), "[setup]\r\nforcecopy=0\r\n[param]\r\ngx=5\r\n");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"script.sh", "state.ini"}));
}

// A cause of a failed save, undone at the end of the case.
class SaveObstacle {
 public:
  SaveObstacle(Obstacle obstacle, const fs::path& folder, const fs::path& file)
      : obstacle_(obstacle), folder_(folder), file_(file) {
    switch (obstacle_) {
      case Obstacle::ReadOnlyFile:
        fs::permissions(file_,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        break;
      case Obstacle::ReadOnlyFolder:
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        break;
      case Obstacle::DiskFull:
        // A write past 64 bytes fails.
        sizeLimit_.emplace(64);
        break;
    }
  }
  ~SaveObstacle() {
    switch (obstacle_) {
      case Obstacle::ReadOnlyFile:
        fs::permissions(file_, fs::perms::owner_write, fs::perm_options::add);
        break;
      case Obstacle::ReadOnlyFolder:
        fs::permissions(folder_, fs::perms::owner_all);
        break;
      case Obstacle::DiskFull:
        sizeLimit_.reset();
        break;
    }
  }
  SaveObstacle(const SaveObstacle&) = delete;
  SaveObstacle& operator=(const SaveObstacle&) = delete;

 private:
  Obstacle obstacle_;
  fs::path folder_;
  fs::path file_;
  std::optional<FileSizeLimit> sizeLimit_;
};

TEST(WholeFileTest, AFailedSaveLeavesTheOldFile) {
  const std::string old = "[setup]\r\nforcecopy=1\r\nlastver=1.0.8.0\r\n[param]\r\ngx=5\r\n";
  const std::string longValue(200, 'v');
  struct Case {
    const char* name;
    Obstacle obstacle;
  } cases[] = {
      {"read-only file", Obstacle::ReadOnlyFile},
      {"read-only folder", Obstacle::ReadOnlyFolder},
      {"disk full half-way", Obstacle::DiskFull},
  };
  for (const Case& c : cases) {
    if (!obstacleApplies(c.obstacle)) continue;
    ScratchFolder dir("native-save");
    const fs::path state = dir / "state.ini";
    writeAll(state, old);
    platform::IniProfileStore store;
    bool saved = true;
    bool threw = false;
    {
      SaveObstacle obstacle(c.obstacle, dir.path(), state);
      saved = store.writeProfileString(fromPath(state), "setup", "lastver", longValue);
      try {
        launcher::writeFileBytes(state, bytesOf(longValue), "state.ini");
      } catch (const std::runtime_error&) {
        threw = true;
      }
    }
    EXPECT_FALSE(saved) << c.name;
    EXPECT_TRUE(threw) << c.name;
    EXPECT_EQ(readAll(state), old) << c.name;
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"state.ini"}) << c.name;
  }
}

// ---- the log's exclusive append ----

TEST(NativeSystemTest, AppendIsBusyOnlyWhileAnotherWriterHoldsTheFile) {
  ScratchFolder dir;
  const auto system = nativeSystem();
  const platform::Bytes line{'a', 'b', '\r', '\n'};
  struct Case {
    bool writer;
    platform::AppendResult whileHeld;
  } cases[] = {{true, platform::AppendResult::Busy}, {false, platform::AppendResult::Ok}};
  for (const Case& c : cases) {
    const fs::path log = dir / (c.writer ? "writer.log" : "reader.log");
    {
      // The holder ends with this block, so the second append below finds the file free.
      FileHolder holder(log, c.writer);
      EXPECT_EQ(system->appendExclusive(fromPath(log), line), c.whileHeld) << c.writer;
    }
    EXPECT_EQ(system->appendExclusive(fromPath(log), line), platform::AppendResult::Ok);
    // A Busy append must not write anything: after a writer only the second line is there, after a
    // reader both are.
    EXPECT_EQ(readAll(log), c.writer ? "ab\r\n" : "ab\r\nab\r\n") << c.writer;
  }
  // A missing folder is Failed, not Busy, as waiting would not bring it into being.
  EXPECT_EQ(system->appendExclusive(fromPath(dir / "no" / "such.log"), line),
            platform::AppendResult::Failed);
}

// ---- the replacement scripts ----

TEST(ScriptTextTest, BatchScriptHasTheReplacementSteps) {
  const std::string stars = "echo ************************************************ >>%1";
  const std::vector<std::string> head = {stars,
                                         "TASKKILL /f /PID %2 >>%1 2>&1",
                                         "for %%p in (%~9) do TASKKILL /f /PID %%p >>%1 2>&1",
                                         "echo \"start copy file\" >>%1",
                                         "for %%a in (%5) do set \"attributes=%%~aa\"",
                                         "if \"%attributes:~1,1%\"==\"r\" goto readonly",
                                         "copy /Y %4 \"%~5.update\" >>%1 2>&1",
                                         "if errorlevel 1 goto copyfailed",
                                         "move /Y \"%~5.update\" %5 >>%1 2>&1",
                                         "if errorlevel 1 goto movefailed",
                                         "echo \"end copy file\" >>%1"};
  const std::vector<std::string> restart = {"echo \"start exe\" >>%1", "start \"\" %5"};
  const std::vector<std::string> tail = {"del /q %4", stars, "del /q %6aa_*.%7.kestro.tmp",
                                         "goto :eof"};
  const std::vector<std::string> failure = {
      ":readonly",
      "echo \"replacement failed: the executable is read-only; the executable is unchanged\" "
      ">>%1",
      "goto failed",
      ":copyfailed",
      "echo \"replacement failed: copy file; the executable is unchanged\" >>%1",
      "goto failed",
      ":movefailed",
      "echo \"replacement failed: move into place; the executable is unchanged\" >>%1",
      ":failed",
      "del /q \"%~5.update\" >nul 2>&1"};
  for (const bool withRestart : {true, false}) {
    std::vector<std::string> expected = head;
    if (withRestart) expected.insert(expected.end(), restart.begin(), restart.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    expected.insert(expected.end(), failure.begin(), failure.end());
    // After a failed step the old build is started, once, when a start was asked for.
    if (withRestart) expected.insert(expected.end(), restart.begin(), restart.end());
    expected.push_back(stars);
    expected.push_back("");  // the last line ends with CR LF too
    const std::string text = platform::win32::win32ReplacementScript(withRestart);
    EXPECT_EQ(splitOn(text, "\r\n"), expected) << withRestart;
    EXPECT_EQ(text.find_first_of("\r\n"), text.find("\r\n"));  // no lone CR or LF
    // No process is ended by its file name.
    EXPECT_EQ(text.find("/im"), std::string::npos);
  }
}

// ---- command lines and launcher files ----

TEST(NativeCommandLineTest, SplitsAsWindowsDoes) {
  // Quotes group text and are dropped, and pieces without a blank between them join: a"b c"d is
  // the one argument ab cd. A pair of quotes alone is an empty argument. Backslashes are special
  // only in front of a quote, so ordinary Windows paths pass unchanged.
  struct Case {
    const char* line;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {"  -a  b ", {"-a", "b"}},
      {"\"C:\\Program Files\\x.exe\" -v", {"C:\\Program Files\\x.exe", "-v"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"a\\\\\"b c\"", {"a\\b c"}},  // 2 backslashes + quote: one backslash, quote groups
      {"a\\\"b", {"a\"b"}},          // 1 backslash + quote: literal quote
      {"C:\\dir\\ x", {"C:\\dir\\", "x"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::posix::splitCommandLine(c.line), c.expected) << c.line;
}

// A percent sign starts a field code in an Exec line and is therefore doubled. Blanks and special
// characters call for quotes, and inside them the quote, dollar sign, backquote and backslash each
// get a backslash in front.
TEST(NativeDesktopEntryTest, QuotesExecArgumentsByTheFormat) {
  struct Case {
    const char* argument;
    const char* expected;  // before the file's own string escapes
  } cases[] = {
      {"/opt/game/run", "/opt/game/run"},
      {"/opt/my game/run", "\"/opt/my game/run\""},
      {"100%", "100%%"},
      {"a\"b$c`d\\e", "\"a\\\"b\\$c\\`d\\\\e\""},
      {"", "\"\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::posix::desktopExecArgument(c.argument), c.expected) << c.argument;
  // Two layers of escaping apply: quoting the argument turns the one backslash of a\b into two,
  // and the string rules of the file double each of those, so four stand in the file.
  EXPECT_EQ(platform::posix::desktopEntryText({"/opt/my game/run", "a\\b"}, "/opt/my game", "Game"),
            "[Desktop Entry]\nType=Application\nName=Game\n"
            "Exec=\"/opt/my game/run\" \"a\\\\\\\\b\"\nPath=/opt/my game\nTerminal=false\n");
}

// ---- registry ----

TEST(NativeSystemTest, RegistryValuesAndSubkeys) {
  ScratchFolder dir;
  const auto system = nativeSystem();
  // The desktop back end keeps the registry in the user's config folder.
  const ScopedEnvironment config("XDG_CONFIG_HOME", fromPath(dir / "config"));
  const auto user = platform::RegistryRoot::CurrentUser;
  const std::string base = "Software\\KestroNativeTest" + std::to_string(ownProcessId());
  EXPECT_FALSE(system->readRegistryString(user, base, "Path").has_value());
  ASSERT_TRUE(system->writeRegistryString(user, base, "Path", "C:\\Games\\x"));
  ASSERT_TRUE(system->writeRegistryString(user, base + "\\One\\Deep", "v", "1"));
  ASSERT_TRUE(system->writeRegistryString(user, base + "\\Two", "v", "2"));
  EXPECT_EQ(system->readRegistryString(user, base, "path"), "C:\\Games\\x");
  EXPECT_FALSE(system->readRegistryString(platform::RegistryRoot::LocalMachine, base, "Path"));
  std::vector<std::string> subkeys = system->registrySubkeys(user, base);
  std::sort(subkeys.begin(), subkeys.end());
  EXPECT_EQ(subkeys, (std::vector<std::string>{"One", "Two"}));
  EXPECT_TRUE(system->deleteRegistryValue(user, base, "Path"));
  EXPECT_FALSE(system->deleteRegistryValue(user, base, "Path"));
  EXPECT_FALSE(system->readRegistryString(user, base, "Path").has_value());
  removeRegistryKey(base);
}

// ---- processes ----

TEST(NativeSystemTest, StartsAScriptDetachedInItsFolder) {
  ScratchFolder dir;
  const auto system = nativeSystem();
  const std::string script = fromPath(writeEchoScript(dir.path(), "s", false));
  EXPECT_NE(system->startScript(script, {"hello world", "x"}, fromPath(dir.path())), 0u);
  ASSERT_TRUE(waitForFile(dir / "out.txt"));
  std::string out = readAll(dir / "out.txt");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  EXPECT_EQ(out, "hello world");
  EXPECT_EQ(system->startScript(fromPath(dir / "missing" / "s"), {}, fromPath(dir / "missing")),
            0u);
}

// A program runs under its executable's file name, wherever it was started
// from: this test program does, a name that
// nothing runs does not.
TEST(NativeSystemTest, TellsWhetherAProgramOfAFileNameRuns) {
  const auto system = nativeSystem();
  const std::string self = system->executablePath();
  const std::string name = launcher::fileNameOf(self);
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(system->programRunning(self));
  EXPECT_TRUE(system->programRunning(fromPath(fs::temp_directory_path() / toPath(name))));
  EXPECT_FALSE(system->programRunning(launcher::folderOf(self) + "no-such-program-4711.exe"));
}

TEST(NativeSystemTest, ShellExecuteStartsAProgramWithItsParameters) {
  ScratchFolder dir;
  const auto system = nativeSystem();
  const fs::path program = writeEchoScript(dir.path(), "p", true);
  EXPECT_TRUE(
      system->shellExecute("open", fromPath(program), "\"two words\" x", fromPath(dir.path())));
  ASSERT_TRUE(waitForFile(dir / "out.txt"));
  std::string out = readAll(dir / "out.txt");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  EXPECT_EQ(out, "two words");
}

// ---- environment, resources ----

TEST(NativeSystemTest, ExpandsEnvironmentVariables) {
  // A name that is not set stays in the text with both its percent signs. Its closing sign is used
  // up with it: in %KESTRO_UNSET_VAR%%KESTRO_TEST_VAR% the second name is still recognised and
  // gives abc. A single percent sign is plain text.
  const ScopedEnvironment variable("KESTRO_TEST_VAR", "abc");
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"%KESTRO_TEST_VAR%", "abc"},
      {"x%KESTRO_TEST_VAR%y%KESTRO_TEST_VAR%", "xabcyabc"},
      {"%KESTRO_UNSET_VAR%\\x", "%KESTRO_UNSET_VAR%\\x"},
      {"100%", "100%"},
      {"%KESTRO_UNSET_VAR%%KESTRO_TEST_VAR%", "%KESTRO_UNSET_VAR%abc"},
      {"plain", "plain"},
  };
  const auto system = nativeSystem();
  for (const Case& c : cases) EXPECT_EQ(system->expandEnvironment(c.text), c.expected) << c.text;
}

TEST(NativeSystemTest, ResourcesAndPlainFacts) {
  const auto native = nativeSystem();
  platform::System& system = *native;
  EXPECT_FALSE(system.resource("NO_SUCH_RESOURCE").has_value());
  EXPECT_EQ(system.processId(), ownProcessId());
  const std::string temp = system.tempPath();
  ASSERT_FALSE(temp.empty());
  EXPECT_TRUE(temp.back() == '/' || temp.back() == '\\') << temp;
  EXPECT_TRUE(fs::exists(toPath(system.executablePath())));
  const std::vector<std::string> drives = system.logicalDrives();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(system.driveType(drives.front()), platform::DriveType::Fixed);
  EXPECT_TRUE(system.freeBytes(drives.front()).has_value());
  EXPECT_TRUE(system.networkAdapters().has_value());
}

}  // namespace
