#include "service/descriptor_limit.h"

namespace hbnhelper {

// Sockets are kernel handles, bounded by memory, not by a per-process count.
std::uint64_t raiseDescriptorLimit() { return 0; }

}  // namespace hbnhelper
