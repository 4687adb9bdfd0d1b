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

std::vector<std::uint32_t> processesOfExecutable(const std::wstring& path) {
  std::vector<std::uint32_t> ids;
  const HANDLE raw = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (raw == INVALID_HANDLE_VALUE) return ids;
  const std::unique_ptr<void, SnapshotCloser> snapshot(raw);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(raw, &entry); more; more = Process32NextW(raw, &entry)) {
    const HANDLE opened =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (!opened) continue;
    const std::unique_ptr<void, SnapshotCloser> process(opened);
    std::wstring image(32768, L'\0');
    DWORD length = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(opened, 0, image.data(), &length)) continue;
    image.resize(length);
    if (CompareStringOrdinal(image.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL)
      ids.push_back(entry.th32ProcessID);
  }
  return ids;
}

bool processAlive(std::uint32_t processId) {
  if (processId == 0) return false;
  const HANDLE opened = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!opened) return GetLastError() == ERROR_ACCESS_DENIED;
  const std::unique_ptr<void, SnapshotCloser> process(opened);
  DWORD code = 0;
  return GetExitCodeProcess(opened, &code) && code == STILL_ACTIVE;
}

}  // namespace platform::win32
