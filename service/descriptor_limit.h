// The process's limit of open descriptors (files and sockets).
#pragma once

#include <cstdint>

namespace hbnhelper {

// Raises the limit to the most the system allows this process (the hard
// limit) and returns the limit in effect; 0 where the system sets none
// (Windows bounds sockets and handles by memory only).
std::uint64_t raiseDescriptorLimit();

}  // namespace hbnhelper
