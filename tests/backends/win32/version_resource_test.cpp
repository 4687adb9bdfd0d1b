// The launcher program's file properties, read as the shell reads them
// (GetFileVersionInfo, the block its translation names): the product (the
// completed launcher title), the edition and the version text of the
// edition it was built for, the version numbers of that text, and the
// program's icon.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/build_profile.h"
#include "platform/win32/wide.h"

namespace {

using platform::win32::narrow;
using platform::win32::widen;

class VersionInfo {
 public:
  explicit VersionInfo(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data_.data())) data_.clear();
  }
  bool present() const { return !data_.empty(); }

  // A value of the string block the first translation names.
  std::optional<std::string> text(const wchar_t* name) const {
    struct Translation {
      WORD language;
      WORD codePage;
    };
    Translation* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation))
      return std::nullopt;
    wchar_t block[64];
    std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
                  translation->codePage, name);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(data_.data(), block, reinterpret_cast<void**>(&value), &length) ||
        length == 0)
      return std::nullopt;
    return narrow(std::wstring_view(value, length - 1));  // the length counts the terminator
  }

  const VS_FIXEDFILEINFO* fixed() const {
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&info), &length) ||
        length < sizeof(VS_FIXEDFILEINFO))
      return nullptr;
    return info;
  }

 private:
  std::vector<unsigned char> data_;
};

TEST(VersionResourceTest, FilePropertiesNameTheEditionsProductAndVersion) {
  launcher::Edition e = launcher::currentEdition();
  launcher::completeProfile(e, std::nullopt);
  const std::wstring program = widen(LAUNCHER_PROGRAM_FILE);
  const VersionInfo info(program);
  ASSERT_TRUE(info.present()) << LAUNCHER_PROGRAM_FILE;

  const std::string edition = LAUNCHER_EDITION_NAME;
  const std::string& version = e.constants.currentVersion;
  const std::pair<const wchar_t*, std::string> cases[] = {
      {L"ProductName", e.profile.launcherTitle},
      {L"FileDescription", e.profile.launcherTitle + " (" + edition + " edition)"},
      {L"Edition", edition},
      {L"ProductVersion", version},
      {L"FileVersion", version},
      {L"OriginalFilename", "launcher.exe"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(info.text(name).value_or("(none)"), expected) << narrow(name);

  // The numbers the shell shows beside the text.
  unsigned parts[4] = {0, 0, 0, 0};
  char rest = 0;
  const int read = std::sscanf(version.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2],
                               &parts[3], &rest);
  ASSERT_GE(read, 1) << "this test reads version texts of whole numbers: " << version;
  const VS_FIXEDFILEINFO* fixed = info.fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(parts[1], parts[0])));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(parts[3], parts[2])));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

  // The icon the shell shows for the file.
  const HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(FindResourceW(module, L"MAINICON", RT_GROUP_ICON), nullptr);
  FreeLibrary(module);
}

}  // namespace
