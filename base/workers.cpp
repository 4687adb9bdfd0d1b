/*
 * Runs each piece of work on its own thread and joins them all before the owner goes.
 */
#include "base/workers.h"

#include <vector>

namespace launcher {

Workers::~Workers() { cancelAndJoin(); }

void Workers::start(Work work) {
  std::lock_guard lock(mutex_);
  // Checked under the mutex, so no thread can be added after cancelAndJoin has taken the list.
  if (cancel_) return;
  joinFinished();
  auto entry = std::make_unique<Entry>();
  Entry& e = *entry;
  entries_.push_back(std::move(entry));
  e.thread = std::thread([this, &e, work = std::move(work)] {
    try {
      work(cancel_);
    } catch (...) {
      // A worker guards its own run; nothing it throws may end the process.
    }
    // Set last, so joinFinished waits only for a thread about to end.
    e.done = true;
  });
}

void Workers::joinFinished() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if ((*it)->done) {
      (*it)->thread.join();
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void Workers::cancelAndJoin() {
  // Joining happens outside the lock, since a worker calling start() would otherwise block
  // forever.
  std::list<std::unique_ptr<Entry>> all;
  {
    std::lock_guard lock(mutex_);
    cancel_ = true;
    all.swap(entries_);
  }
  for (auto& entry : all)
    if (entry->thread.joinable()) entry->thread.join();
}

std::size_t Workers::running() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace launcher
