// The ports of the service: one row per product code, and the command line
// that may override the row of this edition.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hbnhelper {

struct Ports {
  std::uint16_t main = 0;
  std::uint16_t policy = 0;
  friend bool operator==(const Ports&, const Ports&) = default;
};

// The Flash player's fixed master policy port.
inline constexpr std::uint16_t kMasterPolicyPort = 843;
inline constexpr std::string_view kEditionProduct = "ZQX";

std::optional<Ports> portsOfProduct(std::string_view productCode);

// arguments: the command line without the program name. With two or more
// arguments the first two are the main and the policy port; otherwise the
// row of this edition. nullopt when a port is not a decimal number from 0 to
// 65535.
std::optional<Ports> portsFromCommandLine(const std::vector<std::string>& arguments);

}  // namespace hbnhelper
