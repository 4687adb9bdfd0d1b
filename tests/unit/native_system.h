// The system services of the platform the tests run on, for the tests that
// use the real ones.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/system.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/win32_system.h"
#else
#include <unistd.h>

#include "platform/posix/posix_system.h"
#endif

namespace testsystem {

inline std::unique_ptr<platform::System> nativeSystem() {
#ifdef _WIN32
  return std::make_unique<platform::win32::Win32System>();
#else
  return std::make_unique<platform::posix::PosixSystem>();
#endif
}

inline std::uint32_t ownProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<std::uint32_t>(getpid());
#endif
}

}  // namespace testsystem
