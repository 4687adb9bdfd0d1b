// The login window's set-up on the fake platform: the settings file beside
// the launcher, the one-shot address, the placeholders, the client folder,
// the local programs, the desktop shortcut, the ad report and the server
// info, the Flash question and the page monitor's reload step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/runtime.h"
#include "app/startup.h"
#include "common/paths.h"
#include "common/text.h"
#include "game/game_form.h"
#include "login/local_programs.h"
#include "login/login_form.h"
#include "login/server_info_worker.h"
#include "tests/support/edition_under_test.h"
#include "tests/support/fake_platform.h"
#include "tests/support/form_inspector.h"
#include "tests/support/launcher_sandbox.h"
#include "tests/unit/test_files.h"

namespace {

namespace fs = std::filesystem;
using platform::MessageBoxResult;
using platform::ReadyState;
namespace msg = platform::msg;

platform::Bytes bytes(const std::string& s) { return platform::Bytes(s.begin(), s.end()); }

// The edition's build stamp: a settings file of this build carries it.
std::string stamp() { return launcher::currentEdition().profile.buildStamp; }

using Inspect = launcher::FormInspector;

class LoginSetupTest : public ::testing::Test {
 protected:
  void start(std::vector<std::string> args = {"noupdate=1"}) { ASSERT_TRUE(sandbox.start(args)); }
  // The settings file beside the launcher.
  static std::string settingsPath(fake::FakePlatform& p) {
    return p.system().tempFolder() + fake::completedEdition().constants.settingsFileName;
  }
  std::string settingsPath() { return settingsPath(platform); }
  void writeSettings(const std::string& text) { testfiles::write(settingsPath(), text); }
  std::string setting(const std::string& key) {
    return system.readProfileString(settingsPath(), "setup", key, "<none>");
  }
  launcher::Tpxwloginfrm& login() { return *rt.windows.login; }
  fake::FakeBrowser& browser() { return sandbox.loginWindow.page(); }
  fake::FakeBrowser& checkBrowser() { return sandbox.loginWindow.flashCheck(); }
  std::vector<std::string> log() { return sandbox.log(); }
  bool logged(const std::string& line) { return sandbox.logged(line); }
  // Waits (bounded) for a worker's effect.
  bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
      platform.pumpPosted();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::string compiledLogin() { return launcher::currentEdition().profile.loginPageUrl; }

  fake::LauncherSandbox sandbox;
  fake::FakePlatform& platform = sandbox.platform;
  fake::FakeApplication& app = sandbox.app;
  fake::FakeSystem& system = sandbox.system;
  launcher::Runtime& rt = sandbox.rt;
};

TEST_F(LoginSetupTest, WithoutASettingsFileNothingIsReadOrWritten) {
  start();
  EXPECT_FALSE(fs::exists(launcher::toPath(settingsPath())));
  EXPECT_EQ(browser().navigations(), std::vector<std::string>{compiledLogin()});
}

// The build-stamp rule: a file of this build overrides, one of another build
// loses to the compiled values, an empty compiled value always takes the
// file's; only web addresses reach the browser and the HTTP client.
TEST_F(LoginSetupTest, TheBuildStampRuleDecidesWhoseValuesCount) {
  struct Case {
    const char* name;
    std::string file;
    std::string loginPage;  // after set-up
    std::string adReport;
    std::string writtenPm;
  } cases[] = {
      {"same build", std::string("[setup]\npmver=") + stamp() + "\npm=http://a/login\nrun_1=0\n",
       "http://a/login", "", "http://a/login"},
      {"other build", "[setup]\npmver=20140221\npm=http://a/login\nrun_1=0\n", compiledLogin(), "",
       compiledLogin()},
      {"no stamp", "[setup]\npm=http://a/login\nadurl=http://a/ad\nrun_1=0\n", compiledLogin(),
       "http://a/ad", compiledLogin()},
      {"not a web address",
       std::string("[setup]\npmver=") + stamp() +
           "\npm=file:///etc/passwd\nadurl=javascript:x\nrun_1=0\n",
       compiledLogin(), "", compiledLogin()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::LauncherSandbox rBox;
    fake::FakePlatform& p = rBox.platform;
    launcher::Runtime& r = rBox.rt;
    testfiles::write(settingsPath(p), c.file);
    ASSERT_TRUE(rBox.startUp());
    EXPECT_EQ(r.profile.loginPageUrl, c.loginPage);
    EXPECT_EQ(r.profile.adReportUrl, c.adReport);
    const std::string path = settingsPath(p);
    EXPECT_EQ(p.system().readProfileString(path, "setup", "pmver", ""), stamp());
    EXPECT_EQ(p.system().readProfileString(path, "setup", "pm", ""), c.writtenPm);
    EXPECT_EQ(p.system().readProfileString(path, "setup", "run_1", ""), "0");
    rBox.shutDown();
  }
}

// The settings file is read in one step and rewritten in one.
TEST_F(LoginSetupTest, TheSettingsFileIsReadOnceAndWrittenOnce) {
  writeSettings(std::string("[setup]\npmver=") + stamp() + "\npm=http://a/login\nrun_1=0\n");
  start();
  EXPECT_EQ(system.profileSteps(settingsPath()), (fake::FakeSystem::ProfileSteps{1, 1}));
  EXPECT_EQ(rt.profile.loginPageUrl, "http://a/login");
}

// Windows writes settings files in UTF-16 too: such a file is read, and
// rewritten in UTF-16 with its mark.
TEST_F(LoginSetupTest, AUtf16SettingsFileIsReadAndRewrittenInUtf16) {
  const auto utf16 = [](const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) bytes.append({c, '\0'});
    return bytes;
  };
  const std::string text = std::string("[setup]\r\npmver=") + stamp() + "\r\npm=http://a/login\r\n";
  writeSettings(utf16(text));
  start();
  EXPECT_EQ(rt.profile.loginPageUrl, "http://a/login");
  EXPECT_EQ(testfiles::read(settingsPath()),
            utf16(text + "airpm=" + rt.profile.airLoginPageUrl +
                  "\r\nadurl=\r\npmid=\r\nrun_1=0\r\npm_1=http://a/login\r\n"));
}

// A settings file of 50 MB is not read, and is left as it is.
TEST_F(LoginSetupTest, AHugeSettingsFileIsLeftAlone) {
  writeSettings(std::string("[setup]\r\npmver=") + stamp() + "\r\npm=http://a/login\r\n");
  const fs::path path = launcher::toPath(settingsPath());
  fs::resize_file(path, 50u * 1024 * 1024);
  const fs::file_time_type written = fs::last_write_time(path);
  start();
  EXPECT_EQ(rt.profile.loginPageUrl, compiledLogin());
  EXPECT_EQ(fs::file_size(path), 50u * 1024 * 1024);
  EXPECT_EQ(fs::last_write_time(path), written);
}

// The refused address doesn't survive in the file: pm is overwritten with the address in use, so a
// later start reads a web address there.
TEST_F(LoginSetupTest, ARejectedAddressIsLoggedAndTheFileKeepsTheOneInUse) {
  writeSettings(std::string("[setup]\npmver=") + stamp() + "\npm=file:///etc/passwd\nrun_1=0\n");
  start();
  EXPECT_TRUE(logged("pm_config pm is not a web address, kept:" + compiledLogin()));
  EXPECT_EQ(setting("pm"), compiledLogin());
}

// Keys missing from the file are filled in from the values in use. pm_1 receives the compiled
// address and run_1 becomes 0, so the completed file asks for no one-shot load at the next start.
TEST_F(LoginSetupTest, AFreshFileWithoutRunFlagChangesNothingAndIsCompleted) {
  writeSettings("[setup]\n");
  start();
  EXPECT_EQ(browser().navigations(), std::vector<std::string>{compiledLogin()});
  EXPECT_EQ(setting("pmver"), stamp());
  EXPECT_EQ(setting("pm"), compiledLogin());
  EXPECT_EQ(setting("airpm"), launcher::currentEdition().profile.airLoginPageUrl);
  EXPECT_EQ(setting("adurl"), "");
  EXPECT_EQ(setting("pmid"), "");
  EXPECT_EQ(setting("run_1"), "0");
  EXPECT_EQ(setting("pm_1"), compiledLogin());
}

TEST_F(LoginSetupTest, TheOneShotAddressIsLoadedOnce) {
  writeSettings("[setup]\nrun_1=1\npm_1=http://b/once?m={@MAC}\n");
  start();
  EXPECT_EQ(browser().navigations(), std::vector<std::string>{"http://b/once?m=00163E123456"});
  EXPECT_EQ(setting("run_1"), "0");
  EXPECT_EQ(setting("pm_1"), "http://b/once?m={@MAC}");
  sandbox.shutDown();

  // The next run ignores pm_1.
  fake::LauncherSandbox againBox;
  fake::FakePlatform& next = againBox.platform;
  launcher::Runtime& again = againBox.rt;
  fs::copy_file(launcher::toPath(settingsPath()), launcher::toPath(settingsPath(next)));
  ASSERT_TRUE(againBox.startUp());
  EXPECT_EQ(again.profile.loginPageUrl, compiledLogin());
  againBox.shutDown();
}

TEST_F(LoginSetupTest, TheOneShotRequestNeedsAWebAddressAndATrueFlag) {
  struct Case {
    const char* file;
    bool oneShot;
  } cases[] = {
      {"[setup]\nrun_1=0\npm_1=http://b/\n", false},
      {"[setup]\nrun_1=99999999999999999999\npm_1=http://b/\n", false},  // overflow: 0
      {"[setup]\nrun_1=yes\npm_1=http://b/\n", true},  // not a number: the default
      {"[setup]\nrun_1=-3\npm_1=http://b/\n", true},
      {"[setup]\nrun_1=1\npm_1=javascript:alert(1)\n", false},
      {"[setup]\nrun_1=1\npm_1=\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fake::LauncherSandbox rBox;
    fake::FakePlatform& p = rBox.platform;
    launcher::Runtime& r = rBox.rt;
    testfiles::write(settingsPath(p), c.file);
    ASSERT_TRUE(rBox.startUp());
    EXPECT_EQ(r.profile.loginPageUrl, c.oneShot ? "http://b/" : compiledLogin());
    rBox.shutDown();
  }
}

TEST_F(LoginSetupTest, PlaceholdersFillAllFourSettings) {
  // The adapters are listed as b, a, yet the expected identity starts with the address of a: it
  // doesn't follow the order in which the system reports them. The settings below spell the
  // placeholder {@Mac} and {@mac}, and both are filled.
  system.setNetworkAdapters(std::vector<platform::NetworkAdapter>{
      {"b", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}}, {"a", {0x00, 0x0C, 0x29, 0xAA, 0xBB, 0xCC}}});
  writeSettings(std::string("[setup]\npmver=") + stamp() +
                "\npm=http://a/login?mac={@Mac}&id={@PMID}\nadurl=http://a/ad?m={@mac}\n"
                "pmid=77\nrun_1=0\n");
  start();
  EXPECT_EQ(rt.shared.machineIdentity, "000C29AABBCC001A2B3C4D5E");
  EXPECT_EQ(rt.profile.loginPageUrl, "http://a/login?mac=000C29AABBCC001A2B3C4D5E&id=77");
  EXPECT_EQ(rt.profile.adReportUrl, "http://a/ad?m=000C29AABBCC001A2B3C4D5E");
  // The file keeps the placeholders.
  EXPECT_EQ(setting("pm"), "http://a/login?mac={@Mac}&id={@PMID}");
}

// "{@mac}" by the hundred thousand would make a login address of 1.2 MB
// that every reload asks for again: that setting stays unfilled, the others
// are filled as usual.
TEST_F(LoginSetupTest, PlaceholdersThatWouldMakeAHugeAddressAreLeftUnfilled) {
  system.setNetworkAdapters(
      std::vector<platform::NetworkAdapter>{{"a", {0x00, 0x0C, 0x29, 0xAA, 0xBB, 0xCC}}});
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "{@mac}";
  const std::string huge = "http://a/login?m=" + many;
  writeSettings(std::string("[setup]\npmver=") + stamp() + "\npm=" + huge +
                "\nadurl=http://a/ad?m={@mac}\nrun_1=0\n");
  start();
  EXPECT_EQ(rt.profile.loginPageUrl, huge);
  EXPECT_EQ(rt.profile.adReportUrl, "http://a/ad?m=000C29AABBCC");
  const std::vector<std::string> lines = log();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with(
        "placeholders not filled, the text would pass 8192 bytes:http://a/login?m={@mac}{@mac}");
  }));
}

TEST_F(LoginSetupTest, NoAdapterListLeavesTheIdentityEmpty) {
  system.setNetworkAdapters(std::nullopt);
  writeSettings(std::string("[setup]\npmver=") + stamp() + "\npm=http://a/?m={@mac}\nrun_1=0\n");
  start();
  EXPECT_EQ(rt.profile.loginPageUrl, "http://a/?m=");
  EXPECT_TRUE(logged("app param:(" + system.tempFolder() + "):()"));
}

TEST_F(LoginSetupTest, TheAdReportLogsItsAnswerOnce) {
  writeSettings(std::string("[setup]\npmver=") + stamp() +
                "\nadurl=http://ad/r?m={@mac}\nrun_1=0\n");
  // The answer is registered under the address with the placeholder already filled, so the worker
  // finds it only if the replacement came before the request. The line break in the body must turn
  // into one space, which keeps the answer on a single log line.
  platform.fakeHttp().setBody("http://ad/r?m=00163E123456", "thanks\r\nbye");
  start();
  ASSERT_TRUE(eventually([&] { return logged("sendad:http://ad/r?m=00163E123456:thanks bye"); }));
  // Read after the log line has appeared, when the request must have been made. The count of one
  // also relies on updating being off, as an update check would use the same HTTP client.
  const auto requests = platform.fakeHttp().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].cancellable);
  EXPECT_EQ(requests[0].maxBodyBytes, 64 * 1024);
}

// An unreachable server yields the same line with nothing after the last colon, so the log shows
// that the report was tried.
TEST_F(LoginSetupTest, AFailedAdReportStillLogsItsLine) {
  writeSettings(std::string("[setup]\npmver=") + stamp() + "\nadurl=http://ad/down\nrun_1=0\n");
  platform.fakeHttp().setUnreachable("http://ad/down");
  start();
  EXPECT_TRUE(eventually([&] { return logged("sendad:http://ad/down:"); }));
}

TEST_F(LoginSetupTest, TheShortcutIsWrittenUnlessAHelperLiesBesideTheLauncher) {
  start();
  const auto shortcuts = system.shortcuts();
  ASSERT_EQ(shortcuts.size(), 1u);
  EXPECT_EQ(launcher::fileNameOf(shortcuts[0].linkPath), rt.profile.launcherTitle + ".lnk");
  EXPECT_EQ(shortcuts[0].target, system.executablePath());
  EXPECT_EQ(shortcuts[0].description, rt.profile.launcherTitle);
  // The menu entry with it, named after the edition.
  const auto entries = system.menuEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].linkPath, "kestro-launcher-" + rt.startup.editionTag);
  EXPECT_EQ(entries[0].target, system.executablePath());
  EXPECT_EQ(entries[0].workingDirectory, launcher::folderOf(system.executablePath()));
  EXPECT_EQ(entries[0].description, rt.profile.launcherTitle);
  sandbox.shutDown();

  fake::LauncherSandbox rBox;
  fake::FakePlatform& p = rBox.platform;
  launcher::Runtime& r = rBox.rt;
  testfiles::write(p.system().tempFolder() + r.constants.serviceProgramOld, "x");
  ASSERT_TRUE(rBox.startUp());
  EXPECT_TRUE(p.system().shortcuts().empty());
  EXPECT_TRUE(p.system().menuEntries().empty());
  rBox.shutDown();
}

// A user without a desktop folder gets the menu entry alone, and a plain
// line in the log instead of an error.
TEST_F(LoginSetupTest, WithoutADesktopFolderOnlyTheMenuEntryIsWritten) {
  std::filesystem::remove_all(launcher::toPath(system.desktopFolder()));
  start();
  EXPECT_TRUE(system.shortcuts().empty());
  EXPECT_FALSE(std::filesystem::exists(launcher::toPath(system.desktopFolder())));
  EXPECT_EQ(system.menuEntries().size(), 1u);
  EXPECT_TRUE(logged("no desktop folder, desktop shortcut skipped:" + system.desktopFolder()));
  for (const auto& line : log())
    EXPECT_EQ(line.rfind("desktop shortcut error:", 0), std::string::npos);
}

TEST_F(LoginSetupTest, AFailedShortcutIsLoggedAndTheSetUpGoesOn) {
  system.setShortcutFails(true);
  start();
  bool found = false;
  for (const auto& line : log()) found = found || line.rfind("desktop shortcut error:", 0) == 0;
  EXPECT_TRUE(found);
  // The steps after it ran: the Flash check and the stacking step.
  EXPECT_EQ(checkBrowser().navigations().size(), 1u);
  EXPECT_EQ(Inspect::navigationCount(login()), 1);
}

TEST_F(LoginSetupTest, TheFlashCheckStartsFromTheLoopOffTheWindow) {
  ASSERT_TRUE(sandbox.startUp());
  EXPECT_TRUE(checkBrowser().navigations().empty());  // not during construction
  app.run();
  EXPECT_EQ(
      checkBrowser().navigations(),
      std::vector<std::string>{rt.profile.flashCheckUrl + "?agent=" + rt.profile.operatorTag});
  EXPECT_TRUE(checkBrowser().silent());
  EXPECT_EQ(checkBrowser().bounds(), (platform::Rect{-100, -100, 0, 0}));
}

struct FlashCase {
  const char* address;
  bool asked;
  const char* text;
};

TEST_F(LoginSetupTest, AVerdictAsksTheQuestionAndOKOpensTheDownload) {
  start();
  const std::string verdict = "http://dl.example/flash?fls_v=10&fls_rv=WIN%2010,1,2";
  // The fake box opens and is answered inside beforeNavigate2(), so this callback is the one place
  // where the open question can be observed. Callback and answer must both be in place before the
  // navigation is raised.
  app.setWhileBoxOpen([&](const fake::MessageBoxCall&) {
    EXPECT_EQ(rt.shared.openQuestions, 1);
    EXPECT_TRUE(logged("setwindowpos on messagebox!"));
  });
  app.queueAnswer(MessageBoxResult::Ok);
  EXPECT_TRUE(checkBrowser().beforeNavigate2(verdict));
  ASSERT_EQ(app.messageBoxes().size(), 1u);
  const fake::MessageBoxCall& box = app.messageBoxes()[0];
  // The last 6 bytes of the question's template are cut off and the filled-in ending is put there:
  // fls_v gives 10, and fls_rv gives the part in brackets with %20 decoded to a space. If the
  // template's ending changes length, the 6 has to change with it.
  EXPECT_EQ(box.text, rt.texts[launcher::UiText::FlashQuestion].substr(
                          0, rt.texts[launcher::UiText::FlashQuestion].size() - 6) +
                          "10(WIN 10,1,2)");
  EXPECT_EQ(box.caption, "提示");
  EXPECT_EQ(box.buttons, platform::MessageBoxButtons::OkCancel);
  EXPECT_EQ(box.icon, platform::MessageBoxIcon::Question);
  // Button 2 of an OK/Cancel box is Cancel, so confirming the box without choosing declines the
  // download.
  EXPECT_EQ(box.options.defaultButton, 2);
  EXPECT_TRUE(box.options.topmost);
  // One call is expected in every edition because start() has already taken the desktop
  // animation's own call out of the record.
  ASSERT_EQ(system.shellCalls().size(), 1u);
  EXPECT_EQ(system.shellCalls()[0].verb, "open");
  EXPECT_EQ(system.shellCalls()[0].file, verdict);
  EXPECT_EQ(rt.shared.openQuestions, 0);
  EXPECT_EQ(log().back(), "setwindowpos!");
}

TEST_F(LoginSetupTest, CheckPagesPassAndOtherVerdictsAreHandledSafely) {
  start();
  // The check page itself proceeds and asks nothing.
  EXPECT_FALSE(checkBrowser().beforeNavigate2(rt.profile.flashCheckUrl +
                                              "?agent=" + rt.profile.operatorTag));
  // Host and folder differ from the configured check page, yet the address passes: the page name
  // checkflashver.php is enough for it to count as a check page.
  EXPECT_FALSE(checkBrowser().beforeNavigate2("http://other/x/checkflashver.php?y"));
  EXPECT_TRUE(app.messageBoxes().empty());

  // Cancel opens nothing; a verdict that is no web address is never opened.
  app.queueAnswer(MessageBoxResult::Cancel);
  EXPECT_TRUE(checkBrowser().beforeNavigate2("http://dl/flash"));
  app.queueAnswer(MessageBoxResult::Ok);
  EXPECT_TRUE(checkBrowser().beforeNavigate2("file:///c:/evil.exe?fls_v=1"));
  // Both verdicts raised the question, including the file: address. The address is tested after
  // the player's OK, so what is held back there is the opening and not the box.
  EXPECT_EQ(app.messageBoxes().size(), 2u);
  EXPECT_TRUE(system.shellCalls().empty());
  EXPECT_TRUE(
      logged("checkflashver address is not a web address, not opened:file:///c:/evil.exe?fls_v=1"));
  EXPECT_TRUE(logged("checkflashver url:http://dl/flash"));
}

TEST_F(LoginSetupTest, OneQuestionAtATime) {
  start();
  bool nestedCancelled = false;
  // The callback removes itself first, so a second box, if one did open, would not run it again.
  // It then raises another verdict while the first question is still up: that navigation must be
  // cancelled without a box, and the count must stay at 1.
  app.setWhileBoxOpen([&](const fake::MessageBoxCall&) {
    app.setWhileBoxOpen({});
    nestedCancelled = checkBrowser().beforeNavigate2("http://dl/second?fls_v=2");
    // The login window's own stacking while the question is up.
    login().stackWindows();
    EXPECT_EQ(rt.shared.openQuestions, 1);
  });
  app.queueAnswer(MessageBoxResult::Cancel);
  EXPECT_TRUE(checkBrowser().beforeNavigate2("http://dl/first?fls_v=1"));
  EXPECT_TRUE(nestedCancelled);
  EXPECT_EQ(app.messageBoxes().size(), 1u);
  EXPECT_TRUE(logged("checkflashver question already open, cancelled:http://dl/second?fls_v=2"));
  // The refused second verdict must not touch the count; if it lowered or raised it, this would
  // not end at 0 and the stacking step would misjudge whether a question is open.
  EXPECT_EQ(rt.shared.openQuestions, 0);
}

// Each reload asks for the watched address again (a refresh would ask for
// nothing where no page was ever committed).
TEST_F(LoginSetupTest, AFailingPageIsLoadedAgainAtItsDeadlineAndTheDeadlineGrows) {
  start();
  const auto requests = [&] {
    return std::count(browser().navigations().begin(), browser().navigations().end(),
                      rt.profile.loginPageUrl);
  };
  ASSERT_EQ(requests(), 1);  // the first show's
  browser().navigateError(rt.profile.loginPageUrl, 500);
  platform.advance(3800);  // FRefTick + 3000 + 1000 x 1 is not yet passed
  EXPECT_EQ(requests(), 1);
  platform.advance(400);
  EXPECT_EQ(requests(), 2);
  EXPECT_EQ(Inspect::navigationCount(login()), 2);
  EXPECT_EQ(Inspect::loadState(login()), 0);
  EXPECT_TRUE(logged("timer check login do:Refresh"));

  browser().navigateError(rt.profile.loginPageUrl, 500);
  platform.advance(4800);  // now 3000 + 1000 x 2
  EXPECT_EQ(requests(), 2);
  platform.advance(400);
  EXPECT_EQ(requests(), 3);

  // The third try loads.
  browser().downloadComplete();
  browser().setReadyState(ReadyState::Complete);
  browser().documentComplete(rt.profile.loginPageUrl);
  platform.advance(200);
  EXPECT_FALSE(sandbox.loginWindow.monitor().enabled());
  platform.advance(20000);
  EXPECT_EQ(requests(), 3);
  EXPECT_EQ(browser().refreshCount(), 0);
}

// A page the player has clicked or typed into is theirs: the monitor never
// replaces it, however long it takes to load; the reload command (F5) still
// reloads, and the page so loaded is watched as any other. A click or key
// elsewhere is not the player's hand on the page.
TEST_F(LoginSetupTest, APageThePlayerActedOnIsNeverReloadedByTheMonitor) {
  start();
  const auto requests = [&] {
    return std::count(browser().navigations().begin(), browser().navigations().end(),
                      rt.profile.loginPageUrl);
  };
  struct Case {
    const char* what;
    platform::Message input;
    bool withheld;
  };
  const Case cases[] = {
      {"a click into the page", {browser().handle(), msg::LButtonDown, 0, 0, {}}, true},
      {"a key typed into the page", {browser().handle(), msg::KeyDown, 'A', 0, {}}, true},
      {"a click on the login window", {login().form().handle(), msg::LButtonDown, 0, 0, {}}, false},
      {"a key released in the page", {browser().handle(), msg::KeyUp, 'A', 0, {}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    login().LoginWeb(rt.profile.loginPageUrl);  // the reload command's load
    const auto before = requests();
    browser().downloadBegin();  // the page's pictures trickle: nothing completes
    platform.advance(1000);
    app.deliver(c.input);
    platform.advance(60000);
    if (c.withheld) {
      EXPECT_EQ(requests(), before);
      EXPECT_TRUE(logged("timer check login no Refresh: the player is on the page"));
    } else {
      EXPECT_GT(requests(), before);
    }
  }
}

// A navigation error long after the page settled (the player sent the form,
// the server was busy): its page is shown for the reload's whole delay, which
// runs from the error, and only then is the login page asked for again.
TEST_F(LoginSetupTest, TheReloadAfterALateErrorWaitsItsDelayFromTheError) {
  start();
  const auto requests = [&] {
    return std::count(browser().navigations().begin(), browser().navigations().end(),
                      rt.profile.loginPageUrl);
  };
  browser().downloadComplete();
  browser().setReadyState(ReadyState::Complete);
  browser().documentComplete(rt.profile.loginPageUrl);
  platform.advance(60000);
  app.deliver({browser().handle(), msg::KeyDown, 0x0D /* Enter */, 0, {}});
  browser().navigateError("http://127.0.0.1/busy.html", 503);
  platform.advance(3800);  // 3000 + 1000 x 1 after the error is not yet passed
  EXPECT_EQ(requests(), 1);
  EXPECT_FALSE(logged("timer check login do:Refresh"));
  platform.advance(400);
  EXPECT_EQ(requests(), 2);
  EXPECT_TRUE(logged("timer check login do:Refresh"));
}

// An error escaping a step that nothing guards (here the registry's listing
// of the managed runtimes) ends the set-up at that point: the steps after it
// do not run (the Flash check is never asked for), and the window stays, is
// shown and loads the login page.
TEST_F(LoginSetupTest, AnErrorEscapingTheSetUpEndsTheSetUpNotTheProgram) {
  system.setRegistryListingThrows("the registry is gone");
  start();
  ASSERT_NE(rt.windows.login, nullptr);
  EXPECT_TRUE(logged("login set-up ended by an error:the registry is gone"));
  EXPECT_TRUE(login().form().visible());
  EXPECT_EQ(browser().navigations(), (std::vector<std::string>{rt.profile.loginPageUrl}));
  EXPECT_TRUE(checkBrowser().navigations().empty());
}

TEST_F(LoginSetupTest, NoRefreshInGameOrForAFrameError) {
  start();
  // A frame's error leaves the page's load alone, whether the frame has a
  // name or not.
  browser().navigateError("http://ads/x", 404, "adframe");
  browser().navigateError("http://ads/y", 404, "", false);
  EXPECT_EQ(Inspect::loadState(login()), 0);
  EXPECT_TRUE(logged("login frame() url(http://ads/y) error:404"));
  browser().downloadComplete();
  platform.advance(1800);
  EXPECT_EQ(Inspect::loadState(login()), 1);

  login().LoginWeb(rt.profile.loginPageUrl);
  rt.shared.inGame = true;
  Inspect::loadState(login()) = -1;
  const std::size_t before = browser().navigations().size();
  platform.advance(30000);
  EXPECT_EQ(browser().navigations().size(), before);
  EXPECT_EQ(browser().refreshCount(), 0);
  EXPECT_FALSE(sandbox.loginWindow.monitor().enabled()) << "the page monitor went on in game";
  EXPECT_TRUE(logged("timer check stop(in game)"));
}

TEST_F(LoginSetupTest, ThePageCountCapsTheDeadline) {
  start();
  Inspect::navigationCount(login()) = 20;
  const std::size_t before = browser().navigations().size();
  browser().navigateError(rt.profile.loginPageUrl, 500);
  platform.advance(24000);
  EXPECT_EQ(browser().navigations().size(), before + 1);
  EXPECT_EQ(Inspect::navigationCount(login()), 20);
}

class ServerInfoTest : public LoginSetupTest {
 protected:
  // The zone is set before the worker starts, because the worker asks for the zone that is current
  // at its start. Several calls in a row lead to one request each, with different zones.
  void ask(const std::string& zone) {
    rt.shared.currentZone.set(zone);
    launcher::TGetServerInfo::start(rt);
  }
  std::string title() { return rt.windows.game->form().caption(); }
};

TEST_F(ServerInfoTest, AnAcceptedAnswerTitlesTheGameWindow) {
  rt.profile.serverInfoUrlPattern = "http://info/s?zone=%s";
  start();
  platform.fakeHttp().setBody("http://info/s?zone=12",
                              "<?xml version=\"1.0\"?><r><data><code>12</code>"
                              "<server_name>东海12区</server_name></data></r>");
  ask("12");
  ASSERT_TRUE(eventually([&] { return title() == "东海12区"; }));
  EXPECT_EQ(sandbox.gameWindow.title().caption(), "东海12区");
  EXPECT_EQ(platform.fakeHttp().requests().at(0).maxBodyBytes, 64 * 1024);
}

// A server name with a line break, a tab or a right-to-left override (raw
// or as an XML character reference) is shown without them.
TEST_F(ServerInfoTest, ServerNamesLoseControlsAndDirectionOverrides) {
  rt.profile.serverInfoUrlPattern = "http://info/s?zone=%s";
  start();
  const std::pair<const char*, const char*> names[] = {
      {"东海\n12区", "东海12区"},
      {"东海&#10;12&#9;区", "东海12区"},
      {"\xE2\x80\xAE"
       "区21海东",
       "区21海东"},
      {"&#x202E;区21海东&#x202C;", "区21海东"},
  };
  int zone = 20;
  for (const auto& [name, shown] : names) {
    SCOPED_TRACE(name);
    const std::string z = std::to_string(++zone);
    platform.fakeHttp().setBody(
        "http://info/s?zone=" + z,
        "<r><code>1</code><server_name>" + std::string(name) + "</server_name></r>");
    rt.windows.game->form().setCaption("before");
    ask(z);
    ASSERT_TRUE(eventually([&] { return title() != "before"; }));
    EXPECT_EQ(title(), shown);
    EXPECT_EQ(sandbox.gameWindow.title().caption(), shown);
  }
}

TEST_F(ServerInfoTest, AnswersForAnotherZoneOrAfterTheZoneChangedAreDropped) {
  rt.update.setServerInfoOverride("http://over/s?z=%s");
  start();
  rt.windows.game->form().setCaption("before");
  platform.fakeHttp().setBody("http://over/s?z=12",
                              "<r><code>13</code><server_name>wrong</server_name></r>");
  platform.fakeHttp().setBody("http://over/s?z=5",
                              "<r><code>5</code><server_name>late</server_name></r>");
  platform.fakeHttp().setBody("http://over/s?z=",
                              "<r><code>-1</code><server_name>x</server_name></r>");
  // Three answers are dropped for different reasons: 12 gets an answer with code 13, 5 gets a
  // matching code but is no longer the current zone on arrival, and the empty zone gets code -1.
  ask("12");
  ask("5");
  ask("");
  // The zone changes before the answers reach the main thread.
  rt.shared.currentZone.set("7");
  // This wait is the first to run posted calls, and the zone is already 7 by then, so the order of
  // change and arrival is fixed. Joining the workers next means nothing more can be posted, and
  // the last pump delivers what is left before the caption is checked.
  ASSERT_TRUE(eventually([&] { return platform.fakeHttp().requests().size() == 3u; }));
  rt.workers.cancelAndJoin();
  platform.pumpPosted();
  EXPECT_EQ(title(), "before");
  EXPECT_TRUE(logged("server info for zone 5 came after the zone changed"));
}

TEST_F(ServerInfoTest, NoAddressNoRequest) {
  start();
  ask("12");
  // Joined before looking, since a worker still on its way could otherwise send its request after
  // the check had passed.
  rt.workers.cancelAndJoin();
  EXPECT_TRUE(platform.fakeHttp().requests().empty());
}

}  // namespace

namespace {

// The client folder and the service programs, with the client folder switch
// on. Drive roots are folders of the test.
class ClientFolderTest : public ::testing::Test {
 protected:
  // Makes a real folder act as a drive root and notes its free space in bytes, 1048576 to the
  // megabyte. The fake system learns of the drives in choose(), so drives must be added before
  // that call.
  std::string drive(const std::string& name, std::uint64_t freeMb, bool withFolder = false) {
    const fs::path root = platform.folder() / name;
    fs::create_directories(root);
    if (withFolder) fs::create_directories(launcher::toPath(onDrive(launcher::fromPath(root))));
    drives.push_back({launcher::fromPath(root), platform::DriveType::Fixed, freeMb * 1048576});
    return launcher::fromPath(root);
  }
  std::string onDrive(const std::string& root) {
    return launcher::clientFolderOnDrive(root, rt.constants.clientFolderName);
  }
  void choose() {
    rt.profile.clientFolder = true;
    rt.profile.launcherMode = 5;  // the mode that runs the service
    system.setDrives(drives);
    launcher::chooseClientFolder(rt);
  }

  fake::LauncherSandbox sandbox;
  fake::FakePlatform& platform = sandbox.platform;
  fake::FakeSystem& system = sandbox.system;
  launcher::Runtime& rt = sandbox.rt;
  std::vector<fake::FakeDrive> drives;
};

// Drive c has more than twice the free space, but d already holds the client folder and is taken,
// so an existing client isn't set up a second time elsewhere.
TEST_F(ClientFolderTest, AnExistingFolderWinsOverMoreSpace) {
  drive("c", 100000);
  const std::string d = drive("d", 40000, true);
  choose();
  EXPECT_EQ(rt.shared.clientFolder, onDrive(d));
  EXPECT_TRUE(rt.profile.clientFolder);
}

TEST_F(ClientFolderTest, TheMostFreeSpaceWinsAndIsCreated) {
  drive("c", 1000);
  const std::string e = drive("e", 5000);
  choose();
  EXPECT_EQ(rt.shared.clientFolder, onDrive(e));
  EXPECT_TRUE(fs::is_directory(launcher::toPath(rt.shared.clientFolder)));
}

// Neither 400 nor 300 MB is enough. The choice falls back to the executable's folder and the
// switch is turned off, so later steps can tell that no drive was chosen.
TEST_F(ClientFolderTest, TooLittleSpaceClearsTheSwitch) {
  drive("c", 400);
  drive("e", 300);
  choose();
  EXPECT_FALSE(rt.profile.clientFolder);
  EXPECT_EQ(rt.shared.clientFolder, launcher::folderOf(system.executablePath()));
}

TEST_F(ClientFolderTest, AHelperBesideTheLauncherKeepsTheExecutablesFolder) {
  drive("c", 5000);
  testfiles::write(system.tempFolder() + rt.constants.serviceProgramOld, "x");
  choose();
  EXPECT_EQ(rt.shared.clientFolder, launcher::folderOf(system.executablePath()));
}

TEST_F(ClientFolderTest, ServiceProgramsAreWrittenWholeAndTheNewerOneStarted) {
  drive("c", 5000);
  choose();
  system.addRegistryKey(platform::RegistryRoot::LocalMachine,
                        "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v2.0.50727");
  system.addRegistryKey(platform::RegistryRoot::LocalMachine,
                        "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4");
  system.setResource("RESHELPER", bytes("old build"));
  system.setResource("RESHELPER4", bytes("new build"));
  rt.shared.serviceProgram = rt.constants.serviceProgramOld;
  // The order matters: choose() has set the target folder, detectRuntime() sets the flags, and
  // installServicePrograms() acts on both. With v2.0 and v4 registered both programs are written,
  // and serviceProgram moves from the old name to the new one.
  launcher::detectRuntime(rt);
  EXPECT_TRUE(rt.shared.runtime2);
  EXPECT_DOUBLE_EQ(rt.shared.newestRuntime, 4);
  launcher::installServicePrograms(rt);
  EXPECT_EQ(testfiles::read(rt.shared.clientFolder + rt.constants.serviceProgramOld), "old build");
  EXPECT_EQ(testfiles::read(rt.shared.clientFolder + rt.constants.serviceProgramNew), "new build");
  // No file with the .part ending may be left over: a finished program lies under its final name
  // alone.
  EXPECT_FALSE(fs::exists(
      launcher::toPath(rt.shared.clientFolder + rt.constants.serviceProgramNew + ".part")));
  EXPECT_EQ(rt.shared.serviceProgram, rt.constants.serviceProgramNew);
  ASSERT_TRUE(launcher::startServiceProgram(rt));
  ASSERT_EQ(system.programCalls().size(), 1u);
  EXPECT_EQ(system.programCalls()[0].scriptPath,
            rt.shared.clientFolder + rt.constants.serviceProgramNew);
  EXPECT_EQ(system.programCalls()[0].workingDirectory, rt.shared.clientFolder);

  // Gone before the start: nothing is started.
  fs::remove(launcher::toPath(rt.shared.clientFolder + rt.constants.serviceProgramNew));
  // The file is looked for at the moment of starting, not remembered from the installation, so one
  // removed in between makes the call return false.
  EXPECT_FALSE(launcher::startServiceProgram(rt));
}

// Version 1.1 alone doesn't set runtime2. The program is then not written even though its resource
// is present, and the start reports false.
TEST_F(ClientFolderTest, AnOldRuntimeWritesAndStartsNothing) {
  drive("c", 5000);
  choose();
  system.addRegistryKey(platform::RegistryRoot::LocalMachine,
                        "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v1.1.4322");
  system.setResource("RESHELPER", bytes("old build"));
  launcher::detectRuntime(rt);
  EXPECT_FALSE(rt.shared.runtime2);
  launcher::installServicePrograms(rt);
  EXPECT_FALSE(
      fs::exists(launcher::toPath(rt.shared.clientFolder + rt.constants.serviceProgramOld)));
  EXPECT_FALSE(launcher::startServiceProgram(rt));
}

}  // namespace
