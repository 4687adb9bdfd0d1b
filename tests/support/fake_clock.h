// The fake platform's virtual clock: the tick counter and the local time
// move only when a test advances them. Readable from any thread (workers
// read the local time for their log lines).
#pragma once

#include <atomic>
#include <cstdint>

namespace fake {

class VirtualClock {
 public:
  // Milliseconds of virtual time since the fake platform was created.
  std::uint64_t elapsed() const { return elapsed_.load(); }
  void setElapsed(std::uint64_t elapsed) { elapsed_.store(elapsed); }

  // The tick counter: a start value plus the elapsed time, wrapping at 2^32.
  std::uint32_t tickCount() const {
    return static_cast<std::uint32_t>(tickStart_.load() + elapsed_.load());
  }
  // Makes tickCount() read `ticks` now (to test wrap-around, set it just
  // below 2^32 and advance).
  void setTickCount(std::uint32_t ticks) {
    tickStart_.store(static_cast<std::uint32_t>(ticks - static_cast<std::uint32_t>(elapsed())));
  }

 private:
  std::atomic<std::uint64_t> elapsed_{0};
  std::atomic<std::uint32_t> tickStart_{1'000'000};
};

}  // namespace fake
