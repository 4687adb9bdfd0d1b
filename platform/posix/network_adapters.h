// The machine's physical network adapters on Linux. The link-layer entries of
// getifaddrs name every interface, virtual ones included (bridges, tunnels,
// container pairs, ifb); only an interface backed by a device, that is one
// whose sysfs folder holds "device", is a network adapter in the sense of the
// machine identity, so that the identity stays the same when containers or
// VPNs come and go.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace platform::posix {

// One link-layer entry of the interface list.
struct LinkEntry {
  Text name;
  bool loopback = false;
  Bytes hardwareAddress;
};

// The entries that are physical adapters, in their order: not loopback, with
// a hardware address that is not all zeros, and with <sysfsNet>/<name>/device
// present.
std::vector<NetworkAdapter> physicalAdapters(const std::vector<LinkEntry>& links,
                                             const Text& sysfsNet);

// The physical adapters of this machine; nullopt when the interfaces cannot
// be listed. sysfsNet is /sys/class/net except in tests.
std::optional<std::vector<NetworkAdapter>> listPhysicalAdapters(
    const Text& sysfsNet = "/sys/class/net");

}  // namespace platform::posix
