// The player's commands on the fake platform, at the login screen and in
// game: the login window's buttons, the tray icon and its menu, the quit
// question, reload, show/hide and the cache dialog's modal showing.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/runtime.h"
#include "app/startup.h"
#include "browser/background_form.h"
#include "game/game_form.h"
#include "login/login_form.h"
#include "tests/support/launcher_sandbox.h"
#include "tools/clear_form.h"

namespace {

using platform::MessageBoxResult;
using platform::WindowState;

constexpr const char* kGameUrl = "http://127.0.0.1:8080/kestro_gameboot.php?zoneid=3";

using LoginButton = fake::LoginWindowOnDesktop::Button;

class CommandsTest : public ::testing::Test {
 protected:
  CommandsTest() { EXPECT_TRUE(sandbox.start()); }

  launcher::Tpxwloginfrm& login() { return *rt.windows.login; }
  launcher::Tpxwgamefrm& game() { return *rt.windows.game; }
  platform::Form& background() { return rt.windows.background->form(); }
  fake::FakeBrowser& loginBrowser() { return sandbox.loginWindow.page(); }
  fake::FakeBrowser& gameBrowser() { return sandbox.gameWindow.page(); }
  fake::FakePopupMenu& trayMenu() { return sandbox.loginWindow.trayMenu(); }
  fake::FakeTrayIcon& tray() { return sandbox.loginWindow.tray(); }
  fake::FakeImageButton& button(LoginButton which) { return sandbox.loginWindow.button(which); }

  // The hand-over as the player meets it: the login page goes to a
  // game-boot address, the login screen hides, and the game window shows and
  // loads the game address (its own first show, then the hand-over).
  void enterGame() {
    ASSERT_TRUE(sandbox.enterGame(kGameUrl));
    ASSERT_TRUE(rt.shared.inGame);
    ASSERT_TRUE(game().form().visible());
    ASSERT_EQ(gameBrowser().navigations().size(), 2u);
  }
  bool logged(const std::string& line) { return sandbox.logged(line); }
  struct Screen {
    bool background, login, game;
    friend bool operator==(const Screen&, const Screen&) = default;
  };
  Screen screen() {
    return {background().visible(), login().form().visible(), game().form().visible()};
  }

  fake::LauncherSandbox sandbox;
  fake::FakeApplication& app = sandbox.app;
  fake::FakeSystem& system = sandbox.system;
  launcher::Runtime& rt = sandbox.rt;
};

TEST_F(CommandsTest, TheTrayMenuCarriesItsItemsWithTheirShortcutLabels) {
  fake::FakePopupMenu& menu = trayMenu();
  ASSERT_EQ(menu.itemCount(), 6);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"刷新", "F5"}, {"隐藏/显示", "F9"}, {"清理缓存", ""}, {"打开HOSTS", ""},
      {"", ""},       {" 退出", ""}};
  for (int i = 0; i < menu.itemCount(); ++i) {
    EXPECT_EQ(menu.itemCaption(i), expected[static_cast<std::size_t>(i)].first) << i;
    EXPECT_EQ(menu.itemShortcut(i), expected[static_cast<std::size_t>(i)].second) << i;
  }
  EXPECT_TRUE(menu.isSeparator(4));
  EXPECT_TRUE(tray().visible());
  EXPECT_EQ(tray().popupMenu(), &trayMenu());
}

// The game window's menu names the keys of its reload and show/hide items
// as the tray menu does.
TEST_F(CommandsTest, TheGameWindowMenuCarriesItsItemsWithTheirShortcutLabels) {
  fake::FakePopupMenu& menu = sandbox.gameWindow.menu();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"刷新", "F5"}, {"隐藏/显示", "F9"}, {"清理缓存", ""}, {"打开HOSTS", ""},
      {"", ""},       {"重置窗口", ""},    {"", ""},         {" 退出", ""}};
  ASSERT_EQ(menu.itemCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < menu.itemCount(); ++i) {
    EXPECT_EQ(menu.itemCaption(i), expected[static_cast<std::size_t>(i)].first) << i;
    EXPECT_EQ(menu.itemShortcut(i), expected[static_cast<std::size_t>(i)].second) << i;
  }
}

TEST_F(CommandsTest, ReloadAtTheLoginScreenLoadsTheLoginPageOnly) {
  const std::size_t before = loginBrowser().navigations().size();
  ASSERT_TRUE(trayMenu().clickItem("刷新"));
  ASSERT_EQ(loginBrowser().navigations().size(), before + 1);
  EXPECT_EQ(loginBrowser().navigations().back(), rt.profile.loginPageUrl);
  EXPECT_TRUE(logged("F5 reload login_url!!!"));
  EXPECT_FALSE(logged("F5 reload game_url!!!"));
  EXPECT_TRUE(gameBrowser().navigations().empty());  // never shown, never loaded
}

TEST_F(CommandsTest, ReloadInGameLoadsTheGameAddressOnly) {
  enterGame();
  const std::size_t loginLoads = loginBrowser().navigations().size();
  ASSERT_TRUE(trayMenu().clickItem("刷新"));
  const std::string address = gameBrowser().navigations().front();
  EXPECT_TRUE(address.starts_with(kGameUrl)) << address;
  EXPECT_EQ(gameBrowser().navigations(), (std::vector<std::string>{address, address, address}));
  EXPECT_EQ(loginBrowser().navigations().size(), loginLoads);
  EXPECT_TRUE(logged("F5 reload game_url!!!"));
  EXPECT_FALSE(logged("F5 reload login_url!!!"));
}

// The toggle follows its own record: the first use hides, the next shows,
// whatever was on the screen; in game only the game window comes and goes.
TEST_F(CommandsTest, ShowHideFollowsItsToggleAtLoginAndInGame) {
  struct Step {
    const char* what;
    bool enterGameFirst;
    Screen after;
  };
  const std::vector<Step> steps = {
      {"first use at login hides the login screen", false, {false, false, false}},
      {"second use shows it", false, {true, true, false}},
      {"hand-over, then the toggle hides the game window", true, {false, false, false}},
      {"and shows it again, never the login screen", false, {false, false, true}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.enterGameFirst) enterGame();
    const int restores = app.restoreCount();
    login().mniNShowHideClick();
    EXPECT_EQ(screen(), step.after);
    EXPECT_EQ(app.restoreCount(), restores + (step.after == Screen{false, false, false} ? 0 : 1));
  }
}

TEST_F(CommandsTest, TheTrayDoubleClickAndTheMenuItemShareTheToggle) {
  tray().raiseDblClick();
  EXPECT_EQ(screen(), (Screen{false, false, false}));
  EXPECT_TRUE(tray().visible());  // hiding keeps the way back
  ASSERT_TRUE(trayMenu().clickItem("隐藏/显示"));
  EXPECT_EQ(screen(), (Screen{true, true, false}));
  EXPECT_TRUE(login().form().topmost());  // the stacking step ran
}

TEST_F(CommandsTest, AtLoginTheToggleHidesAGameWindowLeftVisible) {
  game().form().show();
  login().mniNShowHideClick();  // hides
  login().mniNShowHideClick();  // shows the login screen, not the game window
  EXPECT_EQ(screen(), (Screen{true, true, false}));
}

TEST_F(CommandsTest, TheQuitQuestionIsInFrontOfTheWindowThePlayerSees) {
  struct Case {
    bool inGame;
    MessageBoxResult answer;
    bool ends;
  };
  for (const Case& c :
       {Case{false, MessageBoxResult::Cancel, false}, Case{true, MessageBoxResult::Cancel, false},
        Case{true, MessageBoxResult::Ok, true}}) {
    if (c.inGame && !rt.shared.inGame) enterGame();
    app.queueAnswer(c.answer);
    ASSERT_TRUE(trayMenu().clickItem(" 退出"));
    const fake::MessageBoxCall& box = app.messageBoxes().back();
    EXPECT_EQ(box.text, "正在游戏中，是否确认退出游戏《Saltmere》？");
    EXPECT_EQ(box.caption, "提示");
    EXPECT_EQ(box.buttons, platform::MessageBoxButtons::OkCancel);
    EXPECT_EQ(box.icon, platform::MessageBoxIcon::Question);
    EXPECT_EQ(box.options.defaultButton, 2);
    EXPECT_EQ(box.owner, c.inGame ? game().form().handle() : login().form().handle());
    EXPECT_EQ(app.terminated(), c.ends);
    EXPECT_EQ(screen().game, c.inGame);  // Cancel keeps everything open
  }
}

TEST_F(CommandsTest, TheCloseButtonAsksUnlessItHides) {
  app.queueAnswer(MessageBoxResult::Cancel);
  button(LoginButton::Close).click();
  EXPECT_EQ(app.messageBoxes().size(), 1u);
  EXPECT_FALSE(app.terminated());
  EXPECT_EQ(screen(), (Screen{true, true, false}));

  rt.profile.closeToHide = true;
  button(LoginButton::Close).click();
  EXPECT_EQ(app.messageBoxes().size(), 1u);
  EXPECT_EQ(screen(), (Screen{false, false, false}));
}

// Minimise takes down every visible window of the launcher and the show
// command's restore brings back exactly those.
TEST_F(CommandsTest, MinimiseAndRestoreActOnEveryVisibleWindowAndOnlyThose) {
  platform::Form& clear = rt.windows.clear->form();
  ASSERT_FALSE(clear.visible());
  button(LoginButton::Minimise).click();
  EXPECT_EQ(background().windowState(), WindowState::Minimized);
  EXPECT_EQ(login().form().windowState(), WindowState::Minimized);
  EXPECT_EQ(game().form().windowState(), WindowState::Normal);  // hidden: left alone
  EXPECT_EQ(clear.windowState(), WindowState::Normal);
  EXPECT_FALSE(login().form().showing());

  login().mniNShowHideClick();  // the toggle's first use hides
  login().mniNShowHideClick();  // shows and restores
  EXPECT_EQ(background().windowState(), WindowState::Normal);
  EXPECT_EQ(login().form().windowState(), WindowState::Normal);
  EXPECT_TRUE(login().form().showing());
  EXPECT_FALSE(game().form().visible());
}

TEST_F(CommandsTest, MinimiseInGameTakesDownTheGameWindowAndTheToggleBringsItBack) {
  enterGame();
  login().smgbtnminiClick();  // what the game window's minimise button calls too
  EXPECT_EQ(game().form().windowState(), WindowState::Minimized);
  EXPECT_FALSE(login().form().visible());
  EXPECT_EQ(login().form().windowState(), WindowState::Normal);
  login().mniNShowHideClick();  // hides the game window
  login().mniNShowHideClick();  // shows and restores it
  EXPECT_TRUE(game().form().showing());
  EXPECT_EQ(screen(), (Screen{false, false, true}));
}

TEST_F(CommandsTest, AddressButtonsOpenTheBrowserProgramOwnedByTheLoginWindow) {
  rt.profile.serviceUrl = "http://127.0.0.1/kefu";
  rt.profile.homePageUrl = "http://127.0.0.1/home";
  rt.profile.rechargeUrl = "";
  rt.profile.forumUrl = "http://127.0.0.1/bbs?a=1&b=2";
  struct Case {
    LoginButton button;
    std::string parameters;
  };
  const std::vector<Case> cases = {{LoginButton::Service, "http://127.0.0.1/kefu"},
                                   {LoginButton::Home, "http://127.0.0.1/home"},
                                   {LoginButton::Recharge, ""},
                                   {LoginButton::Forum, "http://127.0.0.1/bbs?a=1&b=2"},
                                   {LoginButton::Other, ""}};
  for (const Case& c : cases) {
    button(c.button).setVisible(true);  // the set-up hides them; an edition may show them
    button(c.button).click();
    const fake::ShellCall call = system.shellCalls().back();
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.file, "iexplore.exe");
    EXPECT_EQ(call.parameters, c.parameters);
    EXPECT_EQ(call.directory, "");
    EXPECT_EQ(call.show, platform::ShowMode::Normal);
    EXPECT_EQ(call.owner, login().form().handle());
  }
  EXPECT_EQ(system.shellCalls().size(), cases.size());
}

TEST_F(CommandsTest, OpenHostsFromTheTrayAtLoginAndInGame) {
  for (bool inGame : {false, true}) {
    if (inGame) enterGame();
    ASSERT_TRUE(trayMenu().clickItem("打开HOSTS"));
    const fake::ShellCall call = system.shellCalls().back();
    EXPECT_EQ(call.verb, "runas");  // the system's file: elevation is asked then
    EXPECT_EQ(call.file, "notepad");
    EXPECT_EQ(call.parameters, "C:\\Windows\\System32\\drivers\\etc\\hosts");
    EXPECT_EQ(call.show, platform::ShowMode::Normal);
    EXPECT_EQ(call.owner, login().form().handle());
  }
}

TEST_F(CommandsTest, TheCacheCommandShowsTheDialogModallyAtLoginAndInGame) {
  for (bool inGame : {false, true}) {
    if (inGame) enterGame();
    bool sawIt = false;
    app.queueWhileModal([&](platform::Form& form) {
      sawIt = true;
      EXPECT_EQ(&form, &rt.windows.clear->form());
      EXPECT_TRUE(form.visible());
      EXPECT_FALSE(sandbox.clearDialog.clearButton().enabled());
      app.advance(50);  // the dialog's loop runs on
      form.close();
    });
    ASSERT_TRUE(trayMenu().clickItem("清理缓存"));
    EXPECT_TRUE(sawIt);
    EXPECT_FALSE(rt.windows.clear->form().visible());
    EXPECT_EQ(app.modalsUp(), 0);
  }
}

// The run ends while the dialog is up (the quit question answered from a
// timer, a SIGTERM): the modal loop ends and the exit steps can run.
TEST_F(CommandsTest, TheEndOfTheRunEndsTheModalDialog) {
  app.queueWhileModal([&](platform::Form&) { app.terminate(); });
  login().mniNclearClick();
  EXPECT_TRUE(app.terminated());
  EXPECT_FALSE(rt.windows.clear->form().visible());
}

TEST_F(CommandsTest, ErrorsEscapingACommandAreDroppedSilently) {
  const std::size_t boxes = app.messageBoxes().size();
  trayMenu().setItemOnClick(0, [] { throw std::runtime_error("broken"); });
  ASSERT_TRUE(trayMenu().clickItem(0));
  EXPECT_EQ(app.handledExceptions(), std::vector<std::string>{"broken"});
  EXPECT_EQ(app.messageBoxes().size(), boxes);
  EXPECT_FALSE(app.terminated());
}

}  // namespace
