/*
 * Checks a transfer's deadline first, then its speed floor, each time the caller polls; a limit of
 * 0 is off.
 */
#include "platform/shared/transfer_limit_watch.h"

namespace platform {

TransferLimitWatch::TransferLimitWatch(const TransferLimits& limits, Clock::time_point start)
    : limits_(limits), start_(start), periodStart_(start) {}

std::string TransferLimitWatch::check(Clock::time_point now, std::int64_t received) {
  using std::chrono::milliseconds;
  if (limits_.deadlineMs > 0 && now - start_ >= milliseconds(limits_.deadlineMs))
    return "not done within " + std::to_string(limits_.deadlineMs) + " ms";
  if (limits_.lowSpeedBytesPerSecond == 0 || limits_.lowSpeedPeriodMs == 0) return {};
  const auto elapsed = std::chrono::duration_cast<milliseconds>(now - periodStart_).count();
  // The real elapsed time counts, not the nominal period: with a floor of 100 bytes/s and a poll
  // after 12000 ms, 1200 bytes are needed.
  if (elapsed < static_cast<std::int64_t>(limits_.lowSpeedPeriodMs)) return {};
  // Bytes a second, compared without dividing: received × 1000 < floor × ms.
  if ((received - periodReceived_) * 1000 <
      static_cast<std::int64_t>(limits_.lowSpeedBytesPerSecond) * elapsed)
    return "less than " + std::to_string(limits_.lowSpeedBytesPerSecond) + " bytes/s for " +
           std::to_string(limits_.lowSpeedPeriodMs) + " ms";
  // received is a running total, so the next period counts from this value.
  periodStart_ = now;
  periodReceived_ = received;
  return {};
}

}  // namespace platform
