// The download queue: its limits, each connection's order, dropping a
// connection's waiting jobs, and jobs that throw.
#include "service/download_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"

namespace hbnhelper {
namespace {

using testing_files::eventually;

// Jobs that record their start and wait until the test opens them.
class Gates {
 public:
  DownloadQueue::Job job(const std::string& name) {
    return [this, name] {
      std::unique_lock lock(mutex_);
      started_.push_back(name);
      opened_.wait(lock, [&] { return open_.contains(name); });
    };
  }
  void open(const std::string& name) {
    std::lock_guard lock(mutex_);
    open_.insert(name);
    opened_.notify_all();
  }
  std::vector<std::string> started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable opened_;
  std::set<std::string> open_;
  std::vector<std::string> started_;
};

TEST(DownloadQueueTest, RunsWithinBothLimitsInTheOrderAsked) {
  Gates gates;
  DownloadQueue queue(2, 1);
  const int a = 0, b = 0;
  for (const char* name : {"a1", "a2", "a3"}) queue.submit(&a, gates.job(name));
  for (const char* name : {"b1", "b2"}) queue.submit(&b, gates.job(name));
  ASSERT_TRUE(eventually([&] { return gates.started().size() == 2; }));
  // Each connection's first job runs; the two start on their own threads, so
  // which of them records its start first is open.
  std::vector<std::string> first = gates.started();
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"a1", "b1"}));
  EXPECT_EQ(queue.waiting(), 3u);

  const std::vector<std::pair<std::string, std::string>> steps = {
      {"a1", "a2"}, {"a2", "a3"}, {"b1", "b2"}};
  for (const auto& [done, next] : steps) {
    gates.open(done);
    ASSERT_TRUE(eventually([&, n = next] {
      const auto s = gates.started();
      return std::find(s.begin(), s.end(), n) != s.end();
    })) << next;
    EXPECT_LE(queue.running(), 2u);
  }
  for (const char* name : {"a3", "b2"}) gates.open(name);
  EXPECT_TRUE(eventually([&] { return queue.running() == 0 && queue.waiting() == 0; }));
}

TEST(DownloadQueueTest, CancelDropsTheWaitingJobsAndWaitsForTheRunningOne) {
  Gates gates;
  DownloadQueue queue(1, 1);
  const int a = 0, b = 0;
  queue.submit(&a, gates.job("a1"));
  queue.submit(&a, gates.job("a2"));
  queue.submit(&b, gates.job("b1"));
  ASSERT_TRUE(eventually([&] { return gates.started().size() == 1; }));
  // a1 ends only once a2 has left the queue (b1 waits on).
  std::thread opener([&] {
    eventually([&] { return queue.waiting() == 1; });
    gates.open("a1");
  });
  queue.cancel(&a);  // returns once a1 has ended
  opener.join();
  gates.open("b1");
  EXPECT_TRUE(eventually([&] { return gates.started().size() == 2; }));
  EXPECT_EQ(gates.started(), (std::vector<std::string>{"a1", "b1"}));
}

TEST(DownloadQueueTest, AJobThatThrowsEndsOnlyItself) {
  DownloadQueue queue(1, 1);
  const int owner = 0;
  std::atomic<bool> ran{false};
  queue.submit(&owner, [] { throw std::runtime_error("failed"); });
  queue.submit(&owner, [&] { ran = true; });
  EXPECT_TRUE(eventually([&] { return ran.load(); }));
}

}  // namespace
}  // namespace hbnhelper
