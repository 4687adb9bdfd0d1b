// The launcher's own windows on the Win32 back end, driven by page events
// raised through the browsers' real event sinks as the control raises them
// (Wine's control loads no page): the login page sends the player to a
// game-boot address, and the game page sends a client command that sizes
// and names the game window.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/runtime.h"
#include "app/startup.h"
#include "game/game_form.h"
#include "login/login_form.h"
#include "platform/win32/ui/handles.h"
#include "platform/win32/ui/ole_session.h"
#include "platform/win32/ui/win32_platform.h"
#include "platform/win32/wide.h"
#include "tests/backends/win32/sink_events.h"
#include "tests/backends/win32/ui_test_support.h"
#include "tests/support/edition_under_test.h"
#include "tests/support/fake_http.h"
#include "tests/support/fake_system.h"
#include "tests/support/form_inspector.h"
#include "tests/unit/test_files.h"

namespace {

namespace fs = std::filesystem;

platform::win32::Win32Browser& win32Browser(platform::Browser& browser) {
  return static_cast<platform::win32::Win32Browser&>(browser);
}

class Win32LauncherTest : public ::testing::Test {
 protected:
  Win32LauncherTest()
      : system_(clock_, folder_.path()),
        platform_(GetModuleHandleW(nullptr), system_, http_),
        rt_(platform_, launcher::currentEdition()) {}
  ~Win32LauncherTest() override { launcher::shutDown(rt_); }
  void SetUp() override {
    ASSERT_TRUE(win32_test::desktopReady());
    // The program's own resources (the skin's pictures), which a launcher
    // carries in its executable.
    for (const fs::directory_entry& file : fs::directory_iterator(LAUNCHER_RESOURCE_DIR)) {
      if (file.path().extension() != ".png") continue;
      std::ifstream in(file.path(), std::ios::binary);
      system_.setResource(file.path().stem().string(),
                          platform::Bytes(std::istreambuf_iterator<char>(in), {}));
    }
  }

  // Runs the real loop until the condition holds; false when the bound
  // passed first (a safety net). A message box is a failure: it is named
  // and closed.
  bool runUntil(const std::function<bool()>& condition, std::uint32_t boundMs = 20000) {
    if (condition()) return true;
    auto tick = platform_.application().createTimer();
    tick->setInterval(20);
    tick->setOnTimer([&] {
      closeQuestions();
      if (condition()) platform_.application().terminate();
    });
    auto bound = platform_.application().createTimer();
    bound->setInterval(boundMs);
    bound->setOnTimer([&] { platform_.application().terminate(); });
    platform_.application().run();
    return condition();
  }
  static void closeQuestions() {
    if (HWND box = win32_test::openMessageBox()) {
      wchar_t text[256] = {};
      GetDlgItemTextW(box, 0xFFFF, text, 256);  // the box's message
      ADD_FAILURE() << "a message box came up: " << platform::win32::narrow(text);
      PostMessageW(box, WM_CLOSE, 0, 0);
    }
  }
  std::string gameBoot(const std::string& query) {
    const std::string& login = rt_.profile.loginPageUrl;
    return login.substr(0, login.find('/', 7)) + "/" + rt_.profile.gameBootMarker + query;
  }

  testfiles::ScratchFolder folder_{"win32-launcher"};
  platform::win32::OleSession ole_;
  fake::VirtualClock clock_;
  fake::FakeSystem system_;
  fake::FakeHttp http_;
  platform::win32::Win32Platform platform_;
  launcher::Runtime rt_;
};

TEST_F(Win32LauncherTest, AClientCommandThroughTheSinkSizesAndNamesTheGameWindow) {
  ASSERT_TRUE(launcher::startUp(rt_, {"noupdate=1"}));
  launcher::Tpxwloginfrm& login = *rt_.windows.login;
  ASSERT_TRUE(runUntil([&] { return login.form().visible(); }));

  // The login page goes to a game-boot address: the hand-over cancels the
  // navigation and the game window takes the player.
  win32_test::SinkEvents loginPage(win32Browser(launcher::FormInspector::loginPage(login)));
  ASSERT_TRUE(loginPage.ready());
  EXPECT_TRUE(loginPage.beforeNavigate2(gameBoot("zoneid=12&u=a"), "", true));
  EXPECT_EQ(loginPage.lastResult(), S_OK);
  launcher::Tpxwgamefrm& game = *rt_.windows.game;
  ASSERT_TRUE(runUntil([&] { return game.form().visible() && !login.form().visible(); }));

  // The game page's client command, as a new window the launcher refuses.
  win32_test::SinkEvents gamePage(win32Browser(launcher::FormInspector::gamePage(game)));
  ASSERT_TRUE(gamePage.ready());
  const platform::Rect before = game.form().bounds();
  EXPECT_TRUE(gamePage.newWindow3(
      "http://127.0.0.1:18090/client_command.html?screen=1024*768&server=12&playername=Li",
      gameBoot("zoneid=12&u=a")));
  EXPECT_EQ(gamePage.lastCancel(), VARIANT_TRUE);
  EXPECT_EQ(game.form().bounds(), (platform::Rect{before.left, before.top, 1024, 768}));
  const std::string title = fake::zoneTitle(rt_.profile, "12") + ":Li";
  EXPECT_EQ(game.form().caption(), title);
  EXPECT_EQ(launcher::FormInspector::gameTitle(game).caption(), title);
  wchar_t shown[256] = {};
  GetWindowTextW(platform::win32::toHwnd(game.form().handle()), shown, 256);
  EXPECT_EQ(platform::win32::narrow(shown), title) << "the window's own caption";
  RECT frame{};
  GetWindowRect(platform::win32::toHwnd(game.form().handle()), &frame);
  EXPECT_EQ(frame.right - frame.left, 1024);
  EXPECT_EQ(frame.bottom - frame.top, 768);

  // Any other new window the page opens is let through to the control.
  EXPECT_FALSE(gamePage.newWindow3("http://127.0.0.1:18090/pay.html", ""));
  EXPECT_FALSE(gamePage.newWindow3("about:blank", ""));
  EXPECT_TRUE(gamePage.newWindow3("file:///C:/windows/win.ini", ""));
}

}  // namespace
