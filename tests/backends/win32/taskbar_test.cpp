// The taskbar on Win32: one button for the whole launcher, captioned with
// the application title, whichever of its windows are up; the button's
// minimise and restore take every window down and bring them back.
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/wide.h"
#include "tests/backends/win32/ui_test_support.h"

namespace {

using platform::win32::toHwnd;

// The windows of this thread that the taskbar shows a button for: visible
// top-level windows that are unowned and no tool windows, or that ask for
// a button themselves.
std::vector<HWND> taskbarButtons() {
  std::vector<HWND> found;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
        const bool unowned = GetWindow(window, GW_OWNER) == nullptr;
        if (IsWindowVisible(window) &&
            ((unowned && (ex & WS_EX_TOOLWINDOW) == 0) || (ex & WS_EX_APPWINDOW) != 0))
          reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string textOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return platform::win32::narrow(text);
}

class TaskbarTest : public win32_test::UiTest {
 protected:
  std::unique_ptr<platform::Form> form(const std::string& className, bool dialog = false) {
    platform::FormStyle s = style(className);
    s.dialog = dialog;
    s.borderless = !dialog;
    return windows.createForm(s);
  }
};

// The login screen (a background window and the login window above it), the
// game window alone, a dialog over it: always the one button, the
// application's, with the title; none while everything is hidden (in the
// tray).
TEST_F(TaskbarTest, OneButtonWithTheApplicationTitleWhicheverWindowsAreUp) {
  auto background = form("TDLGBG");
  auto login = form("Tpxwloginfrm");
  auto game = form("Tpxwgamefrm");
  auto dialog = form("Tclearfrm", true);
  app.setMainForm(*background);
  app.setTitle("Saltmere launcher");
  const std::vector<HWND> one{app.window()};

  const auto expectButtons = [&](const char* stage, const std::vector<HWND>& expected,
                                 const std::string& caption) {
    SCOPED_TRACE(stage);
    const std::vector<HWND> buttons = taskbarButtons();
    EXPECT_EQ(buttons, expected);
    if (buttons.size() == 1) {
      EXPECT_EQ(textOf(buttons.front()), caption);
    }
  };
  expectButtons("nothing shown yet", {}, "");
  background->show();
  login->show();
  expectButtons("login screen", one, "Saltmere launcher");

  background->hide();
  login->hide();
  game->show();
  app.setTitle("Saltmere launcher:player");
  expectButtons("in game", one, "Saltmere launcher:player");

  int ticks = 0;
  auto timer = app.createTimer();
  timer->setInterval(10);
  timer->setOnTimer([&] {
    if (++ticks == 1) expectButtons("dialog over the game", one, "Saltmere launcher:player");
    dialog->hide();
  });
  dialog->showModal();
  timer->setEnabled(false);
  EXPECT_GE(ticks, 1);

  game->hide();
  expectButtons("hidden to the tray", {}, "");
  game->show();
  expectButtons("back from the tray", one, "Saltmere launcher:player");
}

// The taskbar minimises and restores the button's window: every form goes
// down with it and comes back, the one last used in front.
TEST_F(TaskbarTest, TheButtonMinimisesAndRestoresEveryWindow) {
  auto background = form("TDLGBG");
  auto login = form("Tpxwloginfrm");
  app.setMainForm(*background);
  background->show();
  login->show();
  ASSERT_EQ(GetForegroundWindow(), toHwnd(login->handle()));

  SendMessageW(app.window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(app.window()));
  EXPECT_EQ(taskbarButtons(), std::vector<HWND>{app.window()});
  for (const auto* f : {background.get(), login.get()}) {
    EXPECT_FALSE(IsWindowVisible(toHwnd(f->handle())));
    EXPECT_EQ(f->windowState(), platform::WindowState::Minimized);
    EXPECT_TRUE(f->visible());
    EXPECT_FALSE(f->showing());
  }

  SendMessageW(app.window(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(app.window()));
  for (const auto* f : {background.get(), login.get()}) {
    EXPECT_TRUE(f->showing());
    EXPECT_EQ(f->windowState(), platform::WindowState::Normal);
  }
  EXPECT_EQ(GetForegroundWindow(), toHwnd(login->handle()));
}

// Asked to keep the main form off the taskbar (the desktop animation), the
// launcher shows no button at all.
TEST_F(TaskbarTest, AMainFormKeptOffTheTaskbarShowsNoButton) {
  auto animation = form("THbnDesktopAniS5");
  app.setMainFormOnTaskbar(false);
  app.setMainForm(*animation);
  animation->show();
  EXPECT_TRUE(animation->showing());
  EXPECT_EQ(taskbarButtons(), std::vector<HWND>{});
}

}  // namespace
