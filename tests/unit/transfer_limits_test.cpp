// The transfer limits: the watch that applies the speed floor and the
// deadline where the HTTP library has neither (WinHTTP), and the
// environment variable that sets them for the launcher's requests.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/transfer_limits_setting.h"
#include "platform/shared/transfer_limit_watch.h"

namespace {

using platform::TransferLimits;
using platform::TransferLimitWatch;

TEST(TransferLimitWatch, EndsATransferBelowTheFloorOverAPeriodOrPastTheDeadline) {
  struct Poll {
    int ms;        // since the transfer began
    int received;  // body bytes so far
    bool expired;  // the watch ends the transfer here
  };
  struct Case {
    const char* name;
    TransferLimits limits;
    std::vector<Poll> polls;
  };
  // A floor of 1000 bytes a second over periods of 1 s, a deadline of 10 s.
  const TransferLimits limits{1000, 1000, 10000};
  const Case cases[] = {
      {"nothing judged before a whole period", limits, {{500, 0, false}, {999, 0, false}}},
      {"no answer for a whole period", limits, {{1000, 0, true}}},
      {"just under the floor", limits, {{1000, 999, true}}},
      {"at the floor, then under it in the next period",
       limits,
       {{1000, 1000, false}, {1999, 1900, false}, {2000, 1999, true}}},
      // A late poll judges the whole time since the period began.
      {"a late poll", limits, {{1500, 1400, true}}},
      {"steady above the floor until the deadline",
       limits,
       {{1000, 5000, false}, {5000, 25000, false}, {9999, 50000, false}, {10000, 50005, true}}},
      {"no limits", {0, 0, 0}, {{1000, 0, false}, {86400000, 1, false}}},
      {"a floor without a deadline", {1000, 1000, 0}, {{86400000, 86400000, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = TransferLimitWatch::Clock::time_point{} + std::chrono::hours(1);
    TransferLimitWatch watch(c.limits, start);
    for (const Poll& p : c.polls) {
      const std::string why = watch.check(start + std::chrono::milliseconds(p.ms), p.received);
      EXPECT_EQ(!why.empty(), p.expired) << p.ms << " ms: " << why;
    }
  }
}

TEST(TransferLimitsSetting, TakesThreeWholeNumbersAboveZeroWithinBounds) {
  struct Case {
    const char* text;
    std::optional<TransferLimits> limits;
  };
  const Case cases[] = {
      {"1024,30,600", TransferLimits{1024, 30000, 600000}},
      {"1,1,1", TransferLimits{1, 1000, 1000}},
      {"1000000000,3600,86400", TransferLimits{1000000000, 3600000, 86400000}},
      {"", std::nullopt},
      {"1024,30", std::nullopt},
      {"1024,30,600,", std::nullopt},
      {"1024,30,600,5", std::nullopt},
      {"0,30,600", std::nullopt},
      {"1024,0,600", std::nullopt},
      {"1024,30,0", std::nullopt},
      {"-1,30,600", std::nullopt},
      {"1024, 30,600", std::nullopt},
      {"1024,30s,600", std::nullopt},
      {"0x10,30,600", std::nullopt},
      {"1000000001,30,600", std::nullopt},
      {"1024,3601,600", std::nullopt},
      {"1024,30,86401", std::nullopt},
      {"99999999999999999999,30,600", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<TransferLimits> limits = launcher::parseTransferLimits(c.text);
    ASSERT_EQ(limits.has_value(), c.limits.has_value());
    if (!limits) continue;
    EXPECT_EQ(limits->lowSpeedBytesPerSecond, c.limits->lowSpeedBytesPerSecond);
    EXPECT_EQ(limits->lowSpeedPeriodMs, c.limits->lowSpeedPeriodMs);
    EXPECT_EQ(limits->deadlineMs, c.limits->deadlineMs);
  }
}

}  // namespace
