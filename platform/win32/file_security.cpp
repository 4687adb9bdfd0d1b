#include "platform/win32/file_security.h"

// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <memory>
#include <vector>

namespace platform::win32 {
namespace {

struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};

// Rights on the file that let the holder change what it runs.
constexpr ACCESS_MASK kFileRights = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC |
                                    WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
// Rights on the folder that let the holder add, rename or remove entries.
constexpr ACCESS_MASK kFolderRights =
    FILE_ADD_FILE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The service account that owns the system's files on current Windows.
constexpr wchar_t kTrustedInstaller[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The user this process runs as; empty when it cannot be told.
std::vector<BYTE> processUser() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  const std::unique_ptr<void, HandleCloser> token(raw);
  DWORD size = 0;
  GetTokenInformation(raw, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !GetTokenInformation(raw, TokenUser, buffer.data(), size, &size)) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  const DWORD length = GetLengthSid(sid);
  std::vector<BYTE> copy(length);
  if (!CopySid(length, copy.data(), sid)) return {};
  return copy;
}

bool isTrusted(PSID sid, PSID user) {
  if (user != nullptr && EqualSid(sid, user)) return true;
  if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
    return true;
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return false;
  const std::unique_ptr<wchar_t, LocalFreeDeleter> owned(text);
  return std::wstring(text) == kTrustedInstaller;
}

// Whether the object's owner, or an account granted one of the rights, is
// someone else.
bool othersHold(const std::wstring& path, ACCESS_MASK rights, PSID user) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                            &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return true;
  const std::unique_ptr<void, LocalFreeDeleter> owned(descriptor);
  if (owner == nullptr || !isTrusted(owner, user)) return true;
  if (dacl == nullptr) return true;  // no list: everyone has every right
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return true;
    const auto* header = static_cast<ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0)
      continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & rights) == 0) continue;
    if (!isTrusted(const_cast<DWORD*>(&allowed->SidStart), user)) return true;
  }
  return false;
}

}  // namespace

bool writableByOthers(const std::wstring& path) {
  std::vector<BYTE> user = processUser();
  const PSID self = user.empty() ? nullptr : user.data();
  const std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return true;
  std::wstring folder = path.substr(0, cut);
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';  // a drive's root
  return othersHold(path, kFileRights, self) || othersHold(folder, kFolderRights, self);
}

}  // namespace platform::win32
