// The platform contract on the Win32 back end (under Wine and Xvfb here):
// the real GetMessage loop, input posted to the thread's queue or injected
// with SendInput, questions answered through their own buttons, the window
// manager's z-order read with GetWindow.
#include <algorithm>

#include "platform/win32/ui/ole_session.h"
#include "platform/win32/win32_system.h"
#include "tests/backends/contract/control_events.h"
#include "tests/backends/contract/platform_contract.h"
#include "tests/backends/win32/sink_events.h"
#include "tests/backends/win32/ui_test_support.h"

namespace {

using platform::win32::toHwnd;

class Win32Driver final : public contract::PlatformDriver {
 public:
  Win32Driver() : app_(GetModuleHandleW(nullptr)), windows_(app_) {}
  ~Win32Driver() override {
    // A run ended by terminate() inside a question leaves its quit message.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  platform::Application& app() override { return app_; }
  platform::WindowFactory& windows() override { return windows_; }
  platform::System& system() override { return system_; }
  std::string lacks(contract::Capability) const override { return {}; }

  // Wine's control loads no page: the page's events go through the
  // browser's real event sink, as the control raises them.
  std::string address(contract::Page page) override { return contract::controlPageAddress(page); }
  bool load(platform::Browser& browser, contract::Page page,
            const std::function<bool()>& settled) override {
    win32_test::SinkEvents events(static_cast<platform::win32::Win32Browser&>(browser));
    EXPECT_TRUE(events.ready()) << "the browser control or its event sink is missing";
    if (!events.ready()) return false;
    contract::raiseControlPage(events, page, requested_, opened_);
    EXPECT_EQ(events.lastResult(), S_OK);
    return settled();
  }
  std::vector<std::string> requested() override { return requested_; }
  std::vector<std::string> opened() override { return opened_; }

  bool run(std::uint32_t boundMs) override {
    bool timedOut = false;
    auto bound = app_.createTimer();
    bound->setInterval(boundMs);
    bound->setOnTimer([&] {
      timedOut = true;
      app_.terminate();
    });
    app_.run();
    return !timedOut;
  }

  void pressKey(std::uint32_t virtualKey) override {
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = static_cast<WORD>(virtualKey);
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
  }

  void click(platform::Form& form, platform::MouseButton button, platform::Point client) override {
    const bool left = button == platform::MouseButton::Left;
    HWND target = toHwnd(form.handle());
    const LPARAM at = MAKELPARAM(client.x, client.y);
    PostMessageW(target, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, left ? MK_LBUTTON : MK_RBUTTON,
                 at);
    PostMessageW(target, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, at);
  }

  void holdNextQuestion() override {}  // a real question stays up by itself
  void holdNextModal() override {}     // so does a modal form

  // The box's own button ends it as a click would; the answer codes are the
  // buttons' ids.
  bool answerOpenQuestion(platform::MessageBoxResult button) override {
    HWND box = win32_test::openMessageBox();
    if (box == nullptr) return false;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(static_cast<int>(button), BN_CLICKED), 0);
    return true;
  }

  std::vector<platform::WindowHandle> stacking(
      const std::vector<platform::WindowHandle>& windows) override {
    std::vector<platform::WindowHandle> order;
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      const auto handle = platform::win32::fromHwnd(w);
      if (std::find(windows.begin(), windows.end(), handle) != windows.end())
        order.push_back(handle);
    }
    return order;
  }

 private:
  platform::win32::OleSession ole_;  // for the browser control
  platform::win32::Win32Application app_;
  platform::win32::Win32WindowFactory windows_;
  platform::win32::Win32System system_;
  std::vector<std::string> requested_;
  std::vector<std::string> opened_;
};

std::unique_ptr<contract::PlatformDriver> makeWin32Driver() {
  // Right after Wine starts its desktop no window can be made for a moment.
  if (!win32_test::desktopReady()) return nullptr;
  return std::make_unique<Win32Driver>();
}

}  // namespace

namespace contract {
INSTANTIATE_TEST_SUITE_P(Win32, PlatformContract,
                         ::testing::Values(Driver{"win32", &makeWin32Driver}));
}  // namespace contract
