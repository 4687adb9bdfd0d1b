// The desktop animation window on the fake platform: its picture and place,
// the autorun value, the launcher it starts, its menu and stop question, and
// the launcher's copy of itself that the animation runs from.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "app/startup.h"
#include "base/profile_file.h"
#include "common/paths.h"
#include "desktop/desktop_animation_form.h"
#include "tests/support/fake_pictures.h"
#include "tests/support/launcher_sandbox.h"
#include "tests/unit/test_files.h"

namespace {

using platform::MessageBoxResult;
using platform::RegistryRoot;

// The edition's names of the Run value and of the animation's copy, and the
// parameters the Run value starts the copy with.
std::string valueName() { return launcher::currentEdition().profile.autorunValueName; }
std::string copyName() { return launcher::currentEdition().profile.animationCopyName; }
// The string begins with a blank of its own. The Run value therefore holds two blanks after the
// quoted path, and a test that passes the string as a start-up argument drops the first character.
std::string autorunParams() { return launcher::currentEdition().constants.autorunParams; }

// Both switches are on by default. The Run value needs only the first, while opening the launcher
// at creation also needs the start-up flag autorunStart, which a test sets in the runtime.
launcher::Edition animationEdition(bool autorun = true, bool gameStart = true) {
  launcher::Edition e = launcher::currentEdition();
  e.profile.desktopAnimation = true;
  e.profile.autorun = autorun;
  e.profile.autorunGameStart = gameStart;
  return e;
}

class DesktopAnimationTest : public ::testing::Test {
 protected:
  explicit DesktopAnimationTest(launcher::Edition e = animationEdition()) : sandbox(std::move(e)) {
    // The animation runs from its copy in the temporary folder, which the
    // launcher made and described in the settings file beside it.
    std::filesystem::copy_file(launcher::toPath(system.executablePath()), launcher::toPath(copy));
    system.setExecutablePath(copy);
  }
  std::vector<std::string> log() { return sandbox.log(); }
  void writeSrcpath(const std::string& value) {
    launcher::ProfileFile(system, copy + ".ini").writeString("setup", "srcpath", value);
  }
  std::optional<std::string> runValue() {
    return system.readRegistryString(RegistryRoot::CurrentUser, launcher::kRunKey, valueName());
  }
  std::optional<std::string> machineRunValue() {
    return system.readRegistryString(RegistryRoot::LocalMachine, launcher::kRunKey, valueName());
  }
  std::unique_ptr<launcher::THbnDesktopAniS5> create() {
    return std::make_unique<launcher::THbnDesktopAniS5>(rt);
  }
  fake::FakeForm& fakeForm(launcher::THbnDesktopAniS5& ani) {
    return *platform.windows().find<fake::FakeForm>(ani.form().handle());
  }
  // The window's one picture and its menu.
  fake::FakeImage& fakeImage(launcher::THbnDesktopAniS5& ani) {
    return *fakeForm(ani).controlAt<fake::FakeImage>(0);
  }
  fake::FakePopupMenu& fakeMenu(launcher::THbnDesktopAniS5& ani) {
    return *fakeForm(ani).controlAt<fake::FakePopupMenu>(0);
  }

  fake::LauncherSandbox sandbox;
  fake::FakePlatform& platform = sandbox.platform;
  fake::FakeApplication& app = sandbox.app;
  fake::FakeSystem& system = sandbox.system;
  std::string folder = sandbox.folder;
  std::string copy = folder + copyName();
  std::string launcherExe = folder + "game/launcher.exe";
  launcher::Runtime& rt = sandbox.rt;
};

TEST_F(DesktopAnimationTest, ThePictureAnimatesAndTheWindowSitsAboveTheBottomRightCorner) {
  struct Case {
    const char* name;
    platform::Size screen;
    platform::Rect workArea;
    platform::Rect expected;
  };
  const Case cases[] = {
      {"1920 wide, taskbar below", {1920, 1080}, {0, 0, 1920, 1040}, {1742, 932, 89, 54}},
      {"1600 wide", {1600, 900}, {0, 0, 1600, 860}, {1422, 752, 89, 54}},
      // The work area's height counts, not where it ends.
      {"taskbar above", {1920, 1080}, {0, 40, 1920, 1040}, {1742, 932, 89, 54}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    system.setScreenSize(c.screen);
    system.setWorkArea(c.workArea);
    auto ani = create();
    EXPECT_EQ(ani->form().bounds(), c.expected);
    EXPECT_EQ(fakeImage(*ani).bounds(), (platform::Rect{0, 0, 89, 54}));
    EXPECT_EQ(fakeImage(*ani).picture(), *system.resource("DESKTOPANI"));
    EXPECT_TRUE(fakeImage(*ani).animate());
    EXPECT_TRUE(fakeForm(*ani).doubleBuffered());
    EXPECT_EQ(fakeImage(*ani).popupMenu(), &fakeMenu(*ani));
    ASSERT_EQ(fakeMenu(*ani).itemCount(), 2);
    EXPECT_EQ(fakeMenu(*ani).itemCaption(0), "启动游戏");
    EXPECT_EQ(fakeMenu(*ani).itemCaption(1), "停止动画");
  }
}

TEST_F(DesktopAnimationTest, AGifresPictureReplacesTheDesignOneOnlyWhenItLoads) {
  struct Case {
    const char* name;
    std::optional<platform::Bytes> gifres;
    platform::Size size;
    bool replaced;
  };
  // For this size the expected corner is 1920 - 240 = 1680 and 1040 - 120 = 920, so the place must
  // follow the picture really shown and not the design one.
  const platform::Bytes bigger = fake::gifHeader(120, 60);
  const Case cases[] = {
      {"none", std::nullopt, {89, 54}, false},
      {"a GIF of its own size", bigger, {120, 60}, true},
      {"not a picture", platform::Bytes{'n', 'o', 'p', 'e'}, {89, 54}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The resource is set or removed for each row, so no row sees the one before it.
    if (c.gifres)
      system.setResource("gifres", *c.gifres);
    else
      system.removeResource("gifres");
    auto ani = create();
    const platform::Rect bounds = ani->form().bounds();
    EXPECT_EQ((platform::Size{bounds.width, bounds.height}), c.size);
    EXPECT_EQ(bounds.left, 1920 - 2 * c.size.width);
    EXPECT_EQ(bounds.top, 1040 - 2 * c.size.height);
    EXPECT_EQ(fakeImage(*ani).picture(), c.replaced ? bigger : *system.resource("DESKTOPANI"));
  }
}

TEST_F(DesktopAnimationTest, TheRunValueNamesTheCopyWithTheAutorunParameters) {
  auto ani = create();
  // The path stands in quotes because it may contain blanks, and the parameters follow outside
  // them.
  EXPECT_EQ(runValue(), "\"" + copy + "\" " + autorunParams());
  // Two blanks before "autorun=1": one after the quotes, one of the parameters.
  EXPECT_NE(runValue()->find("\"  autorun=1&noupdate=1&startani=1"), std::string::npos);
  EXPECT_TRUE(log().empty());
}

// The value is the player's own (HKCU); one an earlier build left under
// HKLM is taken away where the player may, and stays with a log line where
// not.
TEST_F(DesktopAnimationTest, AutorunFailuresAreLoggedAndTheAnimationGoesOn) {
  struct Case {
    const char* name;
    bool registryFails;
    bool writableByOthers;
    std::optional<std::string> before;
    std::optional<std::string> machineBefore;
    std::optional<std::string> after;
    std::optional<std::string> machineAfter;
    std::vector<std::string> log;
  };
  const std::string data = "\"" + copy + "\" " + autorunParams();
  const std::string old = "\"C:\\old.exe\"";
  const std::string stays =
      "autorun: the old value " + valueName() + " under HKEY_LOCAL_MACHINE stays";
  const std::string refused =
      "autorun not registered: the write of " + valueName() + " was refused";
  const Case cases[] = {
      {"the value is already right: not written again", true, false, data, {}, data, {}, {}},
      {"the write is refused", true, false, {}, {}, {}, {}, {refused}},
      {"a stale value is refused", true, false, old, {}, old, {}, {refused}},
      {"others may write the copy",
       false,
       true,
       {},
       {},
       {},
       {},
       {"autorun not registered: others may write " + copy}},
      {"an earlier build's machine value is moved to the player's",
       false,
       false,
       {},
       data,
       data,
       {},
       {}},
      {"a machine value beside a right one goes, the right one stays",
       false,
       false,
       data,
       old,
       data,
       {},
       {}},
      {"a machine value the player may not remove stays",
       true,
       false,
       data,
       data,
       data,
       data,
       {stays}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(launcher::toPath(sandbox.logPath));
    system.setRegistryFails(false);
    for (const RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine})
      system.deleteRegistryValue(root, launcher::kRunKey, valueName());
    if (c.before)
      system.writeRegistryString(RegistryRoot::CurrentUser, launcher::kRunKey, valueName(),
                                 *c.before);
    if (c.machineBefore)
      system.writeRegistryString(RegistryRoot::LocalMachine, launcher::kRunKey, valueName(),
                                 *c.machineBefore);
    system.setRegistryFails(c.registryFails);
    system.setWritableByOthers(copy, c.writableByOthers);
    auto ani = create();
    EXPECT_EQ(runValue(), c.after);
    EXPECT_EQ(machineRunValue(), c.machineAfter);
    EXPECT_EQ(log(), c.log);
    EXPECT_EQ(ani->form().bounds(), (platform::Rect{1742, 932, 89, 54}));
  }
}

class AnimationWithoutAutorunTest : public DesktopAnimationTest {
 protected:
  AnimationWithoutAutorunTest() : DesktopAnimationTest(animationEdition(false, false)) {}
};

TEST_F(AnimationWithoutAutorunTest, NoRunValueAndNoLauncherAtCreation) {
  // The flag alone would ask for the launcher; with it set, only the edition's switch can be what
  // holds the start back.
  rt.startup.autorunStart = true;
  auto ani = create();
  EXPECT_FALSE(runValue());
  EXPECT_TRUE(system.shellCalls().empty());
}

TEST_F(DesktopAnimationTest, TheLauncherPathComesFromSrcpathOrIsTheCopyItself) {
  struct Case {
    const char* name;
    std::optional<std::string> srcpath;
    std::string expected;
  };
  // An empty srcpath is treated like a missing one: the copy is itself a full launcher and can be
  // started in its place.
  const Case cases[] = {
      {"srcpath", launcherExe, launcherExe},
      {"no settings file", std::nullopt, copy},
      {"an empty srcpath", "", copy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous row's file would otherwise supply a srcpath to the row that expects none.
    std::filesystem::remove(launcher::toPath(copy + ".ini"));
    if (c.srcpath) writeSrcpath(*c.srcpath);
    auto ani = create();
    EXPECT_EQ(ani->launcherPath(), c.expected);
  }
}

TEST_F(DesktopAnimationTest, DoubleClickAndTheMenuStartTheLauncherAndTheAnimationStays) {
  writeSrcpath(launcherExe);
  auto ani = create();
  fakeImage(*ani).raiseDblClick();
  ASSERT_TRUE(fakeMenu(*ani).clickItem("启动游戏"));
  // A copy of the list, so the failed start further down does not change what is compared here.
  const auto calls = system.shellCalls();
  ASSERT_EQ(calls.size(), 2u);
  for (const fake::ShellCall& call : calls) {
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.file, launcherExe);
    // The launcher is passed a single blank, not an empty string, and none of the autorun
    // parameters.
    EXPECT_EQ(call.parameters, " ");
    // The working directory is the launcher's own folder with its closing slash, not the temporary
    // folder the copy runs in.
    EXPECT_EQ(call.directory, folder + "game/");
  }
  EXPECT_FALSE(app.terminated());
  EXPECT_TRUE(log().empty());

  // A launcher that cannot be opened is logged; the animation goes on.
  system.setShellExecuteResult(false);
  fakeImage(*ani).raiseDblClick();
  EXPECT_EQ(log(), std::vector<std::string>{"start launcher failed:" + launcherExe});
  EXPECT_FALSE(app.terminated());
}

TEST_F(DesktopAnimationTest, AnAutorunStartOpensTheLauncherOnlyWithBothFlags) {
  struct Case {
    bool gameStartSwitch;
    bool autorunFlag;
    bool started;
  };
  const Case cases[] = {
      {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "switch " << c.gameStartSwitch << ", flag " << c.autorunFlag);
    fake::LauncherSandbox box(animationEdition(true, c.gameStartSwitch));
    fake::FakePlatform& p = box.platform;
    launcher::Runtime& r = box.rt;
    r.startup.autorunStart = c.autorunFlag;
    launcher::THbnDesktopAniS5 ani(r);
    EXPECT_EQ(p.system().shellCalls().size(), c.started ? 1u : 0u);
  }
}

TEST_F(DesktopAnimationTest, MinimisingIsRefusedAndOtherCommandsPass) {
  auto ani = create();
  struct Case {
    std::uintptr_t command;
    std::optional<std::intptr_t> answer;
  };
  // An answer of 1 means the window has dealt with the message itself; an empty one means it goes
  // on to the default handling. The system uses the lowest four bits of a system command for
  // itself, so they must be masked before comparing, or the second row would slip through as an
  // unknown command.
  const Case cases[] = {
      {platform::sc::Minimize, 1},
      {platform::sc::Minimize | 0x2, 1},  // the system's own low bits
      {platform::sc::Maximize, std::nullopt},
      {platform::sc::DragMove, std::nullopt},
      {platform::sc::Restore, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(fakeForm(*ani).sendMessage(
                  {ani->form().handle(), platform::msg::SysCommand, c.command, 0, {}}),
              c.answer);
  }
  EXPECT_EQ(ani->form().windowState(), platform::WindowState::Normal);
}

// The right button's press leaves the move loop alone: its release opens
// the menu.
TEST_F(DesktopAnimationTest, TheLeftButtonDragsTheWindowAndTheRightOneOnlyOpensTheMenu) {
  auto ani = create();
  fakeImage(*ani).raiseMouseDown(platform::MouseButton::Left, {10, 10});
  EXPECT_EQ(fakeForm(*ani).moveDragCount(), 1);
  fakeImage(*ani).raiseMouseDown(platform::MouseButton::Right, {20, 5});
  fakeImage(*ani).raiseMouseDown(platform::MouseButton::Middle, {20, 5});
  EXPECT_EQ(fakeForm(*ani).moveDragCount(), 1);
  EXPECT_EQ(fakeImage(*ani).popupMenu(), &fakeMenu(*ani));
  EXPECT_TRUE(system.shellCalls().empty());
}

TEST_F(DesktopAnimationTest, TheStopQuestionEndsTheAnimationOnlyOnOk) {
  auto ani = create();
  // The answer is queued before the click because the question is asked and answered within
  // clickItem.
  app.queueAnswer(MessageBoxResult::Cancel);
  ASSERT_TRUE(fakeMenu(*ani).clickItem("停止动画"));
  EXPECT_FALSE(app.terminated());
  ASSERT_EQ(app.messageBoxes().size(), 1u);
  const fake::MessageBoxCall& box = app.messageBoxes()[0];
  EXPECT_EQ(box.text, "正在游戏中，是否确认退出游戏《Saltmere》？");
  EXPECT_EQ(box.caption, "提示");
  EXPECT_EQ(box.buttons, platform::MessageBoxButtons::OkCancel);
  EXPECT_EQ(box.icon, platform::MessageBoxIcon::Question);
  EXPECT_EQ(box.owner, ani->form().handle());
  // The second button is Cancel, so pressing Enter without reading keeps the animation running.
  EXPECT_EQ(box.options.defaultButton, 2);

  // The same window is asked again, which also shows that a cancelled question leaves the menu
  // working.
  app.queueAnswer(MessageBoxResult::Ok);
  ASSERT_TRUE(fakeMenu(*ani).clickItem("停止动画"));
  EXPECT_TRUE(app.terminated());
}

// The launcher's side: the copy it starts the animation from.
class AnimationCopyTest : public ::testing::Test {
 protected:
  std::vector<std::string> log() { return sandbox.log(); }

  fake::LauncherSandbox sandbox{animationEdition()};
  fake::FakeSystem& system = sandbox.system;
  std::string folder = sandbox.folder;
  std::string copy = folder + copyName();
  launcher::Runtime& rt = sandbox.rt;
};

TEST_F(AnimationCopyTest, AnOldCopyIsReplacedAndNoPartialFileStays) {
  testfiles::write(copy, "an older launcher build");
  launcher::launchAnimationCopy(rt);
  // Comparing the whole contents shows that the old file was replaced and not merely found and
  // kept.
  EXPECT_EQ(testfiles::read(copy), testfiles::read(system.executablePath()));
  EXPECT_FALSE(std::filesystem::exists(launcher::toPath(copy + ".part")));
  ASSERT_EQ(system.shellCalls().size(), 1u);
  EXPECT_EQ(system.shellCalls()[0].file, copy);
  EXPECT_TRUE(log().empty());
}

TEST_F(AnimationCopyTest, AFailedCopyIsLoggedAndNothingStarts) {
  struct Case {
    const char* name;
    bool folderAtCopy;  // else the executable is gone
  };
  const Case cases[] = {{"a folder holds the copy's name", true},
                        {"the executable is gone", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::LauncherSandbox box(animationEdition());
    fake::FakePlatform& p = box.platform;
    launcher::Runtime& r = box.rt;
    const std::string f = box.folder;
    const std::string target = f + copyName();
    if (c.folderAtCopy)
      std::filesystem::create_directories(launcher::toPath(target));
    else
      p.system().setExecutablePath(f + "missing/x.exe");
    launcher::launchAnimationCopy(r);
    EXPECT_TRUE(p.system().shellCalls().empty());
    EXPECT_FALSE(std::filesystem::exists(launcher::toPath(target + ".part")));
    const auto lines = box.log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("launchAnimationCopy copy failed:" + target + " [error:"))
        << lines[0];
  }
}

TEST_F(AnimationCopyTest, AnUnwrittenSrcpathIsLoggedAndTheCopyStillStarts) {
  // A folder at the settings file's name: the profile write fails.
  std::filesystem::create_directories(launcher::toPath(copy + ".ini"));
  // A missing srcpath does not stop the start, since the animation then falls back to its own file
  // as the launcher.
  launcher::launchAnimationCopy(rt);
  EXPECT_EQ(system.shellCalls().size(), 1u);
  EXPECT_EQ(log(),
            std::vector<std::string>{"launchAnimationCopy srcpath not written:" + copy + ".ini"});
}

// The whole run of an autorun start: animation mode, and the launcher opened
// at once.
TEST_F(DesktopAnimationTest, AnAutorunStartRunsTheAnimationAndOpensTheLauncher) {
  writeSrcpath(launcherExe);
  ASSERT_TRUE(sandbox.startUp({autorunParams().substr(1)}));
  ASSERT_TRUE(rt.windows.animation);
  EXPECT_FALSE(rt.windows.login);
  const auto calls = system.shellCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, launcherExe);
  EXPECT_EQ(runValue(), "\"" + copy + "\" " + autorunParams());
  sandbox.shutDown();
}

}  // namespace
