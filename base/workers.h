// The owner of the launcher's short-lived worker threads (the server-info
// and ad-report requests). A worker gets the shared cancel flag for its HTTP
// requests; at exit the runtime cancels them all and waits for every one
// before anything they use is freed. A worker takes its own copies of what
// it reads and reaches the windows only through Application::post.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace launcher {

class Workers {
 public:
  using Work = std::function<void(const std::atomic<bool>& cancel)>;

  Workers() = default;
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Runs work on a thread of its own; does nothing once cancelAndJoin has
  // begun. Threads that have finished are joined here, as new ones start.
  void start(Work work);
  // Sets the cancel flag and waits for every worker to end.
  void cancelAndJoin();
  // Workers started and not yet joined.
  std::size_t running() const;

 private:
  struct Entry {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void joinFinished();

  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  std::list<std::unique_ptr<Entry>> entries_;
};

}  // namespace launcher
