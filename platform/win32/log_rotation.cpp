// The log's move aside, one process at a time: a lock file beside the log
// ("<log>.lock") opened without sharing, so that every process that moves
// the log waits for the one that holds it, and the size looked at again
// under it. The system removes the lock file when its holder closes it.
#include <windows.h>

#include "platform/win32/open_handle.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_system.h"

namespace platform::win32 {
namespace {

// The lock file opened, or INVALID_HANDLE_VALUE. Held by another process
// only for a look at the size and a rename; a lock file being removed
// answers "access denied" for that moment.
HANDLE takeLock(const std::wstring& lockPath) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    const HANDLE opened =
        CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (opened != INVALID_HANDLE_VALUE) return opened;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
    Sleep(10);
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool Win32System::moveAsideIfFull(const Text& path, const Text& olderPath,
                                  std::uintmax_t fullBytes) {
  const OpenHandle lock(takeLock(widen(path + ".lock")));
  if (lock.get() == INVALID_HANDLE_VALUE) return false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) return false;
  if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;
  }
  const std::uintmax_t size = (std::uintmax_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  if (size < fullBytes) return false;  // moved by another process meanwhile
  return MoveFileExW(widen(path).c_str(), widen(olderPath).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace platform::win32
