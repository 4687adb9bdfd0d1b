// The runtime's worker threads: cancelled and joined at exit, whatever they
// were waiting for.
#include "base/workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/runtime.h"
#include "tests/support/fake_platform.h"

namespace {

// A server that never answers until the request is cancelled.
class StalledHttp : public platform::Http {
 public:
  platform::HttpResult get(const platform::Text&, const platform::HttpOptions& options,
                           const platform::HttpProgress&) override {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    while (!(options.cancel && options.cancel->load()))
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    return {false, 0, {}, "cancelled"};
  }
  void waitForRequests(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
};

TEST(WorkersTest, FinishedWorkersAreJoinedAndNoneStartsAfterTheEnd) {
  launcher::Workers workers;
  std::atomic<int> ran{0};
  workers.start([&](const std::atomic<bool>&) { ++ran; });
  while (ran < 1) std::this_thread::yield();
  workers.start([&](const std::atomic<bool>&) { ++ran; });  // joins the first
  workers.cancelAndJoin();
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(workers.running(), 0u);
  workers.start([&](const std::atomic<bool>&) { ++ran; });
  EXPECT_EQ(workers.running(), 0u);
  EXPECT_EQ(ran, 2);
}

// A worker's error ends that worker: the process goes on, and a worker
// started beside it still runs to its end and is joined.
TEST(WorkersTest, AWorkerThatThrowsEndsOnlyItself) {
  launcher::Workers workers;
  std::atomic<bool> thrown{false};
  std::atomic<bool> otherDone{false};
  workers.start([&](const std::atomic<bool>&) {
    thrown = true;
    throw std::runtime_error("lost");
  });
  workers.start([&](const std::atomic<bool>&) { otherDone = true; });
  workers.cancelAndJoin();
  EXPECT_TRUE(thrown);
  EXPECT_TRUE(otherDone);
  EXPECT_EQ(workers.running(), 0u);
}

// The player quits while two requests hang: the runtime cancels them and
// waits for both threads before the log and the HTTP client they use go.
TEST(WorkersTest, QuittingMidRequestEndsEveryWorkerBeforeTheRuntimeGoes) {
  StalledHttp stalled;
  std::atomic<int> ended{0};
  {
    fake::FakePlatform platform;
    platform.useHttp(&stalled);
    launcher::Runtime rt(platform, launcher::currentEdition());
    rt.log.setPath(platform.system().tempFolder() + "log.txt");
    for (int i = 0; i < 2; ++i) {
      rt.workers.start([&rt, &ended](const std::atomic<bool>& cancel) {
        platform::HttpOptions options;
        options.cancel = &cancel;
        const platform::HttpResult result =
            rt.platform.http().get("http://127.0.0.1:9/stalled", options, {});
        rt.log.writef("worker ended: %s", result.error);
        ++ended;
      });
    }
    stalled.waitForRequests(2);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(rt.workers.running(), 2u);
  }  // the runtime goes here
  EXPECT_EQ(ended, 2);
}

}  // namespace
