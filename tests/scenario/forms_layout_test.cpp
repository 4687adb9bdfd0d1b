// The launcher's windows as the platform is asked to make them, on the fake
// platform: class names, styles and places, where the components lie in
// their windows, timers' start states, menus and the host UI answers of the
// embedded browser class.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "base/web_browser_with_ui.h"
#include "browser/background_form.h"
#include "desktop/desktop_animation_form.h"
#include "game/game_form.h"
#include "login/login_form.h"
#include "tests/support/launcher_windows.h"
#include "tools/clear_form.h"
#include "update/check_update_form.h"

namespace {

using launcher::TWebBrowserWithUI;
using platform::Rect;

bool inside(const Rect& inner, const Rect& outer) {
  return inner.left >= 0 && inner.top >= 0 && inner.left + inner.width <= outer.width &&
         inner.top + inner.height <= outer.height;
}
bool overlap(const Rect& a, const Rect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

class FormsLayoutTest : public ::testing::Test {
 protected:
  // The forms log while they are set up: into the test's own folder.
  void SetUp() override { rt.log.setPath(fakePlatform.system().tempFolder() + "log.txt"); }
  fake::FakeForm& fakeForm(platform::Form& form) {
    auto* found = fakePlatform.windows().find<fake::FakeForm>(form.handle());
    EXPECT_NE(found, nullptr);
    return *found;
  }
  fake::FakeBrowser& fakeBrowser(TWebBrowserWithUI& browser) {
    auto* found = fakePlatform.windows().find<fake::FakeBrowser>(browser.handle());
    EXPECT_NE(found, nullptr);
    return *found;
  }
  // Item captions of a popup menu; separators read as "-".
  static std::vector<std::string> menuItems(const fake::FakePopupMenu& menu) {
    std::vector<std::string> items;
    for (int i = 0; i < menu.itemCount(); ++i)
      items.push_back(menu.isSeparator(i) ? "-" : menu.itemCaption(i));
    return items;
  }
  // The rectangles of every control of a type on a form.
  template <class T>
  std::vector<Rect> boundsOf(platform::Form& form) {
    std::vector<Rect> out;
    for (const T* control : fakeForm(form).controls<T>()) out.push_back(control->bounds());
    return out;
  }

  // Declared before the runtime, which is built on it, and therefore destroyed after it.
  fake::FakePlatform fakePlatform;
  launcher::Runtime rt{fakePlatform, launcher::currentEdition()};
};

// Host UI flags and context menu for each combination of the four switches.
TEST_F(FormsLayoutTest, BrowserHostAnswersFollowTheSwitches) {
  struct Case {
    const char* name;
    bool scrollBars, flatScrollBars, contextMenu, border3D;
    std::uint32_t flags;
  };
  // The flags add up from three switches: 0x4 for the 3-D border off, 0x8 for scroll bars off and
  // 0x80 for flat scroll bars on. With scroll bars off, flat ones on and no border this gives 0x8
  // + 0x80 + 0x4 = 0x8C. The context menu adds no flag, since it is asked for separately.
  const Case cases[] = {
      {"form resource values", true, false, true, true, 0x0},
      {"all four off (login after first show)", false, false, false, false, 0xC},
      {"scroll bars off, flat scroll bars on", false, true, true, true, 0x88},
      {"game page (only the context menu on)", false, false, true, false, 0xC},
      {"flat scroll bars only", true, true, false, true, 0x80},
      {"3-D border off only", true, false, true, false, 0x4},
      {"everything that adds a flag", false, true, true, false, 0x8C},
  };
  launcher::Tclearfrm host(rt);  // any form carries the browser
  TWebBrowserWithUI browser(host.form(), Rect{1, 2, 30, 40});
  auto& fake = fakeBrowser(browser);
  // The wrapper must have registered itself as the control's host, or the questions below would
  // not reach its switches.
  ASSERT_EQ(fake.uiHost(), &browser);
  EXPECT_EQ(fake.bounds(), (Rect{1, 2, 30, 40}));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One browser serves all rows and nothing is called after the switches change, so the answers
    // have to be worked out from the current values each time they are asked for.
    browser.UISettings.EnableScrollBars = c.scrollBars;
    browser.UISettings.EnableFlatScrollBars = c.flatScrollBars;
    browser.UISettings.EnableContextMenu = c.contextMenu;
    browser.UISettings.Enable3DBorder = c.border3D;
    // Asked through the browser, as the control asks at each document.
    EXPECT_EQ(fake.hostInfoFlags(), c.flags);
    EXPECT_EQ(fake.showsContextMenu(), c.contextMenu);
  }
}

// Every browser of the launcher answers the host's questions itself, and
// starts with the browser's own scroll bars, border and menu.
TEST_F(FormsLayoutTest, BrowsersAnswerTheHostQuestionsFromTheStart) {
  launcher::Tpxwloginfrm login(rt);
  launcher::Tpxwgamefrm game(rt);
  std::vector<fake::FakeBrowser*> browsers = fakeForm(login.form()).controls<fake::FakeBrowser>();
  ASSERT_EQ(browsers.size(), 2u);
  ASSERT_EQ(fakeForm(game.form()).controls<fake::FakeBrowser>().size(), 1u);
  browsers.push_back(fakeForm(game.form()).controls<fake::FakeBrowser>()[0]);
  for (fake::FakeBrowser* browser : browsers) {
    ASSERT_NE(browser->uiHost(), nullptr);
    EXPECT_EQ(browser->hostInfoFlags(), 0u);
    EXPECT_TRUE(browser->showsContextMenu());
  }
}

TEST_F(FormsLayoutTest, FormsAreFoundByClassWithTheirStyles) {
  launcher::TDLGBG background(rt);
  launcher::Tpxwloginfrm login(rt);
  launcher::Tcheckupdate checkUpdate(rt);
  launcher::Tpxwgamefrm game(rt);
  launcher::Tclearfrm clear(rt);
  launcher::THbnDesktopAniS5 animation(rt);

  struct Case {
    const char* className;
    platform::Form& form;
    std::string caption;
    Rect bounds;
    bool borderless, dialog, resizable, layered;
  };
  const Case cases[] = {
      // The background takes its picture's size, centred on the 1920×1080
      // screen (halves go to the even neighbour); the login window takes the
      // same size.
      {"TDLGBG", background.form(), "DLGBG", {360, 188, 1199, 703}, true, false, false, true},
      {"Tpxwloginfrm", login.form(), "", {0, 0, 1199, 703}, true, false, false, false},
      {"Tcheckupdate",
       checkUpdate.form(),
       "自动更新",
       {786, 495, 347, 90},
       true,
       false,
       false,
       false},
      // Its creation titles it with the game title.
      {"Tpxwgamefrm",
       game.form(),
       rt.profile.gameTitle,
       {0, 0, 1024, 600},
       true,
       false,
       true,
       false},
      // The cache dialog centres itself on the screen at creation.
      {"Tclearfrm", clear.form(), "清理缓存", {801, 424, 318, 231}, false, true, false, false},
      // The animation places itself at creation, one picture's size in
      // from the right of the screen and the bottom of the 1040 high work
      // area.
      {"THbnDesktopAniS5",
       animation.form(),
       "HbnDesktopAniS5",
       {1742, 932, 89, 54},
       true,
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    EXPECT_EQ(rt.app.findWindowByClass(c.className), c.form.handle());
    const auto& style = fakeForm(c.form).style();
    EXPECT_EQ(c.form.caption(), c.caption);
    EXPECT_EQ(c.form.bounds(), c.bounds);
    EXPECT_EQ(style.borderless, c.borderless);
    EXPECT_EQ(style.dialog, c.dialog);
    EXPECT_EQ(style.resizable, c.resizable);
    EXPECT_EQ(style.layered, c.layered);
    EXPECT_FALSE(c.form.visible());
  }

  const auto& loginStyle = fakeForm(login.form()).style();
  EXPECT_EQ(loginStyle.color, 0x00FF00FFu);
  EXPECT_TRUE(loginStyle.transparentColor);
  EXPECT_EQ(loginStyle.minimumSize.height, 32);
  const auto& gameStyle = fakeForm(game.form()).style();
  EXPECT_FALSE(gameStyle.transparentColor);
  EXPECT_EQ(gameStyle.minimumSize, (platform::Size{130, 50}));
}

// Every component lies inside its window, and no two of the login window's
// image buttons overlap (the player could not reach the one below; the game
// window's are laid out again at every resize, see the game window's tests). The game window's
// title label sits beside its 24-pixel icon, centred in its height; the Flash check browser is set
// up with no width, so that the player never sees it.
TEST_F(FormsLayoutTest, ComponentsLieInsideTheirWindowsWithoutOverlapping) {
  launcher::Tpxwloginfrm login(rt);
  launcher::Tcheckupdate checkUpdate(rt);
  launcher::Tpxwgamefrm game(rt);
  launcher::Tclearfrm clear(rt);
  launcher::THbnDesktopAniS5 animation(rt);

  struct Case {
    const char* window;
    platform::Form& form;
    std::size_t controls;
  };
  const Case cases[] = {{"login", login.form(), 10},
                        {"check-update", checkUpdate.form(), 2},
                        {"game", game.form(), 9},
                        {"clear", clear.form(), 6},
                        {"animation", animation.form(), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    std::vector<Rect> all;
    for (const auto& list :
         {boundsOf<fake::FakeLabel>(c.form), boundsOf<fake::FakeImageButton>(c.form),
          boundsOf<fake::FakeProgressBar>(c.form), boundsOf<fake::FakeEdit>(c.form),
          boundsOf<fake::FakeCheckBox>(c.form), boundsOf<fake::FakeButton>(c.form),
          boundsOf<fake::FakeMemo>(c.form), boundsOf<fake::FakeImage>(c.form),
          boundsOf<fake::FakeBrowser>(c.form)})
      all.insert(all.end(), list.begin(), list.end());
    EXPECT_EQ(all.size(), c.controls);
    const Rect window = c.form.bounds();
    for (const Rect& r : all)
      EXPECT_TRUE(inside(r, window)) << r.left << "," << r.top << " " << r.width << "x" << r.height;
  }
  const std::vector<Rect> buttons = boundsOf<fake::FakeImageButton>(login.form());
  ASSERT_EQ(buttons.size(), 7u);
  for (std::size_t i = 0; i < buttons.size(); ++i)
    for (std::size_t j = i + 1; j < buttons.size(); ++j)
      EXPECT_FALSE(overlap(buttons[i], buttons[j])) << i << " and " << j;

  const Rect icon = fakeForm(game.form()).controlAt<fake::FakeImage>(0)->bounds();
  const Rect title = fakeForm(game.form()).controlAt<fake::FakeLabel>(0)->bounds();
  EXPECT_EQ(title.left, icon.left + icon.width + 5);
  EXPECT_EQ(title.top, (icon.height - title.height) / 2);
  EXPECT_EQ(fakeForm(login.form()).controlAt<fake::FakeBrowser>(1)->bounds().width, 0);
}

// The follow step runs from the start; the page monitor waits for the login
// window's first show, the check-update poll for the message loop.
TEST_F(FormsLayoutTest, TimersHaveTheirIntervalsAndStartStates) {
  launcher::TDLGBG background(rt);
  launcher::Tpxwloginfrm login(rt);
  launcher::Tcheckupdate checkUpdate(rt);

  struct Case {
    const char* timer;
    fake::FakeTimer& actual;
    bool enabled;
  };
  const Case cases[] = {
      {"background follow step", fake::BackgroundWindowOnDesktop(fakePlatform).follow(), true},
      {"login page monitor", fake::LoginWindowOnDesktop(fakePlatform).monitor(), false},
      {"check-update poll", fake::CheckUpdateWindowOnDesktop(fakePlatform).poll(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    EXPECT_TRUE(c.actual.hasHandler());
    EXPECT_EQ(c.actual.enabled(), c.enabled);
  }
}

TEST_F(FormsLayoutTest, PopupMenusListTheirItemsInOrder) {
  launcher::Tpxwloginfrm login(rt);
  launcher::Tpxwgamefrm game(rt);
  launcher::THbnDesktopAniS5 animation(rt);

  EXPECT_EQ(menuItems(*fakeForm(login.form()).controlAt<fake::FakePopupMenu>(0)),
            (std::vector<std::string>{"刷新", "隐藏/显示", "清理缓存", "打开HOSTS", "-", " 退出"}));
  EXPECT_EQ(menuItems(*fakeForm(game.form()).controlAt<fake::FakePopupMenu>(0)),
            (std::vector<std::string>{"刷新", "隐藏/显示", "清理缓存", "打开HOSTS", "-", "重置窗口",
                                      "-", " 退出"}));
  EXPECT_EQ(menuItems(*fakeForm(animation.form()).controlAt<fake::FakePopupMenu>(0)),
            (std::vector<std::string>{"启动游戏", "停止动画"}));
}

TEST_F(FormsLayoutTest, LoginWindowCarriesItsVersionTrayIconAndTwoBrowsers) {
  launcher::Tpxwloginfrm login(rt);
  const fake::LoginWindowOnDesktop onDesktop(fakePlatform);

  EXPECT_EQ(onDesktop.version().caption(), "ver:1.0.0.0");
  EXPECT_TRUE(onDesktop.version().transparent());
  EXPECT_TRUE(onDesktop.tray().visible());
  EXPECT_EQ(onDesktop.tray().popupMenu(), &onDesktop.trayMenu());

  EXPECT_NE(onDesktop.page().handle(), onDesktop.flashCheck().handle());
  EXPECT_EQ(rt.app.parentWindow(onDesktop.page().handle()), login.form().handle());

  // Errors that escape to the application end here, silently.
  EXPECT_NO_THROW(login.ApplicationException(std::runtime_error("dropped")));
  EXPECT_TRUE(fakePlatform.application().messageBoxes().empty());
}

TEST_F(FormsLayoutTest, ControlsStartInTheStatesThePlayerFirstSees) {
  launcher::Tcheckupdate checkUpdate(rt);
  launcher::Tpxwgamefrm game(rt);
  launcher::Tclearfrm clear(rt);

  const fake::CheckUpdateWindowOnDesktop update(fakePlatform);
  EXPECT_EQ(update.status().caption(), "检查更新");
  EXPECT_EQ(update.progress().position(), 0);

  // The title cuts a long text rather than growing with it.
  const fake::GameWindowOnDesktop gameWindow(fakePlatform);
  EXPECT_EQ(gameWindow.title().caption(), rt.profile.gameTitle);
  EXPECT_FALSE(gameWindow.title().autoSize());
  EXPECT_TRUE(gameWindow.title().transparent());
  EXPECT_EQ(gameWindow.button(fake::GameWindowOnDesktop::Button::Tray).hint(), "快捷键F9");

  const fake::ClearDialogOnDesktop dialog(fakePlatform);
  EXPECT_FALSE(dialog.browserBox().checked());
  EXPECT_TRUE(dialog.flashBox().checked());
  EXPECT_EQ(dialog.edit().text(), "");
  EXPECT_FALSE(dialog.clearButton().enabled());
  EXPECT_TRUE(dialog.memo().lines().empty());
}

}  // namespace
