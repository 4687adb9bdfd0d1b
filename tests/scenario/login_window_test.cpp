// The login screen on the fake platform: the background window and the
// login window it carries, the set-up's layout, the first show and the page
// monitor.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/runtime.h"
#include "app/startup.h"
#include "browser/background_form.h"
#include "login/login_form.h"
#include "tests/support/form_inspector.h"
#include "tests/support/launcher_sandbox.h"
#include "update/update_worker.h"

namespace {

using platform::ReadyState;

// Built-in settings that lay out the login window: the browser's place, no
// version label, the two buttons' places.
constexpr const char kLayout[] =
    "[iesetup]\r\nx=299\r\ny=189\r\nw=847\r\nh=487\r\nverx=-1\r\nvery=-1\r\n"
    "closex=1144\r\nclosey=198\r\nminx=1144\r\nminy=259\r\nlogingame_url=\r\n"
    "air_logingame_url=\r\ng_sendad_url=";

platform::Bytes bytes(const std::string& s) { return platform::Bytes(s.begin(), s.end()); }

using LoginButton = fake::LoginWindowOnDesktop::Button;
using Inspect = launcher::FormInspector;

class LoginScreenTest : public ::testing::Test {
 protected:
  // Starts the launcher up to its message loop, which shows the background.
  void start(std::vector<std::string> args = {"noupdate=1"}) {
    ASSERT_TRUE(sandbox.startUp(args));
    app.run();
  }

  launcher::Tpxwloginfrm& login() { return *rt.windows.login; }
  launcher::TDLGBG& background() { return *rt.windows.background; }
  fake::FakeBrowser& browser() { return sandbox.loginWindow.page(); }
  fake::FakeImageButton& button(LoginButton which) { return sandbox.loginWindow.button(which); }
  fake::FakeLabel& versionLabel() { return sandbox.loginWindow.version(); }
  fake::FakeTimer& monitor() { return sandbox.loginWindow.monitor(); }
  std::int32_t loadState() { return Inspect::loadState(login()); }
  std::vector<std::string> log() { return sandbox.log(); }
  bool logged(const std::string& line) { return sandbox.logged(line); }

  fake::LauncherSandbox sandbox;
  fake::FakePlatform& platform = sandbox.platform;
  fake::FakeApplication& app = sandbox.app;
  fake::FakeSystem& system = sandbox.system;
  launcher::Runtime& rt = sandbox.rt;
};

TEST_F(LoginScreenTest, TheBackgroundShowsTheLoginWindowOnItsCornerAndTheFirstShowLoadsThePage) {
  start();
  EXPECT_TRUE(background().form().visible());
  EXPECT_TRUE(login().form().visible());
  EXPECT_EQ(background().form().bounds(), (platform::Rect{360, 188, 1199, 703}));
  EXPECT_EQ(login().form().bounds(), background().form().bounds());

  // The first show: no scroll bars, border or context menu; version; page.
  EXPECT_EQ(browser().hostInfoFlags(), 0xCu);  // no scroll bars, no 3-D border
  EXPECT_FALSE(browser().showsContextMenu());
  EXPECT_EQ(versionLabel().caption(), "ver:" + rt.constants.currentVersion);
  EXPECT_EQ(browser().navigations(), std::vector<std::string>{rt.profile.loginPageUrl});
  EXPECT_TRUE(browser().silent());
  EXPECT_TRUE(monitor().enabled());
  EXPECT_TRUE(logged("call LoginWeb:" + rt.profile.loginPageUrl));
  EXPECT_TRUE(logged("LoginWeb:" + rt.profile.loginPageUrl));
  // Updating is off: the check counts as passed.
  EXPECT_EQ(rt.updateWorker->status().FState, 2);

  // A second show starts no new load.
  login().form().hide();
  login().form().show();
  EXPECT_EQ(browser().navigations().size(), 1u);
}

TEST_F(LoginScreenTest, TheLoginWindowFollowsTheBackground) {
  start();
  platform::Rect moved = background().form().bounds();
  moved.left += 40;
  moved.top += 25;
  background().form().setBounds(moved);  // the window-moved event follows at once
  EXPECT_EQ(login().form().bounds().left, moved.left);
  EXPECT_EQ(login().form().bounds().top, moved.top);

  platform::Rect astray = login().form().bounds();
  astray.left = 5;
  login().form().setBounds(astray);
  platform.advance(10);  // undone at the next follow tick
  EXPECT_EQ(login().form().bounds().left, moved.left);

  background().form().hide();
  login().form().setBounds(astray);
  platform.advance(50);
  EXPECT_EQ(login().form().bounds().left, 5);  // no following while hidden
  background().form().show();
  EXPECT_EQ(login().form().bounds().left, moved.left);
}

TEST_F(LoginScreenTest, DraggingThePictureMovesTheWindow) {
  start();
  auto& form = dynamic_cast<fake::FakeForm&>(background().form());
  form.raiseMouseDown(platform::MouseButton::Left, {100, 100});
  EXPECT_EQ(form.moveDragCount(), 1);
}

TEST_F(LoginScreenTest, OpacityOutsideZeroToHundredIsDrawnFullyOpaque) {
  start();
  const std::pair<int, int> cases[] = {{100, 255}, {150, 255}, {-5, 255}, {50, 128}, {0, 0}};
  for (const auto& [opacity, constant] : cases) {
    background().DrawLayeredImage("dlqbg", opacity);
    EXPECT_EQ(Inspect::blend(background())[2], constant) << opacity;
  }
}

TEST_F(LoginScreenTest, ABrokenPictureIsReportedAndTheProgramGoesOn) {
  system.setResource("broken", bytes("not a picture"));
  start();
  app.queueAnswer(platform::MessageBoxResult::Ok);
  app.queueAnswer(platform::MessageBoxResult::Ok);
  background().DrawLayeredImage("missing", 100);
  background().DrawLayeredImage("broken", 100);
  ASSERT_EQ(app.messageBoxes().size(), 2u);
  EXPECT_EQ(app.messageBoxes()[0].text, "missing :load error!");
  EXPECT_EQ(app.messageBoxes()[1].text, "broken :image load error!");
  EXPECT_EQ(background().form().bounds().width, 1199);
}

TEST_F(LoginScreenTest, TheBuiltInSettingsLayOutTheWindow) {
  system.setResource("MEMCONFIG", bytes(kLayout));
  start();
  EXPECT_EQ(browser().bounds(), (platform::Rect{299, 189, 847, 487}));
  EXPECT_EQ(Inspect::loginBrowserRect(login()), (platform::Rect{299, 189, 847, 487}));
  EXPECT_FALSE(versionLabel().visible());
  EXPECT_EQ(button(LoginButton::Close).bounds().left, 1144);
  EXPECT_EQ(button(LoginButton::Close).bounds().top, 198);
  EXPECT_EQ(button(LoginButton::Minimise).bounds().left, 1144);
  EXPECT_EQ(button(LoginButton::Minimise).bounds().top, 259);
  // The whole text is logged on one line, its line breaks written as \r\n.
  EXPECT_TRUE(
      logged("config ini:[iesetup]\\r\\nx=299\\r\\ny=189\\r\\nw=847\\r\\nh=487\\r\\nverx=-1\\r\\n"
             "very=-1\\r\\nclosex=1144\\r\\nclosey=198\\r\\nminx=1144\\r\\nminy=259\\r\\n"
             "logingame_url=\\r\\nair_logingame_url=\\r\\ng_sendad_url="));
  EXPECT_TRUE(logged("back web window size:299,189,847,487"));
  for (LoginButton b : {LoginButton::Home, LoginButton::Service, LoginButton::Forum,
                        LoginButton::Recharge, LoginButton::Other})
    EXPECT_FALSE(button(b).visible());
}

TEST_F(LoginScreenTest, LayoutKeysApplyOnlyWhenAllTheirValuesAreSet) {
  system.setResource("MEMCONFIG", bytes("[IESETUP]\r\nx=0\r\ny=1\r\nw=2\r\nh=3\r\nverx=0\r\n"
                                        "very=5\r\ncloseX=9\r\ncloseY=x\r\n"));
  start();
  EXPECT_EQ(browser().bounds(), (platform::Rect{258, 205, 672, 384}));
  EXPECT_TRUE(versionLabel().visible());
  EXPECT_EQ(versionLabel().bounds(), (platform::Rect{760, 163, 66, 12}));
  EXPECT_EQ(button(LoginButton::Close).bounds().left, 866);
}

TEST_F(LoginScreenTest, FacesLoadUntilOneIsNotAPicture) {
  system.setResource("CLOSEDOWN", fake::pngHeader(29, 55));
  system.setResource("CLOSEOVER", bytes("neither bitmap nor png"));
  system.setResource("CLOSEUP", fake::pngHeader(29, 55));
  system.setResource("MINIDOWN", fake::pngHeader(29, 56));
  system.setResource("MINIOVER", fake::pngHeader(29, 56));
  system.setResource("MINIUP", fake::pngHeader(29, 56));
  start();
  auto& close = button(LoginButton::Close);
  auto& mini = button(LoginButton::Minimise);
  using Face = platform::ImageButton::Face;
  EXPECT_TRUE(close.hasFace(Face::Down));
  EXPECT_FALSE(close.hasFace(Face::Normal));
  EXPECT_FALSE(close.autoSize());
  // The step ends at the failed face: the minimise button keeps its design.
  EXPECT_FALSE(mini.hasFace(Face::Normal));
  EXPECT_EQ(mini.bounds(), (platform::Rect{838, 161, 20, 20}));
}

TEST_F(LoginScreenTest, FacesGiveTheButtonsTheirSize) {
  for (const char* name : {"CLOSEDOWN", "CLOSEOVER", "CLOSEUP"})
    system.setResource(name, fake::pngHeader(29, 55));
  for (const char* name : {"MINIDOWN", "MINIOVER", "MINIUP"})
    system.setResource(name, fake::pngHeader(29, 56));
  start();
  EXPECT_EQ(button(LoginButton::Close).bounds(), (platform::Rect{866, 161, 29, 55}));
  EXPECT_EQ(button(LoginButton::Minimise).bounds(), (platform::Rect{838, 161, 29, 56}));
}

// ---- the page monitor ----

TEST_F(LoginScreenTest, ACompleteDocumentCountsAsLoadedAndTheNextTickShowsThePage) {
  start();
  browser().setReadyState(ReadyState::Complete);
  browser().documentComplete(rt.profile.loginPageUrl);
  EXPECT_EQ(loadState(), 1);
  browser().setBounds({0, 0, 10, 10});
  platform.advance(200);
  EXPECT_FALSE(monitor().enabled());
  EXPECT_EQ(browser().bounds(), Inspect::loginBrowserRect(login()));
  EXPECT_TRUE(logged("login DownloadOk[4,0]"));
  EXPECT_TRUE(logged("timer check login DownloadOk(show_web):state===============2"));
  EXPECT_TRUE(logged("web window size:258,205,672,384"));
}

TEST_F(LoginScreenTest, WithoutACompleteDocumentThePageSettlesAfterItsLastEvent) {
  start();
  browser().downloadBegin();
  browser().downloadComplete();  // quiet until 1500 ms after this
  platform.advance(1400);
  EXPECT_EQ(loadState(), 0);
  browser().statusTextChange("");               // an empty text postpones nothing
  browser().statusTextChange("http://x/a.js");  // postpones to 1500 ms from now
  platform.advance(1400);
  EXPECT_EQ(loadState(), 0);
  platform.advance(200);
  EXPECT_EQ(loadState(), 1);
  EXPECT_TRUE(logged("timer check login DownloadComplete set load ok(500)!!!****"));
  EXPECT_TRUE(logged("login DownloadComplete==1"));
  EXPECT_TRUE(logged("login url StatusText:http://x/a.js"));
}

TEST_F(LoginScreenTest, NoDownloadsNoLoad) {
  start();
  platform.advance(10000);
  EXPECT_EQ(loadState(), 0);
  EXPECT_TRUE(monitor().enabled());
}

TEST_F(LoginScreenTest, AfterANavigationErrorACompletedPageCountsAsLoadedOnlyAfterTheNextLoginWeb) {
  start();
  browser().navigateError(rt.profile.loginPageUrl, 404);
  EXPECT_EQ(loadState(), -1);
  EXPECT_TRUE(logged("login url(" + rt.profile.loginPageUrl + ") error:404"));
  browser().downloadComplete();
  browser().setReadyState(ReadyState::Complete);
  browser().documentComplete(rt.profile.loginPageUrl);
  platform.advance(5000);
  EXPECT_EQ(loadState(), -1);
  EXPECT_TRUE(monitor().enabled());

  login().LoginWeb(rt.profile.loginPageUrl);
  EXPECT_EQ(loadState(), 0);
  browser().documentComplete(rt.profile.loginPageUrl);
  EXPECT_EQ(loadState(), 1);
}

TEST_F(LoginScreenTest, ReloadingALoadedPageStaysLoadedAndStopsAtTheNextTick) {
  start();
  browser().setReadyState(ReadyState::Complete);
  browser().documentComplete(rt.profile.loginPageUrl);
  platform.advance(200);
  login().LoginWeb(rt.profile.loginPageUrl);
  EXPECT_EQ(loadState(), 1);
  EXPECT_TRUE(monitor().enabled());
  platform.advance(200);
  EXPECT_FALSE(monitor().enabled());
  EXPECT_EQ(Inspect::navigationCount(login()), 2);
}

class LoginWhileCheckingTest : public LoginScreenTest {};

TEST_F(LoginWhileCheckingTest, ALoadedPageWaitsAtMost200msForTheUpdateCheck) {
  start({});  // updating on: the worker is started and asks the (fake) server
  // The fake server does not answer: the check fails and counts as settled.
  rt.updateWorker->wait();
  EXPECT_EQ(rt.updateWorker->status().FState, -2);
  EXPECT_TRUE(logged("UpdateSelfThread.Start"));
  browser().setReadyState(ReadyState::Complete);
  browser().documentComplete(rt.profile.loginPageUrl);
  platform.advance(200);
  EXPECT_FALSE(monitor().enabled());
  EXPECT_TRUE(logged("timer check login DownloadOk(show_web):state===============-2"));
}

TEST_F(LoginScreenTest, TheMonitorWaitsForARunningCheckOnceThenGoesOn) {
  start();
  rt.update.status.setState(1, "获得版本信息");  // as if the check were running
  browser().setReadyState(ReadyState::Complete);
  browser().documentComplete(rt.profile.loginPageUrl);
  platform.advance(200);  // first loaded tick: waits
  EXPECT_TRUE(monitor().enabled());
  platform.advance(200);  // still within 200 ms of the settle tick: waits
  EXPECT_TRUE(monitor().enabled());
  platform.advance(200);
  EXPECT_FALSE(monitor().enabled());
  int notices = 0;
  for (const auto& l : log()) notices += l == "timer check login DownloadOk,wait update ver info!";
  EXPECT_EQ(notices, 1);
}

TEST_F(LoginScreenTest, StackingKeepsTheLoginOnTopButNotAboveAQuestion) {
  start();
  login().stackWindows();
  EXPECT_TRUE(login().form().topmost());
  rt.shared.openQuestions = 1;
  login().form().setZOrder(platform::ZOrder::NoTopmost);
  login().stackWindows();
  EXPECT_FALSE(login().form().topmost());
  EXPECT_TRUE(logged("setwindowpos on messagebox!"));
}

// The keyboard stays where the player put it: the stacking step that runs at
// every activation orders the windows (the background directly below the
// topmost login window) and only ever hands the keyboard from the background,
// which takes no keys, to the login window.
TEST_F(LoginScreenTest, StackingNeverTakesTheKeyboardFromTheLoginWindow) {
  start();
  fake::FakeDesktop& desktop = platform.desktop();
  auto& loginForm = dynamic_cast<fake::FakeForm&>(login().form());
  auto& backgroundForm = dynamic_cast<fake::FakeForm&>(background().form());
  // Among the windows on the screen: hidden forms do not count.
  auto directlyBelowLogin = [&] {
    std::vector<platform::WindowHandle> order;
    for (const platform::WindowHandle w : desktop.zOrder())
      if (const auto* form = desktop.find<fake::FakeForm>(w); form == nullptr || form->visible())
        order.push_back(w);
    const auto at = std::find(order.begin(), order.end(), loginForm.handle());
    return at != order.end() && at + 1 != order.end() && *(at + 1) == backgroundForm.handle();
  };
  // Started: the login window holds the keyboard, not the background.
  EXPECT_EQ(desktop.foreground(), loginForm.handle());
  EXPECT_TRUE(directlyBelowLogin());

  // Another program comes to the front; then the player clicks into the page:
  // the login window is activated and stays so, its background right below.
  const platform::WindowHandle other = desktop.addForeignWindow("OtherProgram");
  desktop.setForeground(other);
  loginForm.raiseActivate();
  EXPECT_EQ(desktop.foreground(), loginForm.handle());
  EXPECT_TRUE(directlyBelowLogin());

  // A click on the launcher's edge activates the background: the keys go on.
  backgroundForm.raiseActivate();
  EXPECT_EQ(desktop.foreground(), loginForm.handle());

  // Another program in front: a stacking step (the show command, a question
  // closing) does not pull the keyboard away from it.
  desktop.setForeground(other);
  login().stackWindows();
  EXPECT_EQ(desktop.foreground(), other);
  EXPECT_TRUE(directlyBelowLogin());

  // A disabled login window (an update running) is not handed the keyboard.
  loginForm.setEnabled(false);
  desktop.setForeground(other);
  backgroundForm.raiseActivate();
  EXPECT_EQ(desktop.foreground(), backgroundForm.handle());
}

TEST_F(LoginScreenTest, ClosingTheLoginWindowEndsTheProgram) {
  start();
  login().form().close();
  EXPECT_TRUE(app.terminated());
}

// A system without the browser control: the login window says so where the
// page would be, the log names the cause once, and neither the monitor nor
// a reload asks the missing browser for anything.
TEST_F(LoginScreenTest, WithoutABrowserControlTheWindowSaysSoAndNothingReloads) {
  const std::string why = "the browser control (CLSID_WebBrowser) could not be created: 0x80040154";
  app.setBrowserFailure(why);
  start();
  ASSERT_TRUE(login().form().visible());
  fake::FakeLabel* status = sandbox.loginWindow.form().labelWithCaption(
      launcher::currentEdition().texts[launcher::UiText::StatusNoBrowser]);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->visible());
  EXPECT_FALSE(browser().visible());
  EXPECT_TRUE(browser().navigations().empty());
  EXPECT_FALSE(monitor().enabled());

  platform.advance(30000);  // six reload deadlines and more
  ASSERT_TRUE(sandbox.loginWindow.trayMenu().clickItem("刷新"));
  platform.advance(10000);
  EXPECT_TRUE(browser().navigations().empty());
  const std::vector<std::string> lines = log();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "login browser missing: " + why), 1);
  for (const std::string& line : lines) {
    EXPECT_NE(line, "timer check login do:Refresh");
    EXPECT_FALSE(line.starts_with("LoginWeb:")) << line;
  }
}

}  // namespace
