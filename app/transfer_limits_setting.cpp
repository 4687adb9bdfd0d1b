#include "app/transfer_limits_setting.h"

#include <charconv>
#include <string>
#include <vector>

#include "app/runtime.h"

namespace launcher {
namespace {

// A whole number from 1 to most, decimal digits only.
std::optional<std::uint32_t> positiveNumber(std::string_view text, std::uint32_t most) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value == 0 || value > most)
    return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<platform::TransferLimits> parseTransferLimits(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t comma; (comma = text.find(',')) != std::string_view::npos;) {
    fields.push_back(text.substr(0, comma));
    text.remove_prefix(comma + 1);
  }
  fields.push_back(text);
  if (fields.size() != 3) return std::nullopt;
  const auto floor = positiveNumber(fields[0], 1000000000);
  const auto period = positiveNumber(fields[1], 3600);
  const auto deadline = positiveNumber(fields[2], 86400);
  if (!floor || !period || !deadline) return std::nullopt;
  platform::TransferLimits limits;
  limits.lowSpeedBytesPerSecond = *floor;
  limits.lowSpeedPeriodMs = *period * 1000;
  limits.deadlineMs = *deadline * 1000;
  return limits;
}

void takeTransferLimitsFromEnvironment(Runtime& rt) {
  const std::string reference = std::string("%") + kTransferLimitsVariable + "%";
  const std::string value = rt.system.expandEnvironment(reference);
  if (value == reference) return;  // not set
  if (const auto limits = parseTransferLimits(value)) {
    rt.transferLimits = *limits;
    rt.log.writef("transfer limits from %s:%s", kTransferLimitsVariable, value);
  } else {
    rt.log.writef("transfer limits not taken, %s is not <bytes/s>,<s>,<s>:%s",
                  kTransferLimitsVariable, value);
  }
}

}  // namespace launcher
