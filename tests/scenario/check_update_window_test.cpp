// The check-update window polling the worker's status record.
#include <gtest/gtest.h>

#include <functional>

#include "app/runtime.h"
#include "app/startup.h"
#include "common/format.h"
#include "login/login_form.h"
#include "tests/support/launcher_sandbox.h"
#include "tests/unit/test_files.h"
#include "update/check_update_form.h"
#include "update/update_worker.h"

namespace {

class CheckUpdateWindowTest : public ::testing::Test {
 protected:
  CheckUpdateWindowTest() { EXPECT_TRUE(sandbox.startUp({})); }

  void publish(int state, std::int64_t max = -1, std::int64_t pos = -1, std::string text = {}) {
    rt.update.status.update([&](launcher::UpdateStatusRecord& r) {
      r.FStarted = true;
      r.FState = state;
      r.FWorkMax = max;
      r.FWorkPos = pos;
      if (!text.empty()) r.FStatusText = text;
    });
  }
  launcher::Tcheckupdate& window() { return *rt.windows.checkUpdate; }
  platform::Form& login() { return rt.windows.login->form(); }
  std::string label() { return sandbox.checkUpdateWindow.status().caption(); }
  fake::FakeProgressBar& progress() { return sandbox.checkUpdateWindow.progress(); }
  fake::FakeTimer& poll() { return sandbox.checkUpdateWindow.poll(); }
  // One of the edition's questions, with the completed game title.
  std::string question(launcher::UiText text) {
    return launcher::format(rt.texts[text], rt.profile.gameTitle);
  }

  fake::LauncherSandbox sandbox;
  fake::FakePlatform& platform = sandbox.platform;
  fake::FakeApplication& app = sandbox.app;
  launcher::Runtime& rt = sandbox.rt;
};

TEST_F(CheckUpdateWindowTest, WhileCheckingItStaysHiddenAndShowsTheState) {
  platform.advance(500);
  EXPECT_EQ(label(), "正在检查更新");  // not started yet
  const std::pair<int, const char*> cases[] = {{0, "正在启动检查更新"}, {1, "正在获取最新版信息"}};
  for (const auto& [state, text] : cases) {
    publish(state);
    platform.advance(500);
    EXPECT_EQ(label(), text);
    EXPECT_FALSE(window().form().visible());
    EXPECT_TRUE(poll().enabled());
  }
}

TEST_F(CheckUpdateWindowTest, APassedCheckUpdatesTheVersionAndClosesForGood) {
  rt.update.setCurrentVersion("1.0.9.0");
  publish(2);
  platform.advance(500);
  EXPECT_EQ(label(), "已经是最新版,不需要更新");
  EXPECT_EQ(sandbox.loginWindow.version().caption(), "ver:1.0.9.0");
  EXPECT_FALSE(window().form().visible());
  EXPECT_FALSE(poll().enabled());
  EXPECT_TRUE(login().enabled());
}

TEST_F(CheckUpdateWindowTest, ADownloadShowsTheWindowOverTheDisabledLoginWithProgress) {
  publish(3);  // no transfer has begun: nothing to show yet
  platform.advance(500);
  EXPECT_EQ(label(), "正在下载最新版");
  EXPECT_FALSE(window().form().visible());

  login().setBounds({100, 50, 1000, 700});
  publish(3, 1000, 400);
  platform.advance(500);
  EXPECT_TRUE(window().form().visible());
  EXPECT_FALSE(login().enabled());
  EXPECT_EQ(progress().maximum(), 1000);
  EXPECT_EQ(progress().position(), 400);
  EXPECT_EQ(window().form().bounds(), (platform::Rect{426, 355, 347, 90}));  // from 426.5, 355

  login().setBounds({101, 50, 1000, 700});  // it follows a moved login window
  publish(4, 1000, 1000);
  platform.advance(500);
  EXPECT_EQ(window().form().bounds().left, 428);  // from 427.5
  EXPECT_EQ(progress().position(), 1000);
  EXPECT_EQ(label(), "最新版下载成功");
}

TEST_F(CheckUpdateWindowTest, NoAnnouncedSizeKeepsTheBarEmptyUntilStored) {
  publish(3, 0, 0);
  platform.advance(500);
  EXPECT_EQ(progress().position(), 0);
  publish(5, 0, 0);
  platform.advance(500);
  EXPECT_EQ(label(), "最新版更新成功");
}

TEST_F(CheckUpdateWindowTest, CancellingTheQuestionLeavesTheReplacementForTheExit) {
  rt.update.setCopyOnExit(true);
  publish(7);
  app.queueAnswer(platform::MessageBoxResult::Cancel);
  // The question is asked from the main loop, not inside the timer's tick,
  // in front of the window over the blocked login window.
  bool inTick = false;
  const std::function<void()> tick = poll().handler();
  poll().setOnTimer([&] {
    inTick = true;
    tick();
    inTick = false;
  });
  app.setWhileBoxOpen([&](const fake::MessageBoxCall&) {
    EXPECT_FALSE(inTick) << "asked inside the timer's tick";
    EXPECT_TRUE(window().form().visible());
    EXPECT_FALSE(login().enabled());
  });
  platform.advance(500);
  ASSERT_EQ(app.messageBoxes().size(), 1u);
  const fake::MessageBoxCall box = app.messageBoxes()[0];
  EXPECT_EQ(box.text, question(launcher::UiText::QuestionUpdateNow));
  EXPECT_EQ(box.caption, "提示");
  EXPECT_EQ(box.buttons, platform::MessageBoxButtons::OkCancel);
  EXPECT_EQ(box.icon, platform::MessageBoxIcon::Question);
  EXPECT_EQ(label(), "最新版更新成功,是否需要运行新版本？");
  EXPECT_FALSE(window().form().visible());
  EXPECT_TRUE(login().enabled());
  EXPECT_FALSE(poll().enabled());
  EXPECT_TRUE(rt.update.copyOnExit());
  platform.advance(5000);
  EXPECT_EQ(app.messageBoxes().size(), 1u);  // asked once

  // The program's end replaces the executable, without restart.
  std::optional<int> code;
  try {
    sandbox.shutDown();
  } catch (const fake::ProcessExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
  ASSERT_EQ(platform.system().scriptCalls().size(), 1u);
  const std::string script = testfiles::read(platform.system().scriptCalls()[0].scriptPath);
  EXPECT_EQ(platform.system().replacementScript(false).content,
            platform::Bytes(script.begin(), script.end()));
}

// SIGTERM while the question is up: the question ends as Cancel would end
// it, the loop ends, and the exit steps still replace without a restart.
TEST_F(CheckUpdateWindowTest, TheEndOfTheRunEndsTheQuestionAndTheExitStepsStillRun) {
  rt.update.setCopyOnExit(true);
  publish(7);
  app.queueEndWhileOpen();
  platform.advance(500);
  ASSERT_EQ(app.messageBoxes().size(), 1u);
  EXPECT_EQ(app.messageBoxes()[0].answer, platform::MessageBoxResult::Cancel);
  EXPECT_TRUE(app.terminated());
  EXPECT_FALSE(window().form().visible());
  EXPECT_TRUE(login().enabled());
  EXPECT_THROW(sandbox.shutDown(), fake::ProcessExit);
  ASSERT_EQ(platform.system().scriptCalls().size(), 1u);
  const std::string script = testfiles::read(platform.system().scriptCalls()[0].scriptPath);
  EXPECT_EQ(platform.system().replacementScript(false).content,
            platform::Bytes(script.begin(), script.end()));
}

TEST_F(CheckUpdateWindowTest, OkReplacesAndRestartsNow) {
  rt.update.setCopyOnExit(true);
  // State 6 asks whether to run the new version, where state 7 asked whether to update now.
  publish(6);
  app.queueAnswer(platform::MessageBoxResult::Ok);
  std::optional<int> code;
  try {
    // The exit comes out of the timer tick itself. shutDownDone stays false, so the destructor
    // still shuts down, and that must not throw a second exit.
    platform.advance(500);
  } catch (const fake::ProcessExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(app.messageBoxes()[0].text, question(launcher::UiText::QuestionRunNewVersion));
  ASSERT_EQ(platform.system().scriptCalls().size(), 1u);
}

TEST_F(CheckUpdateWindowTest, FailuresAreShownAndTheWindowClosesInTheSameTick) {
  const std::tuple<int, const char*, const char*> cases[] = {
      {-1, "版本检查异常:x", "版本检查异常:x"}, {-2, "版本检查异常:x", "版本检查异常:x:-2"}};
  for (const auto& [state, text, shown] : cases) {
    poll().setEnabled(true);
    publish(state, -1, -1, text);
    platform.advance(500);
    EXPECT_EQ(label(), shown);
    EXPECT_FALSE(window().form().visible());
    EXPECT_TRUE(login().enabled());
    EXPECT_FALSE(poll().enabled());
  }
}

}  // namespace
