// On Windows the lock is a named mutex in the global namespace, so that
// copies in every session count, as the process list does.
#include <windows.h>

#include "common/text.h"
#include "platform/win32/wide.h"
#include "service/instance_lock.h"

namespace hbnhelper {

struct InstanceLock::Held {
  explicit Held(HANDLE h) : handle(h) {}
  ~Held() { CloseHandle(handle); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  HANDLE handle;
};

std::optional<InstanceLock> InstanceLock::take(const std::string& programName) {
  // Executable names are compared without regard to case on Windows.
  const std::wstring name = L"Global\\kestro-service-instance-" +
                            platform::win32::widen(launcher::asciiLower(programName));
  HANDLE handle = CreateMutexW(nullptr, FALSE, name.c_str());
  if (handle == nullptr) return std::nullopt;  // held by another user's copy
  auto held = std::make_unique<Held>(handle);
  if (GetLastError() == ERROR_ALREADY_EXISTS) return std::nullopt;
  return InstanceLock(std::move(held));
}

InstanceLock::InstanceLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
InstanceLock::~InstanceLock() = default;
InstanceLock::InstanceLock(InstanceLock&&) noexcept = default;
InstanceLock& InstanceLock::operator=(InstanceLock&&) noexcept = default;

}  // namespace hbnhelper
