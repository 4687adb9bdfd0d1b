/*
 * Runs the launcher's start-up and exit on a fake platform and checks what they leave behind:
 * windows, paths, log lines, the update worker's state, the hot key, the hook and the message
 * filter. A test sets up a sandbox for an edition, then calls startUp on the sandbox's Runtime and
 * later shutDown, or calls runLauncher, which goes on to the process exit that the fake throws as
 * an exception. Table tests that vary the start conditions build a new sandbox for each case,
 * because the edition, executable path, environment and queued answers must be in place before
 * start-up runs.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <regex>

#include "app/runtime.h"
#include "base/profile_file.h"
#include "base/web_browser_with_ui.h"
#include "browser/background_form.h"
#include "common/format.h"
#include "common/paths.h"
#include "desktop/desktop_animation_form.h"
#include "game/game_form.h"
#include "login/local_programs.h"
#include "login/login_form.h"
#include "tests/support/edition_under_test.h"
#include "tests/support/launcher_sandbox.h"
#include "tests/unit/test_files.h"
#include "update/check_update_form.h"
#include "update/update_worker.h"

namespace {

using platform::MessageBoxResult;

// Window classes of a normal start. Tests expect the whole set or none of it, so a new launcher
// window belongs here, and the count of 5 in the exit test must follow.
const char* const kLauncherForms[] = {"TDLGBG", "Tpxwloginfrm", "Tcheckupdate", "Tpxwgamefrm",
                                      "Tclearfrm"};

// The sandbox is built but not started: each test calls startUp or runLauncher itself, after it
// has arranged the platform.
class StartupTest : public ::testing::Test {
 protected:
  using Paths = fake::LauncherSandbox::Paths;
  // LeftToStartUp matters here: the log, state file and download paths are among the results
  // checked, so start-up has to set them itself.
  explicit StartupTest(launcher::Edition e = launcher::currentEdition())
      : sandbox(std::move(e), Paths::LeftToStartUp) {}
  // Changes a copy, so the edition under test stays as it is for the other tests.
  static launcher::Edition withAnimation(bool on = true) {
    launcher::Edition e = launcher::currentEdition();
    e.profile.desktopAnimation = on;
    return e;
  }
  static launcher::Edition withUpdateMode(int mode) {
    launcher::Edition e = launcher::currentEdition();
    e.constants.updateMode = mode;
    return e;
  }
  // Reads the file by the name in the completed edition instead of asking rt.log, so it also works
  // after runLauncher, which is not given the fixture's rt.
  std::vector<std::string> log() {
    return testfiles::logMessages(folder + completed.profile.logFileName);
  }
  bool hasForm(const char* cls) { return app.findWindowByClass(cls) != 0; }
  // The exit code the process ended with while running the call.
  static std::optional<int> endOf(const std::function<void()>& call) {
    // The fake turns the end of the process into a ProcessExit exception. A call that returns
    // normally gives nullopt, which differs from exit code 0; any other exception passes through
    // and fails the test.
    try {
      call();
    } catch (const fake::ProcessExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }

  // Must stay the first member: the references and the folder below are initialised from it, and
  // members are initialised in the order they are declared.
  fake::LauncherSandbox sandbox;
  fake::FakePlatform& platform = sandbox.platform;
  fake::FakeApplication& app = sandbox.app;
  fake::FakeSystem& system = sandbox.system;
  std::string folder = sandbox.folder;
  // Expected names and constants come from here, apart from the edition that start-up works on in
  // rt.
  const launcher::Edition completed = fake::completedEdition();
  launcher::Runtime& rt = sandbox.rt;
};

TEST_F(StartupTest, NoArgumentStartsTheLauncherWithUpdating) {
  ASSERT_TRUE(launcher::startUp(rt, {}));
  EXPECT_TRUE(rt.startup.updating);
  for (const char* cls : kLauncherForms) EXPECT_TRUE(hasForm(cls)) << cls;
  EXPECT_FALSE(hasForm("THbnDesktopAniS5"));
  EXPECT_EQ(app.mainForm(), &rt.windows.background->form());

  // Paths of the temporary folder.
  const std::string tag = fake::editionTag(completed.profile);
  EXPECT_EQ(rt.log.path(), folder + completed.profile.logFileName);
  EXPECT_EQ(rt.update.paramFilePath(), folder + completed.profile.updateParamFileName);
  // The number is the id part of the download name and the tag keeps editions apart; the update
  // worker's tests build their names by the same pattern.
  EXPECT_EQ(rt.startup.downloadPath, folder + "aa_4711." + tag + ".kestro.tmp");
  EXPECT_EQ(rt.startup.editionTag, tag);
  EXPECT_TRUE(rt.startup.versionUrl.starts_with(completed.profile.versionPageUrl + "?cldver="));
  // The prefix check above leaves the end open; this one demands two runs of digits joined by an
  // underscore, such as 1_2, and nothing after them.
  EXPECT_TRUE(std::regex_match(rt.startup.versionUrl, std::regex(".*\\?cldver=[0-9]+_[0-9]+")))
      << rt.startup.versionUrl;
  // The login window's set-up logs its lines while it is created; the ad
  // report's line comes from its worker, at its own time.
  rt.workers.cancelAndJoin();
  // The client folder: the launcher's own, or made on the one drive with the
  // client folder switch on.
  const std::string clientFolder =
      rt.profile.clientFolder ? launcher::clientFolderOnDrive(system.logicalDrives().at(0),
                                                              rt.constants.clientFolderName)
                              : folder;
  EXPECT_EQ(rt.shared.clientFolder, clientFolder);
  std::vector<std::string> lines = log();
  // The ad report's line may fall anywhere among the others. Taking out exactly one lets the
  // remaining lines be compared in strict order, and also proves that it was written once.
  EXPECT_EQ(std::erase(lines, "sendad::"), 1u);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       std::string(54, '='),
                       "initloaclparam(0)::" + completed.constants.currentVersion + "::::",
                       "app param:(" + clientFolder + "):(00163E123456)",
                       "back web window size:258,205,672,384", "setwindowpos!"}));

  // The worker exists, suspended.
  ASSERT_TRUE(rt.updateWorker);
  const auto status = rt.updateWorker->status();
  EXPECT_EQ(status.FState, 0);
  EXPECT_FALSE(status.FStarted);
  EXPECT_EQ(status.FStatusText, "启动版本检查");
  EXPECT_EQ(status.FUrl, rt.startup.versionUrl);
  EXPECT_EQ(status.FWorkMax, -1);

  // F9 (none in launcher mode 6), the filters, the timer and the hook.
  if (rt.profile.launcherMode == 6) {
    EXPECT_TRUE(app.hotKeys().empty());
  } else {
    // ASSERT, not EXPECT: with an empty list the indexing below would be out of range.
    ASSERT_EQ(app.hotKeys().size(), 1u);
    EXPECT_EQ(app.hotKeys()[0].virtualKey, platform::vk::F9);
    EXPECT_EQ(app.hotKeys()[0].modifiers, 0u);
    EXPECT_EQ(app.hotKeys()[0].window, app.handle());
    // Global string atoms start at 0xC000, while an application's hot key ids must lie below that,
    // hence the subtraction: atom 0xC001 gives id 1. Adding the same name again returns the same
    // atom, so the test can work out the id afresh.
    EXPECT_EQ(app.hotKeys()[0].id, app.globalAddAtom("MyHotKey") - 0xC000);
  }
  EXPECT_EQ(app.hookCount(), 1u);
  EXPECT_TRUE(sandbox.checkUpdateWindow.poll().enabled());
  // The whole list is compared, so setting the control word a second time would fail as well.
  EXPECT_EQ(system.fpuControlWords(), std::vector<std::uint32_t>{0x133F});

  // The exit must undo what start-up registered: hot key and hook are gone and the worker is
  // released.
  launcher::shutDown(rt);
  EXPECT_TRUE(app.hotKeys().empty());
  EXPECT_EQ(app.hookCount(), 0u);
  EXPECT_FALSE(rt.updateWorker);
}

TEST_F(StartupTest, ParameterStringSwitches) {
  struct Case {
    const char* parameters;
    bool updating;
    bool animation;
    bool autorun;
  };
  // Values are compared as text, not as numbers or truth values: "01" and "true" both leave
  // updating on, only "1" switches it off.
  const Case cases[] = {
      {"noupdate=1&startani=0", false, false, false},
      {"noupdate=01", true, false, false},
      {"noupdate=true&autorun=1", true, false, true},
      {"startani=1", true, true, false},
      {"NoUpdate=1", false, false, false},  // the first pair matches without case
  };
  for (const Case& c : cases) {
    // The animation is off in this edition, so startani=1 may set its flag but must not lead to
    // the animation's start.
    fake::LauncherSandbox box(withAnimation(false), Paths::LeftToStartUp);
    fake::FakePlatform& p = box.platform;
    launcher::Runtime& r = box.rt;
    // The second argument is the same in every case. The cases that expect updating to stay on
    // show that only the first argument is read.
    ASSERT_TRUE(launcher::startUp(r, {c.parameters, "noupdate=1"}));
    EXPECT_EQ(r.startup.updating, c.updating) << c.parameters;
    EXPECT_EQ(r.startup.animationStart, c.animation) << c.parameters;
    EXPECT_EQ(r.startup.autorunStart, c.autorun) << c.parameters;
    // With updating off the check counts as passed at once.
    const auto status = r.updateWorker->status();
    EXPECT_EQ(status.FState, c.updating ? 0 : 2) << c.parameters;
    EXPECT_EQ(status.FStarted, !c.updating) << c.parameters;
    // Without the desktop animation startani=1 still starts the launcher.
    EXPECT_NE(p.application().findWindowByClass("Tpxwloginfrm"), 0u) << c.parameters;
    EXPECT_TRUE(p.system().shellCalls().empty()) << c.parameters;
    launcher::shutDown(r);
  }
}

// LAUNCHER_TRANSFER_LIMITS sets the limits of the update's requests (the
// server-info and ad-report workers copy the same); one that does not read
// as three whole numbers is logged and the limits stay.
TEST_F(StartupTest, TransferLimitsComeFromTheEnvironmentWhenTheyReadWell) {
  const platform::TransferLimits defaults;
  struct Case {
    const char* value;
    platform::TransferLimits limits;
    const char* logLine;
  };
  // The two times are given in seconds and kept in milliseconds: "2048,3,40" becomes 2048 bytes/s,
  // 3000 ms and 40000 ms. With one number missing none is taken, not even the two that read well.
  const Case cases[] = {
      {"2048,3,40", {2048, 3000, 40000}, "transfer limits from LAUNCHER_TRANSFER_LIMITS:2048,3,40"},
      {"2048,3", defaults,
       "transfer limits not taken, LAUNCHER_TRANSFER_LIMITS is not <bytes/s>,<s>,<s>:2048,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    fake::LauncherSandbox box(launcher::currentEdition(), Paths::LeftToStartUp);
    fake::FakePlatform& p = box.platform;
    // Has to come before startUp, which reads the variable.
    p.system().setEnvironment("LAUNCHER_TRANSFER_LIMITS", c.value);
    launcher::Runtime& r = box.rt;
    ASSERT_TRUE(launcher::startUp(r, {}));
    // Called directly, so the run takes place on the test's own thread and the request list is
    // complete when it returns.
    r.updateWorker->Execute();  // the fake has no answer: one request, then the failure
    const auto requests = p.fakeHttp().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].limits.lowSpeedBytesPerSecond, c.limits.lowSpeedBytesPerSecond);
    EXPECT_EQ(requests[0].limits.lowSpeedPeriodMs, c.limits.lowSpeedPeriodMs);
    EXPECT_EQ(requests[0].limits.deadlineMs, c.limits.deadlineMs);
    const auto lines =
        testfiles::logMessages(p.system().tempFolder() + completed.profile.logFileName);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.logLine), lines.end());
    launcher::shutDown(r);
  }
}

TEST_F(StartupTest, DebugBuildNamesAskWhetherToSwitchUpdatingOff) {
  struct Case {
    const char* exeName;
    bool asked;
  };
  // The pairs show how exact the match is: a change of case or a missing "_20" is enough for no
  // question to be asked.
  const Case cases[] = {{"gamelogin.exe", true},           {"GameLogin.exe", false},
                        {"kestro_upx_login_20.exe", true}, {"kestro_upx_login.exe", false},
                        {"pxwlogin_upx.exe", true},        {"launcher.exe", false}};
  for (const Case& c : cases) {
    fake::LauncherSandbox box(launcher::currentEdition(), Paths::LeftToStartUp);
    fake::FakePlatform& p = box.platform;
    launcher::Runtime& r = box.rt;
    const std::string exe = p.system().tempFolder() + c.exeName;
    testfiles::write(exe, "exe");
    p.system().setExecutablePath(exe);
    // Queued only where a question is expected; the count of message boxes below catches a
    // question too many or too few.
    if (c.asked) p.application().queueAnswer(MessageBoxResult::Yes);
    ASSERT_TRUE(launcher::startUp(r, {}));
    ASSERT_EQ(p.application().messageBoxes().size(), c.asked ? 1u : 0u) << c.exeName;
    EXPECT_EQ(r.startup.updating, !c.asked) << c.exeName;
    if (c.asked) {
      const fake::MessageBoxCall& box = p.application().messageBoxes()[0];
      EXPECT_EQ(box.caption, "hint");
      EXPECT_EQ(box.text, launcher::format("%s(%s:%s)调试版：是否关闭自动更新??",
                                           completed.profile.operatorTag,
                                           completed.profile.gameTitle, r.profile.loginPageUrl));
      EXPECT_EQ(box.buttons, platform::MessageBoxButtons::YesNo);
      EXPECT_EQ(box.icon, platform::MessageBoxIcon::Question);
    }
    launcher::shutDown(r);
  }
}

// Yes switches updating off, but No does not switch it on: it leaves what the parameter string
// decided, here off.
TEST_F(StartupTest, AnsweringNoKeepsUpdatingOffAfterNoupdate) {
  const std::string exe = folder + "gamelogin.exe";
  testfiles::write(exe, "exe");
  system.setExecutablePath(exe);
  app.queueAnswer(MessageBoxResult::No);
  ASSERT_TRUE(launcher::startUp(rt, {"noupdate=1"}));
  EXPECT_FALSE(rt.startup.updating);
  launcher::shutDown(rt);
}

class StartupWithoutUpdatesTest : public StartupTest, public ::testing::WithParamInterface<int> {
 protected:
  // The parameter is already set when the fixture is constructed, so it can choose the sandbox's
  // edition.
  StartupWithoutUpdatesTest() : StartupTest(withUpdateMode(GetParam())) {}
};

// The process ends with code 0 before the message loop is entered, so there is neither a window
// nor a hot key to clean up.
TEST_P(StartupWithoutUpdatesTest, UpdateModeOtherThanOneOrTwoEndsWithoutAWindow) {
  EXPECT_EQ(endOf([&] { launcher::runLauncher(platform, withUpdateMode(GetParam()), {}); }), 0);
  for (const char* cls : kLauncherForms) EXPECT_FALSE(hasForm(cls)) << cls;
  EXPECT_EQ(app.runCount(), 0);
  EXPECT_TRUE(app.hotKeys().empty());
  // The update parameter file is still read and logged.
  EXPECT_EQ(log().size(), 2u);
}

// The values just below and just above the accepted modes 1 and 2.
INSTANTIATE_TEST_SUITE_P(Modes, StartupWithoutUpdatesTest, ::testing::Values(0, 3));

class AnimationEditionTest : public StartupTest {
 protected:
  AnimationEditionTest() : StartupTest(withAnimation()) {}
};

TEST_F(AnimationEditionTest, AnimationStartShowsOnlyTheAnimationAtTheBottom) {
  ASSERT_TRUE(launcher::startUp(rt, {"startani=1&noupdate=1"}));
  EXPECT_TRUE(hasForm("THbnDesktopAniS5"));
  for (const char* cls : kLauncherForms) EXPECT_FALSE(hasForm(cls)) << cls;
  // The application is told not to show its main form, so the animation's own visibility is
  // checked separately below.
  EXPECT_FALSE(app.showMainForm());
  EXPECT_FALSE(app.mainFormOnTaskbar());
  const platform::WindowHandle ani = app.findWindowByClass("THbnDesktopAniS5");
  EXPECT_TRUE(rt.windows.animation->form().visible());
  // The back of the list is the bottom of the desktop's window order.
  EXPECT_EQ(platform.desktop().zOrder().back(), ani);
  EXPECT_TRUE(app.hotKeys().empty());
  EXPECT_EQ(app.hookCount(), 0u);
  launcher::shutDown(rt);
}

TEST_F(AnimationEditionTest, ASecondAnimationEndsAtOnce) {
  // Stands for the window of an animation that another process already runs; start-up finds it by
  // its class and returns false.
  app.addForeignWindow("THbnDesktopAniS5");
  EXPECT_FALSE(launcher::startUp(rt, {"startani=1&noupdate=1"}));
  EXPECT_FALSE(rt.windows.animation);
  launcher::shutDown(rt);  // nothing to release
  EXPECT_EQ(app.hookCount(), 0u);
  EXPECT_TRUE(app.hotKeys().empty());
}

TEST_F(AnimationEditionTest, TheLauncherStartsTheAnimationCopyWhenNoneRuns) {
  ASSERT_TRUE(launcher::startUp(rt, {}));
  const std::string copy = folder + rt.profile.animationCopyName;
  EXPECT_EQ(testfiles::read(copy), testfiles::read(system.executablePath()));
  launcher::ProfileFile ini(system, copy + ".ini");
  // The ini file beside the copy records which executable the copy was made from.
  EXPECT_EQ(ini.readString("setup", "srcpath", ""), system.executablePath());
  ASSERT_EQ(system.shellCalls().size(), 1u);
  EXPECT_EQ(system.shellCalls()[0].verb, "open");
  EXPECT_EQ(system.shellCalls()[0].file, copy);
  EXPECT_EQ(system.shellCalls()[0].parameters, rt.constants.animationCopyParams);
  EXPECT_EQ(system.shellCalls()[0].directory, folder);
  launcher::shutDown(rt);
}

TEST_F(StartupTest, LauncherModeSixRegistersNoHotKey) {
  // The fixture's sandbox already has its edition, so mode 6 needs a sandbox of its own.
  launcher::Edition e = launcher::currentEdition();
  e.profile.launcherMode = 6;
  fake::LauncherSandbox box(std::move(e), Paths::LeftToStartUp);
  fake::FakePlatform& p = box.platform;
  launcher::Runtime& r = box.rt;
  ASSERT_TRUE(launcher::startUp(r, {}));
  EXPECT_TRUE(p.application().hotKeys().empty());
  launcher::shutDown(r);
}

TEST_F(StartupTest, ATakenF9IsNotReportedAndTheExitStillRuns) {
  // Modifiers 0 with F9 is the combination start-up asks for, so its registration fails. The loop
  // must still run once and the process end with code 0, without a message box.
  app.setHotKeyTaken(0, platform::vk::F9);
  EXPECT_EQ(endOf([&] { launcher::runLauncher(platform, {}); }), 0);
  EXPECT_TRUE(app.messageBoxes().empty());
  EXPECT_EQ(app.runCount(), 1);
}

// Whatever escapes the loop, the exit steps run, and the process ends right
// after them: no window is destroyed (so none of its handlers can run) before.
TEST_F(StartupTest, AnythingEscapingTheLoopStillEndsThroughTheExitSteps) {
  // Stays -1 if the exit callback never runs, so a missing exit cannot pass for a count of
  // windows.
  int formsAtExit = -1;
  system.setOnExit([&] { formsAtExit = static_cast<int>(platform.windows().forms().size()); });
  // Posted before the run, so it is thrown from inside the message loop. An int gets past handlers
  // that catch only std::exception.
  app.post([] { throw 42; });  // not a std::exception
  EXPECT_EQ(endOf([&] { launcher::runLauncher(platform, {}); }), 0);
  EXPECT_EQ(app.runCount(), 1);
  EXPECT_EQ(app.hookCount(), 0u);
  EXPECT_TRUE(app.hotKeys().empty());
  EXPECT_EQ(formsAtExit, 5);
}

TEST_F(StartupTest, RightButtonPressesAreSwallowedInTheLoginBrowserOnly) {
  ASSERT_TRUE(launcher::startUp(rt, {}));
  launcher::Tpxwloginfrm& login = *rt.windows.login;
  const platform::WindowHandle browser = sandbox.loginWindow.page().handle();
  // A child of the browser's window: the filter has to recognise windows inside the login page,
  // not just the page's own handle.
  const platform::WindowHandle document = app.addChildWindow(browser);
  const platform::WindowHandle button =
      sandbox.loginWindow.button(fake::LoginWindowOnDesktop::Button::Close).handle();
  const platform::WindowHandle game = sandbox.gameWindow.page().handle();

  struct Case {
    const char* name;
    platform::WindowHandle window;
    std::uint32_t message;
    bool loginShowing;
    bool delivered;
  };
  // The first two cases are swallowed; each of the others changes one condition (message, window
  // or visibility) and must be delivered. Window 0 belongs to no form and passes too.
  const Case cases[] = {
      {"press on the login page", browser, platform::msg::RButtonDown, true, false},
      {"press inside the page's document", document, platform::msg::RButtonDown, true, false},
      {"release on the login page", browser, platform::msg::RButtonUp, true, true},
      {"left press on the login page", browser, platform::msg::LButtonDown, true, true},
      {"press on the login window's button", button, platform::msg::RButtonDown, true, true},
      {"press on the game page", game, platform::msg::RButtonDown, true, true},
      {"press while the login window is hidden", browser, platform::msg::RButtonDown, false, true},
      {"press on no window", 0, platform::msg::RButtonDown, true, true},
  };
  for (const Case& c : cases) {
    // Set anew for each case, so the hidden case does not affect the one after it.
    if (c.loginShowing)
      login.form().show();
    else
      login.form().hide();
    EXPECT_EQ(app.deliver({c.window, c.message, 0, 0, {}}), c.delivered) << c.name;
  }
  launcher::shutDown(rt);
}

}  // namespace
