// SIGTERM, SIGINT and SIGHUP end the message loop through a posted call, so the exit
// steps run instead of the process dying.
#ifndef _WIN32
#include "platform/posix/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "tests/support/fake_platform.h"

namespace {

TEST(TerminationSignalsTest, EachSignalAsksTheLoopToEnd) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    fake::FakePlatform platform;
    fake::FakeApplication& app = platform.application();
    {
      platform::posix::TerminationSignals signals(
          [&app](int) { app.post([&app] { app.terminate(); }); });
      ASSERT_EQ(::raise(sig), 0);
      // The watcher thread posts the call; wait (bounded) for it to arrive.
      for (int i = 0; i < 500 && app.pendingPosted() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    app.pumpPosted();
    EXPECT_TRUE(app.terminated()) << sig;
  }
}

}  // namespace
#endif
