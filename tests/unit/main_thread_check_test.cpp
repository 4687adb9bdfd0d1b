#include "platform/shared/main_thread_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

using platform::MainThreadCheck;

TEST(MainThreadCheckTest, OnlyTheThreadThatMadeItIsTheOwner) {
  const MainThreadCheck check;
  EXPECT_TRUE(check.onOwnerThread());
  bool onWorker = true;
  std::thread worker([&] { onWorker = check.onOwnerThread(); });
  worker.join();
  EXPECT_FALSE(onWorker);
  // A check made on a worker belongs to the worker.
  std::optional<MainThreadCheck> madeOnWorker;
  std::thread maker([&] { madeOnWorker.emplace(); });
  maker.join();
  EXPECT_FALSE(madeOnWorker->onOwnerThread());
}

#ifndef NDEBUG
// A debug build stops a call off the main thread at once, naming it.
TEST(MainThreadCheckDeathTest, ACallOffTheMainThreadStopsADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const MainThreadCheck check;
  EXPECT_DEATH(
      {
        std::thread worker([&] { check.expect("Timer::setEnabled"); });
        worker.join();
      },
      "Timer::setEnabled was called off the main thread");
}
#endif

}  // namespace
