/*
 * Lists the interfaces through getifaddrs, reduces them to plain link entries and filters those
 * against sysfs. The filter takes its entries and the sysfs folder as parameters, so it can run on
 * made-up data without the machine's own interfaces.
 */
#include "platform/posix/network_adapters.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/paths.h"

namespace platform::posix {

namespace {

// Interface names never hold a separator, but the name comes from outside
// this program: one that could leave the sysfs folder is not an adapter.
bool isPlainName(const Text& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == Text::npos;
}

}  // namespace

std::vector<NetworkAdapter> physicalAdapters(const std::vector<LinkEntry>& links,
                                             const Text& sysfsNet) {
  std::vector<NetworkAdapter> adapters;
  for (const LinkEntry& link : links) {
    if (link.loopback || !isPlainName(link.name)) continue;
    // all_of is true for an empty range, so an interface without a hardware address is skipped
    // too.
    if (std::all_of(link.hardwareAddress.begin(), link.hardwareAddress.end(),
                    [](std::uint8_t b) { return b == 0; }))
      continue;
    // With an error code, a failed lookup counts as absent instead of throwing.
    std::error_code error;
    if (!std::filesystem::exists(
            launcher::toPath(sysfsNet) / launcher::toPath(link.name) / "device", error))
      continue;
    adapters.push_back({link.name, link.hardwareAddress});
  }
  return adapters;
}

std::optional<std::vector<NetworkAdapter>> listPhysicalAdapters(const Text& sysfsNet) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  // Frees the list even if building the entries throws; the names are copied into links first.
  const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> guard(list, ::freeifaddrs);
  std::vector<LinkEntry> links;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // getifaddrs reports an interface once per address, and some entries carry none; AF_PACKET
    // selects the link-layer entry.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    // Clamped so that a reported length beyond the array is never read; an Ethernet address gives
    // 6 bytes.
    const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
    links.push_back({entry->ifa_name, (entry->ifa_flags & IFF_LOOPBACK) != 0,
                     Bytes(link->sll_addr, link->sll_addr + length)});
  }
  return physicalAdapters(links, sysfsNet);
}

}  // namespace platform::posix
