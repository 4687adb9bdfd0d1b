// The launcher's windows as their form resources lay them out, on the fake
// platform: class names, styles, component rectangles, timers, menus and the
// host UI answers of the embedded browser class.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "browser/background_form.h"
#include "browser/web_browser_with_ui.h"
#include "desktop/desktop_animation_form.h"
#include "game/game_form.h"
#include "login/login_form.h"
#include "tests/support/fake_platform.h"
#include "tools/clear_form.h"
#include "update/check_update_form.h"

namespace {

using launcher::TWebBrowserWithUI;
using platform::Rect;

// Builds the launcher's real windows on the fake platform and compares what they created with the
// values of their design. The fixture holds one platform and one runtime per test; a test
// constructs the forms it needs on that runtime, and the helpers lead from a form, browser or menu
// to the fake object behind it, where styles, child controls and captions can be read. Most checks
// are tables, with a trace that names the row that failed. The tests look at the state right after
// construction, apart from the one that changes the browser's switches.
class FormsLayoutTest : public ::testing::Test {
 protected:
  // The forms log while they are set up: into the test's own folder.
  void SetUp() override { rt.log.setPath(fakePlatform.system().tempFolder() + "log.txt"); }
  // Goes through the window handle, so it also shows that the form's handle is registered with the
  // fake window list under the expected type.
  fake::FakeForm& fakeForm(platform::Form& form) {
    auto* found = fakePlatform.windows().find<fake::FakeForm>(form.handle());
    EXPECT_NE(found, nullptr);
    return *found;
  }
  // The launcher's browser class wraps the platform's control; its handle finds the fake control,
  // which can then be asked the questions a real one would put to its host.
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
  // A menu is reached by a cast instead of a handle: the object behind the interface is itself the
  // fake.
  fake::FakePopupMenu& fakeMenu(platform::PopupMenu& menu) {
    auto* found = dynamic_cast<fake::FakePopupMenu*>(&menu);
    EXPECT_NE(found, nullptr);
    return *found;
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

TEST_F(FormsLayoutTest, BrowsersStartWithTheFormResourceSwitches) {
  launcher::Tpxwloginfrm login(rt);
  launcher::Tpxwgamefrm game(rt);
  // Covers the two browsers of the login window and the one of the game window.
  for (TWebBrowserWithUI* browser :
       {login.wbrwsrwth1.get(), login.wbrwsrwthcheckflashver.get(), game.wbrwsrwth_game.get()}) {
    const auto& s = browser->UISettings;
    EXPECT_TRUE(s.EnableScrollBars);
    EXPECT_FALSE(s.EnableFlatScrollBars);
    EXPECT_TRUE(s.EnableContextMenu);
    EXPECT_TRUE(s.Enable3DBorder);
    EXPECT_EQ(fakeBrowser(*browser).uiHost(), browser);
    // No flags is what these start values give: scroll bars and border are on, and flat scroll
    // bars are off.
    EXPECT_EQ(fakeBrowser(*browser).hostInfoFlags(), 0u);
  }
}

TEST_F(FormsLayoutTest, FormsAreFoundByClassWithTheirStyles) {
  // All six windows exist at the same time, so a search by class has to pick the right one among
  // them.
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
  // Bounds are left, top, width and height. For the background, (1920 - 1199) / 2 = 360.5 becomes
  // 360 and (1080 - 703) / 2 = 188.5 becomes 188. The update window's left edge, 786.5, becomes
  // 786 in the same way, and the cache dialog's top edge, 424.5, becomes 424. The animation stands
  // at 1920 - 2 × 89 = 1742 and 1040 - 2 × 54 = 932.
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
    // The handle is compared, not just the presence of a window, so a class name attached to the
    // wrong form fails.
    EXPECT_EQ(rt.app.findWindowByClass(c.className), c.form.handle());
    const auto& style = fakeForm(c.form).style();
    EXPECT_EQ(c.form.caption(), c.caption);
    EXPECT_EQ(c.form.bounds(), c.bounds);
    EXPECT_EQ(style.borderless, c.borderless);
    EXPECT_EQ(style.dialog, c.dialog);
    EXPECT_EQ(style.resizable, c.resizable);
    EXPECT_EQ(style.layered, c.layered);
    // Construction alone must not show a window.
    EXPECT_FALSE(c.form.visible());
  }

  const auto& loginStyle = fakeForm(login.form()).style();
  // The colour and the transparency setting belong together: the login window has its background
  // colour marked as transparent, while the game window further down has a plain one.
  EXPECT_EQ(loginStyle.color, 0x00FF00FFu);
  EXPECT_TRUE(loginStyle.transparentColor);
  EXPECT_EQ(loginStyle.minimumSize.height, 32);
  const auto& gameStyle = fakeForm(game.form()).style();
  EXPECT_EQ(gameStyle.color, 0x00161A1Cu);
  EXPECT_FALSE(gameStyle.transparentColor);
  EXPECT_EQ(gameStyle.minimumSize, (platform::Size{130, 50}));
}

TEST_F(FormsLayoutTest, ComponentsTakeTheirDesignRectangles) {
  launcher::Tpxwloginfrm login(rt);
  launcher::Tcheckupdate checkUpdate(rt);
  launcher::Tpxwgamefrm game(rt);
  launcher::Tclearfrm clear(rt);
  launcher::THbnDesktopAniS5 animation(rt);

  // The rectangles are copied into the table after all the forms are built, so they include any
  // moves made during creation.
  struct Case {
    const char* component;
    Rect actual;
    Rect expected;
  };
  // Positions are relative to the form, not to the screen. The game title's left edge is the
  // icon's 24 pixels plus a gap of 5, and its top is (24 - 13) / 2 = 5.5, cut to 5. For the update
  // window's label only the origin is compared; both rectangles leave out the size.
  const Case cases[] = {
      {"login lblVer", login.lblVer->bounds(), {760, 163, 66, 12}},
      {"login smgbtnkefu", login.smgbtnkefu->bounds(), {175, 116, 78, 34}},
      {"login smgbtnother", login.smgbtnother->bounds(), {296, 116, 78, 34}},
      {"login smgbtnmainweb", login.smgbtnmainweb->bounds(), {404, 115, 78, 34}},
      {"login smgbtnchongzhi", login.smgbtnchongzhi->bounds(), {509, 116, 78, 34}},
      {"login smgbtnbbs", login.smgbtnbbs->bounds(), {625, 115, 78, 34}},
      {"login smgbtnmini", login.smgbtnmini->bounds(), {838, 161, 20, 20}},
      {"login smgbtnclose", login.smgbtnclose->bounds(), {866, 161, 20, 20}},
      {"login wbrwsrwth1", login.wbrwsrwth1->browser().bounds(), {258, 205, 672, 384}},
      // The set-up puts the Flash check browser at left 0 with width 0.
      {"login wbrwsrwthcheckflashver",
       login.wbrwsrwthcheckflashver->browser().bounds(),
       {0, 316, 0, 111}},
      {"check-update lbl1 origin",
       {checkUpdate.lbl1->bounds().left, checkUpdate.lbl1->bounds().top},
       {8, 8}},
      {"check-update pb1", checkUpdate.pb1->bounds(), {8, 32, 319, 23}},
      {"game titleimage", game.titleimage->bounds(), {0, 0, 24, 24}},
      // Moved by the creation beside the 24-pixel icon, centred in its height.
      {"game stlbr_title", game.stlbr_title->bounds(), {29, 5, 801, 13}},
      {"game smgbtnmenu", game.smgbtnmenu->bounds(), {910, 2, 18, 18}},
      {"game smgbtntuopan", game.smgbtntuopan->bounds(), {934, 2, 18, 18}},
      {"game smgbtnmin", game.smgbtnmin->bounds(), {950, 2, 18, 18}},
      {"game smgbtnmax", game.smgbtnmax->bounds(), {966, 2, 18, 18}},
      {"game smgbtnhuifu", game.smgbtnhuifu->bounds(), {982, 2, 18, 18}},
      {"game smgbtnclose", game.smgbtnclose->bounds(), {1003, 2, 18, 18}},
      {"game wbrwsrwth_game", game.wbrwsrwth_game->browser().bounds(), {50, 57, 920, 504}},
      {"clear chkclearIE", clear.chkclearIE->bounds(), {24, 16, 129, 17}},
      {"clear chkclearFlash", clear.chkclearFlash->bounds(), {176, 16, 121, 17}},
      {"clear lblHitt", clear.lblHitt->bounds(), {24, 49, 264, 39}},
      {"clear edtYes", clear.edtYes->bounds(), {24, 111, 121, 21}},
      {"clear btnclear", clear.btnclear->bounds(), {176, 111, 97, 32}},
      {"clear mmoLog", clear.mmoLog->bounds(), {2, 149, 313, 79}},
      {"animation img1", animation.img1->bounds(), {0, 0, 89, 54}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    EXPECT_EQ(c.actual, c.expected);
  }

  // Every component sits on its own form.
  EXPECT_EQ(fakeForm(login.form()).controls<fake::FakeImageButton>().size(), 7u);
  // The second browser is the Flash check, which counts although its width is 0.
  EXPECT_EQ(fakeForm(login.form()).controls<fake::FakeBrowser>().size(), 2u);
  // These are the six title bar buttons listed in the table above, so an extra or a missing one
  // shows here.
  EXPECT_EQ(fakeForm(game.form()).controls<fake::FakeImageButton>().size(), 6u);
  EXPECT_EQ(fakeForm(game.form()).controls<fake::FakeBrowser>().size(), 1u);
}

TEST_F(FormsLayoutTest, TimersHaveTheirIntervalsAndStartStates) {
  launcher::TDLGBG background(rt);
  launcher::Tpxwloginfrm login(rt);
  launcher::Tcheckupdate checkUpdate(rt);

  struct Case {
    const char* timer;
    platform::Timer& actual;
    std::uint32_t interval;
    bool enabled;
  };
  // Only the background's timer runs from the start. The other two have their interval set but
  // must stay off until something enables them.
  const Case cases[] = {
      {"background follow step", *background.tmr1, 10, true},
      {"login page monitor", *login.tmr1, 200, false},
      {"check-update poll", *checkUpdate.tmr1, 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    EXPECT_EQ(c.actual.interval(), c.interval);
    EXPECT_EQ(c.actual.enabled(), c.enabled);
  }
}

TEST_F(FormsLayoutTest, PopupMenusListTheirItemsInOrder) {
  launcher::Tpxwloginfrm login(rt);
  launcher::Tpxwgamefrm game(rt);
  launcher::THbnDesktopAniS5 animation(rt);

  // The full list is compared, so order, separators and the space in front of the last caption all
  // count.
  EXPECT_EQ(menuItems(fakeMenu(*login.pm1)),
            (std::vector<std::string>{"刷新", "隐藏/显示", "清理缓存", "打开HOSTS", "-", " 退出"}));
  // The game window's menu has the login window's entries plus the window reset between two
  // separators, which moves the closing entry from index 5 to index 7.
  EXPECT_EQ(menuItems(fakeMenu(*game.pm1)),
            (std::vector<std::string>{"刷新", "隐藏/显示", "清理缓存", "打开HOSTS", "-", "重置窗口",
                                      "-", " 退出"}));
  EXPECT_EQ(menuItems(fakeMenu(*animation.pm1)),
            (std::vector<std::string>{"启动游戏", "停止动画"}));

  // The item members index the entries they are named after.
  struct Case {
    const char* item;
    platform::PopupMenu& menu;
    int index;
    std::string caption;
  };
  // The expected caption ties each index member to its entry. In the game menu, for example, the
  // separators are at 4 and 6 and the window reset is at 5, so an item inserted without adjusting
  // the members fails here.
  const Case cases[] = {
      {"login mniNreloadweb", *login.pm1, login.mniNreloadweb, "刷新"},
      {"login mniNShowHide", *login.pm1, login.mniNShowHide, "隐藏/显示"},
      {"login mniNclear", *login.pm1, login.mniNclear, "清理缓存"},
      {"login mniHOSTS1", *login.pm1, login.mniHOSTS1, "打开HOSTS"},
      {"login N2", *login.pm1, login.N2, "-"},
      {"login Nclose", *login.pm1, login.Nclose, " 退出"},
      {"game mniNreloadweb", *game.pm1, game.mniNreloadweb, "刷新"},
      {"game mniNShowHide", *game.pm1, game.mniNShowHide, "隐藏/显示"},
      {"game mniNclear", *game.pm1, game.mniNclear, "清理缓存"},
      {"game mniNHosts", *game.pm1, game.mniNHosts, "打开HOSTS"},
      {"game mniN1", *game.pm1, game.mniN1, "-"},
      {"game mniNresetwin", *game.pm1, game.mniNresetwin, "重置窗口"},
      {"game mniN2", *game.pm1, game.mniN2, "-"},
      {"game mniNclose", *game.pm1, game.mniNclose, " 退出"},
      {"animation mniN1", *animation.pm1, animation.mniN1, "启动游戏"},
      {"animation mniclose", *animation.pm1, animation.mniclose, "停止动画"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Both bounds are checked before the index is used. These are assertions that end the test, so
    // a bad index is never passed to the menu.
    ASSERT_GE(c.index, 0);
    ASSERT_LT(c.index, c.menu.itemCount());
    const auto& menu = fakeMenu(c.menu);
    // A separator is read as a dash here too, matching what menuItems() returns.
    EXPECT_EQ(menu.isSeparator(c.index) ? "-" : menu.itemCaption(c.index), c.caption);
  }
}

TEST_F(FormsLayoutTest, LoginWindowCarriesItsLabelAndTrayIcon) {
  launcher::Tpxwloginfrm login(rt);

  // A cast to a reference throws if the control is of another type, and the test framework reports
  // that as a failure.
  auto& lblVer = dynamic_cast<fake::FakeLabel&>(*login.lblVer);
  EXPECT_EQ(lblVer.caption(), "ver:1.0.0.0");
  EXPECT_TRUE(lblVer.transparent());
  EXPECT_EQ(lblVer.font().face, "宋体");
  EXPECT_EQ(lblVer.font().heightPixels, 12);
  EXPECT_EQ(lblVer.font().color, 0x002F4A5Bu);

  auto& tray = dynamic_cast<fake::FakeTrayIcon&>(*login.trycn1);
  EXPECT_TRUE(tray.visible());
  // The tray icon must share the login window's own menu object, not hold a copy with the same
  // items.
  EXPECT_EQ(tray.popupMenu(), login.pm1.get());

  // The two browsers need handles of their own, because controls are looked up by handle.
  EXPECT_NE(login.wbrwsrwth1->handle(), login.wbrwsrwthcheckflashver->handle());
  EXPECT_EQ(rt.app.parentWindow(login.wbrwsrwth1->handle()), login.form().handle());

  // Errors that escape to the application end here, silently.
  login.ApplicationException(std::runtime_error("dropped"));
}

TEST_F(FormsLayoutTest, ControlsCarryTheirDesignTextsAndStates) {
  launcher::Tcheckupdate checkUpdate(rt);
  launcher::Tpxwgamefrm game(rt);
  launcher::Tclearfrm clear(rt);

  // Text and progress are those shown before any check has begun.
  EXPECT_EQ(checkUpdate.lbl1->caption(), "检查更新");
  EXPECT_EQ(checkUpdate.pb1->position(), 0);

  auto& title = dynamic_cast<fake::FakeLabel&>(*game.stlbr_title);
  // The expected title comes from the profile, so the test holds for whichever edition is built.
  EXPECT_EQ(title.caption(), rt.profile.gameTitle);
  EXPECT_FALSE(title.autoSize());
  EXPECT_TRUE(title.transparent());
  EXPECT_EQ(title.font().face, "Tahoma");
  EXPECT_EQ(title.font().pointSize, 8);
  EXPECT_TRUE(title.font().bold);
  EXPECT_EQ(title.font().color, 0x005B98B8u);
  EXPECT_EQ(dynamic_cast<fake::FakeImageButton&>(*game.smgbtntuopan).hint(), "快捷键F9");

  EXPECT_EQ(clear.chkclearIE->caption(), "清理浏览器缓存");
  // The two boxes start differently: the browser cache has to be chosen, while the Flash cache is
  // already ticked.
  EXPECT_FALSE(clear.chkclearIE->checked());
  EXPECT_EQ(clear.chkclearFlash->caption(), "清理FLASH缓存");
  EXPECT_TRUE(clear.chkclearFlash->checked());
  EXPECT_EQ(
      clear.lblHitt->caption(),
      "该操作会删除缓存中所有的文件和状态，是否继续\r清理缓存？\r若继续，在输入框中输入\"YES\":");
  EXPECT_EQ(clear.edtYes->text(), "");
  EXPECT_EQ(clear.btnclear->caption(), "清理缓存");
  // The button starts disabled while the confirmation field is empty, so the dialog can't clear
  // anything by a click right after it opens.
  EXPECT_FALSE(clear.btnclear->enabled());
  EXPECT_TRUE(clear.mmoLog->lines().empty());
}

}  // namespace
