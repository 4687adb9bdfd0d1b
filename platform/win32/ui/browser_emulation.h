// The IE document mode of the embedded browser: without a
// FEATURE_BROWSER_EMULATION value for the executable's name, the control
// shows pages in its own default mode (IE 7 mode for a hosted control).
#pragma once

#include <cstdint>
#include <string>

namespace platform::win32 {

inline constexpr std::uint32_t kIe11EdgeMode = 11001;

// Writes the value for the executable's file name (for example
// "launcher.exe") in the current user's registry; false on failure.
bool setBrowserEmulation(const std::wstring& executableName, std::uint32_t mode = kIe11EdgeMode);
// Takes the value for that name away; true when there is none afterwards.
bool removeBrowserEmulation(const std::wstring& executableName);
// Takes the value for that name away only when it holds what earlier builds
// of the launcher wrote there (kIe11EdgeMode): any other value belongs to
// another program of the same file name and stays.
void removeOwnBrowserEmulation(const std::wstring& executableName);
// The value for that name; 0 when there is none.
std::uint32_t browserEmulation(const std::wstring& executableName);

}  // namespace platform::win32
