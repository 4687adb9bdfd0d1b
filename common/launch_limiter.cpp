/*
 * Judges a launch against a queue of those already allowed: expired entries leave the front first,
 * then the repeat and count checks run on the rest. Refused launches are not queued, so asking
 * again during a block does not prolong it.
 */
#include "common/launch_limiter.h"

#include <algorithm>

namespace launcher {

LaunchLimiter::Verdict LaunchLimiter::admit(std::string_view what, std::uint32_t now) {
  // Unsigned differences stay right across a wrap of the tick count.
  while (!recent_.empty() && now - recent_.front().at >= kWindowMs) recent_.pop_front();
  if (std::any_of(recent_.begin(), recent_.end(), [&](const Launch& launch) {
        return launch.what == what && now - launch.at < kRepeatMs;
      }))
    return Verdict::Repeated;
  // With 5 entries still queued, a sixth launch is refused.
  if (recent_.size() >= kMostInWindow) return Verdict::TooMany;
  recent_.push_back({std::string(what), now});
  return Verdict::Allowed;
}

const char* LaunchLimiter::reason(Verdict verdict) {
  switch (verdict) {
    case Verdict::Repeated:
      return "the same again within 2 s";
    case Verdict::TooMany:
      return "5 windows or programs started in the last minute";
    case Verdict::Allowed:
      break;
  }
  return "";
}

}  // namespace launcher
