#include "platform/win32/running_programs.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <memory>

namespace platform::win32 {
namespace {

struct SnapshotCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};

}  // namespace

bool programNamedRunning(const std::wstring& fileName) {
  const HANDLE raw = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (raw == INVALID_HANDLE_VALUE) return false;
  const std::unique_ptr<void, SnapshotCloser> snapshot(raw);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(raw, &entry); more; more = Process32NextW(raw, &entry)) {
    if (CompareStringOrdinal(entry.szExeFile, -1, fileName.c_str(), -1, TRUE) == CSTR_EQUAL)
      return true;
  }
  return false;
}

}  // namespace platform::win32
