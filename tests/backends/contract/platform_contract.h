// The platform contract: what the core expects of every platform (show and
// hide, activation and stacking, timers, posted calls, hooks and the message
// filter, questions, hot keys, escaping exceptions), stated once in
// platform_contract.cpp and run against the fake, GTK and Win32 alike. Each
// platform's test program instantiates the suite with its driver:
//
//   INSTANTIATE_TEST_SUITE_P(Fake, PlatformContract,
//                            ::testing::Values(Driver{"fake", &makeFakeDriver}));
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/backends/contract/platform_driver.h"

namespace contract {

// Skips a case on a platform that cannot tell what it needs, with the
// driver's reason.
#define REQUIRE_CAPABILITY(capability)                                                         \
  do {                                                                                         \
    if (const std::string why = driver().lacks(capability); !why.empty()) GTEST_SKIP() << why; \
  } while (false)

class PlatformContract : public ::testing::TestWithParam<Driver> {
 protected:
  void SetUp() override;
  void TearDown() override;

  PlatformDriver& driver() { return *driver_; }
  platform::Application& app() { return driver_->app(); }
  // The foreground window is, or once the window system has acted becomes,
  // the given one (or, with is false, any other).
  ::testing::AssertionResult foregroundSettles(platform::WindowHandle window, bool is = true);
  // The windows' stacking order is, or becomes, the expected one.
  ::testing::AssertionResult stackingSettles(const std::vector<platform::WindowHandle>& windows,
                                             const std::vector<platform::WindowHandle>& expected);
  // A borderless form of its own class, not shown.
  std::unique_ptr<platform::Form> makeForm(const std::string& className,
                                           platform::Rect bounds = {120, 100, 240, 160});

 private:
  std::unique_ptr<PlatformDriver> driver_;
};

}  // namespace contract
