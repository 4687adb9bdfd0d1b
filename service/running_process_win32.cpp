// Process names on Windows: a Toolhelp snapshot of all processes.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <filesystem>
#include <memory>
#include <string>

#include "platform/win32/wide.h"
#include "service/running_process.h"

namespace hbnhelper {
namespace {

struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};

std::wstring stemOf(const std::wstring& file) {
  return std::filesystem::path(file).stem().wstring();
}

}  // namespace

std::string ownProcessName() {
  std::wstring path(MAX_PATH, L'\0');
  // On truncation GetModuleFileNameW returns the full buffer size, so only a length below it is a
  // whole path. Otherwise the buffer doubles (260, 520, 1040, ...) and the call is repeated.
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return platform::win32::narrow(stemOf(path));
}

bool otherProcessNamed(const std::string& name) {
  const std::wstring wanted = platform::win32::widen(name);
  std::unique_ptr<void, HandleCloser> snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (snapshot.get() == INVALID_HANDLE_VALUE) {
    // Failure is INVALID_HANDLE_VALUE, not null, so the unique_ptr would pass it to CloseHandle
    // unless it lets go here.
    snapshot.release();
    return false;
  }
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless dwSize is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self) continue;
    // Only the snapshot's side loses its extension: "App.exe" matches the name "app", while the
    // name "app.exe" would not match it. Case is ignored.
    if (CompareStringOrdinal(stemOf(entry.szExeFile).c_str(), -1, wanted.c_str(), -1, TRUE) ==
        CSTR_EQUAL) {
      return true;
    }
  }
  return false;
}

}  // namespace hbnhelper
