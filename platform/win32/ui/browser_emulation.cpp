#include "platform/win32/ui/browser_emulation.h"

#include <windows.h>

namespace platform::win32 {
namespace {

constexpr wchar_t kFeatureKey[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";

}  // namespace

bool setBrowserEmulation(const std::wstring& executableName, std::uint32_t mode) {
  HKEY key = nullptr;
  // Opens the key if it exists and creates it otherwise, so a first use needs no preparation.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kFeatureKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD value = mode;
  const LSTATUS status = RegSetValueExW(key, executableName.c_str(), 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool removeBrowserEmulation(const std::wstring& executableName) {
  const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kFeatureKey, executableName.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ||
         status == ERROR_PATH_NOT_FOUND;
}

void removeOwnBrowserEmulation(const std::wstring& executableName) {
  if (browserEmulation(executableName) == kIe11EdgeMode) removeBrowserEmulation(executableName);
}

std::uint32_t browserEmulation(const std::wstring& executableName) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  // The type filter makes a value that is not a DWORD fail, so it reads as 0 too.
  if (RegGetValueW(HKEY_CURRENT_USER, kFeatureKey, executableName.c_str(), RRF_RT_REG_DWORD,
                   nullptr, &value, &size) != ERROR_SUCCESS)
    return 0;
  return value;
}

}  // namespace platform::win32
