// The fake platform for scenario tests: the real core runs on it, and the
// test drives it. Deterministic: time is virtual (advance()), nothing runs
// unless the test runs it, windows and browsers are plain objects whose
// state the test reads and whose events it raises, message boxes are
// answered from the test's queue, the shell and process calls are recorded.
//
//   fake::FakePlatform platform;                      // declare it first: it
//   auto app = startLauncher(platform);               // must outlive all the
//   platform.advance(1000);                           // core's objects
//   auto* form = platform.windows().formByClass("Tcheckupdate");
//
// Files are real: each FakePlatform owns a fresh folder under the system's
// temporary folder (system().tempFolder()), removed when it is destroyed.
// Parts: FakeApplication (loop, timers, hooks, message boxes),
// FakeWindowFactory / FakeForm and the fake controls, FakeBrowser,
// FakeSystem (ProcessExit is thrown by exitProcess), FakeHttp.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/platform.h"
#include "tests/support/fake_application.h"
#include "tests/support/fake_browser.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_forms.h"
#include "tests/support/fake_http.h"
#include "tests/support/fake_pictures.h"
#include "tests/support/fake_system.h"
#include "tests/unit/test_files.h"

namespace fake {

class FakePlatform : public platform::Platform {
 public:
  FakePlatform();
  ~FakePlatform() override;

  FakeApplication& application() override { return application_; }
  FakeWindowFactory& windows() override { return windows_; }
  FakeSystem& system() override { return system_; }
  // The fake HTTP client, or the one given to useHttp().
  platform::Http& http() override;

  FakeHttp& fakeHttp() { return http_; }
  // Sends HTTP through another client (a real one, to the devsite on
  // 127.0.0.1); nullptr returns to the fake.
  void useHttp(platform::Http* http) { realHttp_ = http; }

  VirtualClock& clock() { return clock_; }
  FakeDesktop& desktop() { return desktop_; }
  // The per-test folder.
  const std::filesystem::path& folder() const { return folder_.path(); }

  // Shortcuts to the application.
  void advance(std::uint32_t milliseconds) { application_.advance(milliseconds); }
  std::size_t pumpPosted() { return application_.pumpPosted(); }

 private:
  testfiles::ScratchFolder folder_{"fake-platform"};
  VirtualClock clock_;
  FakeDesktop desktop_;
  FakeApplication application_;
  FakeWindowFactory windows_;
  FakeSystem system_;
  FakeHttp http_;
  platform::Http* realHttp_ = nullptr;
};

}  // namespace fake
