/*
 * Runs submitted jobs on a fixed set of threads, with one mutex over the shared state and one
 * condition variable for its changes. submit() appends to waiting_; a worker takes the first entry
 * whose owner is below its limit, counts it as running and runs it without the lock. cancel() and
 * stop() drop what waits, then wait for what runs.
 */
#include "service/download_queue.h"

#include <algorithm>
#include <exception>

namespace hbnhelper {

DownloadQueue::DownloadQueue(std::size_t overall, std::size_t perConnection)
    : perConnection_(std::max<std::size_t>(perConnection, 1)) {
  const std::size_t workers = std::max<std::size_t>(overall, 1);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

DownloadQueue::~DownloadQueue() { stop(); }

void DownloadQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  changed_.notify_all();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void DownloadQueue::submit(Owner owner, Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    waiting_.push_back(Entry{owner, std::move(job)});
  }
  // All are woken because cancel() waits on the same variable: a single wake-up could go to it and
  // miss the workers.
  changed_.notify_all();
}

void DownloadQueue::cancel(Owner owner) {
  std::unique_lock lock(mutex_);
  std::erase_if(waiting_, [owner](const Entry& e) { return e.owner == owner; });
  changed_.wait(lock, [&] { return !runningBy_.contains(owner); });
}

std::size_t DownloadQueue::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

std::size_t DownloadQueue::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::deque<DownloadQueue::Entry>::iterator DownloadQueue::nextRunnable() {
  return std::find_if(waiting_.begin(), waiting_.end(), [this](const Entry& e) {
    const auto it = runningBy_.find(e.owner);
    // With a limit of 2 and A, A, B waiting while two jobs of A run, B is chosen.
    return it == runningBy_.end() || it->second < perConnection_;
  });
}

void DownloadQueue::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || nextRunnable() != waiting_.end(); });
    if (stopping_) return;
    const auto next = nextRunnable();
    Entry entry = std::move(*next);
    waiting_.erase(next);
    ++runningBy_[entry.owner];
    ++running_;
    lock.unlock();
    try {
      entry.job();
    } catch (const std::exception&) {
      // The job reports its own failures; nothing may end the worker.
    }
    entry.job = nullptr;  // what the job holds goes before its owner hears
    lock.lock();
    // cancel() tests for the key, not the count, so the entry has to go at zero.
    if (--runningBy_[entry.owner] == 0) runningBy_.erase(entry.owner);
    --running_;
    changed_.notify_all();
  }
}

}  // namespace hbnhelper
