// Where the keyboard goes on Win32: into the page of the window the player
// sees after activation, a menu, a hand-over between windows and a hide and
// show; and keys typed in the page reach it once. Wine's browser control
// shows no page, so the window that takes the keyboard is the browser's
// own; the page's window is played by a child window inside it.
#include <ole2.h>

#include <map>
#include <memory>
#include <string>

#include "game/page_keys.h"
#include "login/login_page_keys.h"
#include "platform/win32/ui/web_browser.h"
#include "tests/backends/win32/ui_test_support.h"

namespace {

using platform::win32::toHwnd;
using platform::win32::Win32Browser;
using platform::win32::Win32Form;

bool focusInside(HWND window) {
  HWND focus = GetFocus();
  return focus != nullptr && (focus == window || IsChild(window, focus));
}

// A form with a browser filling it, whose activate and show handlers give
// the page the keyboard, as the game window's do.
struct PageForm {
  PageForm(platform::WindowFactory& windows, const std::string& className, platform::Rect bounds) {
    platform::FormStyle s;
    s.className = className;
    s.caption = className;
    s.bounds = bounds;
    s.borderless = true;
    s.resizable = true;
    form = windows.createForm(s);
    browser =
        std::make_unique<Win32Browser>(static_cast<Win32Form&>(*form),
                                       platform::Rect{3, 24, bounds.width - 6, bounds.height - 27});
    platform::FormEvents events;
    events.onShow = [this] { browser->setFocus(); };
    events.onActivate = [this] { browser->setFocus(); };
    form->setEvents(events);
  }
  HWND hwnd() const { return toHwnd(form->handle()); }
  HWND page() const { return toHwnd(browser->handle()); }
  bool active() const { return GetForegroundWindow() == hwnd() && focusInside(page()); }

  std::unique_ptr<platform::Form> form;
  std::unique_ptr<Win32Browser> browser;
};

class KeyboardFocusTest : public win32_test::UiTest {
 protected:
  KeyboardFocusTest() { OleInitialize(nullptr); }
  ~KeyboardFocusTest() override { OleUninitialize(); }
};

// A form that the player switches to again (Alt-Tab, a click on it) takes
// the keyboard into its page, not onto itself; so do a hand-over from one
// window to the next and a hide and show (F9).
TEST_F(KeyboardFocusTest, PageHasTheKeyboardAfterActivationHandOverAndShowAgain) {
  PageForm login(windows, "TFocusLogin", {60, 60, 300, 220});
  PageForm game(windows, "TFocusGame", {200, 120, 420, 300});
  platform::FormStyle otherStyle = style("TFocusOther");
  otherStyle.bounds = {500, 400, 200, 120};
  auto other = windows.createForm(otherStyle);

  std::string stage;
  const auto expectStage = [&](const char* name, const PageForm& f) {
    stage = name;
    return f.active();
  };
  const std::size_t done = runSteps({
      [&] {
        login.form->show();
        return true;
      },
      [&] { return expectStage("login shown", login); },
      [&] {
        login.form->hide();  // the hand-over
        game.form->show();
        return true;
      },
      [&] { return expectStage("after the hand-over", game); },
      [&] {
        other->show();  // another window comes forward ...
        return true;
      },
      [&] {
        stage = "other window active";
        return GetForegroundWindow() == toHwnd(other->handle());
      },
      [&] {
        SetForegroundWindow(game.hwnd());  // ... and the player switches back
        return true;
      },
      [&] { return expectStage("switched back", game); },
      [&] {
        game.form->hide();  // F9 twice
        game.form->show();
        return true;
      },
      [&] { return expectStage("hidden and shown again", game); },
  });
  EXPECT_EQ(done, 10u) << "stopped at: " << stage << "; focus " << GetFocus() << ", page "
                       << game.page() << ", foreground " << GetForegroundWindow();
}

// The title bar's menu leaves its window active with the keyboard where it
// was, whether the menu was dismissed or an entry was chosen.
TEST_F(KeyboardFocusTest, PageKeepsTheKeyboardWhenTheMenuCloses) {
  PageForm game(windows, "TFocusMenu", {200, 120, 420, 300});
  auto menu = game.form->createPopupMenu();
  int chosen = 0;
  menu->addItem("reload", [&] { ++chosen; });
  bool choose = false;
  auto closer = app.createTimer();
  closer->setInterval(10);
  closer->setOnTimer([&] {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (popup == nullptr || !IsWindowVisible(popup)) return;
    if (choose) {
      INPUT input[4]{};
      const WORD keys[] = {VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN};
      for (int i = 0; i < 4; ++i) {
        input[i].type = INPUT_KEYBOARD;
        input[i].ki.wVk = keys[i];
        input[i].ki.dwFlags = i % 2 == 1 ? KEYEVENTF_KEYUP : 0;
      }
      SendInput(4, input, sizeof(INPUT));
    } else {
      EndMenu();
    }
  });

  std::string stage;
  std::vector<std::function<bool()>> steps{[&] {
    game.form->show();
    return true;
  }};
  for (const bool withChoice : {false, true}) {
    steps.push_back([&, withChoice] {
      stage = withChoice ? "before choosing" : "before dismissing";
      return game.active();
    });
    steps.push_back([&, withChoice] {
      choose = withChoice;
      menu->popup({260, 160});  // returns when the menu has closed
      return true;
    });
    steps.push_back([&, withChoice] {
      stage = withChoice ? "after choosing" : "after dismissing";
      return game.active() && chosen == (withChoice ? 1 : 0);
    });
  }
  const std::size_t done = runSteps(steps);
  EXPECT_EQ(done, steps.size()) << "stopped at: " << stage << "; focus " << GetFocus()
                                << ", foreground " << GetForegroundWindow();
}

// The page's window: it counts what reaches it and answers the dialog
// navigation's question about the keys it wants as its constructor says.
class CountingPage {
 public:
  CountingPage(HWND parent, LRESULT dialogCode) : dialogCode_(dialogCode) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &CountingPage::procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TestCountingPage";
    RegisterClassExW(&wc);
    window_.reset(CreateWindowExW(0, L"TestCountingPage", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 80,
                                  parent, nullptr, GetModuleHandleW(nullptr), this));
  }
  HWND hwnd() const { return window_.get(); }
  // "down VK", "char C", "up VK": how often each arrived.
  std::map<std::string, int> received;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* page = reinterpret_cast<CountingPage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (page != nullptr) {
      switch (message) {
        case WM_GETDLGCODE:
          return page->dialogCode_;
        case WM_KEYDOWN:
          ++page->received["down " + std::to_string(wParam)];
          return 0;
        case WM_KEYUP:
          ++page->received["up " + std::to_string(wParam)];
          return 0;
        case WM_CHAR:
          ++page->received["char " + std::to_string(wParam)];
          return 0;
        default:
          break;
      }
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  LRESULT dialogCode_;
  platform::win32::UniqueWindow window_;
};

// A key typed in the page goes through the game window's hand-off (the
// dialog-message step, then the accelerator step or the usual dispatch) and
// reaches the page once, with one character, whatever keys the page says it
// wants.
TEST_F(KeyboardFocusTest, KeysTypedInThePageReachItOnce) {
  PageForm game(windows, "TFocusKeys", {200, 120, 420, 300});
  app.setMessageFilter([&](platform::Message& message, bool& handled) {
    handled = launcher::handOffToPage(*game.browser, message, handled);
  });
  const struct {
    const char* wants;
    LRESULT code;
  } pages[] = {{"every key", DLGC_WANTALLKEYS}, {"characters", DLGC_WANTCHARS}, {"nothing", 0}};
  const struct {
    WORD key;
    int character;
  } keys[] = {{VK_RETURN, '\r'}, {VK_ESCAPE, 0x1B}, {'A', 'a'}};

  std::vector<std::unique_ptr<CountingPage>> made;
  std::vector<std::function<bool()>> steps{[&] {
    game.form->show();
    return true;
  }};
  std::string stage;
  for (const auto& p : pages) {
    steps.push_back([&, p] {
      made.push_back(std::make_unique<CountingPage>(game.page(), p.code));
      SetFocus(made.back()->hwnd());
      stage = std::string("page wanting ") + p.wants;
      return GetForegroundWindow() == game.hwnd() && GetFocus() == made.back()->hwnd();
    });
    for (const auto& k : keys) {
      steps.push_back([&, k] {
        INPUT input[2]{};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = k.key;
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
        return true;
      });
      // Timers come last in the queue: when this step sees the release,
      // the press, its characters and any second copy were dispatched.
      steps.push_back([&, k] { return made.back()->received["up " + std::to_string(k.key)] > 0; });
      steps.push_back([&, p, k] {
        SCOPED_TRACE(testing::Message() << "page wanting " << p.wants << ", key " << k.key);
        auto& got = made.back()->received;
        EXPECT_EQ(got["down " + std::to_string(k.key)], 1);
        EXPECT_EQ(got["char " + std::to_string(k.character)], 1);
        EXPECT_EQ(got["up " + std::to_string(k.key)], 1);
        return true;
      });
    }
  }
  const std::size_t done = runSteps(steps);
  EXPECT_EQ(done, steps.size()) << "stopped at: " << stage;
}

// The real browser, with a count of its accelerator steps.
struct AcceleratorCount final : platform::Browser {
  explicit AcceleratorCount(platform::Browser& browser) : inner(browser) {}
  std::optional<platform::Text> failure() const override { return inner.failure(); }
  platform::WindowHandle handle() const override { return inner.handle(); }
  void setBounds(const platform::Rect& bounds) override { inner.setBounds(bounds); }
  platform::Rect bounds() const override { return inner.bounds(); }
  void setVisible(bool visible) override { inner.setVisible(visible); }
  bool visible() const override { return inner.visible(); }
  void setEvents(platform::BrowserEvents events) override { inner.setEvents(std::move(events)); }
  void setUiHost(platform::BrowserUiHost* host) override { inner.setUiHost(host); }
  void navigate(const platform::Text& url) override { inner.navigate(url); }
  void stop() override { inner.stop(); }
  void refresh() override { inner.refresh(); }
  void setSilent(bool silent) override { inner.setSilent(silent); }
  bool busy() const override { return inner.busy(); }
  platform::ReadyState readyState() const override { return inner.readyState(); }
  platform::Text locationUrl() const override { return inner.locationUrl(); }
  void pageSource(std::function<void(const platform::Text& html)> done) override {
    inner.pageSource(std::move(done));
  }
  void elementValue(const platform::Text& idOrName,
                    std::function<void(bool found, const platform::Text& value)> done) override {
    inner.elementValue(idOrName, std::move(done));
  }
  void setFocus() override { inner.setFocus(); }
  bool dialogMessage(platform::Message& message) override { return inner.dialogMessage(message); }
  bool translateAccelerator(platform::Message& message) override {
    ++acceleratorSteps;
    return inner.translateAccelerator(message);
  }

  platform::Browser& inner;
  int acceleratorSteps = 0;
};

// A key typed in the login page passes the game window's filter (which
// leaves it: it is not the game page's) and then the login page's
// accelerator step, and reaches the page once: Tab between the form's
// fields, Ctrl+V, Enter, a letter.
TEST_F(KeyboardFocusTest, KeysTypedInTheLoginPageReachItOnce) {
  PageForm game(windows, "TFocusGameKeys", {40, 40, 300, 200});
  PageForm login(windows, "TFocusLoginKeys", {420, 120, 420, 300});
  AcceleratorCount counting(*login.browser);
  app.setMessageFilter([&](platform::Message& message, bool& handled) {
    handled = launcher::handOffToPage(*game.browser, message, handled);
    if (!handled) handled = launcher::handOffToLoginPage(app, counting, message);
  });
  const struct {
    const char* name;
    WORD key;
    bool control;
    int character;  // 0: none
  } keys[] = {
      {"Tab", VK_TAB, false, '\t'},
      {"Ctrl+V", 'V', true, 0x16},
      {"Enter", VK_RETURN, false, '\r'},
      {"a letter", 'A', false, 'a'},
  };
  std::unique_ptr<CountingPage> field;
  std::vector<std::function<bool()>> steps{
      [&] {
        login.form->show();
        return true;
      },
      [&] {
        field = std::make_unique<CountingPage>(login.page(), DLGC_WANTALLKEYS);
        SetFocus(field->hwnd());
        return GetForegroundWindow() == login.hwnd() && GetFocus() == field->hwnd();
      }};
  std::string stage = "showing the login page";
  for (const auto& k : keys) {
    steps.push_back([&, k] {
      stage = k.name;
      counting.acceleratorSteps = 0;
      std::vector<INPUT> input;
      const auto press = [&](WORD key, bool up) {
        INPUT one{};
        one.type = INPUT_KEYBOARD;
        one.ki.wVk = key;
        one.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        input.push_back(one);
      };
      if (k.control) press(VK_CONTROL, false);
      press(k.key, false);
      press(k.key, true);
      if (k.control) press(VK_CONTROL, true);
      SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
      return true;
    });
    steps.push_back([&, k] { return field->received["up " + std::to_string(k.key)] > 0; });
    steps.push_back([&, k] {
      SCOPED_TRACE(k.name);
      auto& got = field->received;
      EXPECT_EQ(got["down " + std::to_string(k.key)], 1);
      EXPECT_EQ(got["up " + std::to_string(k.key)], 1);
      if (k.character != 0) {
        EXPECT_EQ(got["char " + std::to_string(k.character)], 1);
      }
      // The page's accelerator step saw the press and the release.
      EXPECT_GE(counting.acceleratorSteps, 2);
      got.clear();
      return true;
    });
  }
  const std::size_t done = runSteps(steps);
  EXPECT_EQ(done, steps.size()) << "stopped at: " << stage;
}

}  // namespace
