// The launcher's windows as a test finds them on the fake desktop: each
// window by its class, its controls by type in the order the window makes
// them, its timer by its interval. Nothing here reaches into a window's
// members: a test sees what the platform was asked to show.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace fake {

// A form of the launcher and what is on it; a failed test assertion (and a
// thrown std::logic_error, so that no test reads through a null pointer)
// when the window or the control is not there.
class WindowOnDesktop {
 public:
  WindowOnDesktop(FakePlatform& platform, const char* className)
      : platform_(platform), className_(className) {}

  FakeForm& form() const {
    FakeForm* form = platform_.windows().formByClass(className_);
    if (form == nullptr) fail("no window of class " + className_);
    return *form;
  }
  // The index-th control of a type on the form, in creation order.
  template <class T>
  T& control(std::size_t index = 0) const {
    const std::vector<T*> all = form().controls<T>();
    if (index >= all.size())
      fail(className_ + " has " + std::to_string(all.size()) +
           " controls of the asked type, wanted index " + std::to_string(index));
    return *all[index];
  }
  // The one live timer with this interval (windows' timers differ in it).
  FakeTimer& timer(std::uint32_t interval) const {
    FakeTimer* found = nullptr;
    for (FakeTimer* timer : platform_.application().timers()) {
      if (timer->interval() != interval) continue;
      if (found != nullptr) fail("two timers of " + std::to_string(interval) + " ms");
      found = timer;
    }
    if (found == nullptr) fail("no timer of " + std::to_string(interval) + " ms");
    return *found;
  }

 private:
  [[noreturn]] static void fail(const std::string& what) {
    ADD_FAILURE() << what;
    throw std::logic_error(what);
  }
  FakePlatform& platform_;
  std::string className_;
};

// The login window: the login page and the hidden Flash check page, the
// version label, seven image buttons, the page monitor, and the tray icon
// with its menu.
class LoginWindowOnDesktop : public WindowOnDesktop {
 public:
  explicit LoginWindowOnDesktop(FakePlatform& platform)
      : WindowOnDesktop(platform, "Tpxwloginfrm") {}
  // In the order the window makes them.
  enum class Button { Service, Other, Home, Recharge, Forum, Minimise, Close };

  FakeBrowser& page() const { return control<FakeBrowser>(0); }
  FakeBrowser& flashCheck() const { return control<FakeBrowser>(1); }
  FakeLabel& version() const { return control<FakeLabel>(); }
  FakeImageButton& button(Button which) const {
    return control<FakeImageButton>(static_cast<std::size_t>(which));
  }
  FakePopupMenu& trayMenu() const { return control<FakePopupMenu>(); }
  FakeTrayIcon& tray() const { return control<FakeTrayIcon>(); }
  // The page monitor, every 200 ms.
  FakeTimer& monitor() const { return timer(200); }
};

// The game window: its title bar's icon, title label, six image buttons and
// menu, and the game page.
class GameWindowOnDesktop : public WindowOnDesktop {
 public:
  explicit GameWindowOnDesktop(FakePlatform& platform) : WindowOnDesktop(platform, "Tpxwgamefrm") {}
  // In the order the window makes them.
  enum class Button { Menu, Close, Tray, Minimise, Maximise, Restore };

  FakeBrowser& page() const { return control<FakeBrowser>(); }
  FakeImage& icon() const { return control<FakeImage>(); }
  FakeLabel& title() const { return control<FakeLabel>(); }
  FakeImageButton& button(Button which) const {
    return control<FakeImageButton>(static_cast<std::size_t>(which));
  }
  FakePopupMenu& menu() const { return control<FakePopupMenu>(); }
};

// The check-update window: its status line, progress bar and poll.
class CheckUpdateWindowOnDesktop : public WindowOnDesktop {
 public:
  explicit CheckUpdateWindowOnDesktop(FakePlatform& platform)
      : WindowOnDesktop(platform, "Tcheckupdate") {}
  FakeLabel& status() const { return control<FakeLabel>(); }
  FakeProgressBar& progress() const { return control<FakeProgressBar>(); }
  // The poll of the update worker's status, every 500 ms.
  FakeTimer& poll() const { return timer(500); }
};

// The cache dialog: two check boxes (browser, Flash), the confirmation text,
// the edit box, the clear button and the progress memo.
class ClearDialogOnDesktop : public WindowOnDesktop {
 public:
  explicit ClearDialogOnDesktop(FakePlatform& platform) : WindowOnDesktop(platform, "Tclearfrm") {}
  FakeCheckBox& browserBox() const { return control<FakeCheckBox>(0); }
  FakeCheckBox& flashBox() const { return control<FakeCheckBox>(1); }
  FakeLabel& confirmation() const { return control<FakeLabel>(); }
  FakeEdit& edit() const { return control<FakeEdit>(); }
  FakeButton& clearButton() const { return control<FakeButton>(); }
  FakeMemo& memo() const { return control<FakeMemo>(); }
};

// The background window and its follow step, every 10 ms.
class BackgroundWindowOnDesktop : public WindowOnDesktop {
 public:
  explicit BackgroundWindowOnDesktop(FakePlatform& platform)
      : WindowOnDesktop(platform, "TDLGBG") {}
  FakeTimer& follow() const { return timer(10); }
};

// The desktop animation: its picture and the picture's menu.
class AnimationWindowOnDesktop : public WindowOnDesktop {
 public:
  explicit AnimationWindowOnDesktop(FakePlatform& platform)
      : WindowOnDesktop(platform, "THbnDesktopAniS5") {}
  FakeImage& picture() const { return control<FakeImage>(); }
  FakePopupMenu& menu() const { return control<FakePopupMenu>(); }
};

}  // namespace fake
