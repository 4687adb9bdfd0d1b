// The transfer limits of the launcher's own requests (the update check and
// download, the server-info and ad-report requests) may be set through the
// environment, for tests that cannot wait for the real ones or for a player
// on a very slow link:
//
//   LAUNCHER_TRANSFER_LIMITS=<bytes a second>,<period in seconds>,<deadline in seconds>
//
// A transfer then fails as a time-out when less than the given bytes a
// second arrive over a whole period, or when it has not ended by the
// deadline. Each value is a whole number above 0 (at most 1,000,000,000
// bytes a second, a period of an hour, a deadline of a day); a variable that
// does not read so is logged and changes nothing. Without it the limits are
// TransferLimits' own.
#pragma once

#include <optional>
#include <string_view>

#include "platform/http.h"

namespace launcher {

class Runtime;

inline constexpr const char* kTransferLimitsVariable = "LAUNCHER_TRANSFER_LIMITS";

std::optional<platform::TransferLimits> parseTransferLimits(std::string_view text);

// Sets rt.transferLimits from the environment variable when it is set.
void takeTransferLimitsFromEnvironment(Runtime& rt);

}  // namespace launcher
