// The platform contract on the fake platform: the loop runs in virtual time,
// input is delivered through the fake's hooks and filter, questions are held
// open by the fake's answer queue.
#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/backends/contract/control_events.h"
#include "tests/backends/contract/platform_contract.h"
#include "tests/support/fake_browser.h"
#include "tests/support/fake_platform.h"

namespace {

using platform::Message;
namespace msg = platform::msg;

// The control's events raised through the fake browser's own test side.
class FakeControlEvents final : public contract::ControlEvents {
 public:
  explicit FakeControlEvents(fake::FakeBrowser& browser) : browser_(browser) {}
  bool beforeNavigate2(const std::string& url, const std::string& frame, bool topLevel) override {
    return browser_.beforeNavigate2(url, frame, topLevel);
  }
  void downloadBegin() override { browser_.downloadBegin(); }
  void downloadComplete() override { browser_.downloadComplete(); }
  void documentComplete(const std::string& url, bool topLevel) override {
    browser_.documentComplete(url, topLevel);
  }
  bool navigateError(const std::string& url, const std::string& frame, std::int32_t status,
                     bool topLevel) override {
    // The fake takes the status before the frame, the other way round from this interface, so the
    // arguments are reordered here.
    return browser_.navigateError(url, status, frame, topLevel);
  }
  bool newWindow2() override { return browser_.newWindow2(); }
  bool newWindow3(const std::string& url, const std::string& referrer) override {
    return browser_.newWindow3(url, referrer);
  }

 private:
  fake::FakeBrowser& browser_;
};

class FakeDriver final : public contract::PlatformDriver {
 public:
  platform::Application& app() override { return platform_.application(); }
  platform::WindowFactory& windows() override { return platform_.windows(); }
  platform::System& system() override { return platform_.system(); }
  // An empty reason means the capability is there, so REQUIRE_CAPABILITY skips no case on this
  // driver.
  std::string lacks(contract::Capability) const override { return {}; }

  // Virtual time runs up to the bound; after it, calls that other threads
  // are still posting are waited for as long again in real time.
  bool run(std::uint32_t boundMs) override {
    fake::FakeApplication& app = platform_.application();
    // The end counts from the time already elapsed, so a second run on the same driver gets its
    // full bound too.
    const std::uint64_t end = platform_.clock().elapsed() + boundMs;
    const auto realEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    app.run();
    while (!app.terminated()) {
      if (platform_.clock().elapsed() < end) {
        // Stepping one millisecond at a time lets the loop notice termination at the tick where it
        // happens, rather than running on to the bound.
        app.advance(1);
        continue;
      }
      if (std::chrono::steady_clock::now() > realEnd) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      app.pumpPosted();
    }
    return true;
  }

  // A registered hot key arrives as WM_HOTKEY; any other key as a key press
  // at the foreground window.
  void pressKey(std::uint32_t virtualKey) override {
    fake::FakeApplication& app = platform_.application();
    // The lookup happens inside the posted call, so the hot keys and the foreground window are
    // those at delivery, not those when the test pressed the key.
    app.post([&app, virtualKey] {
      for (const fake::HotKeyRegistration& key : app.hotKeys())
        if (key.virtualKey == virtualKey && key.modifiers == 0) {
          // Only a registration without modifiers matches a bare key. Returning at once keeps the
          // key from also reaching the foreground window, and ends the walk before the list is
          // looked at again.
          app.pressHotKey(key.id);
          return;
        }
      // Taken once, so the key-up goes to the same window even if handling the key-down activates
      // another.
      const platform::WindowHandle target = app.foregroundWindow();
      app.deliver({target, msg::KeyDown, virtualKey, 0, {}});
      app.deliver({target, msg::KeyUp, virtualKey, 0, {}});
    });
  }

  void click(platform::Form& form, platform::MouseButton button, platform::Point client) override {
    const bool left = button == platform::MouseButton::Left;
    const platform::Rect bounds = form.bounds();
    // lParam packs the client point with y in the high word and x in the low; the mask keeps a
    // negative x from overwriting y. The last member is the same point on the screen. For a form
    // at left 120, top 100, a click at (10, 20) gives lParam 20 * 65536 + 10 = 1310730 and screen
    // point (130, 120).
    Message press{form.handle(),
                  left ? msg::LButtonDown : msg::RButtonDown,
                  left ? 0x0001u : 0x0002u,  // MK_LBUTTON, MK_RBUTTON
                  static_cast<std::intptr_t>((client.y << 16) | (client.x & 0xFFFF)),
                  {bounds.left + client.x, bounds.top + client.y}};
    Message release = press;
    release.message = left ? msg::LButtonUp : msg::RButtonUp;
    // The button is no longer down when its release arrives, so its flag goes; the window and both
    // points stay those of the press.
    release.wParam = 0;
    fake::FakeApplication& app = platform_.application();
    app.post([&app, press] { app.deliver(press); });
    app.post([&app, release] { app.deliver(release); });
  }

  void holdNextQuestion() override { platform_.application().queueHeldOpen(); }
  void holdNextModal() override {
    // The callback does nothing, so the form is left showing until something else hides it.
    platform_.application().queueWhileModal([](platform::Form&) {});
  }
  bool answerOpenQuestion(platform::MessageBoxResult button) override {
    return platform_.application().answerOpenBox(button);
  }

  std::vector<platform::WindowHandle> stacking(
      const std::vector<platform::WindowHandle>& windows) override {
    std::vector<platform::WindowHandle> order;
    // Walking the desktop's order, not the argument's, gives the result its order: with 7, 3, 5 on
    // the desktop, asking for {5, 7} returns {7, 5}. A handle the desktop does not list is left
    // out, so the result can be shorter than the request.
    for (platform::WindowHandle handle : platform_.desktop().zOrder())
      if (std::find(windows.begin(), windows.end(), handle) != windows.end())
        order.push_back(handle);
    return order;
  }

  std::string address(contract::Page page) override { return contract::controlPageAddress(page); }
  bool load(platform::Browser& browser, contract::Page page,
            const std::function<bool()>& settled) override {
    browser.navigate(address(page));
    auto* control = platform_.desktop().find<fake::FakeBrowser>(browser.handle());
    if (control == nullptr) return false;
    FakeControlEvents events(*control);
    // The events are raised during this call, so the condition is checked just once afterwards,
    // without running the loop. Both lists are kept for the driver's lifetime and are not cleared
    // between loads.
    contract::raiseControlPage(events, page, requested_, opened_);
    return settled();
  }
  std::vector<std::string> requested() override { return requested_; }
  std::vector<std::string> opened() override { return opened_; }

 private:
  fake::FakePlatform platform_;
  std::vector<std::string> requested_;
  std::vector<std::string> opened_;
};

// Each call builds a driver with its own platform, so clock, windows and recorded addresses start
// afresh.
std::unique_ptr<contract::PlatformDriver> makeFakeDriver() {
  return std::make_unique<FakeDriver>();
}

}  // namespace

namespace contract {
INSTANTIATE_TEST_SUITE_P(Fake, PlatformContract,
                         ::testing::Values(Driver{"fake", &makeFakeDriver}));
}  // namespace contract
