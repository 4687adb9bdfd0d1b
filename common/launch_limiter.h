// What one page may start outside the launcher: the windows it opens (on
// Linux each goes to the desktop's browser, a process of its own) and the
// programs its commands start. A page that opens windows in a loop, or asks
// for the same one again and again, would otherwise start a process for
// every call.
//
// - The same address (or program) again within 2 s is the same launch, made
//   twice (a script that runs twice, a double click): refused.
// - At most 5 launches within any minute: further ones are refused until
//   the oldest of them is a minute old. A player's own clicks stay well
//   below that; a page's loop does not.
//
// Times are the main loop's tick counts in milliseconds; they may wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace launcher {

class LaunchLimiter {
 public:
  enum class Verdict { Allowed, Repeated, TooMany };

  static constexpr std::uint32_t kRepeatMs = 2000;
  static constexpr std::uint32_t kWindowMs = 60000;
  static constexpr std::size_t kMostInWindow = 5;

  // Whether the launch of what (an address, a program's path) at now may go
  // ahead; one that may is counted.
  Verdict admit(std::string_view what, std::uint32_t now);

  // The reason of a refusal, for the log.
  static const char* reason(Verdict verdict);

 private:
  struct Launch {
    std::string what;
    std::uint32_t at;
  };
  std::deque<Launch> recent_;  // the allowed launches of the last minute, oldest first
};

}  // namespace launcher
