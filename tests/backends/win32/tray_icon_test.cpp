// The tray icon on Win32 as the shell keeps it: there while shown, gone
// before the process ends (ExitProcess runs no destructor) and when the
// session ends, and added again when Explorer makes its taskbar anew. The
// shell's own answer tells whether it holds the icon: changing an icon it
// does not hold fails.
// clang-format off
#include "tests/backends/win32/ui_test_support.h"
#include <shellapi.h>
// clang-format on

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kTrayId = 1;  // the one icon of a tray window

// The tray icon windows of this thread.
std::vector<HWND> trayWindows() {
  std::vector<HWND> found;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        if (std::wstring(name) == L"LauncherTrayIcon")
          reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

NOTIFYICONDATAW iconData(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = kTrayId;
  return data;
}

// Whether the shell holds the icon of a tray window.
bool shellHolds(HWND window) {
  NOTIFYICONDATAW data = iconData(window);
  data.uFlags = NIF_TIP;
  wcscpy(data.szTip, L"probe");
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// What a restarted Explorer knows of the icons before they are added again:
// nothing.
void shellForgets(HWND window) {
  NOTIFYICONDATAW data = iconData(window);
  Shell_NotifyIconW(NIM_DELETE, &data);
}

class TrayIconTest : public win32_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = windows.createForm(style("Tpxwloginfrm"));
    tray = form->createTrayIcon();
    tray->setHint("Saltmere");
    const std::vector<HWND> found = trayWindows();
    ASSERT_EQ(found.size(), 1u);
    window = found.front();
  }
  std::unique_ptr<platform::Form> form;
  std::unique_ptr<platform::TrayIcon> tray;
  HWND window = nullptr;
};

TEST_F(TrayIconTest, ShownAndHiddenTheShellHoldsItOrNot) {
  EXPECT_FALSE(shellHolds(window));
  tray->setVisible(true);
  EXPECT_TRUE(shellHolds(window));
  tray->setVisible(false);
  EXPECT_FALSE(shellHolds(window));
}

// Every way out ends in the exit steps (the quit command, a restart by the
// update, the end of start-up) or in the end of the session.
TEST_F(TrayIconTest, GoneBeforeTheProcessEnds) {
  struct Case {
    const char* name;
    std::function<void()> wayOut;
  };
  const Case cases[] = {
      {"the exit steps", [&] { app.removeTrayIconsForExit(); }},
      {"the session ends", [&] { SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tray->setVisible(true);
    ASSERT_TRUE(shellHolds(window));
    c.wayOut();
    EXPECT_FALSE(shellHolds(window));
    EXPECT_FALSE(tray->visible());
  }
  // A session that does not end after all leaves the icon where it is.
  tray->setVisible(true);
  SendMessageW(window, WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(shellHolds(window));
}

TEST_F(TrayIconTest, AddedAgainWhenExplorerMakesItsTaskbarAnew) {
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  ASSERT_NE(taskbarCreated, 0u);
  tray->setVisible(true);
  shellForgets(window);
  ASSERT_FALSE(shellHolds(window));
  // The shell broadcasts the message to every top-level window.
  SendMessageTimeoutW(HWND_BROADCAST, taskbarCreated, 0, 0, SMTO_ABORTIFHUNG, 2000, nullptr);
  EXPECT_TRUE(shellHolds(window));
  EXPECT_TRUE(tray->visible());

  // A hidden icon stays hidden.
  tray->setVisible(false);
  SendMessageW(window, taskbarCreated, 0, 0);
  EXPECT_FALSE(shellHolds(window));
}

}  // namespace
