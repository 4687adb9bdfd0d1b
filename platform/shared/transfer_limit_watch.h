// The speed floor and the deadline of TransferLimits, for an HTTP back end
// whose library has no such limits of its own (WinHTTP). The back end tells
// it, whenever it polls, how many bytes have arrived; the time of each call
// is given, so that the rule is tested without waiting.
//
// The floor is measured over consecutive whole periods: a period in which
// fewer than floor × its length bytes arrived ends the transfer, one that
// reached the floor starts the next at that moment. A transfer that slows
// down thus ends between one and two periods after it did.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/http.h"

namespace platform {

class TransferLimitWatch {
 public:
  using Clock = std::chrono::steady_clock;

  TransferLimitWatch(const TransferLimits& limits, Clock::time_point start);

  // Empty while the transfer may go on; otherwise why it has timed out.
  std::string check(Clock::time_point now, std::int64_t received);

 private:
  TransferLimits limits_;
  Clock::time_point start_;
  Clock::time_point periodStart_;
  std::int64_t periodReceived_ = 0;
};

}  // namespace platform
