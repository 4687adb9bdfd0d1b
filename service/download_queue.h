// The downloads of all connections, run on a fixed set of worker threads: at
// most `overall` at once, at most `perConnection` of one connection at once.
// The rest wait, each connection's in the order they were asked for. Bounding
// them bounds the threads, sockets and open files that clients can make the
// service hold, so that requests served from disk always find a handle.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace hbnhelper {

class DownloadQueue {
 public:
  using Job = std::function<void()>;
  // The connection that a job belongs to (its FileLoader).
  using Owner = const void*;

  DownloadQueue(std::size_t overall, std::size_t perConnection);
  // Drops the waiting jobs and waits for the running ones.
  ~DownloadQueue();
  // The same, before the queue is destroyed; later jobs are dropped.
  void stop();
  DownloadQueue(const DownloadQueue&) = delete;
  DownloadQueue& operator=(const DownloadQueue&) = delete;

  // Queues a job; it runs on a worker thread once the limits allow. A job
  // that throws ends only itself.
  void submit(Owner owner, Job job);
  // Drops the owner's waiting jobs and returns once none of its jobs runs.
  // Never called from a job of the owner.
  void cancel(Owner owner);

  std::size_t waiting() const;
  std::size_t running() const;

 private:
  struct Entry {
    Owner owner;
    Job job;
  };
  void work();
  // The first waiting job whose owner is below its limit; end() for none.
  std::deque<Entry>::iterator nextRunnable();

  const std::size_t perConnection_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Entry> waiting_;
  std::map<Owner, std::size_t> runningBy_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace hbnhelper
