/*
 * One thread looks at the entries every tick and sets the cancel flag of those without recent
 * progress; the download itself has to act on the flag. A Watch adds its entry, renews it by
 * touch() and erases it at its end, all under the mutex, so the flag must outlive the Watch.
 */
#include "service/download_watchdog.h"

namespace hbnhelper {

DownloadWatchdog::DownloadWatchdog(std::chrono::milliseconds tick,
                                   std::chrono::milliseconds stallTime)
    : tick_(tick), stallTime_(stallTime), thread_([this] { run(); }) {}

DownloadWatchdog::~DownloadWatchdog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void DownloadWatchdog::run() {
  std::unique_lock lock(mutex_);
  // False means the tick passed. With a tick of 1 s and a stall time of 30 s, a flag is set
  // roughly 30 to 31 s after the last progress.
  while (!wake_.wait_for(lock, tick_, [this] { return stopping_; })) {
    const auto now = Clock::now();
    for (auto& entry : entries_) {
      if (now - entry.lastProgress >= stallTime_) entry.cancel->store(true);
    }
  }
}

DownloadWatchdog::Watch::Watch(DownloadWatchdog& owner, std::atomic<bool>& cancel) : owner_(owner) {
  std::lock_guard lock(owner_.mutex_);
  entry_ = owner_.entries_.insert(owner_.entries_.end(), Entry{&cancel, Clock::now()});
}

DownloadWatchdog::Watch::~Watch() {
  std::lock_guard lock(owner_.mutex_);
  owner_.entries_.erase(entry_);
}

void DownloadWatchdog::Watch::touch() {
  std::lock_guard lock(owner_.mutex_);
  entry_->lastProgress = Clock::now();
}

}  // namespace hbnhelper
