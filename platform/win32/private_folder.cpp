// Folders that only this user, the administrators and the system may write:
// each new one gets a protected access list of its own (nothing handed down
// from its parent, so a folder made in a drive's root does not let every
// signed-in user change it), and the files made in it inherit that list.
// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/wide.h"
#include "platform/win32/win32_system.h"

namespace platform::win32 {
namespace {

struct LocalFreeDeleter {
  void operator()(void* p) const { LocalFree(p); }
};

// "S-1-5-21-..." of the process's user; empty when it cannot be read.
std::wstring userSidText() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  const bool read =
      size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != 0;
  CloseHandle(token);
  if (!read) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
    return {};
  const std::unique_ptr<wchar_t, LocalFreeDeleter> owned(text);
  return text;
}

}  // namespace

void Win32System::createPrivateFolders(const Text& path) {
  namespace fs = std::filesystem;
  const std::wstring user = userSidText();
  if (user.empty()) throw std::runtime_error("cannot read this user's account");
  // Full control for the system, the administrators and this user, passed
  // on to every folder and file made inside; P: nothing inherited.
  const std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    throw std::runtime_error("cannot build the folder's access list");
  const std::unique_ptr<void, LocalFreeDeleter> owned(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};

  fs::path target = fs::path(widen(path)).lexically_normal();
  if (!target.has_filename() && target.has_relative_path()) target = target.parent_path();
  std::vector<fs::path> missing;
  std::error_code error;
  for (fs::path at = target; at.has_relative_path() && !fs::exists(at, error);
       at = at.parent_path())
    missing.push_back(at);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!CreateDirectoryW(it->c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot make " + narrow(it->wstring()));
  }
  if (!fs::is_directory(target, error)) throw std::runtime_error("not a folder: " + path);
}

}  // namespace platform::win32
