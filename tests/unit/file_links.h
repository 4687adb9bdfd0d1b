// Links for the tests of what refuses them: a symbolic link (on Windows a
// file symbolic link, a reparse point) and a hard link. false when this
// system or its rights make no such link.
#pragma once

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testfiles {

inline bool makeSymlink(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
  // Unprivileged creation where the system allows it (developer mode, Wine).
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  return CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), kUnprivileged) != 0;
#else
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  return !error;
#endif
}

inline bool makeHardLink(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code error;
  std::filesystem::create_hard_link(target, link, error);
  return !error;
}

}  // namespace testfiles
