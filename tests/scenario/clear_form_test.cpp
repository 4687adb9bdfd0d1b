// The cache clearing dialog on the fake platform: the confirmation word and
// the maintenance words with their conditions, the clearing with its log
// lines, the URL cache and the cache script it writes and runs.
#include "tools/clear_form.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/runtime.h"
#include "app/startup.h"
#include "browser/background_form.h"
#include "common/paths.h"
#include "game/game_form.h"
#include "login/login_form.h"
#include "tests/support/launcher_sandbox.h"
#include "tests/unit/test_files.h"

namespace {

namespace fs = std::filesystem;

// Types words into the cache clearing dialog on a fake platform and checks what each one sets off.
// The fixture starts the launcher, runs its loop and discards the shell calls made so far, so the
// calls read later come from the dialog. Effects are read from the dialog's log, the fake system's
// records and the files written to the temporary and current folders. SIZE and SRC behave
// differently in the game, which enterGame() sets up. YES only enables the button; the clearing
// itself starts with the click.
constexpr const char* kGameUrl = "http://127.0.0.1:8080/kestro_gameboot.php?zoneid=3";

// The page sources go to the program's current folder: each test runs in a
// scratch one.
class CurrentFolder {
 public:
  // The old folder is stored in the initialiser, before the body changes the current one.
  explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() { fs::current_path(previous_); }
  // A copy would put the old folder back a second time, perhaps while a test still needs the
  // scratch one.
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path previous_;
};

class ClearDialogTest : public ::testing::Test {
 protected:
  ClearDialogTest() {
    system.setEnvironment("SystemDrive", "C:");
    system.setEnvironment("HOMEDRIVE", "C:");
    system.setEnvironment("HOMEPATH", "\\Users\\player");
    EXPECT_TRUE(sandbox.start());
  }

  launcher::Tclearfrm& dialog() { return *rt.windows.clear; }
  fake::FakeEdit& edit() { return sandbox.clearDialog.edit(); }
  fake::FakeButton& clearButton() { return sandbox.clearDialog.clearButton(); }
  fake::FakeCheckBox& browserBox() { return sandbox.clearDialog.browserBox(); }
  fake::FakeCheckBox& flashBox() { return sandbox.clearDialog.flashBox(); }
  fake::FakeMemo& memo() { return sandbox.clearDialog.memo(); }
  launcher::Tpxwgamefrm& game() { return *rt.windows.game; }
  void enterGame() {
    ASSERT_TRUE(sandbox.enterGame(kGameUrl));
    ASSERT_TRUE(game().form().visible());
  }
  // Types a text into the box letter by letter, as a player does.
  void typeLetters(const std::string& word) {
    for (char c : word) edit().type(edit().text() + c);
  }
  std::vector<std::string> log() { return sandbox.log(); }

  testfiles::ScratchFolder scratch{"clear-dialog"};
  CurrentFolder current{scratch.path()};
  fake::LauncherSandbox sandbox;
  fake::FakePlatform& platform = sandbox.platform;
  fake::FakeApplication& app = sandbox.app;
  fake::FakeSystem& system = sandbox.system;
  launcher::Runtime& rt = sandbox.rt;
};

TEST_F(ClearDialogTest, CreatedCentredWithItsTexts) {
  const platform::Rect bounds = dialog().form().bounds();
  EXPECT_EQ(bounds, (platform::Rect{(1920 - 318) / 2, (1080 - 231) / 2, 318, 231}));
  EXPECT_EQ(browserBox().caption(), "清理浏览器缓存");
  EXPECT_FALSE(browserBox().checked());
  EXPECT_EQ(flashBox().caption(), "清理FLASH缓存");
  EXPECT_TRUE(flashBox().checked());
  EXPECT_EQ(clearButton().caption(), "清理缓存");
  EXPECT_EQ(
      sandbox.clearDialog.confirmation().caption(),
      "该操作会删除缓存中所有的文件和状态，是否继续\r清理缓存？\r若继续，在输入框中输入\"YES\":");
}

TEST_F(ClearDialogTest, YesInAnyCaseEnablesAndNothingElseDisables) {
  typeLetters("ye");
  EXPECT_FALSE(clearButton().enabled());
  typeLetters("s");
  EXPECT_TRUE(clearButton().enabled());
  EXPECT_EQ(edit().text(), "yes");  // the word stays
  // type() replaces the whole text, so this leaves "ye" and not "yesye". The button stays enabled,
  // since later text does not take the confirmation back.
  edit().type("ye");                // a letter deleted
  EXPECT_TRUE(clearButton().enabled());
  edit().type("anything");
  EXPECT_TRUE(clearButton().enabled());

  // Every showing starts over.
  dialog().form().hide();
  // The reset belongs to the showing, so the form is hidden first to make this a new one.
  dialog().form().show();
  EXPECT_FALSE(clearButton().enabled());
  EXPECT_EQ(edit().text(), "");
}

TEST_F(ClearDialogTest, DebugTogglesTheSwitchAndEmptiesTheBox) {
  // The same word twice: the first turns the switch on, the second off. The second can be typed
  // only because the first emptied the box.
  for (bool expected : {true, false}) {
    typeLetters("Debug");
    EXPECT_EQ(rt.shared.debug, expected);
    EXPECT_EQ(edit().text(), "");
  }
}

TEST_F(ClearDialogTest, DnsOpensHostsAndTmpOpensTheTemporaryFolder) {
  typeLetters("dns");
  typeLetters("TMP");
  const std::vector<fake::ShellCall> calls = system.shellCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].verb, "runas");  // the system's file: elevation is asked then
  EXPECT_EQ(calls[0].file, "notepad");
  EXPECT_EQ(calls[0].parameters, "C:\\Windows\\System32\\drivers\\etc\\hosts");
  EXPECT_EQ(calls[0].show, platform::ShowMode::Normal);
  EXPECT_EQ(calls[1].verb, "open");
  EXPECT_EQ(calls[1].file, "Explorer.exe");
  EXPECT_EQ(calls[1].parameters, system.tempFolder());
  EXPECT_EQ(calls[1].show, platform::ShowMode::Normal);
  EXPECT_EQ(edit().text(), "");
}

TEST_F(ClearDialogTest, SizeAtTheLoginScreenDoesNothingAndStaysInTheBox) {
  const platform::Rect before = game().form().bounds();
  typeLetters("SIZE");
  // Outside the game the word is not carried out, so it is not removed either.
  EXPECT_EQ(edit().text(), "SIZE");
  EXPECT_EQ(game().form().bounds(), before);
}

TEST_F(ClearDialogTest, SizeInGamePutsTheGameWindowBackToItsSavedPlace) {
  enterGame();
  // Nothing saved: 1030 x 590, (1920-1030)/2 = 445, (1080-590)/4 = 122.5 -> 122.
  typeLetters("size");
  EXPECT_EQ(edit().text(), "");
  EXPECT_EQ(game().form().bounds(), (platform::Rect{445, 122, 1030, 590}));

  // Saved values are taken as they are, even one covering the screen.
  for (const auto& [key, value] :
       {std::pair{"gx", "0"}, {"gy", "0"}, {"gw", "1920"}, {"gh", "1040"}})
    system.writeProfileString(rt.update.paramFilePath(), "param", key, value);
  typeLetters("SIZE");
  EXPECT_EQ(game().form().bounds(), (platform::Rect{0, 0, 1920, 1040}));

  // A half goes to the even neighbour: (1081-590)/4 = 122.75 -> 123,
  // (1031-1030)/2 = 0.5 -> 0.
  system.setScreenSize({1031, 1081});
  // Neither "x" nor an empty value is a number, so each falls back to its default while the saved
  // 1920 x 1040 stays. The default place is worked out from the default size of 1030 x 590, not
  // from the saved one.
  system.writeProfileString(rt.update.paramFilePath(), "param", "gx", "x");
  system.writeProfileString(rt.update.paramFilePath(), "param", "gy", "");
  typeLetters("SIZE");
  EXPECT_EQ(game().form().bounds(), (platform::Rect{0, 123, 1920, 1040}));
}

TEST_F(ClearDialogTest, SrcSavesTheLoginPageAtLoginAndTheGamePageInGame) {
  sandbox.loginWindow.page().setPageSource("<html>登录 ü</html>");
  typeLetters("SRC");
  EXPECT_EQ(edit().text(), "");
  EXPECT_EQ(testfiles::read("loginsrcsave.html"), "<html>登录 ü</html>");  // UTF-8, no BOM
  EXPECT_FALSE(fs::exists("gamesrcsave.html"));

  fs::remove("loginsrcsave.html");
  enterGame();
  sandbox.gameWindow.page().setPageSource("<html>game</html>");
  typeLetters("src");
  EXPECT_EQ(testfiles::read("gamesrcsave.html"), "<html>game</html>");
  EXPECT_FALSE(fs::exists("loginsrcsave.html"));
}

// The example of the dialog's design: both boxes, C:, C:\Users\player.
TEST_F(ClearDialogTest, ClearingWithBothBoxesWritesAndRunsTheScript) {
  system.setUrlCache(std::vector<platform::Text>{"http://a/1", "http://a/2", "http://b/3"});
  browserBox().click();
  typeLetters("YES");
  clearButton().click();

  EXPECT_FALSE(clearButton().enabled());
  EXPECT_EQ(edit().text(), "");
  EXPECT_EQ(memo().lines(), (std::vector<std::string>{"清理浏览器缓存", "API清理浏览器缓存:3",
                                                      "清理flash缓存", "清理dns缓存"}));
  EXPECT_EQ(system.deletedUrlCacheEntries(),
            (std::vector<std::string>{"http://a/1", "http://a/2", "http://b/3"}));

  const std::vector<fake::ShellCall> calls = system.shellCalls();
  ASSERT_EQ(calls.size(), 1u);
  const fake::ShellCall& run = calls[0];
  EXPECT_EQ(run.verb, "open");
  EXPECT_EQ(run.parameters, "");
  EXPECT_EQ(run.directory, "C:");
  EXPECT_EQ(run.show, platform::ShowMode::Hidden);
  ASSERT_TRUE(run.file.starts_with(system.tempFolder() + "aa_"));
  EXPECT_TRUE(run.file.ends_with("_kestro_clear_cache.bat"));
  EXPECT_EQ(testfiles::read(run.file),
            "cd /d \"C:\"\r\n"
            "RunDll32.exe InetCpl.cpl,ClearMyTracksByProcess 8 \r\n"
            "cd /d \"C:\\Users\\player\"\r\n"
            "del \"C:\\Users\\player\\*.sol\" /s \r\n"
            "ipconfig /flushdns \r\n"
            "del /q \"" +
                run.file + "\"\r\n");
  // aa_<tick>_<random>_kestro_clear_cache.bat
  const std::string name = run.file.substr(system.tempFolder().size());
  EXPECT_TRUE(name.starts_with("aa_" + std::to_string(app.tickCount()) + "_")) << name;
}

TEST_F(ClearDialogTest, WhatTheBoxesLeaveInTheLogAndTheScript) {
  struct Case {
    bool browser, flash;
    std::vector<std::string> lines;
    std::size_t scriptLines;
  };
  const std::vector<Case> cases = {
      {false, false, {"清理dns缓存"}, 2},
      {true, false, {"清理浏览器缓存", "API清理浏览器缓存:0", "清理dns缓存"}, 4},
      {false, true, {"清理flash缓存", "清理dns缓存"}, 4},
  };
  for (const Case& c : cases) {
    browserBox().setChecked(c.browser);
    flashBox().setChecked(c.flash);
    const std::size_t before = memo().lines().size();
    typeLetters("yes");
    clearButton().click();
    const std::vector<std::string> all = memo().lines();
    EXPECT_EQ(
        std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
        c.lines);
    const std::string script = testfiles::read(system.shellCalls().back().file);
    EXPECT_EQ(static_cast<std::size_t>(std::count(script.begin(), script.end(), '\n')),
              c.scriptLines);
  }
  // The log keeps every line; two clearings got two scripts.
  EXPECT_EQ(memo().lines().size(), 6u);
  const auto calls = system.shellCalls();
  EXPECT_NE(calls[0].file, calls[1].file);
}

TEST_F(ClearDialogTest, AFailingUrlCacheIsReportedAndTheClearingGoesOn) {
  system.setUrlCacheError("no cache here");
  browserBox().click();
  typeLetters("YES");
  clearButton().click();
  const std::vector<std::string> lines = memo().lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "API清理浏览器缓存(error):no cache here");
  EXPECT_EQ(lines[2], "API清理浏览器缓存:0");
  EXPECT_EQ(system.shellCalls().size(), 1u);
}

TEST_F(ClearDialogTest, AHomeFolderThatIsNotThereLeavesTheFlashLinesOutAndSaysSo) {
  for (const std::string home : {"\\Users\\gone", "\\"}) {
    system.setHomeExists(home != "\\Users\\gone");
    system.setEnvironment("HOMEPATH", home);
    typeLetters("YES");
    clearButton().click();
    const std::string script = testfiles::read(system.shellCalls().back().file);
    EXPECT_EQ(script.find(".sol"), std::string::npos) << home;
    EXPECT_EQ(script.find("ipconfig /flushdns "), 0u) << home;
  }
  const auto lines = memo().lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("left out: "); }),
            2);
  const auto logged = log();
  EXPECT_EQ(std::count_if(
                logged.begin(), logged.end(),
                [](const std::string& l) { return l.starts_with("left out: del *.sol in C:"); }),
            2);
}

TEST_F(ClearDialogTest, AScriptTheShellCouldNotStartIsDeleted) {
  system.setShellExecuteResult(false);
  typeLetters("YES");
  clearButton().click();
  ASSERT_EQ(system.shellCalls().size(), 1u);
  // A script that never ran cannot delete itself, so the dialog has to do it.
  EXPECT_FALSE(fs::exists(launcher::toPath(system.shellCalls()[0].file)));
}

TEST_F(ClearDialogTest, AScriptThatCannotBeWrittenIsNotRunAndTheButtonStaysDisabled) {
  // The folder is never created, so writing the script fails. The empty last part adds the closing
  // separator, which is needed because file names are simply appended to the temporary folder's
  // text.
  system.setTempPath((scratch.path() / "missing" / "").string());
  typeLetters("YES");
  clearButton().click();
  EXPECT_TRUE(system.shellCalls().empty());
  EXPECT_FALSE(clearButton().enabled());
  // The failed write leaves the click as an exception, which the application catches and records
  // once; the script is never handed to the shell.
  EXPECT_EQ(app.handledExceptions().size(), 1u);
}

}  // namespace
