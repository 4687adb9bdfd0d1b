// The watchdog of downloads: looks at every watched download once per tick
// and cancels those that had no progress for the stall time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace hbnhelper {

class DownloadWatchdog {
 public:
  using Clock = std::chrono::steady_clock;

  DownloadWatchdog(std::chrono::milliseconds tick, std::chrono::milliseconds stallTime);
  ~DownloadWatchdog();
  DownloadWatchdog(const DownloadWatchdog&) = delete;
  DownloadWatchdog& operator=(const DownloadWatchdog&) = delete;

 private:
  struct Entry {
    std::atomic<bool>* cancel;
    Clock::time_point lastProgress;
  };

 public:
  // Watches one download while it lives; touch() on every progress.
  class Watch {
   public:
    Watch(DownloadWatchdog& owner, std::atomic<bool>& cancel);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    void touch();

   private:
    DownloadWatchdog& owner_;
    std::list<Entry>::iterator entry_;
  };

 private:
  void run();

  std::chrono::milliseconds tick_;
  std::chrono::milliseconds stallTime_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::list<Entry> entries_;
  std::thread thread_;
};

}  // namespace hbnhelper
