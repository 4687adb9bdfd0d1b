// SIGTERM, SIGINT and SIGHUP end the launcher in order: instead of killing the
// process, they hand a callback (which asks the message loop to end) to a
// watcher thread, so the exit steps still run.
#pragma once

#include <functional>
#include <thread>

namespace platform::posix {

class TerminationSignals {
 public:
  // onSignal runs on the watcher thread, once per signal received.
  explicit TerminationSignals(std::function<void(int signal)> onSignal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::function<void(int)> onSignal_;
  std::thread watcher_;
};

}  // namespace platform::posix
