/*
 * Picks the service's two ports, from the first two arguments when there are that many, otherwise
 * from a fixed table.
 */
#include "service/port_table.h"

#include <array>
#include <charconv>

namespace hbnhelper {
namespace {

struct PortRow {
  std::string_view product;
  Ports ports;
};

constexpr std::array kPortTable{
    PortRow{"HBN", {8484, 8585}},
    PortRow{"ZQX", {8485, 8586}},
    PortRow{"WYT", {8486, 8587}},
};

std::optional<std::uint16_t> parsePort(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is no digit, so 84x leaves ptr short of end;
  // 70000 parses but exceeds the range. 0 passes.
  if (text.empty() || ec != std::errc() || ptr != end || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<Ports> portsOfProduct(std::string_view productCode) {
  for (const auto& row : kPortTable) {
    if (row.product == productCode) return row.ports;
  }
  return std::nullopt;
}

std::optional<Ports> portsFromCommandLine(const std::vector<std::string>& arguments) {
  // A lone argument is ignored rather than reported as an error.
  if (arguments.size() < 2) return portsOfProduct(kEditionProduct);
  const auto main = parsePort(arguments[0]);
  const auto policy = parsePort(arguments[1]);
  if (!main || !policy) return std::nullopt;
  return Ports{*main, *policy};
}

}  // namespace hbnhelper
