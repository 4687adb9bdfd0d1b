// Time stamps of the start-up's phases, for the start-up benchmark. When
// the environment variable LAUNCHER_STARTUP_TRACE names a file, each phase
// the first time it is reached is appended there as one line,
// "<milliseconds of the steady clock> <phase>" (the clock a benchmark on the
// same machine reads as its monotonic clock). Off otherwise; nothing of it
// reaches the log. Main thread only.
#pragma once

#include <chrono>
#include <set>
#include <string>
#include <string_view>

namespace platform {
class System;
}

namespace launcher {

inline constexpr const char* kStartupTraceVariable = "LAUNCHER_STARTUP_TRACE";

// A phase the program entry reached before the launcher's runtime existed.
struct EarlyPhase {
  std::string name;
  std::chrono::steady_clock::time_point at;
};

class StartupTrace {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StartupTrace(platform::System& system);

  // Notes the phase at this moment, once.
  void mark(std::string_view phase);
  // Notes a phase reached before the trace existed (the program's entry).
  void markAt(std::string_view phase, Clock::time_point at);

 private:
  std::string path_;  // empty when tracing is off
  std::set<std::string, std::less<>> reached_;
};

}  // namespace launcher
